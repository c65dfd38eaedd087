// Writes the program's icon at every size into an icon theme folder:
//   make_icons OUT   ->   OUT/hicolor/NxN/apps/vendrix-schedule.png
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "window/app_icon.h"

// Exit codes tell a build script what happened: 2 for a wrong call, 1 when an icon could not be
// written, 0 when all sizes were.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUTPUT_FOLDER\n");
    return 2;
  }
  for (int size : vendrix::shell::kAppIconSizes) {
    std::string side = std::to_string(size);
    std::filesystem::path folder = std::filesystem::path(argv[1]) / "hicolor" / (side + "x" + side) / "apps";
    // Existing folders are accepted, so a second run overwrites the icons.
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / (std::string(vendrix::shell::kAppIconName) + ".png");
    cairo_surface_t* surface = vendrix::shell::draw_app_icon(size);
    cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    // Released before the status is looked at, so the failure return below does not leak the
    // surface.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "make_icons: %s: %s\n", file.c_str(), cairo_status_to_string(status));
      return 1;
    }
  }
  return 0;
}
