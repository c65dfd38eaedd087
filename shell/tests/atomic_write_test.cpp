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
  ASSERT_EQ(write_atomically(target, "first"), std::nullopt);
  EXPECT_EQ(read_file(target), "first");

  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(write_atomically(target, "second, longer"), std::nullopt);
  EXPECT_EQ(read_file(target), "second, longer");
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_FALSE(exists(target + ".vendrix-tmp"));

  ASSERT_EQ(write_atomically(target, ""), std::nullopt);
  EXPECT_EQ(read_file(target), "");
}

TEST(WriteAtomically, LeftoverOrPlantedTemporaryNameIsNeverWrittenThrough) {
  TempDir dir;
  const std::string target = dir / "plan.xml";
  const std::string temp = target + ".vendrix-tmp";
  write_file(dir / "victim", "victim");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), temp.c_str()), 0);
  ASSERT_EQ(write_atomically(target, "new"), std::nullopt);
  EXPECT_EQ(read_file(dir / "victim"), "victim");
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(exists(temp));

  // A stale temporary file of a crashed run is simply replaced.
  write_file(temp, "stale stale stale");
  ASSERT_EQ(write_atomically(target, "newer"), std::nullopt);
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
  ASSERT_EQ(write_atomically(normalize_path(dir / "plan.xml"), "new"), std::nullopt);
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
    ASSERT_TRUE(failure) << c.target;
    EXPECT_EQ(failure->message, c.failure) << c.target;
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
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->message, "The file could not be written: No such file or directory (os error 2)");
  EXPECT_EQ(missing->kind, ErrorKind::NotFound);

  // A folder sitting at the target's name cannot be replaced by a file.
  ::mkdir((dir / "taken").c_str(), 0755);
  auto replaced = write_atomically(dir / "taken", "x");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->message, "The file could not be replaced: Is a directory (os error 21)");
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
    return failure ? failure->message : std::string("ok");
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
    return std::string(in_place ? in_place->message : "ok") + "|" + (refused ? refused->message : "ok") + "|" +
           (refused && refused->kind == ErrorKind::PermissionDenied ? "denied" : "other");
  });
  EXPECT_EQ(outcome, "ok|The file could not be written: Permission denied (os error 13)|denied");
  EXPECT_EQ(read_file(target), "new");
  // The old content was kept only while the file was being written.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "keep"));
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
      return failure ? failure->message : std::string("ok");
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
