// The shell's part in window `main`'s life: bringing it to the front, the
// unsaved-changes flag, the window-event hook that holds back a close while
// there are unsaved changes and turns dropped files into open requests,
// closing on the page's word, and printing.
#pragma once

#include "lib/command_table.h"
#include "lib/shell_state.h"
#include "window/main_window.h"

namespace vendrix::shell {

inline constexpr const char* kCloseRequestedEvent = "schedule:close-requested";

// Shows, unminimizes and focuses window `main`; each failure is dropped.
void show_main_window(App& app);

// Called by the window for every close request and every file drop, on the UI
// thread. Prevent keeps the window open.
WindowEventResponse handle_window_event(App& app, const WindowEvent& event);

// set_document_dirty, close_window, print_window and show_main_window.
void register_main_window_commands(CommandTable& table);

}  // namespace vendrix::shell
