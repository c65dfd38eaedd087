#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "files/os_error.h"

namespace vendrix::shell {
namespace {

// Linux gives up on link chains longer than this too.
constexpr int kMaxLinkHops = 40;

std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a chain of symbolic links ends at (the path itself when it is no
// link). The end may not exist yet: a dangling link is written through too.
std::optional<std::string> resolve_links(std::string path, int& err) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) {
      err = errno;
      return std::nullopt;
    }
    link.resize(static_cast<std::size_t>(n));
    path = (!link.empty() && link.front() == '/') ? link : parent_folder(path) + "/" + link;
  }
  err = ELOOP;
  return std::nullopt;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

constexpr const char* kNotWritten = "The file could not be written: ";
constexpr const char* kNotReplaced = "The file could not be replaced: ";

// The fallback when the folder refuses new files: the target itself, written
// in place (create or truncate).
Result<> write_in_place(const std::string& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure(kNotWritten, errno);
  const bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok) return os_failure(kNotWritten, err);
  return {};
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot flush a folder; the rename has happened anyway.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<> write_atomically(const std::string& requested, std::string_view bytes) {
  int err = 0;
  const std::optional<std::string> resolved = resolve_links(requested, err);
  if (!resolved) return os_failure(kNotWritten, err);
  const std::string& target = *resolved;
  const std::string temp = target + std::string(kTempSuffix);

  // The new file takes the target's permissions; a new target gets the usual
  // ones for a created file.
  struct stat st {};
  const bool target_exists = ::stat(target.c_str(), &st) == 0;
  const mode_t mode = target_exists ? (st.st_mode & 07777) : 0666;

  // A temporary file left by a crash, or anything planted under its name, goes
  // first; the exclusive create below then refuses whatever appears meanwhile
  // instead of writing through it.
  (void)::unlink(temp.c_str());
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, target_exists ? 0600 : mode);
  if (fd < 0) {
    const int open_err = errno;
    if (failure_code(open_err) == FailureCode::PermissionDenied) return write_in_place(target, bytes);
    return os_failure(kNotWritten, open_err);
  }

  bool ok = !target_exists || ::fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, bytes) && ::fsync(fd) == 0;
  err = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(temp.c_str());
    return os_failure(kNotWritten, err);
  }

  if (::rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return os_failure(kNotReplaced, err);
  }
  sync_folder(parent_folder(target));
  return {};
}

}  // namespace vendrix::shell
