// The shell's command table against the one list of command names the page
// and the shell keep together (shell/commands.json; the page's tests read it
// too): a command the shell registers without the list naming it for the
// shell fails, and so does a name listed for the shell that it does not answer.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "lib/command_table.h"
#include "lib/startup.h"

namespace vendrix::shell {
namespace {

nlohmann::json command_list() {
  std::ifstream in(VENDRIX_COMMAND_NAMES);
  EXPECT_TRUE(in) << VENDRIX_COMMAND_NAMES;
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(CommandNames, TheTableAnswersExactlyTheNamesListedForTheShell) {
  const nlohmann::json list = command_list();
  ASSERT_TRUE(list.is_object());
  std::set<std::string> shell_names;
  for (const auto& name : list.at("both")) shell_names.insert(name.get<std::string>());
  for (const auto& [name, why] : list.at("shellOnly").items()) {
    EXPECT_TRUE(shell_names.insert(name).second) << name << " is listed twice";
  }

  CommandTable table;
  register_commands(table);
  for (const std::string& name : shell_names) {
    EXPECT_NE(table.find(name), nullptr) << name << " is listed for the shell, which does not answer it";
  }
  for (const auto& [name, why] : list.at("pageOnly").items()) {
    EXPECT_FALSE(shell_names.count(name)) << name << " is listed twice";
    EXPECT_EQ(table.find(name), nullptr) << name << " is answered by the shell now: list it under both";
  }
  // Every listed name is registered (above) and names are unique, so equal
  // counts leave no registered name unlisted.
  EXPECT_EQ(table.size(), shell_names.size()) << "the shell registers a command shell/commands.json does not list";
}

}  // namespace
}  // namespace vendrix::shell
