// recovery_probe, recovery_read, recovery_write_bytes and recovery_discard.
#pragma once

#include "lib/command_table.h"

namespace vendrix::shell {

void register_recovery_commands(CommandTable& table);

}  // namespace vendrix::shell
