// The sign-in listener and the credential store answer in the shell's one
// result shape (a value, or a failure with a code callers test and the
// sentence the page is shown); this brings it into their namespace.
#pragma once

#include "lib/result.h"

namespace vendrix::auth {

using shell::Failure;
using shell::FailureCode;
using shell::Result;

}  // namespace vendrix::auth
