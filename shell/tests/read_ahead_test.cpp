#include "files/read_ahead.h"

#include <gtest/gtest.h>

#include <string>

#include "files/file_commands.h"
#include "files/opened.h"
#include "support/fake_app.h"
#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

using test::TempDir;
using test::write_file;

std::string text_of(const std::optional<Bytes>& bytes) {
  return bytes ? "bytes:" + std::string(bytes->begin(), bytes->end()) : "nothing";
}

TEST(ReadAheads, HandsTheBytesReadOnItsThreadOverOnce) {
  TempDir dir;
  const std::string plan = dir / "plan.xml";
  write_file(plan, "<Project/>");
  ReadAheads aheads;
  aheads.start(plan);
  EXPECT_EQ(text_of(aheads.take(plan)), "bytes:<Project/>");
  EXPECT_EQ(text_of(aheads.take(plan)), "nothing");
  EXPECT_EQ(text_of(aheads.take(dir / "never.xml")), "nothing");
}

TEST(ReadAheads, AFileThatIsNoLongerTheOneReadIsLeftToBeReadAnew) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> after_read;
  };
  const Case cases[] = {
      {"written again", [](const std::string& path) { write_file(path, "<Project>changed</Project>"); }},
      {"replaced by another file",
       [&dir](const std::string& path) {
         write_file(dir / "other.xml", "<Project/>");
         ASSERT_EQ(::rename((dir / "other.xml").c_str(), path.c_str()), 0);
       }},
      {"deleted", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    const std::string plan = dir / "plan.xml";
    write_file(plan, "<Project/>");
    ReadAheads aheads(ReadAheads::Reading::InCall);
    aheads.start(plan);
    c.after_read(plan);
    EXPECT_EQ(text_of(aheads.take(plan)), "nothing") << c.what;
  }
}

TEST(ReadAheads, AFailedReadAndFilesPastTheFirstFewAreNotKept) {
  TempDir dir;
  ReadAheads aheads(ReadAheads::Reading::InCall);
  aheads.start(dir / "missing.xml");
  EXPECT_EQ(text_of(aheads.take(dir / "missing.xml")), "nothing");
  for (std::size_t i = 1; i <= ReadAheads::kMostFiles; ++i) {
    write_file(dir / (std::to_string(i) + ".xml"), std::to_string(i));
    aheads.start(dir / (std::to_string(i) + ".xml"));
  }
  EXPECT_EQ(text_of(aheads.take(dir / "3.xml")), "bytes:3");
  EXPECT_EQ(text_of(aheads.take(dir / "4.xml")), "nothing");
}

// Through the commands: a file handed over at launch reads as the file holds
// it when the page asks, and a failure is told as a read of that moment tells it.
TEST(ReadAheads, TheLaunchFilesReadAsTheyAreWhenThePageAsks) {
  TempDir dir;
  CommandTable table;
  register_file_commands(table);
  test::FakeApp app;
  const std::string plan = dir / "plan.xml";
  write_file(plan, "<Project>first</Project>");
  read_ahead(app, handle_opened_paths(app, {plan}));
  EXPECT_EQ(test::describe(app.call(table, "read_schedule_file", {{"path", plan}})), "bytes:<Project>first</Project>");

  const std::string gone = dir / "gone.xml";
  write_file(gone, "<Project/>");
  read_ahead(app, handle_opened_paths(app, {gone}));
  ASSERT_EQ(::unlink(gone.c_str()), 0);
  EXPECT_EQ(test::describe(app.call(table, "read_schedule_file", {{"path", gone}})),
            "error:It is no longer at " + gone + ". It may have been moved, renamed or deleted.");
}

}  // namespace
}  // namespace vendrix::shell
