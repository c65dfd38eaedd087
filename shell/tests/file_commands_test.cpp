#include "files/file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
  Answer bytes_request(std::optional<std::string> header, std::optional<std::string> body) {
    Request request;
    request.name = "write_schedule_bytes";
    if (header) request.headers["x-schedule-path"] = *header;
    if (body) request.raw_body = Bytes(body->begin(), body->end());
    return app.call(table, request);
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

}  // namespace
}  // namespace vendrix::shell
