// Files named on the command line are read while the page boots: the read
// runs on a thread of its own from the moment the files are handed over, so
// that the page's first read_schedule_file finds the bytes in hand instead
// of waiting for the disk (and for the memory a large file takes to fill).
#pragma once

#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "files/read_whole.h"
#include "lib/command_table.h"

namespace vendrix::shell {

class ReadAheads {
 public:
  static constexpr std::size_t kMostFiles = 4;

  // Where a read runs: on a thread of its own, or within start() (tests,
  // which then know the read is done).
  enum class Reading { OnThread, InCall };
  explicit ReadAheads(Reading reading = Reading::OnThread) : reading_(reading) {}

  // Starts reading path (as the grant gate resolves it); a path past the
  // first kMostFiles, or already being read, is left to be read when asked.
  void start(const std::string& path);

  // The bytes read ahead for path, once. Nothing when it was not read ahead,
  // its read failed, or the file is no longer the one read (another file at
  // the path, or changed since): the caller then reads it as it is now, and a
  // failure is told as that read tells it.
  std::optional<Bytes> take(const std::string& path);

  struct Read {
    std::optional<Bytes> bytes;  // nothing when the read failed
    FileStamp stamp;
  };

 private:
  const Reading reading_;
  std::mutex mutex_;
  std::map<std::string, std::future<Read>> reads_;
  std::size_t started_ = 0;
};

}  // namespace vendrix::shell
