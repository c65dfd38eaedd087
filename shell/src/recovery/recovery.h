// Recovery copies: where the copy of a document with unsaved changes lives,
// which of two copies counts, and the four operations the page asks for. The
// shell never looks inside a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/grants.h"
#include "store/app_folders.h"
#include "store/recent.h"

namespace vendrix::shell {

inline constexpr std::string_view kWorkspaceKeyPrefix = "vendrix-workspace://project/";
inline constexpr std::string_view kSideCopySuffix = ".vendrix-recovery.xml";

// A local document has both: the side copy beside it (its path as the page
// sent it, plus ".vendrix-recovery.xml") and the folder copy in the recovery
// folder, named after the SHA-256 of its normalized path. A workspace plan has
// only the folder copy.
struct RecoveryLocation {
  std::string folder;  // the recovery folder
  std::string folder_copy;
  std::optional<std::string> side_copy;
};

// What the operations need of the shell: the user's folders and the grant gate.
struct RecoveryContext {
  const AppFolders& folders;
  Grants& grants;
  const ScopedAccesses& scoped;
  std::vector<RecentFile> recent;  // copied before the grant check
};

Result<RecoveryLocation> recovery_location(RecoveryContext& context, std::string_view key);

// The copy to use: the newer of the two by modification time, the side copy
// on a tie; none when neither can be looked at.
std::optional<std::string> newest_recovery_copy(const RecoveryLocation& location);

struct RecoveryInfo {
  std::uint64_t written_at_ms;  // 0 for a time before 1970
  std::uint64_t size_bytes;
};

// None when there is no usable copy.
Result<std::optional<RecoveryInfo>> recovery_probe(RecoveryContext& context, std::string_view key);

Result<std::vector<std::uint8_t>> recovery_read(RecoveryContext& context, std::string_view key);

Result<> recovery_write(RecoveryContext& context, std::string_view key, std::string_view contents);
Result<> recovery_discard(RecoveryContext& context, std::string_view key);

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace vendrix::shell
