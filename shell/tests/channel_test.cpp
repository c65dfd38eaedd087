// The command channel's transport rules: who may send, and how a request
// becomes a command call.

#include "lib/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vendrix::shell {
namespace {

TEST(Channel, OnlyWindowMainShowingTheAppOriginMaySendCommands) {
  // No origin means the request carried none, which is accepted if the view's address fits; the
  // text "null" is an origin that was given and does not match.
  struct Case {
    bool main_view;
    std::string view_address;
    std::optional<std::string> origin;
    bool accepted;
  };
  // All three conditions must hold: the main view, an address on the app's own scheme and host,
  // and a matching origin if there is one. A host that merely begins with localhost, a user part
  // or a port is enough to refuse.
  const std::vector<Case> cases = {
      {true, "vendrix-app://localhost/index.html", "vendrix-app://localhost", true},
      {true, "vendrix-app://localhost/index.html#/editor", std::nullopt, true},
      {false, "vendrix-app://localhost/index.html", "vendrix-app://localhost", false},
      {true, "https://www.vendrix.example/", "https://www.vendrix.example", false},
      {true, "https://www.vendrix.example/", "vendrix-app://localhost", false},
      {true, "vendrix-app://localhost/index.html", "https://evil.example", false},
      {true, "vendrix-app://localhost/index.html", "null", false},
      {true, "vendrix-app://localhost.evil.com/index.html", "vendrix-app://localhost.evil.com", false},
      {true, "vendrix-app://evil@localhost/index.html", std::nullopt, false},
      {true, "vendrix-app://localhost:8080/index.html", std::nullopt, false},
      {true, "about:blank", std::nullopt, false},
      {true, "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> origin;
    // The view points into the case's own string, which lives as long as the loop.
    if (c.origin) origin = *c.origin;
    EXPECT_EQ(accepts_commands_from(c.main_view, c.view_address, origin), c.accepted)
        << c.main_view << " " << c.view_address << " " << c.origin.value_or("(none)");
  }
}

TEST(Channel, NamesArePercentDecodedAndBodiesReadByContentType) {
  auto read = read_channel_request("ipc://localhost/plugin%3Awindow%7Cminimize", {{"content-type", "application/json"}},
                                   Bytes{'{', '}'});
  ASSERT_TRUE(read.ok());
  // %3A is the colon and %7C the bar, so the decoded name is the form in which plug-in commands
  // are registered.
  EXPECT_EQ(read->name, "plugin:window|minimize");
  EXPECT_EQ(read->args, nlohmann::json::object());
  EXPECT_FALSE(read->raw_body);

  read = read_channel_request("ipc://localhost/store_get", {{"content-type", "application/json"}},
                              Bytes{'{', '"', 'k', 'e', 'y', '"', ':', '"', 'x', '"', '}'});
  ASSERT_TRUE(read.ok());
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(read->args, (nlohmann::json{{"key", "x"}}));

  // No body at all: no arguments.
  read = read_channel_request("ipc://localhost/app_version", {}, Bytes{});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->args, nlohmann::json::object());

  // The NUL and 0xff bytes would not survive handling as text, and the brace must not tempt the
  // reader into parsing JSON.
  const Bytes bytes = {0x00, 0xff, '{', 0x00};
  read =
      read_channel_request("ipc://localhost/write_schedule_bytes",
                           {{"content-type", "application/octet-stream"}, {"x-schedule-path", "%2Fa%20b.xml"}}, bytes);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->raw_body, bytes);
  // Header values are passed on still percent-encoded, unlike the name.
  EXPECT_EQ(read->header("x-schedule-path"), "%2Fa%20b.xml");
  // The arguments stay an empty object, so a body can look up a key without first checking their
  // type.
  EXPECT_EQ(read->args, nlohmann::json::object());

  // A malformed escape stays as written, so the name is not found later.
  read = read_channel_request("ipc://localhost/app%2version%", {}, Bytes{});
  ASSERT_TRUE(read.ok());
  // Both percent signs lack two hex digits: the first is followed by "2v", the second by nothing.
  EXPECT_EQ(read->name, "app%2version%");

  read =
      read_channel_request("ipc://localhost/store_get", {{"content-type", "application/json"}}, Bytes{'{', '"', 'k'});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), FailureCode::Invalid);
  EXPECT_EQ(read.text(), "The command's arguments are not valid JSON.");

  // The same host and command name under the page's own scheme are refused, since requests must
  // come in on ipc.
  read = read_channel_request("vendrix-app://localhost/app_version", {}, Bytes{});
  EXPECT_FALSE(read.ok());
}

}  // namespace
}  // namespace vendrix::shell
