#include "files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "files/paths.h"
#include "support/fs_fixture.h"
#include "support/result_text.h"
#include "support/skip.h"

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

  // The link is resolved once, as the grant check resolves it, and the file
  // it ends at is what gets replaced.
  ASSERT_EQ(test::text_of(write_atomically(normalize_path(dir / "plan.xml"), "new")), "");
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "plan.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir / "real/plan.xml"), "new");
  EXPECT_EQ(mode_of(dir / "real/plan.xml"), 0600u);
  EXPECT_FALSE(exists(dir / "real/plan.xml.vendrix-tmp"));
  EXPECT_FALSE(exists(dir / "plan.xml.vendrix-tmp"));
}

// The writer takes a resolved path and follows nothing on its way: a link
// found there was put there after the path was checked.
TEST(WriteAtomically, LinksOnTheResolvedPathAreRefused) {
  TempDir dir;
  ::mkdir((dir / "real").c_str(), 0755);
  ::mkdir((dir / "outside").c_str(), 0755);
  write_file(dir / "real/plan.xml", "real");
  write_file(dir / "outside/victim.xml", "victim");
  ASSERT_EQ(::symlink("../outside/later.xml", (dir / "real/dangling.xml").c_str()), 0);
  ASSERT_EQ(::symlink("../outside/victim.xml", (dir / "real/pointing.xml").c_str()), 0);
  ASSERT_EQ(::symlink("loop.xml", (dir / "real/loop.xml").c_str()), 0);
  ASSERT_EQ(::symlink("outside", (dir / "alias").c_str()), 0);

  const std::string kLoop = "The file could not be written: Too many levels of symbolic links (os error 40)";
  const std::string kNotFolder = "The file could not be written: Not a directory (os error 20)";
  struct Case {
    std::string target;
    std::string failure;
  };
  const Case cases[] = {
      {dir / "real/dangling.xml", kLoop},     {dir / "real/pointing.xml", kLoop},  {dir / "real/loop.xml", kLoop},
      {dir / "alias/victim.xml", kNotFolder}, {dir / "alias/new.xml", kNotFolder},
  };
  for (const Case& c : cases) {
    auto failure = write_atomically(c.target, "planted");
    ASSERT_FALSE(failure.ok()) << c.target;
    EXPECT_EQ(failure.text(), c.failure) << c.target;
  }
  EXPECT_FALSE(exists(dir / "outside/later.xml"));
  EXPECT_FALSE(exists(dir / "outside/new.xml"));
  EXPECT_EQ(read_file(dir / "outside/victim.xml"), "victim");
  EXPECT_EQ(read_file(dir / "real/plan.xml"), "real");
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "real/pointing.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(WriteAtomically, FailuresNameTheirCause) {
  TempDir dir;
  auto missing = write_atomically(dir / "no-folder/plan.xml", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.text(), "The file could not be written: No such file or directory (os error 2)");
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
  ::mkdir((dir / "keep").c_str(), 0755);
  test::give_to_check_user(dir / "keep");
  const std::string target = dir / "locked/plan.xml";
  write_file(target, "old");
  test::give_to_check_user(target);
  ::chmod((dir / "locked").c_str(), 0555);

  const std::string outcome = test::run_as_check_user([&] {
    const WriteOptions keep{dir / "keep"};
    auto in_place = write_atomically(target, "new", keep);
    auto refused = write_atomically(dir / "locked/other.xml", "x", keep);
    return std::string(in_place.ok() ? "ok" : in_place.text()) + "|" + (refused.ok() ? "ok" : refused.text()) + "|" +
           (!refused.ok() && refused.code() == FailureCode::PermissionDenied ? "denied" : "other");
  });
  EXPECT_EQ(outcome, "ok|The file could not be written: Permission denied (os error 13)|denied");
  EXPECT_EQ(read_file(target), "new");
  // The old content was kept only while the file was being written.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "keep"));
}

// The folder refuses new files, so the document is written in place, on a
// disk with little room: a save that does not fit leaves the document as it
// was, and one that fits replaces it whole.
TEST(WriteAtomically, InPlaceSaveOnAFullDiskLeavesTheDocumentAsItWas) {
  TempDir dir;
  const std::string disk = dir / "disk";
  const std::string data = dir / "data";
  ::mkdir(disk.c_str(), 0755);
  ::mkdir(data.c_str(), 0755);
  test::give_to_check_user(data);
  const std::string target = disk + "/locked/plan.xml";
  const std::string old_content(200 * 1024, 'o');

  struct Case {
    std::size_t new_size;
    std::string outcome;
  };
  const Case cases[] = {
      {700 * 1024, "The file could not be written: No space left on device (os error 28)|old"},
      {300 * 1024, "ok|new"},
      {20 * 1024, "ok|new"},
  };
  for (const Case& c : cases) {
    const std::string new_content(c.new_size, 'n');
    const auto fill = [&] {
      ::mkdir((disk + "/locked").c_str(), 0755);
      write_file(target, old_content);
      test::give_to_check_user(target);
      ::chmod((disk + "/locked").c_str(), 0555);
    };
    const auto outcome = test::run_on_small_file_system(disk, 512 * 1024, fill, [&] {
      // The old content is kept under the user's data folder while it is written.
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      auto failure = write_atomically(target, new_content);
      const std::string now = read_file(target);
      const std::string state = now == old_content   ? "old"
                                : now == new_content ? "new"
                                                     : "mixed, " + std::to_string(now.size()) + " bytes";
      return (failure.ok() ? std::string("ok") : failure.text()) + "|" + state;
    });
    if (!outcome) SKIP_UNLESS_REQUIRED("needs root for a small file system of its own");
    EXPECT_EQ(*outcome, c.outcome) << c.new_size << " bytes";
  }
}

TEST(WriteAtomically, RefusedRenameLeavesTargetAndRemovesTemporaryFile) {
  if (::geteuid() != 0) SKIP_UNLESS_REQUIRED("needs root to plant another user's file");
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

// File calls whose writes stop once `budget` bytes were written in all: one
// write fails and the next go through (a passing fault), every later write
// fails too (a disk that stays broken), or the process ends there.
class FailingCalls : public FileCalls {
 public:
  enum class Then { FailOnce, FailForGood, Crash };
  FailingCalls(std::size_t budget, Then then) : budget_(budget), then_(then) {}

  int write_at(int fd, std::string_view bytes, std::uint64_t offset) override {
    if (failed_ && then_ == Then::FailOnce) return FileCalls::write_at(fd, bytes, offset);
    if (bytes.size() <= budget_) {
      budget_ -= bytes.size();
      return FileCalls::write_at(fd, bytes, offset);
    }
    (void)FileCalls::write_at(fd, bytes.substr(0, budget_), offset);
    budget_ = 0;
    failed_ = true;
    if (then_ == Then::Crash) ::_exit(0);
    return EIO;
  }

 private:
  std::size_t budget_;
  Then then_;
  bool failed_ = false;
};

class InPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir((dir / "locked").c_str(), 0755);
    ::mkdir((dir / "keep").c_str(), 0755);
    test::give_to_check_user(dir / "keep");
    target = dir / "locked/plan.xml";
    write_file(target, old_content);
    test::give_to_check_user(target);
    ::chmod((dir / "locked").c_str(), 0555);
  }
  // What the check user's save answers, the file's content after it and what
  // the keep folder holds.
  std::string save_as_check_user(std::size_t new_size, FailingCalls& calls) {
    const std::string answer = test::run_as_check_user([&] {
      auto failure = write_atomically(target, std::string(new_size, 'n'), WriteOptions{dir / "keep", &calls});
      return failure.ok() ? std::string("ok") : failure.text();
    });
    std::string kept;
    for (const auto& item : std::filesystem::directory_iterator(dir / "keep")) {
      kept += item.path().filename().string().find("plan.xml.before-save-") == 0 ? "copy:" : "other:";
      kept += read_file(item.path()) == old_content ? "old" : "changed";
    }
    const std::string now = read_file(target);
    const std::string state = now == old_content ? "old" : now == std::string(new_size, 'n') ? "new" : "mixed";
    return answer + "|" + state + "|" + kept;
  }

  TempDir dir;
  std::string target;
  const std::string old_content = std::string(64 * 1024, 'o');
};

// A write that fails half-way puts the old content back; when even that
// fails, the old content stays in the keep folder.
TEST_F(InPlace, AWriteThatFailsHalfWayIsUndone) {
  const std::string kFailed = "The file could not be written: Input/output error (os error 5)";
  struct Case {
    std::size_t new_size;
    std::size_t budget;
    FailingCalls::Then then;
    std::string outcome;
  };
  const Case cases[] = {
      {100 * 1024, 30 * 1024, FailingCalls::Then::FailOnce, kFailed + "|old|"},
      {10 * 1024, 5 * 1024, FailingCalls::Then::FailOnce, kFailed + "|old|"},
      {64 * 1024, 0, FailingCalls::Then::FailOnce, kFailed + "|old|"},
      {100 * 1024, 30 * 1024, FailingCalls::Then::FailForGood, kFailed + "|mixed|copy:old"},
  };
  for (const Case& c : cases) {
    FailingCalls calls(c.budget, c.then);
    EXPECT_EQ(save_as_check_user(c.new_size, calls), c.outcome) << c.new_size << " bytes";
    write_file(target, old_content);
    for (const auto& item : std::filesystem::directory_iterator(dir / "keep")) std::filesystem::remove(item.path());
  }
}

// A process that ends half-way leaves a mixed file, and the old content in the
// keep folder.
TEST_F(InPlace, ACrashHalfWayLeavesTheOldContentInTheKeepFolder) {
  FailingCalls calls(10 * 1024, FailingCalls::Then::Crash);
  EXPECT_EQ(save_as_check_user(100 * 1024, calls), "|mixed|copy:old");
}

}  // namespace
}  // namespace vendrix::shell
