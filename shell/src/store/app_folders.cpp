/*
 * Works out the user's folders from the environment and the password database, and creates a chain
 * of folders on request. app_folders_from_environment looks up the home folder once and hands it
 * to xdg_folder for both results. It only builds paths, so code that writes there calls
 * make_folders first.
 */
#include "store/app_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/os_error.h"

namespace vendrix::shell {
namespace {

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_folder() {
  if (auto home = absolute_env("HOME")) return home;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    // pw_dir points into buf, so the text is copied before buf is destroyed.
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::string> xdg_folder(const char* variable, const char* home_default,
                                      const std::optional<std::string>& home) {
  std::optional<std::string> base = absolute_env(variable);
  if (!base && home) base = *home + home_default;
  if (!base) return std::nullopt;
  return *base + "/" + kAppIdentifier;
}

}  // namespace

AppFolders app_folders_from_environment() {
  AppFolders folders;
  const std::optional<std::string> home = home_folder();
  folders.config = xdg_folder("XDG_CONFIG_HOME", "/.config", home);
  folders.data = xdg_folder("XDG_DATA_HOME", "/.local/share", home);
  // Filled when either folder is missing. With XDG_DATA_HOME set and no home folder, data is
  // present although this text is too, so callers must test the folder itself.
  if (!folders.config || !folders.data) folders.missing_cause = "the home folder is unknown";
  return folders;
}

Result<> make_folders(const std::string& path) {
  // Create each missing level in turn, from the root down.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    // Stops at the end of each level: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at
    // 1 skips the empty prefix before the root slash.
    if (i != path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST) continue;
    const int err = errno;
    // An existing level may still refuse mkdir (a read-only parent, say).
    struct stat st {};
    if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return os_failure("", err);
  }
  struct stat st {};
  // EEXIST above does not tell a folder from a file, so the final path is checked here. An empty
  // path skips the loop and fails here.
  if (::stat(path.c_str(), &st) != 0) return os_failure("", errno);
  if (!S_ISDIR(st.st_mode)) return os_failure("", ENOTDIR);
  return {};
}

}  // namespace vendrix::shell
