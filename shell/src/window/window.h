// The shell's part in window `main`'s life: bringing it to the front and the
// window-event hook (close requests, file drops).
#pragma once

#include "lib/main_window.h"
#include "lib/shell_state.h"

namespace vendrix::shell {

// Shows, unminimizes and focuses window `main`; each failure is dropped.
void show_main_window(App& app);

// Called by the window for every close request and every file drop, on the UI
// thread. Prevent keeps the window open.
WindowEventResponse handle_window_event(App& app, const WindowEvent& event);

}  // namespace vendrix::shell
