#include "files/os_error.h"

#include <cerrno>
#include <cstring>

namespace vendrix::shell {

FailureCode failure_code(int err) {
  switch (err) {
    case ENOENT:
      return FailureCode::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailureCode::PermissionDenied;
    default:
      return FailureCode::Failed;
  }
}

std::string os_cause(int err) {
  char buf[256];
  // The GNU strerror_r may answer a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

Failure os_failure(const std::string& lead, int err) {
  std::string cause = os_cause(err);
  return Failure{failure_code(err), lead + cause, std::move(cause)};
}

}  // namespace vendrix::shell
