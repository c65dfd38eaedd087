/*
 * Gathers the registrations of the documents side, from files, settings and recovery to pickers,
 * links and the main window, so that one call adds them all to the same table.
 */
#include "files/document_commands.h"

#include "files/file_commands.h"
#include "files/opened.h"
#include "links/links.h"
#include "pickers/pickers.h"
#include "recovery/recovery_commands.h"
#include "store/store_commands.h"
#include "window/window.h"

namespace vendrix::shell {

void register_document_commands(CommandTable& table) {
  register_file_commands(table);
  register_store_commands(table);
  register_recovery_commands(table);
  register_opened_commands(table);
  register_picker_commands(table);
  register_link_commands(table);
  register_main_window_commands(table);
}

}  // namespace vendrix::shell
