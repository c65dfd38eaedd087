// Whole-file reads for the commands that answer a file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/result.h"

namespace vendrix::shell {

// No size limit: schedules are read whole and handed over as they are, into
// one buffer of the file's size. A failure reads "The file could not be
// read: " and the cause, with the code of the system error behind it.
Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path);

}  // namespace vendrix::shell
