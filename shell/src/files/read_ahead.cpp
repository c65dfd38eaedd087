/*
 * Loads files before the page asks and hands their bytes over once. start files a future under the
 * path; take removes it, waits for it and compares stamps.
 */
#include "files/read_ahead.h"

namespace vendrix::shell {

namespace {

ReadAheads::Read read_now(const std::string& path) {
  ReadAheads::Read read;
  Result<Bytes> bytes = read_whole_file(path, &read.stamp);
  if (bytes.ok()) read.bytes = std::move(bytes).value();
  return read;
}

}  // namespace

void ReadAheads::start(const std::string& path) {
  std::lock_guard lock(mutex_);
  // started_ never goes down, so taking a file frees no place for another.
  if (started_ >= kMostFiles || reads_.count(path) != 0) return;
  ++started_;
  if (reading_ == Reading::OnThread) {
    reads_.emplace(path, std::async(std::launch::async, read_now, path));
    return;
  }
  std::promise<Read> done;
  done.set_value(read_now(path));
  reads_.emplace(path, done.get_future());
}

std::optional<Bytes> ReadAheads::take(const std::string& path) {
  std::future<Read> pending;
  {
    std::lock_guard lock(mutex_);
    auto found = reads_.find(path);
    if (found == reads_.end()) return std::nullopt;
    // Moved out under the lock, so the wait below does not block other callers.
    pending = std::move(found->second);
    reads_.erase(found);
  }
  Read read = pending.get();
  if (!read.bytes || stamp_of(path) != read.stamp) return std::nullopt;
  return std::move(read.bytes);
}

}  // namespace vendrix::shell
