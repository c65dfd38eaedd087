/*
 * Checks how one command's answer is shared out over several requests that each ask for a part of
 * it. The tests join part requests, settle the answer under its id, and compare the replies in the
 * order they came. They cover parts asked for before and after settling, errors, short answers,
 * refused requests and the limit on answers held at once. The last test checks the reader of the
 * part name by itself.
 */
#include "lib/answer_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/part_name.h"

namespace vendrix::shell {
namespace {

// part is the header text "id index count": "r1 1 3" asks for the second of three parts of answer
// r1. Only path and part vary, so two requests with the same path differ in nothing but their
// part.
Request part_request(const std::string& path, const std::string& part) {
  Request request;
  request.name = "read_schedule_file";
  request.args = {{"path", path}};
  request.args_text = request.args.dump();
  request.headers[std::string(kAnswerPartHeader)] = part;
  return request;
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What each part request was answered, in the order the replies came.
struct Replies {
  std::vector<std::string> seen;
  AnswerParts::Reply to(std::string label) {
    // The reply keeps a pointer to this Replies, which must stay alive and in place for as long as
    // a reply can still be called.
    return [this, label](AnswerParts::Share share) {
      if (auto* slice = std::get_if<AnswerParts::Slice>(&share)) {
        // A slice is an offset and size into the whole answer, so the text is cut from there
        // before it is recorded.
        const auto* at = reinterpret_cast<const char*>(slice->whole->data()) + slice->offset;
        seen.push_back(label + ":" + std::string(at, slice->size));
      } else {
        const Answer& answer = std::get<Answer>(share);
        seen.push_back(label + ":" + (answer.is_error() ? "error " + answer.error_text() : answer.json_value().dump()));
      }
    };
  }
};

TEST(AnswerParts, RunsTheCommandOnceAndAnswersEachPartItsSliceInTurn) {
  AnswerParts parts;
  Replies replies;
  auto first = parts.join(part_request("/a.xml", "r1 1 3"), replies.to("1"));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->step, AnswerParts::Step::RunCommand);
  EXPECT_EQ(first->answer, "r1");
  auto second = parts.join(part_request("/a.xml", "r1 0 3"), replies.to("0"));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->step, AnswerParts::Step::Wait);
  EXPECT_TRUE(replies.seen.empty());

  // Ten bytes over three parts make slices of four, four and two: "<Pro", "ject" and "/>". Part 1
  // joined first, so it is answered first.
  parts.settle("r1", Answer::bytes(bytes_of("<Project/>")));
  EXPECT_EQ(replies.seen, (std::vector<std::string>{"1:ject", "0:<Pro"}));
  // A part asked for after the answer came gets its slice at once, and the
  // answer goes with its last part.
  auto last = parts.join(part_request("/a.xml", "r1 2 3"), replies.to("2"));
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->step, AnswerParts::Step::Wait);
  EXPECT_EQ(replies.seen.back(), "2:/>");
  EXPECT_EQ(parts.held(), 0u);
}

TEST(AnswerParts, AnErrorOrJsonAnswerGoesWholeToEveryPart) {
  AnswerParts parts;
  Replies replies;
  ASSERT_TRUE(parts.join(part_request("/gone.xml", "r2 0 2"), replies.to("0")).ok());
  // Part 0 is already waiting when the error arrives, while part 1 joins afterwards; both get the
  // full text, and the second one releases the answer.
  parts.settle("r2", Answer::error("It is no longer at /gone.xml."));
  ASSERT_TRUE(parts.join(part_request("/gone.xml", "r2 1 2"), replies.to("1")).ok());
  EXPECT_EQ(replies.seen, (std::vector<std::string>{"0:error It is no longer at /gone.xml.",
                                                    "1:error It is no longer at /gone.xml."}));
  EXPECT_EQ(parts.held(), 0u);
}

TEST(AnswerParts, ASliceOfAnEmptyOrShortAnswerIsEmpty) {
  AnswerParts parts;
  Replies replies;
  ASSERT_TRUE(parts.join(part_request("/a.xml", "r3 0 4"), replies.to("0")).ok());
  // Two bytes over four parts give one byte each to parts 0 and 1; parts 2 and 3 start at or past
  // the end and get an empty slice, not an error.
  parts.settle("r3", Answer::bytes(bytes_of("ab")));
  for (const char* index : {"1", "2", "3"}) {
    ASSERT_TRUE(parts.join(part_request("/a.xml", std::string("r3 ") + index + " 4"), replies.to(index)).ok());
  }
  EXPECT_EQ(replies.seen, (std::vector<std::string>{"0:a", "1:b", "2:", "3:"}));
}

TEST(AnswerParts, APartOfAnotherRequestOrAskedTwiceIsRefusedAndGetsNoBytes) {
  AnswerParts parts;
  Replies replies;
  ASSERT_TRUE(parts.join(part_request("/a.xml", "r4 0 2"), replies.to("0")).ok());
  struct Case {
    const char* what;
    Request request;
  };
  // Each request reuses the id r4 while part 0 is waiting. The first three have readable names and
  // are refused because they disagree with what r4 already holds.
  const Case cases[] = {
      {"another file", part_request("/secret.xml", "r4 1 2")},
      {"another count", part_request("/a.xml", "r4 1 3")},
      {"the same part again", part_request("/a.xml", "r4 0 2")},
      {"an unreadable name", part_request("/a.xml", "r4 one 2")},
      {"a part past the count", part_request("/a.xml", "r4 2 2")},
  };
  for (const Case& c : cases) {
    auto joined = parts.join(c.request, replies.to(c.what));
    EXPECT_FALSE(joined.ok()) << c.what;
  }
  // Part 0 still gets its byte, so the refusals did not disturb the waiting request, and no
  // refused reply was called.
  parts.settle("r4", Answer::bytes(bytes_of("xy")));
  EXPECT_EQ(replies.seen, (std::vector<std::string>{"0:x"}));
}

TEST(AnswerParts, TheOldestUnfinishedAnswerGivesWayAndItsWaitingPartsAreTold) {
  AnswerParts parts;
  Replies replies;
  // Each answer has one of its two parts asked for, so none can finish and all places stay taken.
  // The next join must push out old0, the first one in.
  for (std::size_t i = 0; i < AnswerParts::kMostAnswers; ++i) {
    ASSERT_TRUE(parts.join(part_request("/a.xml", "old" + std::to_string(i) + " 0 2"), replies.to("old")).ok());
  }
  ASSERT_TRUE(parts.join(part_request("/a.xml", "new 0 2"), replies.to("new")).ok());
  EXPECT_EQ(parts.held(), AnswerParts::kMostAnswers);
  EXPECT_EQ(replies.seen,
            (std::vector<std::string>{"old:error The answer was given up before all its parts were asked for."}));
  // The answer given up is no longer known: settling it changes nothing.
  parts.settle("old0", Answer::bytes(bytes_of("late")));
  EXPECT_EQ(replies.seen.size(), 1u);
}

TEST(PartName, ReadsIdIndexAndCountWithinTheirLimits) {
  auto name = read_part_name("a-1 2 3", 8);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->id, "a-1");
  EXPECT_EQ(name->index, 2u);
  EXPECT_EQ(name->count, 3u);
  // The limit of 8 refuses "a 0 9". The index must be below the count, a count of 1 is refused,
  // and extra spaces or a slash in the id are not accepted.
  for (const char* bad : {"", "a 0", "a 0 1", "a 3 3", "a 0 9", "a/b 0 2", "a -1 2", "a 0 2 ", " 0 2"}) {
    EXPECT_FALSE(read_part_name(bad, 8)) << bad;
  }
}

}  // namespace
}  // namespace vendrix::shell
