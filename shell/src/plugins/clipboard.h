// Writes to the system clipboard for "plugin:clipboard-manager|write_text"
// and "…|write_image". The page may write but never read the clipboard.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lib/command_table.h"

namespace vendrix::shell {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Each is done once the clipboard holds the data.
  virtual Result<> write_text(const std::string& text) = 0;
  // An encoded image (PNG, or another format the system reads).
  virtual Result<> write_image(const Bytes& encoded) = 0;
};

// The GTK clipboard ("CLIPBOARD" selection). UI thread only.
class SystemClipboard final : public Clipboard {
 public:
  Result<> write_text(const std::string& text) override;
  Result<> write_image(const Bytes& encoded) override;
};

void register_clipboard_commands(CommandTable& table, std::shared_ptr<Clipboard> clipboard);

}  // namespace vendrix::shell
