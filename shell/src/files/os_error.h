// System errors as the shell reports them: the system's message followed by the
// error number, with the failure code callers branch on.
#pragma once

#include <string>

#include "lib/result.h"

namespace vendrix::shell {

// NotFound, PermissionDenied (a read-only file system too) or Failed.
FailureCode failure_code(int err);

// "Permission denied (os error 13)".
std::string os_cause(int err);

// The failure of a system call: `lead` (say "The file could not be read: ")
// followed by the cause.
Failure os_failure(const std::string& lead, int err);

}  // namespace vendrix::shell
