#pragma once
// The Project XML files of other programs that read as plans with tasks, for
// the tests that walk real plans through edits.

#include "model/plan.h"
#include "support/result_checks.h"
#include "support/xml_test_support.h"
#include "xml/project_xml_reader.h"

#include <string>
#include <vector>

namespace vx::test {

struct SamplePlan {
    std::string name;  // the file's name
    ProjectRef plan;
};

// In name order; a file that does not read, or holds no task, is left out.
inline std::vector<SamplePlan> samplePlans()
{
    std::vector<SamplePlan> out;
    for (auto const& path : testing_support::sampleFiles()) {
        ProjectRef plan = planOf(readProjectXmlBytes(testing_support::readFile(path)));
        if (plan && !plan->tasks.empty()) out.push_back({path.filename().string(), std::move(plan)});
    }
    return out;
}

}  // namespace vx::test
