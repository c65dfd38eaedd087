#include "files/os_error.h"

#include <cerrno>
#include <cstring>

namespace vendrix::shell {

ErrorKind error_kind(int err) {
  switch (err) {
    case ENOENT:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorKind::PermissionDenied;
    default:
      return ErrorKind::Other;
  }
}

std::string os_cause(int err) {
  char buf[256];
  // The GNU strerror_r may answer a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

}  // namespace vendrix::shell
