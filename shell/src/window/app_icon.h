// The program's icon, drawn rather than shipped as images, so the window, the
// desktop's launcher entry and every size come from one drawing: three bars
// pointing right, like the bars of a chart, on a rounded tile.
#pragma once

#include <cairo.h>

#include <array>
#include <string_view>

namespace vendrix::shell {

// The name the desktop looks the icon up by (its theme file is NAME.png).
inline constexpr std::string_view kAppIconName = "vendrix-schedule";

// The sizes installed into the icon theme and given to the window.
inline constexpr std::array<int, 7> kAppIconSizes = {16, 24, 32, 48, 64, 128, 256};

// Draws the icon into a new size x size ARGB surface; the caller destroys it.
cairo_surface_t* draw_app_icon(int size);

}  // namespace vendrix::shell
