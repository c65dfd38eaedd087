/*
 * Gives the tests temporary folders, small file helpers and ways to run a body under conditions
 * that must not touch the test process itself. The special runs share one path: run_in_child
 * forks, lets a prepare step change the child, runs the body there and brings its text back
 * through a pipe. Changes of user, mounts and alarms thus end with the child. Where the needed
 * mounts cannot be made, the caller gets nullopt instead of a text.
 */
#include "support/fs_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vendrix::shell::test {
namespace {

constexpr uid_t kNobody = 65534;

void remove_tree(const std::string& path) {
  // Restore write permission first: tests leave read-only folders behind.
  std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0) {
    // Nothing to do: a leftover folder in the build directory harms no test.
  }
}

// Beside the test program in the build folder: a real disk, where /tmp may be
// a memory file system.
std::string scratch_root() {
  char exe[4096];
  // readlink adds no terminating zero, so the length it returns is used to build the string.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "/tmp";
  std::string path(exe, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = scratch_root() + "/shell-test-XXXXXX";
  // mkdtemp replaces the X's in place, which is why the pattern is a writable string. It creates
  // the folder with mode 0700, hence the chmod below.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // In resolved form, as the shell hands paths to its writers: a build folder
  // reached through a link must not look like a planted one.
  char* resolved = ::realpath(pattern.c_str(), nullptr);
  // realpath allocates its result, to be freed here; if it fails, the unresolved path is used and
  // free gets a harmless null.
  path_ = resolved != nullptr ? resolved : pattern;
  std::free(resolved);
  // The check user must reach files inside.
  ::chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() { remove_tree(path_); }

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A marker instead of an exception, so a comparison with the expected content fails with a
  // readable text.
  if (!in) return "<missing>";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// Only root needs another user, since permission bits do not hold it back; anyone else stays who
// they are.
uid_t check_uid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }
gid_t check_gid() { return ::geteuid() == 0 ? kNobody : ::getegid(); }

void give_to_check_user(const std::string& path) {
  // lchown changes a link itself and not its target. Without root nothing is done, as the check
  // user is then the current one.
  if (::geteuid() == 0 && ::lchown(path.c_str(), check_uid(), check_gid()) != 0) {
    throw std::runtime_error("chown failed for " + path);
  }
}

namespace {

bool write_proc(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One write for the whole text: the kernel takes an id map only in a single write, so a short
  // one counts as failure.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In the child: a mount namespace of its own, where folder is read-only.
bool enter_read_only_view(const std::string& folder) {
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    // Read before unshare, because in a new user namespace the ids show as the overflow id until a
    // map is written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // The user namespace is what lets an ordinary user mount. Its setgroups must be denied before
    // the kernel accepts a gid map from such a user; for uid 1000 the map reads "1000 1000 1".
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // Keep the same ids inside, so files are created as the same user.
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  // The order matters. Private propagation first keeps the mounts from reaching the rest of the
  // system, the bind makes the folder a mount point of its own, and only that mount is then made
  // read-only.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

bool become_check_user() {
  // Groups go first and the user last: once setuid has given root up, the other two calls would be
  // refused.
  return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(check_gid()) == 0 && ::setuid(check_uid()) == 0);
}

std::string run_in_child(const std::function<bool()>& prepare, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    // _exit skips the exit handlers and buffered output inherited from the test program, which
    // would otherwise run or print twice. Status 3 is kept for a failed prepare, so the parent can
    // tell it from a failed body.
    if (!prepare()) ::_exit(3);
    const std::string out = body();
    std::size_t done = 0;
    // A pipe may take fewer bytes than offered, so the rest is sent again from where it stopped.
    while (done < out.size()) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) ::_exit(4);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // Read to the end before waiting: a child with more text than the pipe holds would block for
  // ever on a parent already in waitpid. The end is seen only because the parent closed its own
  // write end above.
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return "child could not prepare";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

}  // namespace

std::string run_as_check_user(const std::function<std::string()>& body) {
  return run_in_child(become_check_user, body);
}

std::optional<std::string> run_with_read_only_folder(const std::string& folder,
                                                     const std::function<std::string()>& body) {
  std::string out = run_in_child([&] { return enter_read_only_view(folder); }, body);
  if (out == "child could not prepare") return std::nullopt;
  return out;
}

std::optional<std::string> run_on_small_file_system(const std::string& folder, std::size_t bytes,
                                                    const std::function<void()>& fill,
                                                    const std::function<std::string()>& body) {
  if (::geteuid() != 0) return std::nullopt;
  const auto mount_small = [&] {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return false;
    }
    // Runs after the mount, so it fills the small file system, and before root is given up. The
    // mount belongs to root with mode 0755, so fill has to hand over whatever the body is to write
    // to.
    fill();
    return become_check_user();
  };
  std::string out = run_in_child(mount_small, body);
  if (out == "child could not prepare") return std::nullopt;
  return out;
}

std::string run_with_deadline(unsigned seconds, const std::function<std::string()>& body) {
  // The alarm's signal kills a child that is still running after the given seconds. It then has no
  // exit status, and the caller gets "child failed" instead of hanging.
  return run_in_child(
      [seconds] {
        ::alarm(seconds);
        return true;
      },
      body);
}

}  // namespace vendrix::shell::test
