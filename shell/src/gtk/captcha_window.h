// The person-check window on GTK and WebKitGTK: a decorated 440 × 560 window
// "Confirm you are a person" whose web view lives in an ephemeral web context
// of its own, apart from window `main`'s: no command scheme, no page files,
// no user scripts, no storage kept after it closes.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "bridge/captcha.h"

namespace vendrix::shell::gtk {

class GtkCaptchaWindows final : public CaptchaWindows {
 public:
  void set_application(GtkApplication* application) { application_ = application; }

  void close_current() override;
  std::optional<std::string> open(const std::string& address, const std::shared_ptr<OutcomeChannel>& channel) override;
  void close(const std::shared_ptr<OutcomeChannel>& channel) override;

 private:
  struct Window;
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer window);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_destroy(GtkWidget*, gpointer window);

  GtkApplication* application_ = nullptr;
  // The one window labelled "captcha", while it exists.
  Window* current_ = nullptr;
};

}  // namespace vendrix::shell::gtk
