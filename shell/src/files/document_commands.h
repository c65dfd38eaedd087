// Every command of the documents side of the shell, for start-up: file access,
// settings and Recent, recovery copies, opened files, pickers, project links
// and window `main`'s life cycle.
#pragma once

#include "lib/command_table.h"

namespace vendrix::shell {

void register_document_commands(CommandTable& table);

}  // namespace vendrix::shell
