/*
 * Builds the application context on a thread with an explicit stack size, fills the command table,
 * and runs the setup and second-launch steps. build_app_context goes through run_with_stack and
 * turns both a thread that cannot start and a constructor that throws a standard exception into a
 * Failure. setup_app puts the store in place before it handles files, links or the window.
 */
#include "lib/startup.h"

#include <pthread.h>

#include <cstring>
#include <exception>

#include "auth/auth_commands.h"
#include "bridge/captcha.h"
#include "files/document_commands.h"
#include "files/opened.h"
#include "lib/app_commands.h"
#include "links/deep_links.h"
#include "links/links.h"
#include "plugins/plugins.h"
#include "store/store.h"
#include "window/window.h"

namespace vendrix::shell {

Result<> run_with_stack(std::size_t stack_bytes, const std::function<void()>& fn) {
  // The pthread calls return their error number instead of setting errno, so it is passed in here.
  const auto failed = [](int error) {
    std::string cause = std::strerror(error);
    return Failure{FailureCode::Failed, cause, cause};
  };
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return failed(error);
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (error == 0) {
    auto start = [](void* arg) -> void* {
      (*static_cast<const std::function<void()>*>(arg))();
      return nullptr;
    };
    // The thread gets the address of the caller's fn, not a copy; that holds because the join
    // below keeps this call from returning before fn has ended.
    error = pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&fn));
  }
  // Reached on failure as well, so the attributes are released on each path; a thread already
  // started does not need them.
  pthread_attr_destroy(&attributes);
  if (error != 0) return failed(error);
  pthread_join(thread, nullptr);
  return {};
}

Result<std::unique_ptr<AppContext>> build_app_context() {
  std::unique_ptr<AppContext> context;
  std::string failure;
  // The thread writes context and failure by reference without a lock, which works because they
  // are read only after it has been joined.
  Result<> ran = run_with_stack(kContextStackBytes, [&context, &failure] {
    // Nothing may escape the thread: report it and let start-up stop.
    try {
      context = std::make_unique<AppContext>();
    } catch (const std::exception& e) {
      failure = std::string("the generated application context failed during its creation: ") + e.what();
    }
  });
  if (!ran.ok()) return Failure{FailureCode::Failed, "unable to create thread with 8MiB stack: " + ran.text()};
  // The thread ran but left no context, so failure holds the text caught on it.
  if (!context) return Failure{FailureCode::Failed, failure};
  return context;
}

void register_commands(CommandTable& table) {
  register_app_commands(table);
  register_plugin_commands(table, linux_plugin_services());
  register_document_commands(table);
  register_auth_commands(table);
  register_captcha_commands(table);
}

void setup_app(App& app, const std::vector<std::string>& args, const std::optional<std::string>& cwd) {
  app.state().store = load_store();
  // The page is not listening yet: the files wait in the queue until its
  // first screen takes them, and are read meanwhile.
  read_ahead(app, handle_opened_paths(app, collect_command_line_files(args, cwd)));
  register_deep_links(app);
  // Without a window the store, files and links are still set up.
  if (MainWindow* window = app.main_window()) {
    (void)window->show();
    (void)window->set_focus();
  }
}

void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd) {
  // A lone link reaches accept_project_link twice (through the plug-in's
  // listener and below); the page takes it once.
  app.deep_links().handle_second_launch(args);
  for (const std::string& arg : args) accept_project_link(app, arg);
  (void)handle_opened_paths(app, collect_second_instance_files(args, cwd));
  // Last, so links and files are already handed over when the window comes forward.
  show_main_window(app);
}

}  // namespace vendrix::shell
