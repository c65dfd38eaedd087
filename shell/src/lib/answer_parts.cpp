/*
 * Lets several requests each fetch one part of a single command's answer. join records a part
 * under the answer's id and tells the first caller to run the command; settle stores the result
 * and answers the parts that came early, and later parts are answered inside join. An entry in
 * answers_ lives until as many parts are answered as were announced, or until a new answer needs
 * its place.
 */
#include "lib/answer_parts.h"

#include <algorithm>

#include "lib/part_name.h"

namespace vendrix::shell {
namespace {

constexpr std::string_view kGivenUp = "The answer was given up before all its parts were asked for.";

Failure mismatched() { return Failure{FailureCode::Invalid, "The answer's parts were asked for differently."}; }

// What tells two requests of one answer apart: the command, its arguments and
// any raw body (a part of another request must not get this one's bytes).
std::string request_key(const Request& request) {
  std::string key = request.name;
  key += '\n';
  key += request.args_text;
  if (request.raw_body) {
    key += '\n';
    key.append(reinterpret_cast<const char*>(request.raw_body->data()), request.raw_body->size());
  }
  return key;
}

}  // namespace

Result<AnswerParts::Joined> AnswerParts::join(const Request& request, Reply reply) {
  const std::optional<std::string_view> header = request.header(kAnswerPartHeader);
  const std::optional<PartName> name = header ? read_part_name(*header, kMostParts) : std::nullopt;
  if (!name) return Failure{FailureCode::Invalid, "The answer's part could not be read."};
  const std::string key = request_key(request);

  auto found = answers_.find(name->id);
  if (found == answers_.end()) {
    if (answers_.size() >= kMostAnswers) {
      // A page that went away half way leaves its oldest answer behind.
      auto oldest = std::min_element(answers_.begin(), answers_.end(),
                                     [](const auto& a, const auto& b) { return a.second.started < b.second.started; });
      for (const auto& [index, to] : oldest->second.waiting) to(Answer::error(std::string(kGivenUp)));
      answers_.erase(oldest);
    }
    Pending pending;
    pending.request = key;
    pending.count = name->count;
    pending.started = ++started_;
    pending.joined.assign(name->count, false);
    // Stored before RunCommand is returned, so that settle finds the entry however soon the
    // command finishes.
    found = answers_.emplace(name->id, std::move(pending)).first;
    found->second.joined[name->index] = true;
    found->second.waiting.emplace_back(name->index, std::move(reply));
    return Joined{Step::RunCommand, name->id};
  }
  Pending& pending = found->second;
  // Also refuses a part asked for twice, which would otherwise raise the answered count and drop
  // the entry before another part was served.
  if (pending.request != key || pending.count != name->count || pending.joined[name->index]) return mismatched();
  pending.joined[name->index] = true;
  if (!pending.settled) {
    pending.waiting.emplace_back(name->index, std::move(reply));
    return Joined{Step::Wait, name->id};
  }
  this->reply(pending, name->index, reply);
  if (pending.answered == pending.count) answers_.erase(found);
  return Joined{Step::Wait, name->id};
}

void AnswerParts::settle(const std::string& answer, Answer result) {
  auto found = answers_.find(answer);
  // The entry may have been pushed out while its command ran. Its waiting parts were told so then,
  // and the late result is dropped.
  if (found == answers_.end()) return;
  Pending& pending = found->second;
  pending.settled = true;
  if (result.is_bytes()) {
    pending.headers = result.headers();
    pending.bytes = std::make_shared<const Bytes>(std::move(result).take_bytes());
  } else {
    pending.other = std::move(result);
  }
  std::vector<std::pair<std::size_t, Reply>> waiting = std::move(pending.waiting);
  for (const auto& [index, to] : waiting) reply(pending, index, to);
  // With three of four parts waiting, the entry stays until join serves the fourth.
  if (pending.answered == pending.count) answers_.erase(found);
}

void AnswerParts::reply(Pending& pending, std::size_t index, const Reply& to) {
  ++pending.answered;
  if (!pending.bytes) {
    to(*pending.other);
    return;
  }
  const std::size_t total = pending.bytes->size();
  // Rounded up so that the parts cover every byte: 10 bytes in 4 parts give 3, 3, 3 and 1. With 2
  // bytes in 4 parts, each is 1, and the limits on offset and size leave the last two parts empty.
  const std::size_t each = (total + pending.count - 1) / pending.count;
  const std::size_t offset = std::min(total, index * each);
  to(Slice{pending.bytes, offset, std::min(each, total - offset), pending.headers});
}

}  // namespace vendrix::shell
