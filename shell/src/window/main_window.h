// Window `main` as the shell's commands and hooks see it. The GTK window
// implements it; tests use a double. Requests answer a failure with the
// platform's text, so each caller decides whether to drop or report it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vendrix::shell {

inline constexpr std::string_view kMainWindowLabel = "main";

struct WindowSize {
  int width = 0;
  int height = 0;
};

struct WindowPosition {
  int x = 0;
  int y = 0;
};

struct WindowState {
  std::string title;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool visible = false;
  bool focused = false;
  bool decorated = false;
  bool resizable = true;
  double scale_factor = 1.0;
  WindowSize inner_size;  // the web view's area, logical pixels
  WindowSize outer_size;  // the whole window, logical pixels
  WindowPosition outer_position;
};

// Done when the request was made.
using WindowResult = Result<>;

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  virtual WindowResult show() = 0;
  virtual WindowResult hide() = 0;
  virtual WindowResult unminimize() = 0;
  virtual WindowResult minimize() = 0;
  virtual WindowResult set_focus() = 0;
  virtual WindowResult toggle_maximize() = 0;
  virtual WindowResult set_fullscreen(bool fullscreen) = 0;
  virtual WindowResult set_title(const std::string& title) = 0;
  virtual WindowResult set_size(WindowSize size) = 0;
  // Starts moving the window with the pointer (the page draws its own title bar).
  virtual WindowResult start_dragging() = 0;
  // Asks the window to close as the user's close button would: the request
  // passes `handle_window_event`, which may hold it back.
  virtual WindowResult close() = 0;
  // Opens the web view's print dialog.
  virtual WindowResult print() = 0;

  virtual WindowState state() const = 0;

  // Called on the UI thread after every change of the window's size.
  virtual void on_resized(std::function<void(WindowSize)> listener) = 0;
};

// What the window reports to the shell's window-event hook.
struct WindowEvent {
  enum class Kind {
    CloseRequested,
    FileDrop,  // the drop itself, not hovering
  };
  Kind kind = Kind::CloseRequested;
  std::string window_label;
  std::vector<std::string> paths;  // FileDrop: the dropped files, in order
};

enum class WindowEventResponse { Proceed, Prevent };

}  // namespace vendrix::shell
