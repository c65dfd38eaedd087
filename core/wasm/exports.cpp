// The C entry points of the WebAssembly module. Everything the page calls is a
// plain C function with integer and pointer arguments: no exceptions and no
// C++ objects cross the boundary; web/core/bridge.ts is their only caller.

#include "base/version.h"

#include <emscripten/emscripten.h>

extern "C" {

// Answers a NUL-terminated text that lives as long as the module.
EMSCRIPTEN_KEEPALIVE char const* vx_core_version()
{
    return vx::coreVersion().data();
}
}
