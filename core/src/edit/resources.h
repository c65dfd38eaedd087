#pragma once
// The plan's resources: added and changed in the resource sheet, assigned to
// tasks by name. Names link what the user types to the resources: a task's
// resources are typed as names separated by commas or semicolons, so a name
// holds neither, and names are compared ignoring case. None of these edits
// reschedules.

#include "edit/edit_operations.h"
#include "model/plan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

inline constexpr char const* kDefaultResourceName = "New resource";
inline constexpr double kMaxResourceUnits = 600;  // 60,000 %

ProjectEditResult addResource(ProjectRef const& project, std::optional<std::string> const& name);
ProjectEditResult updateResource(ProjectRef const& project, std::string_view resourceUid, ResourcePatch const& patch);
ProjectEditResult deleteResource(ProjectRef const& project, std::string_view resourceUid);
ProjectEditResult setTaskResources(
    ProjectRef const& project, std::string_view taskUid, std::vector<std::string> const& names);

// The names of a resources cell: split at commas and semicolons, trimmed,
// blanks dropped.
std::vector<std::string> splitResourceNames(std::string_view text);

// One past the largest uid that reads as a whole number (1 when none),
// counted up past the uids in use.
std::string nextResourceUid(List<ProjectResource> const& resources);

// "work", "material" or "cost".
char const* resourceKind(ProjectResource const& resource);

// The name compared between resources: trimmed and lower-cased, or
// "resource <uid>" for a resource without a name.
std::string resourceNameKey(ProjectResource const& resource);

}  // namespace vx
