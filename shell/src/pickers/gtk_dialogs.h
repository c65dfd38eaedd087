// The file dialogs on GTK: the native file chooser (the desktop portal's
// dialog where there is one), modal over window `main`, run on the main loop.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "pickers/pickers.h"

namespace vendrix::shell {

class GtkFileDialogs : public FileDialogs {
 public:
  // parent answers the window the dialogs belong to (null: none).
  explicit GtkFileDialogs(std::function<GtkWindow*()> parent);

  void show_open(const OpenDialogSpec& spec, std::function<void(DialogOutcome)> done) override;
  void show_save(const SaveDialogSpec& spec, std::function<void(DialogOutcome)> done) override;
  void confirm_replace(const std::string& path, std::function<void(bool)> done) override;

 private:
  std::function<GtkWindow*()> parent_;
};

// A glob that matches an extension in any letter case: "xml" -> "*.[xX][mM][lL]".
std::string extension_pattern(const std::string& extension);

// The application's visible top-level window that is not a dialog: window
// `main` (the person-check window only exists while it is in use).
GtkWindow* main_toplevel();

}  // namespace vendrix::shell
