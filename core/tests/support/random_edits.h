#pragma once
// Everyday edits of random tasks, as the table and the dialogs make them, for
// the tests that walk a plan through many edits.

#include "base/dates.h"
#include "edit/edit_operations.h"
#include "model/plan.h"
#include "support/plan_generator.h"

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace vx::test {

// One edit of a random task's own values, dated near `today`; none of them
// changes the outline or the links.
inline EditOperation randomEdit(Project const& plan, testing::SplitMix& rng, Day today)
{
    ProjectTask const& t = plan.tasks[rng.below(plan.tasks.size())];
    std::string const uid(t.uid.view());
    Day const near = today + static_cast<Day>(rng.below(120));
    static char const* const kConstraints[] = {"SNET", "SNLT", "MSO", "MFO", "FNET", "FNLT", "ALAP"};
    switch (rng.below(10)) {
    case 0: return {RenameEdit {uid, "Renamed " + std::to_string(rng.below(1000))}};
    case 1: return {SetStartEdit {uid, dayKey(near)}};
    case 2: return {SetFinishEdit {uid, dayKey(near + 20)}};
    case 3: return {SetPercentCompleteEdit {uid, static_cast<double>(rng.below(3) * 50)}};
    case 4: {
        char const* type = kConstraints[rng.below(std::size(kConstraints))];
        bool const dated = std::string_view(type) != "ALAP";
        return {SetConstraintEdit {uid, type, dated ? std::optional(dayKey(near)) : std::nullopt}};
    }
    case 5: return {SetDeadlineEdit {uid, rng.chance(70) ? std::optional(dayKey(near + 10)) : std::nullopt}};
    case 6: return {SetMilestoneEdit {uid, !t.isMilestone}};
    default: return {SetDurationEdit {uid, static_cast<double>(rng.below(15))}};
    }
}

}  // namespace vx::test
