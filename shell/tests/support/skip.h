// A test this machine cannot run (it lacks root, or a private mount
// namespace) skips itself, and a skip counts as a pass. Where VENDRIX_NO_SKIPS
// is set, as .ci/run sets it, the test fails instead: CI never passes without
// having run it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace vendrix::shell::test {

inline bool skips_allowed() {
  const char* value = std::getenv("VENDRIX_NO_SKIPS");
  return value == nullptr || std::string_view(value).empty() || std::string_view(value) == "0";
}

}  // namespace vendrix::shell::test

// Skips the test with `reason`, or fails it with `reason` where skips are not allowed.
#define SKIP_UNLESS_REQUIRED(reason)                                                     \
  do {                                                                                   \
    if (::vendrix::shell::test::skips_allowed()) GTEST_SKIP() << (reason);               \
    FAIL() << (reason) << " (VENDRIX_NO_SKIPS is set: this run must not skip the test)"; \
  } while (false)
