#include "files/raw_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_app.h"

namespace vendrix::shell {
namespace {

Request part(const std::string& command, const std::string& target, const std::string& name, const std::string& bytes) {
  return test::raw_write(command, target, bytes, name);
}

// What taking a part answered: the whole body, "kept", or the failure's text.
std::string outcome(RawParts& parts, const Request& request) {
  auto taken = parts.take(request);
  if (!taken.ok()) return "error:" + taken.text();
  if (!taken.value()) return "kept";
  return "whole:" + std::string(taken.value()->begin(), taken.value()->end());
}

const std::string kBroken = "error:The export's parts did not arrive whole.";

TEST(RawParts, JoinsThePartsOfAnUploadInOrderAndForgetsIt) {
  RawParts parts;
  EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u1 0 3", "<Pro")), "kept");
  EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u1 1 3", "ject/")), "kept");
  EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u1 2 3", ">")), "whole:<Project/>");
  // Taken whole, the upload is gone: a part more belongs to nothing.
  EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u1 2 3", ">")), kBroken);
}

TEST(RawParts, APartThatDoesNotFollowEndsItsUpload) {
  struct Case {
    const char* what;
    Request stray;
  };
  const Case cases[] = {
      {"out of order", part("write_schedule_bytes", "%2Fa.xml", "u1 2 3", "x")},
      {"another target", part("write_schedule_bytes", "%2Fb.xml", "u1 1 3", "x")},
      {"another command", part("recovery_write_bytes", "%2Fa.xml", "u1 1 3", "x")},
      {"another count", part("write_schedule_bytes", "%2Fa.xml", "u1 1 4", "x")},
  };
  for (const Case& c : cases) {
    RawParts parts;
    ASSERT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u1 0 3", "a")), "kept");
    EXPECT_EQ(outcome(parts, c.stray), kBroken) << c.what;
    // Nothing of it is kept: the part that would have followed finds no upload.
    EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u1 1 3", "b")), kBroken) << c.what;
  }
}

TEST(RawParts, RefusesPartNamesOfTheWrongShape) {
  for (const char* name : {"u1", "u1 0", "u1 0 1", "u1 3 3", "u1 -1 3", "u1 x 3", "u/1 0 3", "u1 0 3 ", " 0 3",
                           "u1 0 5000", "0123456789012345678901234567890123456789012345678901234567890123456789 0 2"}) {
    RawParts parts;
    EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", name, "x")), kBroken) << name;
  }
}

TEST(RawParts, KeepsAFewUploadsAtMostAndDropsTheOldest) {
  RawParts parts;
  for (std::size_t i = 0; i <= RawParts::kMostUploads; ++i)
    ASSERT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u" + std::to_string(i) + " 0 2", "a")), "kept");
  EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u0 1 2", "b")), kBroken);
  EXPECT_EQ(outcome(parts, part("write_schedule_bytes", "%2Fa.xml", "u1 1 2", "b")), "whole:ab");
}

TEST(RawParts, ABodyWithoutPartsIsTheRequestsOwn) {
  RawParts parts;
  const Request whole = part("write_schedule_bytes", "%2Fa.xml", "", "<Project/>");
  Result<RawBody> body = raw_write_body(parts, whole);
  ASSERT_TRUE(body.ok());
  EXPECT_TRUE(body->complete);
  EXPECT_EQ(body->bytes(), "<Project/>");
  Request none = whole;
  none.raw_body.reset();
  EXPECT_EQ(raw_write_body(parts, none).text(), "The export arrived without its bytes.");
}

}  // namespace
}  // namespace vendrix::shell
