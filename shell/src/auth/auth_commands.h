// The sign-in commands: the six credential commands (UI thread) over the
// process-wide credential store, and the three loopback listener commands
// (tasks: the wait for the browser blocks a worker thread, never the window).
#pragma once

#include "lib/command_table.h"

namespace vendrix::shell {

void register_auth_commands(CommandTable& table);

}  // namespace vendrix::shell
