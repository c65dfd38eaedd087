#include "window/app_icon.h"

#include <cmath>

namespace vendrix::shell {
namespace {

void rounded_rectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// One bar from x0 to x1 (in a 20-unit square), its tip pointing right.
void arrow_bar(cairo_t* cr, double x0, double x1, double centre_y) {
  const double half = 2.1;
  const double tip = 2.6;
  cairo_move_to(cr, x0 + 1, centre_y - half);
  cairo_line_to(cr, x1, centre_y - half);
  cairo_line_to(cr, x1 + tip, centre_y);
  cairo_line_to(cr, x1, centre_y + half);
  cairo_line_to(cr, x0 + 1, centre_y + half);
  cairo_arc(cr, x0 + 1, centre_y, half, M_PI / 2, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

cairo_surface_t* draw_app_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const double s = size;
  // The tile: the theme's accent, with a small margin so the shape reads as an icon.
  const double margin = s / 16.0;
  rounded_rectangle(cr, margin, margin, s - 2 * margin, s - 2 * margin, s * 0.22);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, margin, 0, s - margin);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0x63 / 255.0, 0x5b / 255.0, 0xf0 / 255.0);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0x43 / 255.0, 0x38 / 255.0, 0xca / 255.0);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);

  // The bars, in a 20-unit square centred on the tile, lighter down the stack.
  cairo_translate(cr, s * 0.18, s * 0.18);
  cairo_scale(cr, s * 0.64 / 20.0, s * 0.64 / 20.0);
  struct Bar {
    double x0, x1, y, alpha;
  };
  for (const Bar& bar : {Bar{1.0, 11.5, 4.0, 1.0}, Bar{4.0, 15.0, 10.0, 0.82}, Bar{7.0, 15.5, 16.0, 0.6}}) {
    arrow_bar(cr, bar.x0, bar.x1, bar.y);
    cairo_set_source_rgba(cr, 1, 1, 1, bar.alpha);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace vendrix::shell
