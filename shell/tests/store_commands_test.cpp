#include "store/store_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "store/store.h"
#include "support/fake_app.h"
#include "support/fs_fixture.h"
#include "support/result_text.h"

namespace vendrix::shell {
namespace {

using test::describe;

class StoreCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    register_store_commands(table);
    app.state().store = load_store_from(dir / "config");
  }
  test::TempDir dir;
  test::FakeApp app;
  CommandTable table;
};

TEST_F(StoreCommands, Preferences) {
  EXPECT_EQ(describe(app.call(table, "store_get", {{"key", "autosaveProjectXml"}})), "json:null");
  EXPECT_EQ(describe(app.call(table, "store_set", {{"key", "autosaveProjectXml"}, {"value", "1"}})), "json:null");
  EXPECT_EQ(describe(app.call(table, "store_get", {{"key", "autosaveProjectXml"}})), "json:\"1\"");
  EXPECT_EQ(describe(app.call(table, "store_get", {{"key", 5}})),
            "error:invalid args `key` for command `store_get`: type must be string, but is number");
  EXPECT_EQ(describe(app.call(table, "store_get")),
            "error:invalid args `key` for command `store_get`: command store_get missing required key key");
}

TEST_F(StoreCommands, RecentTakesOnlyFilesOpenedInThisRun) {
  test::write_file(dir / "a.xml", "x");
  const nlohmann::json entry = {{"path", dir / "a.xml"}, {"name", "a.xml"}, {"openedAt", "2024-05-01T10:00:00Z"}};
  // Listed from an earlier run, readable through Recent, but not opened yet.
  ASSERT_EQ(test::text_of(store_add_recent(*app.state().store, RecentFile{dir / "a.xml", "a.xml", "t", {}, {}})), "");
  EXPECT_EQ(describe(app.call(table, "recent_add", {{"file", entry}})),
            "error:Only a file opened through the app can be added to Recent.");

  app.state().grants.insert(dir / "a.xml");
  EXPECT_EQ(describe(app.call(table, "recent_add", {{"file", entry}})), "json:null");
  // The array form, members in declaration order.
  app.state().grants.insert(dir / "b.xml");
  EXPECT_EQ(describe(app.call(table, "recent_add",
                              {{"file", {dir / "b.xml", "b.xml", "2024-05-02T10:00:00Z", "docs", nullptr}}})),
            "json:null");
  const Answer list = app.call(table, "recent_list");
  ASSERT_EQ(list.json_value().size(), 2u);
  EXPECT_EQ(
      list.json_value()[0],
      nlohmann::json(
          {{"path", dir / "b.xml"}, {"name", "b.xml"}, {"openedAt", "2024-05-02T10:00:00Z"}, {"location", "docs"}}));
  EXPECT_EQ(list.json_value()[1]["openedAt"], "2024-05-01T10:00:00Z");

  EXPECT_EQ(describe(app.call(table, "recent_add", {{"file", {{"path", dir / "a.xml"}, {"name", "a.xml"}}}})),
            "error:invalid args `file` for command `recent_add`: missing field `openedAt`");
  EXPECT_EQ(describe(app.call(table, "recent_remove", {{"path", dir / "a.xml"}})), "json:null");
  EXPECT_EQ(app.call(table, "recent_list").json_value().size(), 1u);
}

// A relative path means a different file once the program runs from another
// folder: Recent keeps the absolute path of the file that was granted.
TEST_F(StoreCommands, RecentKeepsTheResolvedAbsolutePath) {
  ::mkdir((dir / "work").c_str(), 0755);
  test::write_file(dir / "work/plan.xml", "x");
  ASSERT_EQ(::symlink("work", (dir / "alias").c_str()), 0);
  char* before = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  app.state().grants.insert("work/plan.xml");
  struct Case {
    std::string sent;
    std::string kept;
  };
  const Case cases[] = {
      {"work/plan.xml", dir / "work/plan.xml"},
      {"./alias/../alias/plan.xml", dir / "work/plan.xml"},
      {dir / "alias/plan.xml", dir / "work/plan.xml"},
  };
  std::vector<std::string> kept;
  for (const Case& c : cases) {
    const nlohmann::json entry = {{"path", c.sent}, {"name", "plan.xml"}, {"openedAt", "2024-05-01T10:00:00Z"}};
    EXPECT_EQ(describe(app.call(table, "recent_add", {{"file", entry}})), "json:null") << c.sent;
    kept.push_back(app.call(table, "recent_list").json_value()[0]["path"]);
  }
  // The page may remove an entry by the path it sent.
  EXPECT_EQ(describe(app.call(table, "recent_remove", {{"path", "work/plan.xml"}})), "json:null");
  const std::size_t left = app.call(table, "recent_list").json_value().size();
  ASSERT_EQ(::chdir(before), 0);
  std::free(before);

  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], cases[i].kept) << cases[i].sent;
  EXPECT_EQ(left, 0u);
}

}  // namespace
}  // namespace vendrix::shell
