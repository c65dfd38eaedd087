// The platform-neutral steps of start-up: building the application context,
// the setup step once window `main` exists, and a second launch's hand-over.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/assets.h"
#include "lib/command_table.h"
#include "lib/permissions.h"
#include "lib/result.h"
#include "lib/shell_state.h"

namespace vendrix::shell {

// What the program is built with and only reads afterwards: the permission
// table with its scopes and the embedded front end.
struct AppContext {
  PermissionTable permissions;
  AssetTable assets{embedded_assets()};
};

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// Builds the context on a thread of its own with an 8 MiB stack and waits for
// it. Answers the context, or fails with the fatal text when the thread
// cannot be made or the creation fails on it.
Result<std::unique_ptr<AppContext>> build_app_context();

// Runs fn on a new thread with the given stack and joins it; fails with the
// cause when the thread cannot be created.
Result<> run_with_stack(std::size_t stack_bytes, const std::function<void()>& fn);

// Every command of the shell's own table, area by area.
void register_commands(CommandTable& table);

// The setup step: once, on the UI thread, right after window `main` exists.
// args are the program's own arguments (the program first), cwd its current
// folder when it can be read.
void setup_app(App& app, const std::vector<std::string>& args, const std::optional<std::string>& cwd);

// A second launch handed over its arguments (the program first) and working
// folder. UI thread.
void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace vendrix::shell
