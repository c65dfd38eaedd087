// Where the shell keeps its own files: the settings file under the user's
// configuration folder, recovery copies under the user's data folder.
#pragma once

#include <optional>
#include <string>

#include "lib/result.h"

namespace vendrix::shell {

inline constexpr const char* kAppIdentifier = "com.vendrix.schedule";

struct AppFolders {
  // $XDG_CONFIG_HOME/com.vendrix.schedule (default ~/.config/...): schedule.json.
  std::optional<std::string> config;
  // $XDG_DATA_HOME/com.vendrix.schedule (default ~/.local/share/...): recovery/.
  std::optional<std::string> data;
  // Why a folder is missing: the user has no known home folder.
  std::string missing_cause;
};

// Read from the environment once per call; relative XDG values are ignored, as
// the XDG rules ask. There is deliberately no fallback to a shared temporary
// folder: another user could plant files there.
AppFolders app_folders_from_environment();

// mkdir -p. A failure's text is the system's cause alone, for the caller to
// lead with what could not be made.
Result<> make_folders(const std::string& path);

}  // namespace vendrix::shell
