/*
 * Checks that tune_script_engine sets its variable when the environment has none and leaves a
 * value already there alone. Each case prepares the variable, calls the function twice and reads
 * the variable back. The environment belongs to the whole process, so the fixture saves the
 * variable before a case and puts it back afterwards.
 */
#include "window/script_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vendrix::shell {
namespace {

struct EnvironmentCase {
  const char* what;
  // nullopt means unset, which is a different case from set to empty text.
  std::optional<std::string> before;
  EngineSetting expected;
  std::string after;
};

class TuneScriptEngine : public ::testing::TestWithParam<EnvironmentCase> {
 protected:
  void SetUp() override {
    // Copied into a string because the pointer from getenv may not outlive the setenv calls of the
    // test.
    if (const char* value = std::getenv(kOptimizedFunctionCapName)) saved_ = value;
  }
  void TearDown() override {
    if (saved_)
      setenv(kOptimizedFunctionCapName, saved_->c_str(), 1);
    else
      unsetenv(kOptimizedFunctionCapName);
  }

 private:
  std::optional<std::string> saved_;
};

TEST_P(TuneScriptEngine, LeavesTheWebProcessesTheCapOrTheEnvironmentsOwnValue) {
  const EnvironmentCase& c = GetParam();
  if (c.before)
    setenv(kOptimizedFunctionCapName, c.before->c_str(), 1);
  else
    unsetenv(kOptimizedFunctionCapName);

  EXPECT_EQ(tune_script_engine(), c.expected) << c.what;
  const char* now = std::getenv(kOptimizedFunctionCapName);
  // Fatal, since building a std::string from a null pointer is undefined.
  ASSERT_NE(now, nullptr) << c.what;
  EXPECT_EQ(std::string(now), c.after) << c.what;
  // A second call (another window's start) changes nothing.
  EXPECT_EQ(tune_script_engine(), EngineSetting::KeptFromEnvironment) << c.what;
  EXPECT_EQ(std::string(std::getenv(kOptimizedFunctionCapName)), c.after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TuneScriptEngine,
    ::testing::Values(EnvironmentCase{"nothing set", std::nullopt, EngineSetting::Applied, kOptimizedFunctionCap},
                      EnvironmentCase{"a developer's own cap", "200000", EngineSetting::KeptFromEnvironment, "200000"},
                      // Set but empty is still the environment's word: the engine ignores a value it cannot read.
                      EnvironmentCase{"set but empty", "", EngineSetting::KeptFromEnvironment, ""}));

}  // namespace
}  // namespace vendrix::shell
