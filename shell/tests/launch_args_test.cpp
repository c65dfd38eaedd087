/*
 * Table-driven checks that local_paths_for_file_uris rewrites local file URIs on a command line
 * into plain paths and leaves the other arguments alone. The LaunchCase rows feed one
 * parameterised test that compares the whole returned list, so the number and order of arguments
 * are checked too.
 */
#include "lib/launch_args.h"

#include <gtest/gtest.h>

#include <cctype>

namespace vendrix::shell {
namespace {

struct LaunchCase {
  const char* what;
  std::vector<std::string> given;
  std::vector<std::string> expected;
};

class LaunchArgs : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchArgs, TurnsFileUrisIntoPaths) {
  EXPECT_EQ(local_paths_for_file_uris(GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchArgs,
    testing::Values(
        LaunchCase{"a file uri", {"prog", "file:///home/ana/plan.xml"}, {"prog", "/home/ana/plan.xml"}},
        LaunchCase{"escaped characters", {"prog", "file:///tmp/Q3%20plan%C3%A9.xml"}, {"prog", "/tmp/Q3 plané.xml"}},
        LaunchCase{"a plain path and a link stay",
                   {"prog", "plan.xml", "vendrix-schedule://project/abc"},
                   {"prog", "plan.xml", "vendrix-schedule://project/abc"}},
        LaunchCase{"a uri of another host is no local file",
                   {"prog", "file://server/share/plan.xml"},
                   {"prog", "file://server/share/plan.xml"}},
        LaunchCase{"the program path itself is never touched", {"file:///usr/bin/prog"}, {"file:///usr/bin/prog"}}),
    [](const testing::TestParamInfo<LaunchCase>& param) {
      // GoogleTest accepts letters, digits and underscores in these names and needs them unique,
      // so "a file uri" becomes a_file_uri; two descriptions that differ just in punctuation would
      // clash.
      std::string name = param.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace vendrix::shell
