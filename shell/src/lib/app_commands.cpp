#include "lib/app_commands.h"

#include "lib/app_config.h"

namespace vendrix::shell {

void register_app_commands(CommandTable& table, const AppPackageQuery& packages, bool has_updater) {
  table.add_ui("app_version", [](App&, const Request&) { return Answer::json(std::string(config::kVersion)); });
  table.add_ui("updater_available", [&packages, has_updater](App&, const Request&) {
    // A build without an updater has nothing to offer, however it was
    // installed; with one, an app package brings its own updates instead.
    return Answer::json(has_updater && !packages.runs_from_app_package());
  });
}

void register_app_commands(CommandTable& table) {
  static const LinuxAppPackageQuery packages;
  register_app_commands(table, packages, config::kHasUpdater);
}

}  // namespace vendrix::shell
