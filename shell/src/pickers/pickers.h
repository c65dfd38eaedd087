// pick_schedule_file and pick_save_file: the system's open and save dialogs.
// A path the user chooses is granted at once, which is what lets the page read
// or write it afterwards. Nothing is granted when a dialog is cancelled.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_table.h"
#include "lib/result.h"

namespace vendrix::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, in display order
};

struct OpenDialogSpec {
  std::string title;
  FileFilter filter;
};

struct SaveDialogSpec {
  std::string title;
  FileFilter filter;  // one extension
  std::string suggested_name;
  std::optional<std::string> folder;  // where to start; the dialog's choice when none
};

// The open dialog's title and its single filter, by the page's `filter`.
OpenDialogSpec open_dialog_spec(const std::optional<std::string>& filter);
// The save dialog's title and filter by `format` (compared exactly).
SaveDialogSpec save_dialog_spec(const std::string& suggested_name, const std::optional<std::string>& format);

// What a dialog answered: the local path chosen, or none when the user
// cancelled. A choice without a local path fails as Invalid, a dialog that
// did not return as Failed; either failure's cause says why.
using DialogOutcome = Result<std::optional<std::string>>;

// The platform's dialogs. Every call is made on the UI thread and must answer
// through its callback exactly once, later on the UI thread (a callback that is
// dropped unanswered counts as a dialog that did not return).
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual void show_open(const OpenDialogSpec& spec, std::function<void(DialogOutcome)> done) = 0;
  virtual void show_save(const SaveDialogSpec& spec, std::function<void(DialogOutcome)> done) = 0;
  // Whether the user agrees to replace an existing file.
  virtual void confirm_replace(const std::string& path, std::function<void(bool)> done) = 0;
};

// The path as chosen, with "." and the extension appended when its name has
// no extension at all (an empty one after a final "." counts as one).
std::string with_default_extension(const std::string& chosen, const std::string& extension);

// Registers both commands over the GTK dialogs attached to window `main`.
void register_picker_commands(CommandTable& table);
// The same over other dialogs (tests).
void register_picker_commands(CommandTable& table, FileDialogs& dialogs);

}  // namespace vendrix::shell
