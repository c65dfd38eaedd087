/* A drag source for window tests: drags file URIs from a small window of its
 * own onto a point of the screen with the X test extension, the way a file
 * manager would, and reports how the drop ended.
 *
 * usage: drop_source X Y URI...
 * Exit code 0 when the target accepted the drop, 1 when it refused it, 2 on
 * a problem of the helper itself. */
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>
#include <stdlib.h>

static char **uris;
static int target_x, target_y;
static int step;
static int result = 2;
static GtkWidget *source;

static Display *xdisplay(void) { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

static void pointer_to(int x, int y) {
  XTestFakeMotionEvent(xdisplay(), -1, x, y, CurrentTime);
  XFlush(xdisplay());
}

static void on_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data, guint info,
                        guint time, gpointer unused) {
  (void)widget; (void)context; (void)info; (void)time; (void)unused;
  gtk_selection_data_set_uris(data, uris);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer unused) {
  (void)widget; (void)unused;
  result = gdk_drag_context_get_selected_action(context) != 0 ? 0 : 1;
}

static gboolean on_drag_failed(GtkWidget *widget, GdkDragContext *context, GtkDragResult why, gpointer unused) {
  (void)widget; (void)context; (void)why; (void)unused;
  result = 1;
  return FALSE;
}

/* One small step of the gesture per tick: press on the source, move past the
 * drag threshold, travel to the target in steps, hover, release, wait. */
static gboolean tick(gpointer unused) {
  (void)unused;
  const int start_x = 20, start_y = 20, travel = 20;
  if (step == 0) {
    pointer_to(start_x, start_y);
  } else if (step == 1) {
    XTestFakeButtonEvent(xdisplay(), 1, True, CurrentTime);
    XFlush(xdisplay());
  } else if (step <= 1 + travel) {
    const int i = step - 1;
    pointer_to(start_x + (target_x - start_x) * i / travel, start_y + (target_y - start_y) * i / travel);
  } else if (step <= 1 + travel + 10) {
    /* Hover: the target answers the source's position messages. */
    pointer_to(target_x + (step % 2), target_y);
  } else if (step == 2 + travel + 10) {
    XTestFakeButtonEvent(xdisplay(), 1, False, CurrentTime);
    XFlush(xdisplay());
  } else if (step > 2 + travel + 40) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  step++;
  return G_SOURCE_CONTINUE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) return 2;
  target_x = atoi(argv[1]);
  target_y = atoi(argv[2]);
  uris = &argv[3];
  source = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(source), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(source), 60, 60);
  GtkTargetEntry entry = {"text/uri-list", 0, 0};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, &entry, 1, GDK_ACTION_COPY);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(source, "drag-failed", G_CALLBACK(on_drag_failed), NULL);
  gtk_widget_show_all(source);
  g_timeout_add(50, tick, NULL);
  gtk_main();
  return result;
}
