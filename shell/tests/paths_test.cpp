/*
 * Checks canonical paths, percent-decoding, the schedule extension test and the file description
 * sent as JSON. The NormalizePath tests share a temporary tree with a folder, a file and a link to
 * that folder. normalize_path works against the real file system, so its tests need these entries
 * on disk and, in one case, a change of the current folder.
 */
#include "files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

using test::TempDir;

class NormalizePath : public ::testing::Test {
 protected:
  void SetUp() override {
    real = normalize_path(dir.path());  // the build folder may sit behind a link
    ::mkdir((dir / "plans").c_str(), 0755);
    test::write_file(dir / "plans/plan.xml", "x");
    // The link target is relative, so it resolves from the folder that holds the link. A fatal
    // failure here skips the test body.
    ASSERT_EQ(::symlink("plans", (dir / "linked").c_str()), 0);
  }
  TempDir dir;
  std::string real;
};

TEST_F(NormalizePath, WritingsOfOneFileMeetInOneForm) {
  const std::string want = real + "/plans/plan.xml";
  for (const std::string& writing : {
           dir / "plans/plan.xml",
           dir / "plans//plan.xml",
           dir / "plans/./plan.xml",
           dir / "./plans/plan.xml/",
           dir / "plans/../plans/plan.xml",
           dir / "linked/plan.xml",
       }) {
    EXPECT_EQ(normalize_path(writing), want) << writing;
  }
}

TEST_F(NormalizePath, MissingTailFollowsItsCanonicalFolder) {
  EXPECT_EQ(normalize_path(dir / "linked/new.xml"), real + "/plans/new.xml");
  EXPECT_EQ(normalize_path(dir / "linked/gone/deeper/new.xml"), real + "/plans/gone/deeper/new.xml");
  EXPECT_EQ(normalize_path(dir / "linked/new.xml/"), real + "/plans/new.xml");
  // ".." after a missing folder cannot be resolved: the input stays as it is.
  EXPECT_EQ(normalize_path(dir / "gone/../x.xml"), dir / "gone/../x.xml");
}

TEST_F(NormalizePath, RelativePathsResolveAgainstTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The current folder belongs to the whole process. Both results are stored first and compared
  // after the switch back, so the process has left the temporary folder before that goes away.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const std::string existing = normalize_path("plans/plan.xml");
  const std::string missing = normalize_path("not-there.xml");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(existing, real + "/plans/plan.xml");
  EXPECT_EQ(missing, real + "/not-there.xml");
}

TEST(PercentDecode, Cases) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // A plus sign stays a plus sign, hex digits may be of either case, and one bad escape fails the
  // whole string.
  const Case cases[] = {
      {"%2Fhome%2Fann%2Fplan.csv", "/home/ann/plan.csv"},
      {"C%3A%5Cout%5Cplan.csv", "C:\\out\\plan.csv"},
      {"%c3%a9t%C3%A9.xml", "\xC3\xA9t\xC3\xA9.xml"},
      {"a+b", "a+b"},
      {"", ""},
      {"plain", "plain"},
      {"%zz", std::nullopt},
      {"x%4", std::nullopt},
      {"%", std::nullopt},
      {"%4g", std::nullopt},
      {"%FF", std::nullopt},        // not UTF-8
      {"%C3", std::nullopt},        // cut-off sequence
      {"%ED%A0%80", std::nullopt},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(ScheduleFiles, ExtensionTest) {
  struct Case {
    const char* path;
    bool accepted;
  };
  // The last component decides, and a name needs something before the dot: .xml has no extension,
  // while ..xml has the stem "." and passes. A trailing slash is ignored, so a.xml/ counts as
  // a.xml.
  const Case cases[] = {
      {"/w/plan.xml", true}, {"/w/plan.XML", true},   {"/w/a.b.MPP", true},     {"/w/x.schedule_grid", true},
      {"/w/x.csv", true},    {"/w/notes.txt", false}, {"/w/report.pdf", false}, {"/w/.xml", false},
      {"/w/..xml", true},    {"/w/plan.", false},     {"/w/plan", false},       {"/w/a.xml/..", false},
      {"/w/a.xml/", true},   {"plan.xml", true},      {"/w.xml/plan", false},   {"/w/plan.x\xFFml", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_schedule_file(c.path), c.accepted) << c.path;
}

TEST(FileHandle, DescribesFilesOnDisk) {
  TempDir dir;
  test::write_file(dir / "plan.xml", "12345");
  EXPECT_EQ(to_json(file_handle_for(dir / "plan.xml")),
            nlohmann::json({{"path", dir / "plan.xml"}, {"name", "plan.xml"}, {"sizeBytes", 5}}));
  // Not there yet (a save destination): no size.
  EXPECT_EQ(to_json(file_handle_for(dir / "new.xml"))["sizeBytes"], nullptr);
  // No last component: the name is the whole path.
  EXPECT_EQ(file_handle_for("/").name, "/");
  // A name that is not UTF-8 still travels as JSON text.
  const FileHandle odd = file_handle_for(dir / "bad\xFF.xml");
  // The invalid byte FF becomes the three bytes of U+FFFD. dump() throws on text that is not
  // UTF-8, and the JSON holds the path as well as the name, so both must come out valid.
  EXPECT_EQ(odd.name, "bad\xEF\xBF\xBD.xml");
  EXPECT_NO_THROW((void)to_json(odd).dump());
}

}  // namespace
}  // namespace vendrix::shell
