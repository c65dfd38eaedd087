// A large raw-byte answer fetched as several requests at once.
//
// The web view hands an answer's bytes to the page 8 KiB at a time, one turn
// of the event loop each, so a 90 MB file took about a second and a half to
// cross as one answer; the same bytes as eight answers side by side cross in
// well under half that. So the page may send one command as several
// requests, each naming the answer, its part and how many parts there are in
// the header "x-schedule-answer-part" ("<answer> <index> <count>"). The first
// to arrive runs the command; every part is then answered with its slice of
// the bytes (the same bytes, shared, never copied), or, when the command
// answered an error or JSON, with that answer whole. Requests of one answer
// must be the same command with the same arguments.
//
// UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/command_table.h"
#include "lib/result.h"

namespace vendrix::shell {

inline constexpr std::string_view kAnswerPartHeader = "x-schedule-answer-part";

class AnswerParts {
 public:
  static constexpr std::size_t kMostParts = 64;
  static constexpr std::size_t kMostAnswers = 4;

  // One part's share of a byte answer.
  struct Slice {
    std::shared_ptr<const Bytes> whole;
    std::size_t offset = 0;
    std::size_t size = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // the answer's own
  };
  using Share = std::variant<Slice, Answer>;
  using Reply = std::function<void(Share)>;

  enum class Step { RunCommand, Wait };
  struct Joined {
    Step step = Step::Wait;
    std::string answer;  // the answer's id, for settle()
  };

  // Files one part request. RunCommand: it is the first of its answer, and
  // the caller runs the command and hands its answer to settle(). Wait: the
  // reply comes with settle(), or came already when the answer was there.
  // Refused when the header does not read, or names an answer of another
  // request; the reply is then never called.
  Result<Joined> join(const Request& request, Reply reply);

  // The answer of the command the part named `answer` ran.
  void settle(const std::string& answer, Answer result);

  // Answers still held (their parts not all answered).
  std::size_t held() const { return answers_.size(); }

 private:
  struct Pending {
    std::string request;  // command and arguments, as sent
    std::size_t count = 0;
    std::uint64_t started = 0;
    std::size_t answered = 0;
    std::vector<bool> joined;
    std::vector<std::pair<std::size_t, Reply>> waiting;
    bool settled = false;
    std::shared_ptr<const Bytes> bytes;  // a byte answer, shared by its slices
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<Answer> other;  // an error or JSON, answered whole to every part
  };
  void reply(Pending& pending, std::size_t index, const Reply& to);

  std::map<std::string, Pending, std::less<>> answers_;
  std::uint64_t started_ = 0;
};

}  // namespace vendrix::shell
