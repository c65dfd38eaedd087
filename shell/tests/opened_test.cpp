/*
 * Covers the way files reach the app from outside: picking schedule files out of command-line
 * arguments, then granting, queueing and announcing the ones that exist. Paths given to
 * handle_opened_paths end up in the grants and in a queue that take_pending_opens empties. The
 * event is an extra notice, so a failed one does not cost the page its file.
 */
#include "files/opened.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/fake_app.h"
#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

using test::TempDir;
using test::write_file;

TEST(OpenedFiles, CommandLineCandidates) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::vector<std::string> files;
  };
  // The first argument is taken as the program and skipped, so {"plan.xml"} yields nothing. Empty
  // strings, options such as -x.xml and links are dropped. A folder with a trailing slash joins
  // without doubling it: /w/ and rel/b.xer give /w/rel/b.xer.
  const Case cases[] = {
      {{"vendrix-schedule", "", "--verbose", "plan.XML", "notes.txt"}, "/Work", {"/Work/plan.XML"}},
      {{"vendrix-schedule", "/abs/a.mpp", "rel/b.xer", "-x.xml"}, "/w/", {"/abs/a.mpp", "/w/rel/b.xer"}},
      {{"vendrix-schedule", "plan.xml"}, std::nullopt, {"plan.xml"}},  // no folder known: stays relative
      {{"plan.xml"}, "/w", {}},                                        // the program alone
      {{"vendrix-schedule", "vendrix-schedule://project/abc"}, "/w", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collect_command_line_files(c.args, c.cwd), c.files) << c.args.back();
    if (c.cwd) {
      EXPECT_EQ(collect_second_instance_files(c.args, *c.cwd), c.files) << c.args.back();
    }
  }
  EXPECT_EQ(keep_schedule_files({"/d/report.pdf", "/d/plan.mpp", "/d/x.png", "/d/a.csv"}),
            (std::vector<std::string>{"/d/plan.mpp", "/d/a.csv"}));
}

TEST(OpenedFiles, ExistingFilesAreGrantedQueuedAndAnnounced) {
  TempDir dir;
  test::FakeApp app;
  CommandTable table;
  register_opened_commands(table);
  write_file(dir / "a.xml", "12");
  write_file(dir / "b.mpp", "");
  ::mkdir((dir / "archive.xml").c_str(), 0755);

  // archive.xml has a fitting name but is a folder, and missing.xml does not exist; neither may be
  // granted or queued.
  handle_opened_paths(app, {dir / "a.xml", dir / "archive.xml", dir / "missing.xml", dir / "b.mpp"});
  app.emit_fails = true;  // a page that does not listen loses no file
  handle_opened_paths(app, {dir / "a.xml"});

  EXPECT_TRUE(app.state().grants.contains(dir / "a.xml"));
  EXPECT_TRUE(app.state().grants.contains(dir / "b.mpp"));
  EXPECT_FALSE(app.state().grants.contains(dir / "archive.xml"));
  // Three files were queued, but the announcement of the last one failed, so two events are
  // recorded.
  ASSERT_EQ(app.events.size(), 2u);
  EXPECT_EQ(app.events[0].first, "schedule:open-file");
  EXPECT_EQ(app.events[0].second, nlohmann::json({{"path", dir / "a.xml"}, {"name", "a.xml"}, {"sizeBytes", 2}}));

  const Answer taken = app.call(table, "take_pending_opens");
  ASSERT_TRUE(taken.is_json());
  ASSERT_EQ(taken.json_value().size(), 3u);  // duplicates stay, in arrival order
  EXPECT_EQ(taken.json_value()[0]["name"], "a.xml");
  EXPECT_EQ(taken.json_value()[1]["name"], "b.mpp");
  EXPECT_EQ(taken.json_value()[2]["name"], "a.xml");
  EXPECT_EQ(test::describe(app.call(table, "take_pending_opens")), "json:[]");
}

}  // namespace
}  // namespace vendrix::shell
