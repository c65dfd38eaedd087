#include "recovery/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "files/paths.h"
#include "plugins/http_client.h"
#include "recovery/recovery_commands.h"
#include "support/fake_app.h"
#include "support/fs_fixture.h"
#include "support/result_text.h"
#include "support/skip.h"

namespace vendrix::shell {
namespace {

using test::exists;
using test::read_file;
using test::TempDir;
using test::write_file;

std::string text(const Result<std::vector<std::uint8_t>>& read) {
  if (!read.ok()) return "none";
  return std::string(read->begin(), read->end());
}

std::optional<RecoveryInfo> info_of(const Result<std::optional<RecoveryInfo>>& probe) {
  EXPECT_TRUE(probe.ok()) << probe.text();
  return probe.ok() ? probe.value() : std::nullopt;
}

void set_mtime(const std::string& path, time_t seconds, long nanos = 0) {
  const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    folders.data = dir / "data/com.vendrix.schedule";
    ::mkdir((dir / "docs").c_str(), 0755);
    doc = dir / "docs/plan.xml";
    write_file(doc, "<Project/>");
    grants.insert(doc);
  }
  RecoveryContext context() { return RecoveryContext{folders, grants, scoped, {}}; }
  std::string folder_copy_of(const std::string& path) {
    return *folders.data + "/recovery/file-" + sha256_hex(normalize_path(path)) + ".xml";
  }

  TempDir dir;
  AppFolders folders;
  Grants grants;
  ScopedAccesses scoped;
  std::string doc;
};

TEST(Sha256, KnownDigest) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(Recovery, WorkspaceKeys) {
  struct Case {
    std::string key;
    std::string answer;  // the folder copy's name, or the error
  };
  const std::string id64(64, 'a');
  const Case cases[] = {
      {"vendrix-workspace://project/abc", "workspace-abc.json"},
      {"vendrix-workspace://project/abc/0123456789abcdef", "workspace-abc-0123456789abcdef.json"},
      {"vendrix-workspace://project/a%2Db", "workspace-a-b.json"},
      {"vendrix-workspace://project/A_z-9", "workspace-A_z-9.json"},
      {"vendrix-workspace://project/" + id64, "workspace-" + id64 + ".json"},
      {"vendrix-workspace://project/", "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/" + id64 + "a", "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/a%2Fb", "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/a%20b", "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/a%zz", "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/abc/0123456789ABCDEF", "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/abc/" + std::string(33, '0'), "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/abc/", "That project cannot keep a recovery copy."},
      {"vendrix-workspace://project/abc/../x", "That project cannot keep a recovery copy."},
      // Letter case counts: this is a local path, and no granted one.
      {"Vendrix-workspace://project/abc", "That file was not opened through the app."},
  };
  for (const Case& c : cases) {
    RecoveryContext ctx = context();
    const Result<RecoveryLocation> result = recovery_location(ctx, c.key);
    if (result.ok()) {
      EXPECT_EQ(result->folder_copy, *folders.data + "/recovery/" + c.answer) << c.key;
      EXPECT_EQ(result->side_copy, std::nullopt) << c.key;
    } else {
      EXPECT_EQ(result.text(), c.answer) << c.key;
    }
  }
}

TEST_F(Recovery, WithoutAUserDataFolderNothingIsLocated) {
  folders.data.reset();
  folders.missing_cause = "the home folder is unknown";
  for (const std::string& key : {std::string("vendrix-workspace://project/abc"), doc}) {
    RecoveryContext ctx = context();
    EXPECT_EQ(test::text_of(recovery_location(ctx, key)),
              "The recovery folder could not be found: the home folder is unknown");
  }
}

TEST_F(Recovery, LocalDocumentCopies) {
  RecoveryContext ctx = context();
  const std::string writing = dir / "docs/./plan.xml";
  const Result<RecoveryLocation> result = recovery_location(ctx, writing);
  ASSERT_TRUE(result.ok());
  // Both copies are named after the resolved document, the same for every
  // writing of its path.
  EXPECT_EQ(result->side_copy, doc + ".vendrix-recovery.xml");
  EXPECT_EQ(result->folder_copy, folder_copy_of(doc));
  EXPECT_EQ(test::text_of(recovery_location(ctx, dir / "docs/other.xml")), "That file was not opened through the app.");
}

// A link in a folder that was never granted points at the granted document:
// the page may name the document through it, but its copies stay beside the
// document itself.
TEST_F(Recovery, AnAliasPathNeverTouchesTheAliasFolder) {
  ::mkdir((dir / "elsewhere").c_str(), 0755);
  const std::string alias = dir / "elsewhere/plan.xml";
  ASSERT_EQ(::symlink(doc.c_str(), alias.c_str()), 0);
  // Someone else's file where the alias's side copy would be.
  write_file(alias + ".vendrix-recovery.xml", "theirs");
  RecoveryContext ctx = context();

  ASSERT_EQ(test::text_of(recovery_write(ctx, alias, "unsaved")), "");
  EXPECT_EQ(read_file(doc + ".vendrix-recovery.xml"), "unsaved");
  EXPECT_EQ(text(recovery_read(ctx, alias)), "unsaved");
  EXPECT_EQ(test::text_of(recovery_discard(ctx, alias)), "");
  EXPECT_FALSE(exists(doc + ".vendrix-recovery.xml"));
  EXPECT_EQ(read_file(alias + ".vendrix-recovery.xml"), "theirs");

  // Through a linked folder as well.
  ASSERT_EQ(::symlink((dir / "docs").c_str(), (dir / "elsewhere/linked").c_str()), 0);
  ASSERT_EQ(test::text_of(recovery_write(ctx, dir / "elsewhere/linked/plan.xml", "again")), "");
  EXPECT_EQ(read_file(doc + ".vendrix-recovery.xml"), "again");
  EXPECT_FALSE(exists(dir / "elsewhere/plan.xml.vendrix-recovery.xml.vendrix-tmp"));
}

TEST_F(Recovery, WriteProbeReadDiscard) {
  RecoveryContext ctx = context();
  EXPECT_EQ(info_of(recovery_probe(ctx, doc)), std::nullopt);
  EXPECT_EQ(test::text_of(recovery_read(ctx, doc)), "There is no recovery copy to read.");
  EXPECT_EQ(test::text_of(recovery_discard(ctx, doc)), "");  // nothing to discard is fine

  ASSERT_EQ(test::text_of(recovery_write(ctx, doc, "<Project>unsaved</Project>")), "");
  EXPECT_EQ(read_file(doc + ".vendrix-recovery.xml"), "<Project>unsaved</Project>");
  EXPECT_FALSE(exists(*folders.data));  // the side copy did not need the folder

  set_mtime(doc + ".vendrix-recovery.xml", 1700000000, 123999999);
  const std::optional<RecoveryInfo> probe = info_of(recovery_probe(ctx, doc));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->written_at_ms, 1700000000123u);
  EXPECT_EQ(probe->size_bytes, 26u);
  EXPECT_EQ(text(recovery_read(ctx, doc)), "<Project>unsaved</Project>");

  EXPECT_EQ(test::text_of(recovery_discard(ctx, doc)), "");
  EXPECT_FALSE(exists(doc + ".vendrix-recovery.xml"));
  EXPECT_EQ(info_of(recovery_probe(ctx, doc)), std::nullopt);

  // A workspace plan always uses the recovery folder, made on first use.
  const std::string key = "vendrix-workspace://project/p1/00ff";
  ASSERT_EQ(test::text_of(recovery_write(ctx, key, "{}")), "");
  EXPECT_EQ(read_file(*folders.data + "/recovery/workspace-p1-00ff.json"), "{}");
  EXPECT_EQ(text(recovery_read(ctx, key)), "{}");
}

TEST_F(Recovery, TheNewerCopyCountsAndTheSideCopyWinsATie) {
  RecoveryContext ctx = context();
  const std::string side = doc + ".vendrix-recovery.xml";
  const std::string folder_copy = folder_copy_of(doc);
  ::mkdir((dir / "data").c_str(), 0755);
  ::mkdir(folders.data->c_str(), 0755);
  ::mkdir((*folders.data + "/recovery").c_str(), 0755);
  write_file(side, "side");
  write_file(folder_copy, "folder copy");

  struct Case {
    time_t side_time;
    time_t folder_time;
    const char* read;
    std::uint64_t written_at_ms;
  };
  const Case cases[] = {
      {1000, 2000, "folder copy", 2000000},
      {3000, 2000, "side", 3000000},
      {2000, 2000, "side", 2000000},
      {-5000, -9000, "side", 0},  // before 1970
  };
  for (const Case& c : cases) {
    set_mtime(side, c.side_time);
    set_mtime(folder_copy, c.folder_time);
    EXPECT_EQ(text(recovery_read(ctx, doc)), c.read) << c.side_time << " vs " << c.folder_time;
    EXPECT_EQ(info_of(recovery_probe(ctx, doc))->written_at_ms, c.written_at_ms) << c.side_time;
  }

  // A newest "copy" that is a folder is no usable copy.
  ASSERT_EQ(::unlink(side.c_str()), 0);
  ::mkdir(side.c_str(), 0755);
  set_mtime(side, 5000);
  EXPECT_EQ(info_of(recovery_probe(ctx, doc)), std::nullopt);
  EXPECT_EQ(test::text_of(recovery_discard(ctx, doc)),
            "The recovery copy could not be removed: Is a directory (os error 21)");
  EXPECT_TRUE(exists(folder_copy));  // not reached after the failure
}

TEST_F(Recovery, FolderRefusingTheSideCopySendsItToTheRecoveryFolder) {
  ::chmod((dir / "docs").c_str(), 0555);
  test::give_to_check_user(doc);
  // The check user's own data folder.
  ::mkdir((dir / "data").c_str(), 0755);
  test::give_to_check_user(dir / "data");

  const std::string outcome = test::run_as_check_user([&] {
    RecoveryContext ctx = context();
    std::string written = test::text_of(recovery_write(ctx, doc, "unsaved"));
    const std::optional<RecoveryInfo> probe = info_of(recovery_probe(ctx, doc));
    const std::string discarded = test::text_of(recovery_discard(ctx, doc));
    return written + "|" + (probe ? std::to_string(probe->size_bytes) : "none") + "|" + discarded + "|" +
           (exists(folder_copy_of(doc)) ? "left" : "gone");
  });
  EXPECT_EQ(outcome,
            "|7|"
            "|gone");
  EXPECT_FALSE(exists(doc + ".vendrix-recovery.xml"));
}

TEST_F(Recovery, ReadOnlyFileSystemSendsTheSideCopyToTheRecoveryFolder) {
  const auto outcome = test::run_with_read_only_folder(dir / "docs", [&] {
    RecoveryContext ctx = context();
    const std::string written = test::text_of(recovery_write(ctx, doc, "unsaved"));
    return written + "|" + read_file(folder_copy_of(doc)) + "|" + text(recovery_read(ctx, doc));
  });
  if (!outcome) SKIP_UNLESS_REQUIRED("this machine allows no private mount namespace");
  EXPECT_EQ(*outcome, "|unsaved|unsaved");
  EXPECT_FALSE(exists(doc + ".vendrix-recovery.xml"));
}

TEST_F(Recovery, OtherFailuresAreReported) {
  RecoveryContext ctx = context();
  // The data folder would have to be made inside a file.
  write_file(dir / "data", "");
  EXPECT_EQ(test::text_of(recovery_write(ctx, "vendrix-workspace://project/abc", "{}")),
            "The recovery folder could not be made: Not a directory (os error 20)");
  // A folder in the side copy's place is not a refused permission: reported as it is.
  ::mkdir((doc + ".vendrix-recovery.xml").c_str(), 0755);
  EXPECT_EQ(test::text_of(recovery_write(ctx, doc, "x")),
            "The file could not be replaced: Is a directory (os error 21)");
}

// The commands as the page sends them: a copy's bytes come as the raw body,
// its key percent-encoded in the header the page's raw writes use.
class RecoveryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    register_recovery_commands(table);
    const char* before = std::getenv("XDG_DATA_HOME");
    data_home_before = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::mkdir((dir / "docs").c_str(), 0755);
    doc = dir / "docs/plan.xml";
    write_file(doc, "<Project/>");
    app.state().grants.insert(doc);
  }
  void TearDown() override {
    if (data_home_before)
      ::setenv("XDG_DATA_HOME", data_home_before->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  Answer write(std::optional<std::string> header, std::optional<std::string> body, std::string part = "") {
    return app.call(table,
                    test::raw_write("recovery_write_bytes", std::move(header), std::move(body), std::move(part)));
  }

  TempDir dir;
  CommandTable table;
  test::FakeApp app;
  std::string doc;
  std::optional<std::string> data_home_before;
};

TEST_F(RecoveryCommands, WriteBytesChecksInOrderAndWritesTheBodyAsItIs) {
  struct Case {
    const char* what;
    std::optional<std::string> header;
    std::optional<std::string> body;
    std::string answer;
  };
  const Case cases[] = {
      {"no header", std::nullopt, "x", "error:The export did not say where to write."},
      {"raw non-ASCII", doc + "\xC3\xA9", "x", "error:The export did not say where to write."},
      {"bad escape", "%zz", "x", "error:The export's destination could not be read."},
      {"JSON body", percent_encode(doc), std::nullopt, "error:The export arrived without its bytes."},
      {"ungranted", "%2Fetc%2Fplan.xml", "x", "error:That file was not opened through the app."},
      {"bad workspace key", "vendrix-workspace%3A%2F%2Fproject%2Fa%20b", "x",
       "error:That project cannot keep a recovery copy."},
  };
  for (const Case& c : cases) EXPECT_EQ(test::describe(write(c.header, c.body)), c.answer) << c.what;
  EXPECT_FALSE(exists(doc + ".vendrix-recovery.xml"));

  const std::string bytes("<Project>\0\xFF</Project>", 21);
  EXPECT_EQ(test::describe(write(percent_encode(doc), bytes)), "json:null");
  EXPECT_EQ(read_file(doc + ".vendrix-recovery.xml"), bytes);
  EXPECT_EQ(test::describe(app.call(table, "recovery_read", {{"path", doc}})), "bytes:" + bytes);

  EXPECT_EQ(test::describe(write("vendrix-workspace%3A%2F%2Fproject%2Fabc", "{}")), "json:null");
  EXPECT_EQ(read_file(dir / "data/com.vendrix.schedule/recovery/workspace-abc.json"), "{}");
}

// A copy too large for one request comes in parts: the copy on disk stays the
// last whole one until the final part, and a part for a key that cannot keep a
// copy is refused before anything of it is kept.
TEST_F(RecoveryCommands, WriteBytesInPartsReplacesTheCopyOnlyWhenWhole) {
  const std::string copy = doc + ".vendrix-recovery.xml";
  ASSERT_EQ(test::describe(write(percent_encode(doc), "<Project>old</Project>")), "json:null");
  EXPECT_EQ(test::describe(write(percent_encode(doc), "<Project>", "c1 0 2")), "json:null");
  EXPECT_EQ(read_file(copy), "<Project>old</Project>");
  EXPECT_EQ(test::describe(write(percent_encode(doc), "new</Project>", "c1 1 2")), "json:null");
  EXPECT_EQ(read_file(copy), "<Project>new</Project>");

  EXPECT_EQ(test::describe(write("%2Fetc%2Fplan.xml", "<Project>", "c2 0 2")),
            "error:That file was not opened through the app.");
  EXPECT_EQ(test::describe(write(percent_encode(doc), "x", "c2 1 2")),
            "error:The export's parts did not arrive whole.");
  EXPECT_EQ(read_file(copy), "<Project>new</Project>");
}

}  // namespace
}  // namespace vendrix::shell
