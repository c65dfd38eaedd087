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
