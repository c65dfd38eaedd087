// Real files in a fresh folder on the build's disk, and a way to run a check
// as a user the permission bits apply to (root passes every permission check,
// so a refusal tested as root proves nothing).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::shell::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);
bool exists(const std::string& path);  // without following a final link

// The user a permission check runs as: nobody when the tests run as root,
// otherwise the tests' own user.
uid_t check_uid();
gid_t check_gid();
// Hands a fixture to that user (does nothing unless root).
void give_to_check_user(const std::string& path);

// Runs body in a child process as check_uid() and answers what it returned;
// a child that dies answers "child failed".
std::string run_as_check_user(const std::function<std::string()>& body);

// Runs body in a child process that sees folder as a read-only file system
// (a private mount namespace with a read-only bind mount). Answers none when
// this machine does not allow the namespace.
std::optional<std::string> run_with_read_only_folder(const std::string& folder,
                                                     const std::function<std::string()>& body);

// Runs body as check_uid() in a child process that sees folder as a fresh,
// small file system of `bytes` bytes (a memory file system mounted in a
// private mount namespace), so a write can run out of room for real. fill
// runs first in the child, still as root, to put the fixtures there; nothing
// written on it outlives the child, so body reports what it finds. Answers
// none when this machine does not allow it (the tests do not run as root).
std::optional<std::string> run_on_small_file_system(const std::string& folder, std::size_t bytes,
                                                    const std::function<void()>& fill,
                                                    const std::function<std::string()>& body);

// Runs body in a child process that is killed after `seconds`; a child that
// did not finish by then answers "child failed", so a call that would block
// or read for ever fails the test instead of hanging it.
std::string run_with_deadline(unsigned seconds, const std::function<std::string()>& body);

}  // namespace vendrix::shell::test
