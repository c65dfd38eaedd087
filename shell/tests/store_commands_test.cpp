/*
 * Runs the store commands as the page would reach them: by name, through the command table, with
 * JSON arguments. The fixture registers them and gives the fake app a store loaded from a
 * temporary folder; describe turns each answer into one text, so results and errors are compared
 * alike.
 */
#include "store/store_commands.h"

#include <gtest/gtest.h>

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
  // Declared before the app and so destroyed after it: the folder outlasts the store that writes
  // into it.
  test::TempDir dir;
  test::FakeApp app;
  CommandTable table;
};

TEST_F(StoreCommands, Preferences) {
  // A key never set answers null, not an error.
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
  // Being listed is not enough: the path has to be among the grants of this run.
  EXPECT_EQ(describe(app.call(table, "recent_add", {{"file", entry}})),
            "error:Only a file opened through the app can be added to Recent.");

  app.state().grants.insert(dir / "a.xml");
  EXPECT_EQ(describe(app.call(table, "recent_add", {{"file", entry}})), "json:null");
  // The array form, members in declaration order.
  app.state().grants.insert(dir / "b.xml");
  // Members go by position: path, name, openedAt, location, bookmark. The null bookmark counts as
  // absent.
  EXPECT_EQ(describe(app.call(table, "recent_add",
                              {{"file", {dir / "b.xml", "b.xml", "2024-05-02T10:00:00Z", "docs", nullptr}}})),
            "json:null");
  const Answer list = app.call(table, "recent_list");
  // Three adds leave two entries, because the granted a.xml replaced the one listed at the start,
  // as its new openedAt shows below.
  ASSERT_EQ(list.json_value().size(), 2u);
  EXPECT_EQ(
      list.json_value()[0],
      nlohmann::json(
          {{"path", dir / "b.xml"}, {"name", "b.xml"}, {"openedAt", "2024-05-02T10:00:00Z"}, {"location", "docs"}}));
  EXPECT_EQ(list.json_value()[1]["openedAt"], "2024-05-01T10:00:00Z");

  // a.xml is granted by now, so this refusal is about the entry's form alone.
  EXPECT_EQ(describe(app.call(table, "recent_add", {{"file", {{"path", dir / "a.xml"}, {"name", "a.xml"}}}})),
            "error:invalid args `file` for command `recent_add`: missing field `openedAt`");
  EXPECT_EQ(describe(app.call(table, "recent_remove", {{"path", dir / "a.xml"}})), "json:null");
  EXPECT_EQ(app.call(table, "recent_list").json_value().size(), 1u);
}

}  // namespace
}  // namespace vendrix::shell
