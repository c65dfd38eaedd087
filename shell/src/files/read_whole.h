// Whole-file reads for the commands that answer a file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vendrix::shell {

struct WholeFile {
  std::vector<std::uint8_t> bytes;
  int error = 0;  // errno of the failure, 0 on success
};

// No size limit: schedules are read whole and handed over as they are, into
// one buffer of the file's size.
WholeFile read_whole_file(const std::string& path);

}  // namespace vendrix::shell
