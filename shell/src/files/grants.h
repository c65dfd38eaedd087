// The gate between the page and the disk: a path is usable only when the shell
// itself has seen it (picked in a dialog, handed over from outside, or listed
// in Recent).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lib/result.h"
#include "store/recent.h"

namespace vendrix::shell {

inline constexpr std::string_view kNotGranted = "That file was not opened through the app.";

// Normalized paths the page may touch. Grows only.
class Grants {
 public:
  void insert(std::string_view path);
  bool contains(std::string_view path) const;
  // The same for a path already in normal form, which saves a second look at
  // the disk.
  void insert_normalized(std::string key);
  bool contains_normalized(const std::string& key) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_set<std::string> paths_;
};

// Access tokens of Recent entries that carry a bookmark, by normalized path.
// Nothing on this platform fills it; the grant check still consults it.
class ScopedAccesses {
 public:
  bool contains(const std::string& normalized) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_set<std::string> paths_;
};

// A path that passed the gate: the text the page sent (for its messages) and
// the resolved path the check compared, which is the one to open.
struct GrantedPath {
  std::string as_sent;
  std::string resolved;
};

// recent is a copy of the Recent list taken before the check. A path listed
// there becomes a grant, so files of earlier runs open again from Recent.
// A path holding a NUL byte is refused before anything looks at it: the
// system would read only the part before it. A refusal is NotGranted with the
// text kNotGranted.
Result<GrantedPath> ensure_granted(Grants& grants, const ScopedAccesses& scoped, const std::vector<RecentFile>& recent,
                                   std::string_view path);

}  // namespace vendrix::shell
