// System errors as the shell reports them: the system's message followed by the
// error number, and a coarse kind that callers branch on.
#pragma once

#include <string>

namespace vendrix::shell {

enum class ErrorKind {
  NotFound,
  // A refused permission. A read-only file system counts too: callers that fall
  // back to another place on a refusal must do so there as well.
  PermissionDenied,
  Other,
};

ErrorKind error_kind(int err);

// "Permission denied (os error 13)".
std::string os_cause(int err);

}  // namespace vendrix::shell
