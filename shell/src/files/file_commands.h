// The commands that touch schedule files directly: read_schedule_file,
// write_schedule_file and write_schedule_bytes; and the target of a write
// whose bytes come as the raw body.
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

// The target of a write whose bytes come as the raw body (write_schedule_bytes,
// recovery_write_bytes; files/raw_parts.h has the bytes): its path,
// percent-encoded by the page in the header "x-schedule-path" (visible ASCII
// only).
Result<std::string> raw_write_path(const Request& request);

}  // namespace vendrix::shell
