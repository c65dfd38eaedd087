// The settings commands: store_get, store_set, recent_list, recent_add and
// recent_remove.
#pragma once

#include <vector>

#include "lib/command_table.h"
#include "lib/shell_state.h"

namespace vendrix::shell {

void register_store_commands(CommandTable& table);

// A copy of the Recent list, taken under the store lock; empty before the
// settings are loaded.
std::vector<RecentFile> recent_copy(ShellState& state);

}  // namespace vendrix::shell
