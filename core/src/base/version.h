#pragma once

#include <string_view>

namespace vx {

// The product version the core was built with; the page shows it beside the shell's.
std::string_view coreVersion();

}  // namespace vx
