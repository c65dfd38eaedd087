/*
 * Returns the version text that a macro supplies at compile time.
 */
#include "base/version.h"

namespace vx {

std::string_view coreVersion()
{
    return VENDRIX_VERSION;
}

}  // namespace vx
