#include "quality_check.h"

namespace vx {
namespace {

constexpr std::string_view kWorkspaceProjectPrefix = "vendrix-workspace://project/";

}  // namespace

char const* checkStatusName(CheckStatus s)
{
    switch (s) {
    case CheckStatus::Pass: return "pass";
    case CheckStatus::Fail: return "fail";
    case CheckStatus::NotAssessed: break;
    }
    return "not_assessed";
}

bool isWorkspacePlan(PlanSource const& source)
{
    return source.filePath.starts_with(kWorkspaceProjectPrefix);
}

SourceFields fieldsSourceCarried(PlanSource const& source, Project const& project)
{
    if (isWorkspacePlan(source)) return {};
    if (source.local)
        return {SourceField::Constraints, SourceField::Deadlines,  SourceField::Baselines,
                SourceField::ActualStarts, SourceField::StatusDate, SourceField::ActivityIds};
    return project.readFields.value_or(SourceFields{});
}

QualityGaps qualityGaps(PlanSource const& source, Project const& project)
{
    SourceFields const carried = fieldsSourceCarried(source, project);
    return {!carried.has(SourceField::Constraints) || !carried.has(SourceField::Deadlines),
            !carried.has(SourceField::Baselines)};
}

std::vector<SourceField> sourceFieldsRead(PlanSource const& source, Project const& project)
{
    return fieldsSourceCarried(source, project).list();
}

}  // namespace vx
