// The safe replace every file the shell writes goes through: documents,
// exports, recovery copies and the settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vendrix::shell {

// The temporary file sits beside the target: plan.xml is written first as
// plan.xml.vendrix-tmp.
inline constexpr std::string_view kTempSuffix = ".vendrix-tmp";

// The calls the safe replace makes on a file it holds open. The system's are
// the default; a test puts in its own to fail, or to stop the process, at a
// chosen step. Each answers 0 or the error number.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  // Makes room for the first `length` bytes, so writing them cannot run out
  // of room half-way.
  virtual int reserve(int fd, std::uint64_t length);
  // Writes all of bytes, starting at offset.
  virtual int write_at(int fd, std::string_view bytes, std::uint64_t offset);
  virtual int cut(int fd, std::uint64_t length);
  virtual int flush(int fd);
};

struct WriteOptions {
  // Where the old content of a file written in place is kept while it is
  // written; none: the recovery folder under the user's data folder.
  std::optional<std::string> keep_folder;
  FileCalls* calls = nullptr;  // none: the system's
};

// Writes bytes to target so that the target holds either its old or its whole
// new content at every moment: a temporary file beside it is created
// exclusively, written, flushed to disk and renamed over the target, which
// keeps its mode.
//
// target must be in resolved form (normalize_path): it is written exactly
// there, and nothing on the way is followed. A link anywhere on the path,
// the target itself included, was put there after the path was resolved and
// checked, and the write is refused.
//
// When the folder refuses the temporary file but the target itself may be
// written, the target is written in place instead: its old content is first
// copied to the keep folder (so a crash half-way loses nothing), the room for
// the new content is made before a byte of the old is touched (so a full disk
// leaves the file as it was), and a write that fails half-way puts the old
// content back. The copy goes once the file holds one whole content again.
//
// A failure reads "The file could not be written: " or "The file could not be
// replaced: " and the cause, with the code of the system error behind it.
Result<> write_atomically(const std::string& target, std::string_view bytes, const WriteOptions& options = {});

}  // namespace vendrix::shell
