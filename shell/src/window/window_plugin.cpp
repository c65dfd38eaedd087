/*
 * Registers the page's window commands and forwards size changes as an event. Two tables pair a
 * command name with a reader of the window state or a MainWindow method, and registration turns
 * each entry into a handler; set_fullscreen and set_title are written out because they take a
 * value. Every handler passes through on_window, which finds the window first and answers with an
 * error when there is none, so the bodies can take a MainWindow reference.
 */
#include "window/window_plugin.h"

#include <array>
#include <functional>
#include <string>
#include <variant>

#include "lib/shell_state.h"
#include "window/main_window.h"

namespace vendrix::shell {
namespace {

// Shared by the size queries and the resize event, so the page reads the same shape from both.
nlohmann::json size_json(WindowSize size) { return {{"width", size.width}, {"height", size.height}}; }

struct Query {
  std::string_view name;
  nlohmann::json (*read)(const WindowState&);
};

// The lambdas capture nothing, so they convert to the plain function pointer in Query. A reader
// returning a bool, number or string spells out its json return type, since the pointer type must
// match exactly.
constexpr std::array<Query, 12> kQueries = {{
    {"is_maximized", [](const WindowState& s) -> nlohmann::json { return s.maximized; }},
    {"is_minimized", [](const WindowState& s) -> nlohmann::json { return s.minimized; }},
    {"is_fullscreen", [](const WindowState& s) -> nlohmann::json { return s.fullscreen; }},
    {"is_visible", [](const WindowState& s) -> nlohmann::json { return s.visible; }},
    {"is_focused", [](const WindowState& s) -> nlohmann::json { return s.focused; }},
    {"is_decorated", [](const WindowState& s) -> nlohmann::json { return s.decorated; }},
    {"is_resizable", [](const WindowState& s) -> nlohmann::json { return s.resizable; }},
    {"title", [](const WindowState& s) -> nlohmann::json { return s.title; }},
    {"scale_factor", [](const WindowState& s) -> nlohmann::json { return s.scale_factor; }},
    {"inner_size", [](const WindowState& s) { return size_json(s.inner_size); }},
    {"outer_size", [](const WindowState& s) { return size_json(s.outer_size); }},
    {"outer_position",
     [](const WindowState& s) -> nlohmann::json {
       return {{"x", s.outer_position.x}, {"y", s.outer_position.y}};
     }},
}};

struct Action {
  std::string_view name;
  WindowResult (MainWindow::*run)();
};

constexpr std::array<Action, 9> kActions = {{
    {"minimize", &MainWindow::minimize},
    {"unminimize", &MainWindow::unminimize},
    {"toggle_maximize", &MainWindow::toggle_maximize},
    {"internal_toggle_maximize", &MainWindow::toggle_maximize},
    {"close", &MainWindow::close},
    {"hide", &MainWindow::hide},
    {"show", &MainWindow::show},
    {"set_focus", &MainWindow::set_focus},
    {"start_dragging", &MainWindow::start_dragging},
}};

std::string command_name(std::string_view name) { return "plugin:window|" + std::string(name); }

// The window a command acts on: `main`, the only window, whether the page
// names it in "label" or not.
std::variant<MainWindow*, Answer> target_window(App& app, const Request& request) {
  // Arguments that are no object, or hold no label, fall through to the main window. A label that
  // is present must be a string and must match, so "other" is answered with "Window other not
  // found".
  if (request.args.is_object() && request.args.contains("label")) {
    ArgReader args(request);
    auto label = args.string("label");
    if (args.failed()) return args.error();
    if (*label != kMainWindowLabel) return Answer::error("Window " + *label + " not found");
  }
  MainWindow* window = app.main_window();
  if (window == nullptr) return Answer::error("The window is not open.");
  return window;
}

// Runs body on the target window, or answers why there is none.
template <class Body>
CommandBody on_window(Body body) {
  // The window is looked up on each request, not at registration, so commands can be registered
  // before a window exists.
  return [body](App& app, const Request& request) -> Answer {
    auto target = target_window(app, request);
    if (auto* refusal = std::get_if<Answer>(&target)) return std::move(*refusal);
    return body(*std::get<MainWindow*>(target), request);
  };
}

}  // namespace

void register_window_commands(CommandTable& table) {
  for (const Query& query : kQueries) {
    // Copies the function pointer out of the table entry, so the handler holds no reference to the
    // loop variable.
    table.add_ui(command_name(query.name), on_window([read = query.read](MainWindow& window, const Request&) {
                   return Answer::json(read(window.state()));
                 }));
  }
  for (const Action& action : kActions) {
    table.add_ui(command_name(action.name), on_window([run = action.run](MainWindow& window, const Request&) {
                   return answer_of((window.*run)());
                 }));
  }
  table.add_ui(command_name("set_fullscreen"), on_window([](MainWindow& window, const Request& request) {
                 ArgReader args(request);
                 auto value = args.boolean("value");
                 // value may be dereferenced only after this check; a missing or mistyped argument
                 // is answered with the reader's error.
                 if (args.failed()) return args.error();
                 return answer_of(window.set_fullscreen(*value));
               }));
  table.add_ui(command_name("set_title"), on_window([](MainWindow& window, const Request& request) {
                 ArgReader args(request);
                 auto value = args.string("value");
                 if (args.failed()) return args.error();
                 return answer_of(window.set_title(*value));
               }));
}

void watch_window_size(App& app) {
  MainWindow* window = app.main_window();
  if (window == nullptr) return;
  // app is captured by reference and must outlive the callback. The result of emit is dropped, so
  // a failed send goes unreported here.
  window->on_resized([&app](WindowSize size) { (void)app.emit(kWindowResizedEvent, size_json(size)); });
}

}  // namespace vendrix::shell
