#pragma once

// Helpers shared by the Project XML tests.

#include <gtest/gtest.h>

#include <string>

namespace vx::testing_support {

// Names a parameterised case after its `label` field.
struct CaseLabel {
    template <class Case>
    std::string operator()(::testing::TestParamInfo<Case> const& caseInfo) const
    {
        return std::string(caseInfo.param.label);
    }
};

}  // namespace vx::testing_support

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace vx::testing_support {

// The Project XML files of other programs, read where they lie, in name order.
inline std::vector<std::filesystem::path> sampleFiles()
{
    std::vector<std::filesystem::path> out;
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        if (entry.path().extension() == ".xml") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The whole file as bytes; empty when it cannot be read (the test then fails
// on what it expected to find).
inline std::string readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace vx::testing_support
