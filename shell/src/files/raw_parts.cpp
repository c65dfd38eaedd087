/*
 * Assembles raw write bodies that arrive over several requests. raw_write_body passes a request
 * without the part header straight through and gives the others to RawParts::take, which appends
 * them to the upload of that id. The uploads are shared state under one mutex, and a finished or
 * broken one is removed at once.
 */
#include "files/raw_parts.h"

#include <algorithm>

#include "lib/part_name.h"

namespace vendrix::shell {
namespace {

constexpr std::string_view kPartHeader = "x-schedule-part";
constexpr std::string_view kTargetHeader = "x-schedule-path";

Failure broken() { return Failure{FailureCode::Invalid, "The export's parts did not arrive whole."}; }

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>> RawParts::take(const Request& request) {
  const std::optional<std::string_view> header = request.header(kPartHeader);
  const std::optional<PartName> name = header ? read_part_name(*header, kMostParts) : std::nullopt;
  if (!name || !request.raw_body) return broken();
  const std::string target(request.header(kTargetHeader).value_or(""));
  const std::vector<std::uint8_t>& part = *request.raw_body;

  std::lock_guard lock(mutex_);
  auto found = uploads_.find(name->id);
  // Part 0 starts afresh, discarding an unfinished upload of the same id. With four others still
  // waiting, the one with the lowest started number makes room.
  if (name->index == 0) {
    if (found != uploads_.end()) uploads_.erase(found);
    if (uploads_.size() >= kMostUploads) {
      auto oldest = std::min_element(uploads_.begin(), uploads_.end(),
                                     [](const auto& a, const auto& b) { return a.second.started < b.second.started; });
      uploads_.erase(oldest);
    }
    found = uploads_.emplace(name->id, Upload{request.name, target, 0, name->count, ++started_, {}}).first;
  }
  if (found == uploads_.end()) return broken();
  Upload& upload = found->second;
  const bool fits = upload.bytes.size() + part.size() <= kMostBytes;
  // next is the index expected now: after parts 0 and 1 it is 2, so a repeated 1 or an early 3
  // ends the upload.
  if (upload.command != request.name || upload.target != target || upload.next != name->index ||
      upload.count != name->count || !fits) {
    uploads_.erase(found);
    return broken();
  }
  upload.bytes.insert(upload.bytes.end(), part.begin(), part.end());
  if (++upload.next < upload.count) return std::optional<std::vector<std::uint8_t>>();
  // Moved out before the erase, since upload refers into the map entry.
  std::vector<std::uint8_t> whole = std::move(upload.bytes);
  uploads_.erase(found);
  return std::optional<std::vector<std::uint8_t>>(std::move(whole));
}

Result<RawBody> raw_write_body(RawParts& parts, const Request& request) {
  if (!request.raw_body) return Failure{FailureCode::Invalid, "The export arrived without its bytes."};
  RawBody body;
  if (!request.header(kPartHeader)) {
    // Points at the request's own bytes instead of copying them, so the request must outlive the
    // body.
    body.sent = &*request.raw_body;
    return body;
  }
  auto taken = parts.take(request);
  if (!taken.ok()) return std::move(taken).failure();
  if (!taken.value()) {
    body.complete = false;
    return body;
  }
  body.assembled = std::move(*taken.value());
  return body;
}

}  // namespace vendrix::shell
