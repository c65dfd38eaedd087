// The GTK 3 + WebKitGTK 4.1 side of the shell: window `main` with its web
// view, the two URI schemes the page uses (`vendrix-app` for its files, `ipc`
// for its commands), events to the page, single-instance hand-over.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/captcha_window.h"
#include "lib/answer_parts.h"
#include "lib/command_table.h"
#include "lib/dispatcher.h"
#include "lib/shell_state.h"
#include "lib/startup.h"
#include "lib/worker_pool.h"
#include "links/deep_links.h"
#include "window/main_window.h"

namespace vendrix::shell::gtk {

class GtkShell;

// Window `main`: an undecorated GtkApplicationWindow holding the web view.
class GtkMainWindow final : public MainWindow {
 public:
  GtkMainWindow(GtkShell& shell, GtkApplication* application, WebKitWebContext* context, bool controlled_by_automation);
  ~GtkMainWindow() override;

  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  WebKitWebView* view() const { return view_; }
  GtkWindow* window() const { return window_; }

  // Whether the view shows the app's own origin right now.
  bool shows_app_origin() const;

  WindowResult show() override;
  WindowResult hide() override;
  WindowResult unminimize() override;
  WindowResult minimize() override;
  WindowResult set_focus() override;
  WindowResult toggle_maximize() override;
  WindowResult set_fullscreen(bool fullscreen) override;
  WindowResult set_title(const std::string& title) override;
  WindowResult set_size(WindowSize size) override;
  WindowResult start_dragging() override;
  WindowResult close() override;
  WindowResult print() override;
  WindowState state() const override;
  void on_resized(std::function<void(WindowSize)> listener) override;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                                    guint info, guint time, gpointer self);

  GtkShell& shell_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GdkWindowState window_state_ = static_cast<GdkWindowState>(0);
  WindowSize last_size_;
  bool awaiting_drop_data_ = false;
  std::vector<std::function<void(WindowSize)>> resize_listeners_;
};

class GtkShell final : public App {
 public:
  GtkShell(AppContext& context, const CommandTable& commands, std::vector<std::string> args);
  ~GtkShell() override;

  // Builds the GtkApplication and runs the event loop; answers the process's
  // exit code. Fatal errors are written to standard error and answer 101.
  int run(int argc, char** argv);

  ShellState& state() override { return state_; }
  MainWindow* main_window() override { return window_.get(); }
  bool emit(std::string_view event, const nlohmann::json& payload) override;
  void post_to_ui(std::function<void()> fn) override;
  DeepLinks& deep_links() override { return deep_links_; }
  CaptchaWindows* captcha_windows() override { return &captcha_windows_; }

  AppContext& context() { return context_; }
  // Called by the window once its widget is destroyed.
  void forget_window();

 private:
  static int on_command_line(GApplication* application, GApplicationCommandLine* command_line, gpointer self);
  // A fresh application object, registered on the session bus; false (said on
  // standard error) when the bus refuses it.
  bool register_application(GApplicationFlags flags);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_command_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

  WebKitWebContext* create_web_context();
  void open_main_window();
  void handle_command_request(WebKitURISchemeRequest* request);
  // A request that is one part of a large answer (lib/answer_parts.h).
  void dispatch_answer_part(WebKitURISchemeRequest* request, Request command);
  // The hand-over of a second launch comes from the session bus: make sure
  // it was sent by a process of this user.
  bool second_launch_is_same_user();

  AppContext& context_;
  Dispatcher dispatcher_;
  AnswerParts answer_parts_;
  ShellState state_;
  DeepLinks deep_links_;
  GtkCaptchaWindows captcha_windows_;
  std::vector<std::string> args_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<GtkMainWindow> window_;
  bool automation_ = false;
  guint bus_filter_ = 0;
};

}  // namespace vendrix::shell::gtk
