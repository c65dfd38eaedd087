#pragma once

// Plans as JSON of the plan model's shape: the keys, their order, and which of
// them are left out or null when they have no value, as the model defines
// them. The page reads rows and plan fields in this form through the bridge.

#include "model/plan.h"

#include <string>

namespace vx {

void appendTaskJson(ProjectTask const& task, std::string& out);

// The plan without its tasks when `withTasks` is false (the page reads task
// rows on their own, as it shows them).
void appendProjectJson(Project const& project, std::string& out, bool withTasks = true);

}  // namespace vx
