// The bytes of a raw write (write_schedule_bytes, recovery_write_bytes), sent
// whole or in parts.
//
// The web view copies a request's body on the page's thread before it sends
// it: 80 MB held the page about a tenth of a second. So the page sends a
// large body in parts, one request after another, each naming its upload, its
// place and how many parts there are in the header "x-schedule-part"
// ("<upload> <index> <count>"). The shell keeps the parts in order until the
// last one comes; the command then runs once, on the whole body. A part out
// of order, of another command or target, or past the limits ends its upload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_table.h"
#include "lib/result.h"

namespace vendrix::shell {

// The uploads whose last part has not come yet. A few at most: the oldest
// goes when one more starts, so a page that stopped half way leaves little.
class RawParts {
 public:
  static constexpr std::size_t kMostUploads = 4;
  static constexpr std::size_t kMostParts = 4096;
  static constexpr std::uint64_t kMostBytes = std::uint64_t(2) << 30;

  // Keeps one part. Answers the whole body once the last part came, nothing
  // while parts are still to come, or the failure that ended the upload.
  Result<std::optional<std::vector<std::uint8_t>>> take(const Request& request);

 private:
  struct Upload {
    std::string command;
    std::string target;  // the header that names where the body goes, as sent
    std::size_t next = 0;
    std::size_t count = 0;
    std::uint64_t started = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::mutex mutex_;
  std::map<std::string, Upload, std::less<>> uploads_;
  std::uint64_t started_ = 0;
};

// The body of a raw write: the request's own, or an upload's whole body once
// its last part came; `complete` is false while parts are still to come.
struct RawBody {
  bool complete = true;
  const std::vector<std::uint8_t>* sent = nullptr;  // the request's own body, when it came whole
  std::vector<std::uint8_t> assembled;

  // Valid while the request lives.
  std::string_view bytes() const {
    const std::vector<std::uint8_t>& b = sent ? *sent : assembled;
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
};

Result<RawBody> raw_write_body(RawParts& parts, const Request& request);

}  // namespace vendrix::shell
