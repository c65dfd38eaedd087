// Resizing the undecorated window by its edges. Without a system frame the
// window has no borders to grab, so the outermost pixels of the content act as
// them: the pointer turns into a resize arrow there and a press starts the
// system's resize.
#pragma once

#include <gtk/gtk.h>

namespace vendrix::shell {

enum class WindowEdge { None, North, South, East, West, NorthWest, NorthEast, SouthWest, SouthEast };

struct EdgeZones {
  int border = 5;   // how far in from an edge a press still grabs it
  int corner = 16;  // how far along an edge, from a corner, a press grabs the corner
};

// The edge at (x, y) of content of the given size, in content coordinates.
WindowEdge edge_at(double x, double y, int width, int height, EdgeZones zones = {});

// Lets the outer pixels of content resize window (not while maximized or in
// full screen). content is the window's only child, filling it.
void enable_edge_resizing(GtkWindow* window, GtkWidget* content, EdgeZones zones = {});

}  // namespace vendrix::shell
