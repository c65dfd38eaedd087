// Opens addresses with the system's handler (the browser, the mail program),
// for "plugin:opener|open_url". Only addresses within the opener's scope are
// opened; the page cannot choose the program that opens them.
#pragma once

#include <memory>
#include <string>

#include "lib/command_table.h"
#include "lib/scopes.h"

namespace vendrix::shell {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Done once the address was handed over; a failure holds the system's text.
  virtual Result<> open(const std::string& address) = 0;
};

// GIO's default handler for the address's scheme.
class GioUrlOpener final : public UrlOpener {
 public:
  Result<> open(const std::string& address) override;
};

void register_opener_commands(CommandTable& table, std::shared_ptr<UrlOpener> opener, Scope scope);

}  // namespace vendrix::shell
