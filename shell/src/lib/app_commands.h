// `app_version` and `updater_available`.
#pragma once

#include "lib/app_package.h"
#include "lib/command_table.h"

namespace vendrix::shell {

void register_app_commands(CommandTable& table);

// The same with the platform pieces given, for a build with or without an updater.
void register_app_commands(CommandTable& table, const AppPackageQuery& packages, bool has_updater);

}  // namespace vendrix::shell
