#include "window/window.h"

#include "files/opened.h"

namespace vendrix::shell {

void show_main_window(App& app) {
  MainWindow* window = app.main_window();
  if (window == nullptr) return;
  // Each step is tried even when the one before it failed.
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

WindowEventResponse handle_window_event(App& app, const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::CloseRequested:
      if (event.window_label != kMainWindowLabel || !app.state().dirty.value.load()) {
        return WindowEventResponse::Proceed;
      }
      // The page asks the user and calls close_window when they agree. A lost
      // event leaves the window open; the user can simply try again.
      (void)app.emit(kCloseRequestedEvent, nullptr);
      return WindowEventResponse::Prevent;
    case WindowEvent::Kind::FileDrop: {
      // Whatever window the files land on, they open in the main document flow.
      const std::vector<std::string> files = keep_schedule_files(event.paths);
      if (!files.empty()) (void)handle_opened_paths(app, files);
      return WindowEventResponse::Proceed;
    }
  }
  return WindowEventResponse::Proceed;
}

void register_main_window_commands(CommandTable& table) {
  table.add_ui("set_document_dirty", [](App& app, const Request& request) {
    ArgReader args(request);
    auto dirty = args.boolean("dirty");
    if (args.failed()) return args.error();
    app.state().dirty.value.store(*dirty);
    return Answer::null();
  });

  table.add_ui("close_window", [](App& app, const Request&) {
    // Cleared first, so the close below passes the hook.
    app.state().dirty.value.exchange(false);
    MainWindow* window = app.main_window();
    if (window == nullptr) return Answer::null();
    if (WindowResult closed = window->close(); !closed.ok()) {
      return Answer::error("The window could not be closed: " + closed.text());
    }
    return Answer::null();
  });

  table.add_ui("print_window", [](App& app, const Request&) {
    MainWindow* window = app.main_window();
    if (window == nullptr) return Answer::error("The window is not open.");
    if (WindowResult printed = window->print(); !printed.ok()) {
      return Answer::error("The print dialog could not be opened: " + printed.text());
    }
    return Answer::null();
  });

  table.add_ui("show_main_window", [](App& app, const Request&) {
    show_main_window(app);
    return Answer::null();
  });
}

}  // namespace vendrix::shell
