/*
 * Exercises ensure_granted on real files in a temporary folder: which writings of a path pass,
 * which are refused, and how the recent list adds a grant. The fixture creates two files and
 * grants one, so other.xml stands for a file the user has not opened. Calls go through check,
 * which passes the fixture's own grant set, so a grant made by one call is seen by the next within
 * the same test. GoogleTest builds a new fixture for each test, so no grant carries over to
 * another.
 */
#include "files/grants.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/paths.h"
#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

using test::TempDir;

RecentFile listed(const std::string& path) { return RecentFile{path, "plan.xml", "2024-05-01T10:00:00Z", {}, {}}; }

class EnsureGranted : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir((dir / "plans").c_str(), 0755);
    test::write_file(dir / "plans/plan.xml", "x");
    test::write_file(dir / "plans/other.xml", "y");
    grants.insert(dir / "plans/plan.xml");
  }
  // With the default empty list a pass can come only from the grant set, so tests of the recent
  // list have to hand one in.
  Result<GrantedPath> check(const std::string& path, const std::vector<RecentFile>& recent = {}) {
    return ensure_granted(grants, scoped, recent, path);
  }
  TempDir dir;
  Grants grants;
  ScopedAccesses scoped;
};

TEST_F(EnsureGranted, AnyWritingOfAGrantedPathPasses) {
  for (const std::string& writing : {dir / "plans/plan.xml", dir / "plans//plan.xml", dir / "plans/./plan.xml",
                                     dir / "plans/plan.xml/", dir / "plans/../plans/plan.xml"}) {
    const Result<GrantedPath> result = check(writing);
    ASSERT_TRUE(result.ok()) << writing;
    // The page's own text comes back for its messages; the checked path is the one to open.
    EXPECT_EQ(result->as_sent, writing);
    EXPECT_EQ(result->resolved, normalize_path(dir / "plans/plan.xml"));
  }
}

TEST_F(EnsureGranted, RefusalsChangeNothing) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The working directory belongs to the whole process, so both relative checks run between the
  // two chdir calls and only their results are kept for the table.
  ASSERT_EQ(::chdir((dir / "plans").c_str()), 0);
  const Result<GrantedPath> relative_other = check("other.xml");
  const Result<GrantedPath> relative_granted = check("plan.xml");
  ASSERT_EQ(::chdir(cwd), 0);

  struct Case {
    const char* what;
    Result<GrantedPath> result;
    bool granted;
  };
  // The NUL is appended as a one-character std::string because a plain literal would end there and
  // the text behind it would be lost.
  const Case cases[] = {
      {"another file in the folder", check(dir / "plans/other.xml"), false},
      {"a relative path of another file", relative_other, false},
      {"a relative path of the granted file", relative_granted, true},
      {"the folder itself", check(dir / "plans"), false},
      // The system would see only the text before the NUL byte, which is granted.
      {"a NUL byte", check(dir / "plans/plan.xml" + std::string(1, '\0') + "../other.xml"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.ok(), c.granted) << c.what;
    if (!c.granted) {
      EXPECT_EQ(c.result.code(), FailureCode::NotGranted) << c.what;
      EXPECT_EQ(c.result.text(), "That file was not opened through the app.") << c.what;
    }
  }
  // other.xml was asked for both absolutely and relatively by now; a refusal must not leave a
  // grant behind that lets the next try pass.
  EXPECT_FALSE(grants.contains(dir / "plans/other.xml"));
}

TEST_F(EnsureGranted, RecentOfAnEarlierRunGrantsTheFile) {
  // Without this precondition the pass below could come from the fixture and not from the recent
  // list.
  ASSERT_FALSE(grants.contains(dir / "plans/other.xml"));
  // Listed in another writing than the one the page sends now.
  const Result<GrantedPath> result = check(dir / "plans/other.xml", {listed(dir / "plans/./other.xml")});
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(grants.contains(dir / "plans/other.xml"));
  // Once granted it passes without the list.
  EXPECT_TRUE(check(dir / "plans/other.xml").ok());
}

TEST_F(EnsureGranted, ALinkIsCheckedAndOpenedAtItsTarget) {
  ASSERT_EQ(::symlink((dir / "plans/plan.xml").c_str(), (dir / "alias.xml").c_str()), 0);
  const Result<GrantedPath> result = check(dir / "alias.xml");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->resolved, normalize_path(dir / "plans/plan.xml"));
  // Turning the link elsewhere later takes the grant away from it.
  ASSERT_EQ(::unlink((dir / "alias.xml").c_str()), 0);
  // The link keeps its name but now leads to other.xml, which was never granted. A grant
  // remembered under the name alias.xml would wrongly pass here.
  ASSERT_EQ(::symlink((dir / "plans/other.xml").c_str(), (dir / "alias.xml").c_str()), 0);
  EXPECT_FALSE(check(dir / "alias.xml").ok());
}

}  // namespace
}  // namespace vendrix::shell
