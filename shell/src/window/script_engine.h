// The web processes' script engine, tuned before the first web view starts
// one. The engine compiles the core's WebAssembly in tiers: a quick baseline
// compiler first, then an optimizing compiler for the functions that run hot.
// The optimizing compiler's work grows faster than a function's size, and the
// core's largest functions (the file reader's, the snapshot's adoption, the
// schedule's checks) run hot exactly while a file opens: on a 10k-task open
// their optimizing compiles took about 0.7 s of processor time, on threads of
// their own that took the cores from the page and its parse worker; on a
// two-core machine they held the first painted editor back by about 400 ms,
// and bought nothing an edit shows. Functions above a size therefore stay in
// the baseline tier, and the small hot ones are still optimized.
#pragma once

namespace vendrix::shell {

// The engine's setting, an environment variable each web process reads as it
// starts: the largest function, in the engine's own cost units, that the
// optimizing compiler takes. Measured on two cores over caps from 300 to
// 5,000: below this one the opens gain little more and an edit of a 100k-task
// plan slows (the baseline tier runs its reschedule), above it the opens lose.
inline constexpr const char* kOptimizedFunctionCapName = "JSC_maximumOMGCandidateCost";
inline constexpr const char* kOptimizedFunctionCap = "1000";

enum class EngineSetting { Applied, KeptFromEnvironment };

// Sets the cap in this process's environment, which the web processes
// inherit, unless the environment already names a value (a developer's own
// tuning wins). Call before any thread starts and before the first web context.
EngineSetting tune_script_engine();

}  // namespace vendrix::shell
