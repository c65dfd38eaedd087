// The program's entry: start-up in its fixed order, then the event loop.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gtk/gtk_shell.h"
#include "lib/launch_args.h"
#include "lib/startup.h"
#include "secure_store.h"
#include "window/script_engine.h"

namespace {

constexpr int kFatalExitCode = 101;

int run(int argc, char** argv) {
  using namespace vendrix::shell;

  // 0. The web processes' script engine, while this process has one thread:
  //    the environment it reads is inherited when the first web view starts one.
  tune_script_engine();

  // 1. The credential store; without it the program still starts and the
  //    credential commands report their own errors later.
  if (auto failed = vendrix::auth::init_secure_store()) {
    std::fprintf(stderr, "[vendrix-schedule] secure store unavailable: %s\n", failed->c_str());
  }

  // 2. The plug-ins and the shell's own commands; the single-instance check
  //    comes first, inside GtkShell::run, before any window exists.
  static CommandTable commands;
  register_commands(commands);

  // 3-5. Shared state (inside the shell) and the application context, built
  //      on a thread of its own with an 8 MiB stack that is joined here.
  Result<std::unique_ptr<AppContext>> build = build_app_context();
  if (!build.ok()) {
    std::fprintf(stderr, "%s\n", build.text().c_str());
    return kFatalExitCode;
  }

  // 6. The event loop; window main is opened at its first turn.
  std::vector<std::string> args = local_paths_for_file_uris({argv, argv + argc});
  gtk::GtkShell shell(*build.value(), commands, std::move(args));
  return shell.run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
