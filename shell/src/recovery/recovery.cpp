/*
 * Turns a document key into the places where its recovery copy may live, then probes, reads,
 * writes or discards the copy there. The four operations start with recovery_location, which also
 * applies the grant check to local files, and return its failure before they touch a copy. Probe
 * and read then let newest_recovery_copy choose between the two places, write tries the side copy
 * before the recovery folder, and discard goes over both. No result is kept between calls, so each
 * call looks at the disk afresh.
 */
#include "recovery/recovery.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/atomic_write.h"
#include "files/os_error.h"
#include "files/paths.h"
#include "files/read_whole.h"

namespace vendrix::shell {
namespace {

constexpr std::string_view kNoCopyForProject = "That project cannot keep a recovery copy.";
constexpr std::size_t kMaxProjectIdLength = 64;
constexpr std::size_t kMaxOwnerKeyLength = 32;

// Plain ASCII ranges, so the locale plays no part. Neither '/' nor '.' passes, so an id can
// neither add a folder level nor form "..".
bool is_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "workspace-<id>.json" or "workspace-<id>-<owner>.json"; none for a bad key.
std::optional<std::string> workspace_copy_name(std::string_view rest) {
  const std::size_t slash = rest.find('/');
  // The split comes before the decoding: a slash that only appears once the id is decoded stays in
  // the id and is refused by is_id_char, instead of starting an owner part. Without a slash the
  // whole rest is the id.
  const std::optional<std::string> id = percent_decode(rest.substr(0, slash));
  if (!id || id->empty() || id->size() > kMaxProjectIdLength || !std::all_of(id->begin(), id->end(), is_id_char)) {
    return std::nullopt;
  }
  std::string name = "workspace-" + *id;
  if (slash != std::string_view::npos) {
    const std::string_view owner = rest.substr(slash + 1);
    // The owner is checked as it was sent, without decoding, so a second slash or a percent sign
    // fails the hex test. "p1/ab12" passes and gives "workspace-p1-ab12.json"; "p1/" is refused
    // for its empty owner.
    if (owner.empty() || owner.size() > kMaxOwnerKeyLength || !std::all_of(owner.begin(), owner.end(), is_lower_hex)) {
      return std::nullopt;
    }
    name += "-";
    name += owner;
  }
  return name + ".json";
}

std::uint64_t written_at_ms(const struct stat& st) {
  // A negative time would wrap to a huge number in the unsigned cast below. Otherwise the
  // nanoseconds are cut to whole milliseconds: 5 s and 250999999 ns give 5250.
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000u;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0xa7 becomes "a7". The digest is unsigned, which keeps both
    // indexes between 0 and 15.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

Result<RecoveryLocation> recovery_location(RecoveryContext& context, std::string_view key) {
  // The data folder is required for a local file too, although its side copy lies elsewhere,
  // because every location carries a folder copy.
  if (!context.folders.data) {
    return Failure{FailureCode::NotFound, "The recovery folder could not be found: " + context.folders.missing_cause};
  }
  RecoveryLocation location;
  location.folder = *context.folders.data + "/recovery";

  // A workspace key names no local file, so it returns before the grant check. Its file name holds
  // only characters that workspace_copy_name has checked, which keeps the copy directly inside the
  // recovery folder.
  if (key.size() >= kWorkspaceKeyPrefix.size() && key.substr(0, kWorkspaceKeyPrefix.size()) == kWorkspaceKeyPrefix) {
    auto name = workspace_copy_name(key.substr(kWorkspaceKeyPrefix.size()));
    if (!name) return Failure{FailureCode::Invalid, std::string(kNoCopyForProject)};
    location.folder_copy = location.folder + "/" + *name;
    return location;
  }

  Result<GrantedPath> granted = ensure_granted(context.grants, context.scoped, context.recent, key);
  if (!granted.ok()) return std::move(granted).failure();
  location.side_copy = granted->as_sent + std::string(kSideCopySuffix);
  // Named after the normalized path, so every writing of one document finds
  // the same folder copy.
  location.folder_copy = location.folder + "/file-" + sha256_hex(granted->resolved) + ".xml";
  return location;
}

std::optional<std::string> newest_recovery_copy(const RecoveryLocation& location) {
  struct Candidate {
    const std::string* path;
    struct timespec mtime;
  };
  std::vector<Candidate> found;
  // Pointers into location, not copies; location outlives both the loop and the sort. A null
  // pointer stands for a missing side copy.
  for (const std::string* path : {location.side_copy ? &*location.side_copy : nullptr, &location.folder_copy}) {
    struct stat st {};
    if (path != nullptr && ::stat(path->c_str(), &st) == 0) found.push_back({path, st.st_mtim});
  }
  // Stable: on equal times the side copy, listed first, stays first.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    // Nanoseconds count only within the same second: 11 s and 0 ns is newer than 10 s and 900 ns.
    if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
    return a.mtime.tv_nsec > b.mtime.tv_nsec;
  });
  if (found.empty()) return std::nullopt;
  return *found.front().path;
}

// Keeps two outcomes apart: a failure means the key has no permitted location, while a successful
// but empty result means there is nothing to recover.
Result<std::optional<RecoveryInfo>> recovery_probe(RecoveryContext& context, std::string_view key) {
  Result<RecoveryLocation> where = recovery_location(context, key);
  if (!where.ok()) return std::move(where).failure();
  // Past the location every problem means "no copy".
  const std::optional<std::string> copy = newest_recovery_copy(where.value());
  struct stat st {};
  // newest_recovery_copy returns only a path, and the file may vanish before this second look, so
  // the result is tested again. Time and size come from this one call and therefore describe the
  // same file.
  if (!copy || ::stat(copy->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::optional<RecoveryInfo>();
  return std::optional<RecoveryInfo>(RecoveryInfo{written_at_ms(st), static_cast<std::uint64_t>(st.st_size)});
}

Result<std::vector<std::uint8_t>> recovery_read(RecoveryContext& context, std::string_view key) {
  Result<RecoveryLocation> where = recovery_location(context, key);
  if (!where.ok()) return std::move(where).failure();
  const std::optional<std::string> copy = newest_recovery_copy(where.value());
  if (!copy) return Failure{FailureCode::NotFound, "There is no recovery copy to read."};
  Result<std::vector<std::uint8_t>> file = read_whole_file(*copy);
  if (!file.ok()) {
    Failure failure = std::move(file).failure();
    // Only the text is replaced; the code and the cause from read_whole_file reach the caller
    // unchanged.
    failure.text = "The recovery copy could not be read: " + failure.cause;
    return failure;
  }
  return file;
}

Result<> recovery_write(RecoveryContext& context, std::string_view key, std::string_view contents) {
  Result<RecoveryLocation> where = recovery_location(context, key);
  if (!where.ok()) return std::move(where).failure();
  const RecoveryLocation& location = where.value();
  if (location.side_copy) {
    Result<> written = write_atomically(*location.side_copy, contents);
    // A folder that refuses the side copy (no permission, or a read-only file
    // system) sends the copy to the recovery folder instead.
    if (written.ok() || written.code() != FailureCode::PermissionDenied) return written;
  }
  // Reached for a workspace key or after a refused side copy, so the folder is made only when a
  // copy is about to go into it. A side copy from an earlier write is left in place; the later
  // modification time is what makes newest_recovery_copy prefer the folder copy.
  if (Result<> made = make_folders(location.folder); !made.ok()) {
    Failure failure = std::move(made).failure();
    failure.text = "The recovery folder could not be made: " + failure.cause;
    return failure;
  }
  return write_atomically(location.folder_copy, contents);
}

// Goes over both places, because earlier writes may have used either one and a remaining copy
// would be offered again by the next probe.
Result<> recovery_discard(RecoveryContext& context, std::string_view key) {
  Result<RecoveryLocation> where = recovery_location(context, key);
  if (!where.ok()) return std::move(where).failure();
  const RecoveryLocation& location = where.value();
  for (const std::string* path : {location.side_copy ? &*location.side_copy : nullptr, &location.folder_copy}) {
    if (path == nullptr || ::unlink(path->c_str()) == 0) continue;
    // Saved at once, since a later call may overwrite errno. Only an error of the general class
    // Failed ends the loop; one with a more specific code is passed over and the next path is
    // tried.
    const int err = errno;
    if (failure_code(err) == FailureCode::Failed) return os_failure("The recovery copy could not be removed: ", err);
  }
  return {};
}

}  // namespace vendrix::shell
