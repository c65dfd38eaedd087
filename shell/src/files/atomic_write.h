// The safe replace every file the shell writes goes through: documents,
// exports, recovery copies and the settings file.
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace vendrix::shell {

// The temporary file sits beside the target: plan.xml is written first as
// plan.xml.vendrix-tmp.
inline constexpr std::string_view kTempSuffix = ".vendrix-tmp";

// Writes bytes to target so that the target holds either its old or its whole
// new content at every moment: a temporary file beside it is created
// exclusively (never through a link), written, flushed to disk and renamed
// over the target. A target that is a symbolic link keeps the link; the file it
// points to is replaced, keeping its mode. When the folder refuses the
// temporary file but the target itself may be written, the target is written
// in place instead. A failure reads "The file could not be written: " or
// "The file could not be replaced: " and the cause, with the code of the
// system error behind it.
Result<> write_atomically(const std::string& target, std::string_view bytes);

}  // namespace vendrix::shell
