#include "window/window.h"

namespace vendrix::shell {

void show_main_window(App& app) {
  MainWindow* window = app.main_window();
  if (window == nullptr) return;
  // Each step is tried even when the one before it failed.
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

// Closing is never held back and drops open nothing until the window's life
// cycle is built.
WindowEventResponse handle_window_event(App& /*app*/, const WindowEvent& /*event*/) {
  return WindowEventResponse::Proceed;
}

}  // namespace vendrix::shell
