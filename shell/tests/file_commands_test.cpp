#include "files/file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "support/fake_app.h"
#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

using test::describe;
using test::read_file;
using test::TempDir;
using test::write_file;

// What the page's encodeURIComponent makes of a path.
std::string uri_component(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    register_file_commands(table);
    plan = dir / "plan.xml";
    write_file(plan, "<Project>\xC3\xA9</Project>");
    app.state().grants.insert(plan);
  }
  Answer bytes_request(std::optional<std::string> header, std::optional<std::string> body, std::string part = "") {
    return app.call(table,
                    test::raw_write("write_schedule_bytes", std::move(header), std::move(body), std::move(part)));
  }

  TempDir dir;
  CommandTable table;
  test::FakeApp app;
  std::string plan;
};

TEST_F(FileCommands, ReadAnswersTheRawBytes) {
  EXPECT_EQ(describe(app.call(table, "read_schedule_file", {{"path", plan}})), "bytes:<Project>\xC3\xA9</Project>");

  write_file(dir / "empty.xml", "");
  app.state().grants.insert(dir / "empty.xml");
  const Answer empty = app.call(table, "read_schedule_file", {{"path", dir / "empty.xml"}});
  ASSERT_TRUE(empty.is_bytes());  // zero bytes, not null
  EXPECT_TRUE(empty.bytes_value().empty());
}

TEST_F(FileCommands, ReadFailures) {
  const std::string sent = dir / "./plan.xml";
  ::mkdir((dir / "folder.xml").c_str(), 0755);
  app.state().grants.insert(dir / "folder.xml");
  struct Case {
    nlohmann::json args;
    std::string answer;
  };
  const Case cases[] = {
      {{{"path", dir / "other.xml"}}, "error:That file was not opened through the app."},
      {{{"path", dir / "folder.xml"}}, "error:The file could not be read: Is a directory (os error 21)"},
      {nlohmann::json::object(),
       "error:invalid args `path` for command `read_schedule_file`: command read_schedule_file missing required key "
       "path"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(app.call(table, "read_schedule_file", c.args)), c.answer) << c.args;

  // A granted file that was deleted is named as the page wrote it.
  ASSERT_EQ(::unlink(plan.c_str()), 0);
  EXPECT_EQ(describe(app.call(table, "read_schedule_file", {{"path", sent}})),
            "error:It is no longer at " + sent + ". It may have been moved, renamed or deleted.");
}

TEST_F(FileCommands, WriteScheduleFileReplacesSafelyAsItIs) {
  const std::string text = "<?xml version=\"1.0\"?>\r\n<Project>\xE2\x9C\x93</Project>\n";
  EXPECT_EQ(describe(app.call(table, "write_schedule_file", {{"path", plan}, {"contents", text}})), "json:null");
  EXPECT_EQ(read_file(plan), text);
  EXPECT_FALSE(test::exists(plan + ".vendrix-tmp"));

  EXPECT_EQ(describe(app.call(table, "write_schedule_file", {{"path", dir / "other.xml"}, {"contents", "x"}})),
            "error:That file was not opened through the app.");
  EXPECT_FALSE(test::exists(dir / "other.xml"));
}

TEST_F(FileCommands, WriteScheduleBytesChecksInOrder) {
  const std::string csv = dir / "out plan.csv";
  app.state().grants.insert(csv);
  struct Case {
    const char* what;
    std::optional<std::string> header;
    std::optional<std::string> body;
    std::string answer;
  };
  const Case cases[] = {
      {"no header", std::nullopt, "a,b", "error:The export did not say where to write."},
      {"raw non-ASCII", dir / "\xC3\xA9.csv", "a,b", "error:The export did not say where to write."},
      {"control character", "%2Fa\n", "a,b", "error:The export did not say where to write."},
      {"bad escape", "%zz", "a,b", "error:The export's destination could not be read."},
      {"cut-off escape", uri_component(csv) + "%4", "a,b", "error:The export's destination could not be read."},
      {"not UTF-8", "%2Ftmp%2F%FF.csv", "a,b", "error:The export's destination could not be read."},
      {"empty value", "", "a,b", "error:That file was not opened through the app."},
      {"ungranted before the body", uri_component(dir / "x.csv"), std::nullopt,
       "error:That file was not opened through the app."},
      {"JSON body", uri_component(csv), std::nullopt, "error:The export arrived without its bytes."},
      {"NUL in the path", uri_component(csv) + "%00", "a,b", "error:That file was not opened through the app."},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(bytes_request(c.header, c.body)), c.answer) << c.what;
  EXPECT_FALSE(test::exists(csv));

  EXPECT_EQ(describe(bytes_request(uri_component(csv), std::string("a,b\r\n\0\xFF", 7))), "json:null");
  EXPECT_EQ(read_file(csv), std::string("a,b\r\n\0\xFF", 7));
  EXPECT_EQ(describe(bytes_request(uri_component(csv), std::string())), "json:null");
  EXPECT_EQ(read_file(csv), "");
}

// A large body comes in parts: nothing is written until the last one, and a
// part for a path that was not granted is refused before it is kept.
TEST_F(FileCommands, WriteScheduleBytesInPartsWritesOnceWhole) {
  auto send = [&](const std::string& path, const std::string& name, const std::string& bytes) {
    return describe(bytes_request(uri_component(path), bytes, name));
  };
  EXPECT_EQ(send(plan, "a1 0 2", "<Project>new"), "json:null");
  EXPECT_EQ(read_file(plan), "<Project>\xC3\xA9</Project>");
  EXPECT_EQ(send(plan, "a1 1 2", "</Project>"), "json:null");
  EXPECT_EQ(read_file(plan), "<Project>new</Project>");

  EXPECT_EQ(send(dir / "x.xml", "a2 0 2", "a"), "error:That file was not opened through the app.");
  EXPECT_EQ(send(plan, "a2 1 2", "b"), "error:The export's parts did not arrive whole.");
  EXPECT_EQ(read_file(plan), "<Project>new</Project>");
}

// A link planted at a granted path points outside every grant: the save is
// refused and nothing outside is written.
TEST_F(FileCommands, SaveThroughADanglingLinkAtAGrantedPathIsRefused) {
  ::mkdir((dir / "outside").c_str(), 0755);
  const std::string link = dir / "planted.xml";
  ASSERT_EQ(::symlink((dir / "outside/new.xml").c_str(), link.c_str()), 0);
  app.state().grants.insert(link);

  EXPECT_EQ(describe(app.call(table, "write_schedule_file", {{"path", link}, {"contents", "x"}})),
            "error:The file could not be written: Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(describe(bytes_request(uri_component(link), "a,b")),
            "error:The file could not be written: Too many levels of symbolic links (os error 40)");
  EXPECT_FALSE(test::exists(dir / "outside/new.xml"));
}

// Another program swaps the granted document between a file and a link to a
// file outside the grant while saves run: no save ever lands outside.
class SwappedTarget : public FileCommands {
 protected:
  void SetUp() override {
    FileCommands::SetUp();
    ::mkdir((dir / "docs").c_str(), 0755);
    ::mkdir((dir / "outside").c_str(), 0755);
    target = dir / "docs/plan.xml";
    victim = dir / "outside/victim.xml";
    write_file(target, "doc");
    write_file(victim, "victim");
    test::give_to_check_user(victim);
    app.state().grants.insert(target);
  }

  // Runs saves while another process swaps the target as fast as it can.
  std::string save_while_swapping(const std::function<std::string()>& saves) {
    const std::string link = dir / "docs/.link";
    const std::string file = dir / "docs/.file";
    const pid_t swapper = ::fork();
    if (swapper == 0) {
      // Plain system calls only: this child of a test program swaps until killed.
      while (true) {
        (void)::symlink(victim.c_str(), link.c_str());
        (void)::rename(link.c_str(), target.c_str());
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
          (void)::write(fd, "doc", 3);
          (void)::fchown(fd, test::check_uid(), test::check_gid());
          ::close(fd);
        }
        (void)::rename(file.c_str(), target.c_str());
      }
    }
    const std::string outcome = saves();
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    return outcome;
  }

  // At least `rounds` saves, and on until one went through: on a busy machine the
  // swapper may hold the link in place for thousands of tries in a row. Gives up
  // after 20 seconds so a writer that refuses everything still fails the test.
  int save_rounds(int rounds) {
    int written = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < rounds || (written == 0 && std::chrono::steady_clock::now() < give_up); ++i) {
      const Answer answer = app.call(table, "write_schedule_file", {{"path", target}, {"contents", "saved"}});
      if (!answer.is_error()) ++written;
    }
    return written;
  }

  std::string target;
  std::string victim;
};

TEST_F(SwappedTarget, SavesNeverLandOutsideTheGrant) {
  const std::string written = save_while_swapping([&] { return std::to_string(save_rounds(3000)); });
  EXPECT_EQ(read_file(victim), "victim");
  EXPECT_GT(std::stoi(written), 0) << "no save went through at all";
}

// The same in a folder that refuses new files, where the document is written
// in place.
TEST_F(SwappedTarget, InPlaceSavesNeverLandOutsideTheGrant) {
  const std::string data = dir / "data";
  ::mkdir(data.c_str(), 0755);
  test::give_to_check_user(data);
  test::give_to_check_user(target);
  ::chmod((dir / "docs").c_str(), 0555);
  const std::string written = save_while_swapping([&] {
    return test::run_as_check_user([&] {
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      return std::to_string(save_rounds(3000));
    });
  });
  ::chmod((dir / "docs").c_str(), 0755);
  EXPECT_EQ(read_file(victim), "victim");
  EXPECT_NE(written, "child failed");
}

}  // namespace
}  // namespace vendrix::shell
