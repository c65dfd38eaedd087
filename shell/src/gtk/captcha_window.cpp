/*
 * Shows a web page in its own GTK window and reports through an OutcomeChannel how the person's
 * visit ended. open builds the view and a heap-held Window that the signal handlers share;
 * on_destroy frees it. A navigation that parse_bridge_return understands sends its outcome and is
 * stopped there, while the window stays until close, close_current or the person closes it.
 * Destruction sends a cancelled outcome as well, so the channel has to let the first one stand.
 */
#include "gtk/captcha_window.h"

#include "window/gl_rendering.h"

namespace vendrix::shell::gtk {

// One open window and the two senders of its hooks.
struct GtkCaptchaWindows::Window {
  GtkCaptchaWindows* owner = nullptr;
  GtkWindow* window = nullptr;
  std::shared_ptr<OutcomeChannel> channel;
  std::unique_ptr<OutcomeChannel::Sender> navigation;
  std::unique_ptr<OutcomeChannel::Sender> destruction;
};

void GtkCaptchaWindows::close_current() {
  if (current_ != nullptr) gtk_window_close(current_->window);
}

// Answers nothing on success and the cause as text on failure; the one failure is met before a
// window or state exists.
std::optional<std::string> GtkCaptchaWindows::open(const std::string& address,
                                                   const std::shared_ptr<OutcomeChannel>& channel) {
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  if (context == nullptr) return "the web view's context could not be made";
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  choose_compositing(settings);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);  // the view keeps it

  auto* state =
      new Window{this, GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)), channel, channel->sender(), channel->sender()};
  GtkWindow* window = state->window;
  if (application_ != nullptr) gtk_window_set_application(window, application_);
  gtk_window_set_title(window, "Confirm you are a person");
  gtk_window_set_default_size(window, 440, 560);
  // A window that cannot be resized takes its size from its request rather than from the default
  // size, so the request keeps it at 440 × 560.
  gtk_widget_set_size_request(GTK_WIDGET(window), 440, 560);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_widget_set_name(GTK_WIDGET(window), "captcha");

  // Connected before the load starts, so that the first navigation already passes through
  // on_decide_policy.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), state);
  gtk_container_add(GTK_CONTAINER(window), view);
  current_ = state;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
  return std::nullopt;
}

// Matching the channel keeps a late close for an earlier check from shutting the window of a newer
// one.
void GtkCaptchaWindows::close(const std::shared_ptr<OutcomeChannel>& channel) {
  if (current_ != nullptr && current_->channel == channel) gtk_window_close(current_->window);
}

gboolean GtkCaptchaWindows::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer window) {
  // Response decisions are of another type, for which the navigation cast below would be wrong;
  // FALSE leaves them to WebKit.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto outcome = parse_bridge_return(uri != nullptr ? uri : "");
  if (!outcome) return FALSE;  // an ordinary page: the view goes on
  auto* state = static_cast<Window*>(window);
  if (state->navigation) state->navigation->send(std::move(*outcome));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkCaptchaWindows::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // the check opens no further windows
}

void GtkCaptchaWindows::on_destroy(GtkWidget*, gpointer window) {
  auto* state = static_cast<Window*>(window);
  // Whatever the page decided first stays decided; a window closed by hand
  // decides "cancelled".
  state->destruction->send(CaptchaOutcome::cancelled());
  // If a newer window opened before this one was destroyed, current_ names the newer one and must
  // stay.
  if (state->owner->current_ == state) state->owner->current_ = nullptr;
  delete state;  // releases both senders: a wait with no message ends too
}

}  // namespace vendrix::shell::gtk
