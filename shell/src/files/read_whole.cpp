/*
 * Reads a file whole into memory and can record a stamp of what was read. Comparing that stamp
 * with a later stamp_of shows whether the path still leads to the same, unchanged file.
 */
#include "files/read_whole.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/os_error.h"

namespace vendrix::shell {

namespace {

FileStamp stamp_from(const struct stat& st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_from(st);
}

Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path, FileStamp* stamp) {
  constexpr const char* kNotRead = "The file could not be read: ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_failure(kNotRead, errno);
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  // The size is a first guess only: the file may change while it is read.
  std::size_t capacity = 65536;
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) {
    // The spare byte lets the end be seen without growing: 100 bytes fill 100 of 101, and the next
    // read returns 0.
    capacity = static_cast<std::size_t>(st.st_size) + 1;
    // Taken from the open descriptor, so it describes the file being read even if the path is
    // replaced meanwhile.
    if (stamp != nullptr) *stamp = stamp_from(st);
  }
  bytes.resize(capacity);
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return os_failure(kNotRead, err);
    }
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(used);
  return bytes;
}

}  // namespace vendrix::shell
