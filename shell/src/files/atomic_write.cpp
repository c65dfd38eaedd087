#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "files/os_error.h"
#include "files/paths.h"
#include "store/app_folders.h"

namespace vendrix::shell {
namespace {

constexpr const char* kNotWritten = "The file could not be written: ";
constexpr const char* kNotReplaced = "The file could not be replaced: ";

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The folder a target lies in, held open, and the target's name in it. Every
// later step names the target relative to this folder, so what was opened
// here is what gets written, whatever the path comes to mean meanwhile.
struct Place {
  Descriptor folder;
  bool folder_can_flush = false;  // opened for reading, not only as a path
  std::string name;
};

// Opens the folder of a resolved path one name at a time, following no link.
std::optional<Place> open_place(const std::string& target, int& err) {
  const std::size_t slash = target.rfind('/');
  Place place;
  place.name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (place.name.empty() || place.name == "." || place.name == "..") {
    err = EISDIR;
    return std::nullopt;
  }
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int root = ::open(folder.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    err = errno;
    return std::nullopt;
  }
  Descriptor at(root);
  // The folder text ends with "/", so every name in it is followed by one.
  for (std::size_t start = folder.front() == '/' ? 1 : 0; start < folder.size();) {
    const std::size_t end = folder.find('/', start);
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    const int next = ::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      err = errno;
      return std::nullopt;
    }
    at = Descriptor(next);
  }
  // Flushing the folder needs it open for reading, which a folder that may
  // only be passed through does not allow.
  Descriptor readable(::openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  place.folder_can_flush = readable.valid();
  place.folder = readable.valid() ? std::move(readable) : std::move(at);
  return place;
}

// What the target is now, never following a link; none when nothing is there.
std::optional<struct stat> look_at(const Place& place, int& err) {
  struct stat st {};
  if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    err = errno == ENOENT ? 0 : errno;
    return std::nullopt;
  }
  return st;
}

std::string read_all(int fd, int& err) {
  std::string out;
  char buf[65536];
  for (std::uint64_t offset = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(offset));
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return out;
    }
    out.append(buf, static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

int write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The old content of a file about to be written in place, kept on disk until
// the file is whole again. Created exclusively, so it never writes through
// anything already there.
class KeptCopy {
 public:
  Result<> make(const WriteOptions& options, const std::string& name, std::string_view old_content) {
    std::string folder;
    if (options.keep_folder) {
      folder = *options.keep_folder;
    } else if (auto found = recovery_folder(app_folders_from_environment())) {
      folder = *found;
    } else {
      return os_failure(kNotWritten, ENOENT);
    }
    if (Result<> made = make_folders(folder); !made.ok()) {
      Failure failure = std::move(made).failure();
      failure.text = kNotWritten + failure.cause;
      return failure;
    }
    // "plan.xml.before-save-20240611-103000", unique in its folder.
    const std::string stem = folder + "/" + name + ".before-save-" + utc_stamp_now();
    Descriptor fd;
    for (int n = 1; !fd.valid(); ++n) {
      path_ = n == 1 ? stem : stem + "-" + std::to_string(n);
      fd = Descriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!fd.valid() && (errno != EEXIST || n == 100)) return os_failure(kNotWritten, errno);
    }
    int err = write_fully(fd.get(), old_content);
    if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
    if (err == 0) return {};
    ::unlink(path_.c_str());
    return os_failure(kNotWritten, err);
  }

  // The file holds one whole content again.
  void drop() const { ::unlink(path_.c_str()); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool is_out_of_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// Makes room for the new content without touching the old. A file system
// that cannot reserve room gets it by writing the part past the old end first.
int make_room(FileCalls& calls, int fd, std::uint64_t old_size, std::string_view bytes) {
  if (bytes.size() <= old_size) return 0;
  int err = calls.reserve(fd, bytes.size());
  if (err != 0 && !is_out_of_room(err)) err = calls.write_at(fd, bytes.substr(old_size), old_size);
  // A reservation that ran out of room may have grown the file; the old
  // content lies before its old end and stays.
  if (err != 0) (void)calls.cut(fd, old_size);
  return err;
}

int write_over(FileCalls& calls, int fd, std::uint64_t old_size, std::string_view bytes) {
  int err = calls.write_at(fd, bytes, 0);
  if (err == 0 && bytes.size() < old_size) err = calls.cut(fd, bytes.size());
  if (err == 0) err = calls.flush(fd);
  return err;
}

// The old content fits where it was, so putting it back needs no new room.
int put_back(FileCalls& calls, int fd, std::string_view old_content) {
  int err = calls.write_at(fd, old_content, 0);
  if (err == 0) err = calls.cut(fd, old_content.size());
  if (err == 0) err = calls.flush(fd);
  return err;
}

// The fallback when the folder refuses new files: the target itself, written
// over in place.
Result<> write_in_place(const Place& place, std::string_view bytes, const WriteOptions& options, FileCalls& calls) {
  const Descriptor fd(
      ::openat(place.folder.get(), place.name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.valid()) return os_failure(kNotWritten, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_failure(kNotWritten, errno);
  if (!S_ISREG(st.st_mode)) return os_failure(kNotWritten, EINVAL);

  int err = 0;
  const std::string old_content = read_all(fd.get(), err);
  if (err != 0) return os_failure(kNotWritten, err);
  KeptCopy kept;
  if (Result<> copied = kept.make(options, place.name, old_content); !copied.ok()) return copied;

  if ((err = make_room(calls, fd.get(), old_content.size(), bytes)) != 0) {
    kept.drop();
    return os_failure(kNotWritten, err);
  }
  if ((err = write_over(calls, fd.get(), old_content.size(), bytes)) != 0) {
    if (put_back(calls, fd.get(), old_content) == 0) {
      kept.drop();
    } else {
      std::cerr << "[vendrix-schedule] a save failed half-way; the earlier content is kept in " << kept.path() << "\n";
    }
    return os_failure(kNotWritten, err);
  }
  kept.drop();
  return {};
}

Result<> write_beside_and_rename(const Place& place, std::optional<struct stat> existing, std::string_view bytes,
                                 const WriteOptions& options, FileCalls& calls) {
  const std::string temp = place.name + std::string(kTempSuffix);
  const int folder = place.folder.get();
  // The new file takes the target's permissions; a new target gets the usual
  // ones for a created file.
  const mode_t mode = existing ? (existing->st_mode & 07777) : 0666;

  // A temporary file left by a crash, or anything planted under its name, goes
  // first; the exclusive create below then refuses whatever appears meanwhile
  // instead of writing through it.
  (void)::unlinkat(folder, temp.c_str(), 0);
  const Descriptor fd(
      ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, existing ? 0600 : mode));
  if (!fd.valid()) {
    const int err = errno;
    if (failure_code(err) == FailureCode::PermissionDenied) return write_in_place(place, bytes, options, calls);
    return os_failure(kNotWritten, err);
  }

  int err = existing && ::fchmod(fd.get(), mode) != 0 ? errno : 0;
  if (err == 0) err = calls.write_at(fd.get(), bytes, 0);
  if (err == 0) err = calls.flush(fd.get());
  // A target that became a link since it was looked at is not replaced
  // either: what was checked is gone.
  std::optional<struct stat> now = err == 0 ? look_at(place, err) : std::nullopt;
  if (err == 0 && now && S_ISLNK(now->st_mode)) err = ELOOP;
  if (err != 0) {
    ::unlinkat(folder, temp.c_str(), 0);
    return os_failure(kNotWritten, err);
  }

  if (::renameat(folder, temp.c_str(), folder, place.name.c_str()) != 0) {
    err = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    return os_failure(kNotReplaced, err);
  }
  // Some file systems cannot flush a folder; the rename has happened anyway.
  if (place.folder_can_flush) (void)::fsync(folder);
  return {};
}

}  // namespace

int FileCalls::reserve(int fd, std::uint64_t length) { return ::posix_fallocate(fd, 0, static_cast<off_t>(length)); }

int FileCalls::write_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int FileCalls::cut(int fd, std::uint64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int FileCalls::flush(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

Result<> write_atomically(const std::string& target, std::string_view bytes, const WriteOptions& options) {
  FileCalls system_calls;
  FileCalls& calls = options.calls != nullptr ? *options.calls : system_calls;
  int err = 0;
  const std::optional<Place> place = open_place(target, err);
  if (!place) return os_failure(kNotWritten, err);
  const std::optional<struct stat> existing = look_at(*place, err);
  if (err != 0) return os_failure(kNotWritten, err);
  if (existing && S_ISLNK(existing->st_mode)) return os_failure(kNotWritten, ELOOP);
  return write_beside_and_rename(*place, existing, bytes, options, calls);
}

}  // namespace vendrix::shell
