// Window control for the page, which draws the title bar of the undecorated
// window: "plugin:window|<command>" on window `main` (queries such as
// is_maximized, and minimize, toggle_maximize, close, set_fullscreen,
// start_dragging, …), and the event "window:resized" after each size change.
#pragma once

#include <string_view>

#include "lib/command_table.h"

namespace vendrix::shell {

inline constexpr std::string_view kWindowResizedEvent = "window:resized";

void register_window_commands(CommandTable& table);

// Sends "window:resized" {width, height} to the page after every size change
// of window `main` (maximizing and restoring included). Call once the window exists.
void watch_window_size(App& app);

}  // namespace vendrix::shell
