/*
 * Puts the cap into the environment unless the variable exists already; even one set to nothing
 * counts.
 */
#include "window/script_engine.h"

#include <cstdlib>

namespace vendrix::shell {

EngineSetting tune_script_engine() {
  if (std::getenv(kOptimizedFunctionCapName) != nullptr) return EngineSetting::KeptFromEnvironment;
  setenv(kOptimizedFunctionCapName, kOptimizedFunctionCap, 0);
  return EngineSetting::Applied;
}

}  // namespace vendrix::shell
