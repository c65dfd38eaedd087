#pragma once

// The checks of test programs that run without GoogleTest (the WebAssembly
// tests under node): each failed check prints what it expected and counts,
// and main answers the exit code from the count.

#include <cstdio>
#include <string>

namespace vx::test {

inline int& checkFailures()
{
    static int failures = 0;
    return failures;
}

inline void check(bool ok, std::string const& what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what.c_str());
        ++checkFailures();
    }
}

inline int exitCode()
{
    return checkFailures() == 0 ? 0 : 1;
}

}  // namespace vx::test
