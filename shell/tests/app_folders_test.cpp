/*
 * Checks where the settings and data folders are placed for different values of HOME and the XDG
 * variables. Each case changes the real process environment through Environment, reads the
 * folders, and has the old values put back when the object goes out of scope. The last test
 * follows the configuration folder through to the path of the loaded store.
 */
#include "store/app_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "store/store.h"
#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

// Sets or clears environment variables for one test and puts them back after.
class Environment {
 public:
  ~Environment() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name saves its value, so setting it twice still restores what was
    // there before the test. An unset variable is saved as nullopt, which keeps it apart from one
    // set to empty.
    if (saved_.count(name) == 0) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(AppFolders, FromTheEnvironment) {
  const struct passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  // Copied into a string because a later getpwuid call may overwrite the record it returned.
  const std::string account_home = user->pw_dir;
  struct Case {
    std::optional<std::string> home, config, data;
    std::string want_config, want_data;
  };
  const Case cases[] = {
      {"/home/ann", std::nullopt, std::nullopt, "/home/ann/.config", "/home/ann/.local/share"},
      {"/home/ann", "/cfg", "/dat", "/cfg", "/dat"},
      // Relative values do not count, as the XDG rules say.
      {"/home/ann", "cfg", "", "/home/ann/.config", "/home/ann/.local/share"},
      // Without HOME, the account's own home folder.
      {std::nullopt, std::nullopt, std::nullopt, account_home + "/.config", account_home + "/.local/share"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so no case starts from the values of the one before.
    Environment env;
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.config);
    env.set("XDG_DATA_HOME", c.data);
    const AppFolders folders = app_folders_from_environment();
    EXPECT_EQ(folders.config, c.want_config + "/com.vendrix.schedule");
    EXPECT_EQ(folders.data, c.want_data + "/com.vendrix.schedule");
  }
}

TEST(AppFolders, SettingsFileComesFromTheConfigurationFolder) {
  test::TempDir dir;
  Environment env;
  env.set("XDG_CONFIG_HOME", dir.path());
  EXPECT_EQ(load_store()->path, dir / "com.vendrix.schedule/schedule.json");
}

}  // namespace
}  // namespace vendrix::shell
