/*
 * Lets the outer pixels of a widget act as the window's resize borders. Motion and primary presses
 * on the content go through the same edge test: motion picks the cursor, a press hands the resize
 * over to the window manager, and whatever lies off the edges passes on to the content. The small
 * grip record shared by both handlers is attached to the content widget and freed with it.
 */
#include "window/window_edges.h"

namespace vendrix::shell {
namespace {

// `window` is borrowed, not owned. `cursor_set` remembers that the cursor showing came from here,
// so that only such a cursor is taken back.
struct EdgeGrip {
  GtkWindow* window = nullptr;
  EdgeZones zones;
  bool cursor_set = false;
};

GdkWindowEdge gdk_edge(WindowEdge edge) {
  switch (edge) {
    case WindowEdge::North:
      return GDK_WINDOW_EDGE_NORTH;
    case WindowEdge::South:
      return GDK_WINDOW_EDGE_SOUTH;
    case WindowEdge::East:
      return GDK_WINDOW_EDGE_EAST;
    case WindowEdge::West:
      return GDK_WINDOW_EDGE_WEST;
    case WindowEdge::NorthWest:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case WindowEdge::NorthEast:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case WindowEdge::SouthWest:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case WindowEdge::SouthEast:
    // `None` is listed to cover the enum; `on_press` returns before it would ask for its edge.
    case WindowEdge::None:
      break;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* cursor_name(WindowEdge edge) {
  switch (edge) {
    case WindowEdge::North:
      return "n-resize";
    case WindowEdge::South:
      return "s-resize";
    case WindowEdge::East:
      return "e-resize";
    case WindowEdge::West:
      return "w-resize";
    case WindowEdge::NorthWest:
      return "nw-resize";
    case WindowEdge::NorthEast:
      return "ne-resize";
    case WindowEdge::SouthWest:
      return "sw-resize";
    case WindowEdge::SouthEast:
      return "se-resize";
    case WindowEdge::None:
      break;
  }
  return "default";
}

// A maximized, tiled or full-screen window has no edges to pull.
bool can_resize(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  // Without a GdkWindow, before the widget is realized, there is no state to read, so the answer
  // is no.
  if (surface == nullptr || !gtk_window_get_resizable(window)) return false;
  auto fixed = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED;
  return (gdk_window_get_state(surface) & fixed) == 0;
}

WindowEdge edge_under(GtkWidget* content, const EdgeGrip& grip, double x, double y) {
  if (!can_resize(grip.window)) return WindowEdge::None;
  return edge_at(x, y, gtk_widget_get_allocated_width(content), gtk_widget_get_allocated_height(content), grip.zones);
}

gboolean on_motion(GtkWidget* content, GdkEventMotion* event, gpointer data) {
  auto& grip = *static_cast<EdgeGrip*>(data);
  WindowEdge edge = edge_under(content, grip, event->x, event->y);
  GdkWindow* surface = gtk_widget_get_window(content);
  if (edge == WindowEdge::None) {
    // Reset only on the way off an edge. Doing it on each motion would wipe the cursor the page
    // chose for itself.
    if (grip.cursor_set && surface != nullptr) gdk_window_set_cursor(surface, nullptr);
    grip.cursor_set = false;
    return FALSE;  // the page's own pointer handling
  }
  if (surface != nullptr) {
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(surface), cursor_name(edge));
    gdk_window_set_cursor(surface, cursor);
    // The GdkWindow keeps its own reference. The cursor is null when the theme lacks the name.
    if (cursor != nullptr) g_object_unref(cursor);
    grip.cursor_set = true;
  }
  return TRUE;
}

gboolean on_press(GtkWidget* content, GdkEventButton* event, gpointer data) {
  auto& grip = *static_cast<EdgeGrip*>(data);
  // The second press of a double click also sends a GDK_2BUTTON_PRESS event, which passes on here.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  WindowEdge edge = edge_under(content, grip, event->x, event->y);
  if (edge == WindowEdge::None) return FALSE;
  // The drag needs root coordinates, while the edge test above used those relative to the content.
  gtk_window_begin_resize_drag(grip.window, gdk_edge(edge), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

}  // namespace

// Takes coordinates relative to the content. With 800 x 600, a border of 5 and a corner of 15, (3,
// 300) is West and (3, 10) is NorthWest, since y is under 15; (10, 10) is None, because it lies
// within no border strip.
WindowEdge edge_at(double x, double y, int width, int height, EdgeZones zones) {
  if (x < 0 || y < 0 || x >= width || y >= height) return WindowEdge::None;
  bool west = x < zones.border;
  bool east = x >= width - zones.border;
  bool north = y < zones.border;
  bool south = y >= height - zones.border;
  if (!west && !east && !north && !south) return WindowEdge::None;
  // Near a corner, either of its two edges grabs the corner.
  bool near_west = x < zones.corner;
  bool near_east = x >= width - zones.corner;
  bool near_north = y < zones.corner;
  bool near_south = y >= height - zones.corner;
  // The order settles overlaps: where a window is so small that corners meet, north is tried
  // before south and west before east.
  if ((north && near_west) || (west && near_north)) return WindowEdge::NorthWest;
  if ((north && near_east) || (east && near_north)) return WindowEdge::NorthEast;
  if ((south && near_west) || (west && near_south)) return WindowEdge::SouthWest;
  if ((south && near_east) || (east && near_south)) return WindowEdge::SouthEast;
  if (north) return WindowEdge::North;
  if (south) return WindowEdge::South;
  // One of the four flags is set and neither north nor south is, so not west means east.
  return west ? WindowEdge::West : WindowEdge::East;
}

void enable_edge_resizing(GtkWindow* window, GtkWidget* content, EdgeZones zones) {
  auto* grip = new EdgeGrip{window, zones, false};
  // Call this once per widget: storing a second grip under this key deletes the first, which its
  // handlers still point to.
  g_object_set_data_full(G_OBJECT(content), "vendrix-edge-grip", grip,
                         [](gpointer data) { delete static_cast<EdgeGrip*>(data); });
  // GDK delivers only the event kinds a widget asked for, so motion without a pressed button has
  // to be requested.
  gtk_widget_add_events(content, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
  // Connected before the content's own handlers, so a press on an edge never
  // reaches the page.
  g_signal_connect(content, "motion-notify-event", G_CALLBACK(on_motion), grip);
  g_signal_connect(content, "button-press-event", G_CALLBACK(on_press), grip);
}

}  // namespace vendrix::shell
