#include "files/read_whole.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vendrix::shell {

WholeFile read_whole_file(const std::string& path) {
  WholeFile out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  struct stat st {};
  // The size is a first guess only: the file may change while it is read.
  std::size_t capacity = 65536;
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) capacity = static_cast<std::size_t>(st.st_size) + 1;
  out.bytes.resize(capacity);
  std::size_t used = 0;
  while (true) {
    if (used == out.bytes.size()) out.bytes.resize(out.bytes.size() * 2);
    const ssize_t n = ::read(fd, out.bytes.data() + used, out.bytes.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      out.error = errno;
      used = 0;
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.bytes.resize(used);
  return out;
}

}  // namespace vendrix::shell
