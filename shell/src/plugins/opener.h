// Opens addresses with the system's handler (the browser, the mail program),
// for "plugin:opener|open_url". Only addresses within the opener's scope are
// opened; the page cannot choose the program that opens them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lib/command_table.h"
#include "lib/scopes.h"

namespace vendrix::shell {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // The system's failure text, or none once the address was handed over.
  virtual std::optional<std::string> open(const std::string& address) = 0;
};

// GIO's default handler for the address's scheme.
class GioUrlOpener final : public UrlOpener {
 public:
  std::optional<std::string> open(const std::string& address) override;
};

void register_opener_commands(CommandTable& table, std::shared_ptr<UrlOpener> opener, Scope scope);

}  // namespace vendrix::shell
