/* Input the way a person gives it, for window tests, through the X test
 * extension:
 *
 *   x_input drop X Y URI...   drags file URIs from a small window of its own
 *                             onto the screen point X,Y, as a file manager does
 *   x_input shot FILE         saves the whole screen as a PNG (to see why a test failed)
 *   x_input press X1 Y1 X2 Y2 presses the main button at X1,Y1, moves the
 *                             pointer to X2,Y2 in steps and releases it there
 *                             (a window moved by its title bar, resized by an edge)
 *   x_input keys KEY...       types to whatever window has the focus; a KEY is
 *                             text, or one of {Enter} {Escape} {Tab} {Alt+<letter>}
 *                             {Ctrl+<letter>} {At:X,Y} (moves the pointer there,
 *                             so a pointer-following focus lands on that window)
 *
 * Exit code 0 when done (for drop: the target took the drop), 1 when the
 * target refused a drop, 2 on a problem of the helper itself. */
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char **uris;
static int target_x, target_y;
static int step;
static int result = 2;

static Display *xdisplay(void) { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

static void pointer_to(int x, int y) {
  XTestFakeMotionEvent(xdisplay(), -1, x, y, CurrentTime);
  XFlush(xdisplay());
}

static void on_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data, guint info, guint time,
                        gpointer unused) {
  (void)widget;
  (void)context;
  (void)info;
  (void)time;
  (void)unused;
  gtk_selection_data_set_uris(data, uris);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer unused) {
  (void)widget;
  (void)unused;
  result = gdk_drag_context_get_selected_action(context) != 0 ? 0 : 1;
}

static gboolean on_drag_failed(GtkWidget *widget, GdkDragContext *context, GtkDragResult why, gpointer unused) {
  (void)widget;
  (void)context;
  (void)why;
  (void)unused;
  result = 1;
  return FALSE;
}

/* One small step of the gesture per tick: press on the source, move past the
 * drag threshold, travel to the target in steps, hover, release, wait. */
static gboolean drag_tick(gpointer unused) {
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

static int drop(int argc, char **argv) {
  if (argc < 5) return 2;
  target_x = atoi(argv[2]);
  target_y = atoi(argv[3]);
  uris = &argv[4];
  GtkWidget *source = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(source), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(source), 60, 60);
  GtkTargetEntry entry = {"text/uri-list", 0, 0};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, &entry, 1, GDK_ACTION_COPY);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(source, "drag-failed", G_CALLBACK(on_drag_failed), NULL);
  gtk_widget_show_all(source);
  g_timeout_add(50, drag_tick, NULL);
  gtk_main();
  return result;
}

static void press(KeySym keysym, int with_shift, int with_alt, int with_ctrl) {
  Display *display = xdisplay();
  KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return;
  /* A character on the key's shifted level needs Shift held. */
  if (!with_shift && XkbKeycodeToKeysym(display, code, 0, 0) != keysym &&
      XkbKeycodeToKeysym(display, code, 0, 1) == keysym) {
    with_shift = 1;
  }
  KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
  KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
  if (with_shift) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  if (with_alt) XTestFakeKeyEvent(display, alt, True, CurrentTime);
  if (with_ctrl) XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (with_ctrl) XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
  if (with_alt) XTestFakeKeyEvent(display, alt, False, CurrentTime);
  if (with_shift) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XFlush(display);
  usleep(20000);
}

static int keys(int argc, char **argv) {
  for (int i = 2; i < argc; i++) {
    const char *key = argv[i];
    if (strcmp(key, "{Enter}") == 0) {
      press(XK_Return, 0, 0, 0);
    } else if (strcmp(key, "{Escape}") == 0) {
      press(XK_Escape, 0, 0, 0);
    } else if (strcmp(key, "{Tab}") == 0) {
      press(XK_Tab, 0, 0, 0);
    } else if (strcmp(key, "{Alt+F4}") == 0) {
      press(XK_F4, 0, 1, 0);
    } else if (strncmp(key, "{Alt+", 5) == 0 && strlen(key) == 7) {
      press((KeySym)key[5], 0, 1, 0);
    } else if (strncmp(key, "{At:", 4) == 0) {
      int x = 0, y = 0;
      if (sscanf(key + 4, "%d,%d", &x, &y) != 2) return 2;
      pointer_to(x, y);
      usleep(50000);
    } else if (strncmp(key, "{Ctrl+", 6) == 0 && strlen(key) == 8) {
      press((KeySym)key[6], 0, 0, 1);
    } else {
      /* Printable ASCII: its keysym is its own code. */
      for (const char *c = key; *c != '\0'; c++) press((KeySym)(unsigned char)*c, 0, 0, 0);
    }
  }
  XSync(xdisplay(), False);
  return 0;
}

static int press_and_move(int argc, char **argv) {
  if (argc < 6) return 2;
  const int x1 = atoi(argv[2]), y1 = atoi(argv[3]), x2 = atoi(argv[4]), y2 = atoi(argv[5]);
  const int travel = 20;
  pointer_to(x1, y1);
  usleep(100000);
  XTestFakeButtonEvent(xdisplay(), 1, True, CurrentTime);
  XFlush(xdisplay());
  /* The window manager takes the move or resize over once the program asks it to. */
  usleep(300000);
  for (int i = 1; i <= travel; i++) {
    pointer_to(x1 + (x2 - x1) * i / travel, y1 + (y2 - y1) * i / travel);
    usleep(30000);
  }
  usleep(200000);
  XTestFakeButtonEvent(xdisplay(), 1, False, CurrentTime);
  XSync(xdisplay(), False);
  usleep(200000);
  return 0;
}

static int shot(int argc, char **argv) {
  if (argc < 3) return 2;
  GdkWindow *root = gdk_get_default_root_window();
  GdkPixbuf *pixels = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (pixels == NULL) return 2;
  gboolean saved = gdk_pixbuf_save(pixels, argv[2], "png", NULL, NULL);
  g_object_unref(pixels);
  return saved ? 0 : 2;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc >= 2 && strcmp(argv[1], "shot") == 0) return shot(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "drop") == 0) return drop(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "keys") == 0) return keys(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "press") == 0) return press_and_move(argc, argv);
  return 2;
}
