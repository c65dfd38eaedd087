#include "files/raw_parts.h"

#include <algorithm>
#include <charconv>

namespace vendrix::shell {
namespace {

constexpr std::string_view kPartHeader = "x-schedule-part";
constexpr std::string_view kTargetHeader = "x-schedule-path";

struct PartName {
  std::string upload;
  std::size_t index = 0;
  std::size_t count = 0;
};

bool is_upload_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::size_t> number(std::string_view text) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "<upload> <index> <count>".
std::optional<PartName> part_name(std::string_view header) {
  const std::size_t first = header.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : header.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  PartName name;
  name.upload = std::string(header.substr(0, first));
  const auto index = number(header.substr(first + 1, second - first - 1));
  const auto count = number(header.substr(second + 1));
  if (!is_upload_name(name.upload) || !index || !count) return std::nullopt;
  name.index = *index;
  name.count = *count;
  if (name.count < 2 || name.count > RawParts::kMostParts || name.index >= name.count) return std::nullopt;
  return name;
}

Failure broken() { return Failure{FailureCode::Invalid, "The export's parts did not arrive whole."}; }

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>> RawParts::take(const Request& request) {
  const std::optional<std::string_view> header = request.header(kPartHeader);
  const std::optional<PartName> name = header ? part_name(*header) : std::nullopt;
  if (!name || !request.raw_body) return broken();
  const std::string target(request.header(kTargetHeader).value_or(""));
  const std::vector<std::uint8_t>& part = *request.raw_body;

  std::lock_guard lock(mutex_);
  auto found = uploads_.find(name->upload);
  if (name->index == 0) {
    if (found != uploads_.end()) uploads_.erase(found);
    if (uploads_.size() >= kMostUploads) {
      auto oldest = std::min_element(uploads_.begin(), uploads_.end(),
                                     [](const auto& a, const auto& b) { return a.second.started < b.second.started; });
      uploads_.erase(oldest);
    }
    found = uploads_.emplace(name->upload, Upload{request.name, target, 0, name->count, ++started_, {}}).first;
  }
  if (found == uploads_.end()) return broken();
  Upload& upload = found->second;
  const bool fits = upload.bytes.size() + part.size() <= kMostBytes;
  if (upload.command != request.name || upload.target != target || upload.next != name->index ||
      upload.count != name->count || !fits) {
    uploads_.erase(found);
    return broken();
  }
  upload.bytes.insert(upload.bytes.end(), part.begin(), part.end());
  if (++upload.next < upload.count) return std::optional<std::vector<std::uint8_t>>();
  std::vector<std::uint8_t> whole = std::move(upload.bytes);
  uploads_.erase(found);
  return std::optional<std::vector<std::uint8_t>>(std::move(whole));
}

Result<RawBody> raw_write_body(RawParts& parts, const Request& request) {
  if (!request.raw_body) return Failure{FailureCode::Invalid, "The export arrived without its bytes."};
  RawBody body;
  if (!request.header(kPartHeader)) {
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
