// Files handed to the program from outside: its command line, a second
// launch's command line, a drop on a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/command_table.h"
#include "lib/shell_state.h"

namespace vendrix::shell {

inline constexpr const char* kOpenFileEvent = "schedule:open-file";

// The schedule files named by the program's own arguments (args[0] is the
// program), relative ones joined to cwd when it is known; in argument order.
// Empty arguments and options ("-...") are skipped. Nothing checks here that
// a file exists.
std::vector<std::string> collect_command_line_files(const std::vector<std::string>& args,
                                                    const std::optional<std::string>& cwd);

// The same for the arguments and working folder a second launch handed over.
std::vector<std::string> collect_second_instance_files(const std::vector<std::string>& args, const std::string& cwd);

// The schedule files among a drop's paths, in order.
std::vector<std::string> keep_schedule_files(const std::vector<std::string>& paths);

// Grants, queues in `PendingOpens` and announces ("schedule:open-file") every
// existing regular file among paths; answers those it handed over. UI thread.
std::vector<std::string> handle_opened_paths(App& app, const std::vector<std::string>& paths);

// Starts reading the files handed over before the page can ask for them (at
// launch), so that its first read finds them read (files/read_ahead.h).
void read_ahead(App& app, const std::vector<std::string>& handed);

// take_pending_opens.
void register_opened_commands(CommandTable& table);

}  // namespace vendrix::shell
