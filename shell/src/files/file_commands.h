// The commands that touch schedule files directly: read_schedule_file,
// write_schedule_file and write_schedule_bytes.
#pragma once

#include <string_view>

#include "files/grants.h"
#include "lib/command_table.h"
#include "lib/shell_state.h"

namespace vendrix::shell {

void register_file_commands(CommandTable& table);

// The grant gate with the shell's own state: the Recent list is copied first,
// then the grants are consulted, one lock at a time.
Result<GrantedPath> ensure_granted(ShellState& state, std::string_view path);

}  // namespace vendrix::shell
