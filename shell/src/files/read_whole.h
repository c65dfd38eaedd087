// Whole-file reads for the commands that answer a file's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace vendrix::shell {

// Which file a path named, and as it was: another file there, or the same
// file written since, reads differently.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path now; nothing when it cannot be looked at.
std::optional<FileStamp> stamp_of(const std::string& path);

// No size limit: schedules are read whole and handed over as they are, into
// one buffer of the file's size. A failure reads "The file could not be
// read: " and the cause, with the code of the system error behind it. With
// `stamp`, the stamp of the file that was opened is written there.
Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path, FileStamp* stamp = nullptr);

}  // namespace vendrix::shell
