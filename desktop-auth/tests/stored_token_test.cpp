/*
 * Pins the JSON form of StoredToken from both sides: the exact text the writer gives, and which
 * texts the reader accepts or refuses. The reader cases are one table run through a parameterized
 * test, most of them built from a short opening plus a shared tail. The last tests read a token
 * nested in an argument object, where the same rules must hold.
 */
#include "stored_token.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vendrix::auth {
namespace {

// The values follow the declaration order of the struct, and kTokenJson spells out the same
// record; change the two together.
const StoredToken kToken{"at-1", 1767225600000, "org-7", "Northwind", "user-3", "dana@example.test", "client-9"};
const std::string kTokenJson =
    R"({"access_token":"at-1","expires_at":1767225600000,"org_id":"org-7","org_name":"Northwind",)"
    R"("user_id":"user-3","email":"dana@example.test","client_id":"client-9"})";

TEST(StoredTokenJson, WritesCompactMembersInOrder) { EXPECT_EQ(write_token_json(kToken), kTokenJson); }

// JSON requires escapes for the quote, the backslash and control characters below 0x20. Those with
// a short form use it, 0x01 and 0x1f become four-digit escapes, and é and the slash stay as they
// are.
TEST(StoredTokenJson, EscapesWhatJsonRequiresAndKeepsTheRest) {
  StoredToken token = kToken;
  token.org_name = "Quote\" back\\ \b\t\n\f\r \x01 \x1f é/";
  token.expires_at = -42;
  std::string text = write_token_json(token);
  EXPECT_NE(text.find(R"("org_name":"Quote\" back\\ \b\t\n\f\r \u0001 \u001f é/")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("expires_at":-42,)"), std::string::npos) << text;
  EXPECT_EQ(read_token_json(text), token);
}

// The name becomes part of the gtest test name, so it must be unique and hold just letters, digits
// and underscores.
struct ReadCase {
  const char* name;
  std::string text;
  bool accepted;
};

class StoredTokenRead : public testing::TestWithParam<ReadCase> {};

TEST_P(StoredTokenRead, FollowsTheRecordRules) {
  const ReadCase& c = GetParam();
  auto token = read_token_json(c.text);
  EXPECT_EQ(token.has_value(), c.accepted) << c.text;
  // EXPECT does not stop the test, so the token is checked again before it is dereferenced. Every
  // accepted case carries "org-7".
  if (c.accepted && token) {
    EXPECT_EQ(token->org_id, "org-7");
  }
}

// Begins with a comma and closes the object, so a case supplies the opening brace and the members
// before org_id. The empty user_id and email also show that empty text is a valid value.
const std::string kRest = R"(,"org_id":"org-7","org_name":"N","user_id":"","email":"","client_id":"c"})";

// The integer limits are 2^63 - 1 and -2^63, each tried once at the edge and once just past it.
// 1.0 and 1e3 are whole in value but refused for their spelling. The truncated case drops the last
// 5 bytes and so ends inside the client_id value.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTokenRead,
    testing::Values(
        ReadCase{"object", kTokenJson, true}, ReadCase{"white_space_around", "  \n" + kTokenJson + " \t\r\n", true},
        ReadCase{"unknown_members_dropped", R"({"extra":{"deep":[1,2]},"access_token":"a","expires_at":1)" + kRest,
                 true},
        ReadCase{"members_in_any_order",
                 R"({"client_id":"c","email":"","user_id":"","org_name":"N","org_id":"org-7","expires_at":1,)"
                 R"("access_token":"a"})",
                 true},
        ReadCase{"array_form", R"(["a",1,"org-7","N","","","c"])", true},
        ReadCase{"largest_integer", R"({"access_token":"a","expires_at":9223372036854775807)" + kRest, true},
        ReadCase{"smallest_integer", R"({"access_token":"a","expires_at":-9223372036854775808)" + kRest, true},
        ReadCase{"above_range", R"({"access_token":"a","expires_at":9223372036854775808)" + kRest, false},
        ReadCase{"below_range", R"({"access_token":"a","expires_at":-9223372036854775809)" + kRest, false},
        ReadCase{"fraction", R"({"access_token":"a","expires_at":1.5)" + kRest, false},
        ReadCase{"whole_fraction", R"({"access_token":"a","expires_at":1.0)" + kRest, false},
        ReadCase{"exponent", R"({"access_token":"a","expires_at":1e3)" + kRest, false},
        ReadCase{"expiry_as_text", R"({"access_token":"a","expires_at":"1")" + kRest, false},
        ReadCase{"member_missing", R"({"access_token":"a")" + kRest, false},
        ReadCase{"member_twice", R"({"access_token":"a","access_token":"b","expires_at":1)" + kRest, false},
        ReadCase{"duplicate_inside_unknown_member", R"({"x":{"k":1,"k":2},"access_token":"a","expires_at":1)" + kRest,
                 false},
        ReadCase{"text_of_wrong_type", R"({"access_token":7,"expires_at":1)" + kRest, false},
        ReadCase{"null_member", R"({"access_token":null,"expires_at":1)" + kRest, false},
        ReadCase{"array_of_six", R"(["a",1,"org-7","N","",""])", false},
        ReadCase{"array_of_eight", R"(["a",1,"org-7","N","","","c","d"])", false},
        ReadCase{"array_wrong_order", R"([1,"a","org-7","N","","","c"])", false},
        ReadCase{"trailing_text", kTokenJson + " x", false},
        ReadCase{"truncated", kTokenJson.substr(0, kTokenJson.size() - 5), false},
        ReadCase{"another_shape", R"("just text")", false}, ReadCase{"empty", "", false}),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

TEST(StoredTokenArgument, ReadsTheMemberAsObjectOrArray) {
  auto object = read_token_member(R"({"token":)" + kTokenJson + "}", "token");
  ASSERT_TRUE(object.token) << object.cause;
  EXPECT_EQ(*object.token, kToken);
  auto array = read_token_member(
      R"({"token":["at-1",1767225600000,"org-7","Northwind","user-3","dana@example.test","client-9"]})", "token");
  ASSERT_TRUE(array.token) << array.cause;
  EXPECT_EQ(*array.token, kToken);
}

TEST(StoredTokenArgument, RefusesWhatTheChannelWouldHaveFlattened) {
  // kRest closes the token and the extra brace closes the object around it, so the repeated
  // access_token is the one thing wrong with this text.
  EXPECT_FALSE(
      read_token_member(R"({"token":{"access_token":"a","access_token":"b","expires_at":1)" + kRest + "}", "token")
          .token);
  // An absent member has its own cause, apart from one that is present but is not a token.
  EXPECT_EQ(read_token_member(R"({"other":1})", "token").cause, "missing");
  EXPECT_FALSE(read_token_member(R"({"token":{"access_token":"a","expires_at":2.5)" + kRest + "}", "token").token);
}

}  // namespace
}  // namespace vendrix::auth
