/*
 * Builds the main window around one web view and carries requests between the shell and GTK. The
 * constructor connects the signals before it loads the start address; afterwards GTK's callbacks
 * get the object back through their `self` pointer. Close requests and file drops become window
 * events for the shell's hook, whose answer decides whether a close goes on. The callbacks also
 * keep the last window state and size, which `state` and the resize listeners depend on. Once the
 * window is destroyed, both widget pointers are null.
 */
#include <gio/gio.h>

#include "gtk/gtk_shell.h"
#include "lib/app_config.h"
#include "lib/build_settings.h"
#include "lib/channel.h"
#include "window/app_icon.h"
#include "window/gl_rendering.h"
#include "window/window.h"
#include "window/window_edges.h"

namespace vendrix::shell::gtk {
namespace {

std::string start_address() { return std::string(config::kAppOrigin) + "/" + std::string(config::kMainWindow.url); }

// Every size of the drawn icon, for the window, its dialogs and the task switcher.
GList* app_icon_list() {
  // The list owns one reference to each pixbuf; the caller frees both. A size whose pixbuf could
  // not be made is left out.
  GList* icons = nullptr;
  for (int size : kAppIconSizes) {
    cairo_surface_t* surface = draw_app_icon(size);
    // The pixbuf has its own copy of the pixels, so the surface can go right after.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
    cairo_surface_destroy(surface);
    if (pixbuf != nullptr) icons = g_list_append(icons, pixbuf);
  }
  return icons;
}

// The page learns that printing is over as it does after its own print: the
// shell's print dialog runs outside the page, so the web view tells it nothing.
void tell_page_printing_ended(WebKitWebView* view) {
  if (view == nullptr) return;
  static constexpr std::string_view kScript = "window.dispatchEvent(new Event('afterprint'))";
  webkit_web_view_evaluate_javascript(view, kScript.data(), static_cast<gssize>(kScript.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Said once per operation: the handler goes (and lets the view go) after it spoke.
void on_print_finished(WebKitPrintOperation* operation, gpointer view) {
  tell_page_printing_ended(WEBKIT_WEB_VIEW(view));
  g_signal_handlers_disconnect_by_func(operation, reinterpret_cast<gpointer>(on_print_finished), view);
}

}  // namespace

// The window is built but not shown here: only the web view inside it is made visible, and `show`
// does the rest. `context` has to exist already, since the view takes it at construction.
GtkMainWindow::GtkMainWindow(GtkShell& shell, GtkApplication* application, WebKitWebContext* context,
                             bool controlled_by_automation)
    : shell_(shell) {
  const config::WindowConfig& settings = config::kMainWindow;
  window_ = GTK_WINDOW(gtk_application_window_new(application));
  gtk_window_set_title(window_, std::string(settings.title).c_str());
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_default_size(window_, settings.width, settings.height);
  // Only the minimum is set, as the mask says; the other fields of the geometry are ignored.
  GdkGeometry geometry{};
  geometry.min_width = settings.min_width;
  geometry.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (settings.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  GList* icons = app_icon_list();
  gtk_window_set_default_icon_list(icons);
  gtk_window_set_icon_list(window_, icons);
  // Both setters took references of their own, so the local list is released with its pixbufs.
  g_list_free_full(icons, g_object_unref);

  WebKitSettings* web_settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  webkit_settings_set_enable_developer_extras(web_settings, settings::kDevelopmentBuild);
  choose_compositing(web_settings);
  // The context and the automation flag can be given only at construction, so the view is made
  // with g_object_new and its settings are completed before it.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", web_settings,
                                       "is-controlled-by-automation", controlled_by_automation, nullptr));
  g_object_unref(web_settings);

  // The handlers get a bare `this`, which GTK does not keep alive; the destructor therefore
  // disconnects them when the widgets outlive this object.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  if (settings.drag_drop_enabled) {
    // Connected before the web view's own handlers, so a drop of files is
    // the shell's and never becomes a navigation of the page.
    g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);

  // The container takes over the view's floating reference, so `view_` is a borrowed pointer that
  // ends with the window.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Without a system frame, the page's outer pixels are the window's borders.
  if (settings.resizable && !settings.decorations) enable_edge_resizing(window_, GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  // Loaded last, so that even the first navigation passes `on_decide_policy`.
  webkit_web_view_load_uri(view_, start_address().c_str());
}

// Leaves the widgets themselves alone and removes only the handlers that carry `this`. After
// `on_destroy` has run, `window_` is null and nothing is left to disconnect.
GtkMainWindow::~GtkMainWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  }
}

bool GtkMainWindow::shows_app_origin() const {
  // The address can be null before anything was loaded; that counts as not the app's origin, as
  // does a view already gone.
  const char* address = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  return address != nullptr && is_app_address(address);
}

WindowResult GtkMainWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

WindowResult GtkMainWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

WindowResult GtkMainWindow::unminimize() {
  gtk_window_deiconify(window_);
  return {};
}

WindowResult GtkMainWindow::minimize() {
  gtk_window_iconify(window_);
  return {};
}

WindowResult GtkMainWindow::set_focus() {
  gtk_window_present(window_);
  // Presenting raises the window; the view needs the keyboard focus as well, so that typing
  // reaches the page.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

WindowResult GtkMainWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  return {};
}

WindowResult GtkMainWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
  return {};
}

WindowResult GtkMainWindow::set_title(const std::string& title) {
  gtk_window_set_title(window_, title.c_str());
  return {};
}

WindowResult GtkMainWindow::set_size(WindowSize size) {
  // GTK accepts only positive sizes here, so 800 x 0 is refused before the call.
  if (size.width <= 0 || size.height <= 0) return Failure{FailureCode::Invalid, "The window size must be positive."};
  gtk_window_resize(window_, size.width, size.height);
  return {};
}

WindowResult GtkMainWindow::start_dragging() {
  // The GdkWindow exists only once the widget is realized, so a window that was never shown ends
  // here.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (surface == nullptr) return Failure{FailureCode::Failed, "The window is not shown."};
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return Failure{FailureCode::Failed, "No pointer to drag the window with."};
  gint x = 0;
  gint y = 0;
  // The request carries no pointer position, so the seat's pointer is asked. It answers in root
  // coordinates, the kind the move drag expects.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  return {};
}

WindowResult GtkMainWindow::close() {
  // Goes through delete-event, and so through the window-event hook, like
  // the user's own close.
  gtk_window_close(window_);
  return {};
}

WindowResult GtkMainWindow::print() {
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  // Printing goes on after the dialog closes; the page hears of the end once
  // the pages were sent (or failed), or at once when the user cancelled. The
  // operation holds the view until then, whatever becomes of this window.
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(on_print_finished), g_object_ref(view_),
      [](gpointer view, GClosure*) { g_object_unref(view); }, static_cast<GConnectFlags>(0));
  WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(operation, window_);
  // After a cancel the handler is removed before the page is told, so the page cannot hear of the
  // end twice. Removing it also gives back the view reference taken for it.
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    g_signal_handlers_disconnect_by_func(operation, reinterpret_cast<gpointer>(on_print_finished), view_);
    tell_page_printing_ended(view_);
  }
  g_object_unref(operation);
  return {};
}

WindowState GtkMainWindow::state() const {
  WindowState state;
  const char* title = gtk_window_get_title(window_);
  state.title = title != nullptr ? title : "";
  state.maximized = gtk_window_is_maximized(window_);
  // These two bits come from the last window-state event kept by `on_window_state`, while the
  // maximized flag is asked of GTK directly.
  state.minimized = (window_state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
  state.fullscreen = (window_state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  state.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  state.focused = gtk_window_is_active(window_);
  state.decorated = gtk_window_get_decorated(window_);
  state.resizable = gtk_window_get_resizable(window_);
  state.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  // GTK counts in logical pixels: at scale factor 2, a view 800 wide is reported as 800, not 1600.
  state.inner_size = {gtk_widget_get_allocated_width(GTK_WIDGET(view_)),
                      gtk_widget_get_allocated_height(GTK_WIDGET(view_))};
  gtk_window_get_size(window_, &state.outer_size.width, &state.outer_size.height);
  gtk_window_get_position(window_, &state.outer_position.x, &state.outer_position.y);
  return state;
}

void GtkMainWindow::on_resized(std::function<void(WindowSize)> listener) {
  // The listener is not told the current size; it first hears of the next change, after those
  // registered earlier.
  resize_listeners_.push_back(std::move(listener));
}

gboolean GtkMainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  WindowEvent event{WindowEvent::Kind::CloseRequested, std::string(kMainWindowLabel), {}};
  // TRUE stops GTK's default handling and the window stays; FALSE lets GTK destroy it, which leads
  // to `on_destroy`.
  return handle_window_event(window->shell_, event) == WindowEventResponse::Prevent;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  // Both pointers are cleared before the shell is told, so that a destructor run from
  // `forget_window` finds no widgets to touch. Nothing may use `window` after that call.
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->shell_.forget_window();
}

gboolean GtkMainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  // The event carries the complete new state, not just the changed bits, so it replaces the old
  // value.
  static_cast<GtkMainWindow*>(self)->window_state_ = event->new_window_state;
  return FALSE;
}

gboolean GtkMainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  WindowSize size{event->width, event->height};
  // Configure events also arrive for moves. A window of 800 x 600 dragged elsewhere keeps its
  // size, and the listeners are not called.
  if (size.width != window->last_size_.width || size.height != window->last_size_.height) {
    window->last_size_ = size;
    for (const auto& listener : window->resize_listeners_) listener(size);
  }
  return FALSE;
}

// TRUE tells WebKit that the decision was made here; FALSE leaves it to WebKit's default.
gboolean GtkMainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      // The page never leaves its own origin, so no other origin ever
      // reaches the command channel.
      const char* target = webkit_uri_request_get_uri(request);
      // A request without an address fails this test too and is ignored.
      if (target != nullptr && is_app_address(target)) return FALSE;  // the default: go
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // The page opens no windows; links to the outside go through the URL opener.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    // Other decisions, such as those on a response, keep WebKit's default.
    default:
      return FALSE;
  }
}

// Returning null gives WebKit no view to open, so a window asked for by script does not appear.
GtkWidget* GtkMainWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean GtkMainWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                                     gpointer self) {
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  bool has_files = false;
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    // Atoms are interned, so equal names are equal pointers and no string comparison is needed.
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) has_files = true;
  }
  if (!has_files) return FALSE;  // text and the like: the page's own business
  // Set before the data is requested, so the reply finds the flag however soon it comes.
  static_cast<GtkMainWindow*>(self)->awaiting_drop_data_ = true;
  gtk_drag_get_data(widget, context, uri_list, time);
  // Keeps the web view's own drop handler from running; TRUE alone tells GTK that the drop was
  // accepted.
  g_signal_stop_emission_by_name(widget, "drag-drop");
  return TRUE;
}

void GtkMainWindow::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                          GtkSelectionData* data, guint, guint time, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  // Data asked for while hovering belongs to the web view.
  if (!window->awaiting_drop_data_) return;
  // One drop claims one reply. Cleared at once, the flag leaves later hover data to the web view
  // again.
  window->awaiting_drop_data_ = false;
  g_signal_stop_emission_by_name(widget, "drag-data-received");

  WindowEvent event{WindowEvent::Kind::FileDrop, std::string(kMainWindowLabel), {}};
  // Null when the data holds no URI list; the loop and g_strfreev both accept that.
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    // Decodes the URI: a file name written a%20b becomes "a b". An address that is not a local
    // file gives null and is skipped.
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path != nullptr) event.paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  // The source is told success only if at least one path was usable. FALSE means it must not
  // delete its files, as they are opened and not moved.
  gtk_drag_finish(context, !event.paths.empty(), FALSE, time);
  if (!event.paths.empty()) handle_window_event(window->shell_, event);
}

}  // namespace vendrix::shell::gtk
