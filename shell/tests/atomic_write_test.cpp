#include "files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>

#include "support/fs_fixture.h"
#include "support/result_text.h"

namespace vendrix::shell {
namespace {

using test::exists;
using test::read_file;
using test::TempDir;
using test::write_file;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(WriteAtomically, CreatesAndReplacesKeepingTheMode) {
  TempDir dir;
  const std::string target = dir / "plan.xml";
  ASSERT_EQ(test::text_of(write_atomically(target, "first")), "");
  EXPECT_EQ(read_file(target), "first");

  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(test::text_of(write_atomically(target, "second, longer")), "");
  EXPECT_EQ(read_file(target), "second, longer");
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_FALSE(exists(target + ".vendrix-tmp"));

  ASSERT_EQ(test::text_of(write_atomically(target, "")), "");
  EXPECT_EQ(read_file(target), "");
}

TEST(WriteAtomically, LeftoverOrPlantedTemporaryNameIsNeverWrittenThrough) {
  TempDir dir;
  const std::string target = dir / "plan.xml";
  const std::string temp = target + ".vendrix-tmp";
  write_file(dir / "victim", "victim");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), temp.c_str()), 0);
  ASSERT_EQ(test::text_of(write_atomically(target, "new")), "");
  EXPECT_EQ(read_file(dir / "victim"), "victim");
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(exists(temp));

  // A stale temporary file of a crashed run is simply replaced.
  write_file(temp, "stale stale stale");
  ASSERT_EQ(test::text_of(write_atomically(target, "newer")), "");
  EXPECT_EQ(read_file(target), "newer");
  EXPECT_FALSE(exists(temp));
}

TEST(WriteAtomically, DocumentThatIsALinkKeepsTheLink) {
  TempDir dir;
  ::mkdir((dir / "real").c_str(), 0755);
  write_file(dir / "real/plan.xml", "old");
  ::chmod((dir / "real/plan.xml").c_str(), 0600);
  ASSERT_EQ(::symlink("real/plan.xml", (dir / "hop").c_str()), 0);
  ASSERT_EQ(::symlink("hop", (dir / "plan.xml").c_str()), 0);  // two hops, relative

  ASSERT_EQ(test::text_of(write_atomically(dir / "plan.xml", "new")), "");
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "plan.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir / "real/plan.xml"), "new");
  EXPECT_EQ(mode_of(dir / "real/plan.xml"), 0600u);
  EXPECT_FALSE(exists(dir / "real/plan.xml.vendrix-tmp"));
  EXPECT_FALSE(exists(dir / "plan.xml.vendrix-tmp"));

  // A link whose file does not exist yet creates that file.
  ASSERT_EQ(::symlink("real/later.xml", (dir / "later.xml").c_str()), 0);
  ASSERT_EQ(test::text_of(write_atomically(dir / "later.xml", "made")), "");
  EXPECT_EQ(read_file(dir / "real/later.xml"), "made");

  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  auto failure = write_atomically(dir / "loop", "x");
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.text(), "The file could not be written: Too many levels of symbolic links (os error 40)");
}

TEST(WriteAtomically, FailuresNameTheirCause) {
  TempDir dir;
  auto missing = write_atomically(dir / "no-folder/plan.xml", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.text(), "The file could not be written: No such file or directory (os error 2)");
  EXPECT_EQ(missing.failure().cause, "No such file or directory (os error 2)");
  EXPECT_EQ(missing.code(), FailureCode::NotFound);

  // A folder sitting at the target's name cannot be replaced by a file.
  ::mkdir((dir / "taken").c_str(), 0755);
  auto replaced = write_atomically(dir / "taken", "x");
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.text(), "The file could not be replaced: Is a directory (os error 21)");
  EXPECT_FALSE(exists(dir / "taken.vendrix-tmp"));
}

TEST(WriteAtomically, FailedWriteRemovesTheTemporaryFile) {
  TempDir dir;
  const std::string target = dir / "plan.xml";
  write_file(target, "old");
  test::give_to_check_user(dir.path());
  test::give_to_check_user(target);
  // A file-size limit makes the write itself fail half-way.
  const std::string outcome = test::run_as_check_user([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto failure = write_atomically(target, std::string(1 << 20, 'n'));
    return failure.ok() ? std::string("ok") : failure.text();
  });
  EXPECT_EQ(outcome, "The file could not be written: File too large (os error 27)");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_FALSE(exists(target + ".vendrix-tmp"));
}

TEST(WriteAtomically, FolderRefusingNewFilesWritesTheTargetInPlace) {
  TempDir dir;
  ::mkdir((dir / "locked").c_str(), 0755);
  const std::string target = dir / "locked/plan.xml";
  write_file(target, "old");
  test::give_to_check_user(target);
  ::chmod((dir / "locked").c_str(), 0555);

  const std::string outcome = test::run_as_check_user([&] {
    auto in_place = write_atomically(target, "new");
    auto refused = write_atomically(dir / "locked/other.xml", "x");
    return std::string(in_place.ok() ? "ok" : in_place.text()) + "|" + (refused.ok() ? "ok" : refused.text()) + "|" +
           (!refused.ok() && refused.code() == FailureCode::PermissionDenied ? "denied" : "other");
  });
  EXPECT_EQ(outcome, "ok|The file could not be written: Permission denied (os error 13)|denied");
  EXPECT_EQ(read_file(target), "new");
}

TEST(WriteAtomically, RefusedRenameLeavesTargetAndRemovesTemporaryFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file";
  TempDir dir;
  // A sticky shared folder: anyone may create files, only the owner may replace them.
  const std::string shared = dir / "shared";
  ::mkdir(shared.c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  const std::string target = shared + "/plan.xml";
  write_file(target, "root's");
  ::chmod(target.c_str(), 0666);

  const std::string outcome = test::run_as_check_user([&] {
    auto failure = write_atomically(target, "nobody's");
    return failure.ok() ? std::string("ok") : failure.text();
  });
  EXPECT_EQ(outcome, "The file could not be replaced: Operation not permitted (os error 1)");
  EXPECT_EQ(read_file(target), "root's");
  EXPECT_FALSE(exists(target + ".vendrix-tmp"));
}

// A process killed at any moment of the safe replace leaves the target with
// its whole old or its whole new content, never a mix or nothing.
TEST(WriteAtomically, SurvivesBeingKilledAtAnyPoint) {
  TempDir dir;
  const std::string target = dir / "plan.xml";
  const std::string old_content(256 * 1024, 'o');
  const std::string new_content(300 * 1024, 'n');

  ASSERT_EQ(test::text_of(write_atomically(target, old_content)), "");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(test::text_of(write_atomically(target, new_content)), "");
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  std::mt19937 random(20240611);
  // Fork and start-up add their own delay; the spread covers before, during
  // and after the child's write.
  std::uniform_int_distribution<long> delay_us(0, 2 * took.count() + 2000);
  int saw_old = 0, saw_new = 0, saw_inside = 0;
  for (int round = 0; round < 220; ++round) {
    ASSERT_EQ(test::text_of(write_atomically(target, old_content)), "");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      (void)write_atomically(target, new_content);
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    const std::string now = read_file(target);
    ASSERT_TRUE(now == old_content || now == new_content)
        << "round " << round << ": " << now.size() << " bytes of mixed content";
    (now == old_content ? saw_old : saw_new)++;
    // A temporary file left behind means the kill landed inside the write.
    if (exists(target + ".vendrix-tmp")) ++saw_inside;
  }
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
  EXPECT_GT(saw_inside, 0);
}

}  // namespace
}  // namespace vendrix::shell
