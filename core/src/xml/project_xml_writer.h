#pragma once

// A plan as Project XML text: every save, Save As, autosave, recovery copy and
// upload leaves the editor in this form. The text is written whole from the
// plan alone, so what the plan has no field for is not written (save_fidelity.h
// words what that loses). The writer is a pure, deterministic function: the
// same plan always gives the same bytes. It never refuses a plan; missing or
// unreadable values are left out or take their defaults.

#include "model/plan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The namespace of Microsoft Project XML, written on the root element.
inline constexpr std::string_view projectXmlNamespace = "http://schemas.microsoft.com/project";

struct WorkingTimeBlock {
    std::string from;  // HH:MM:00
    std::string to;
};

struct WorkingDay {
    std::string startTime;  // the first block's start
    std::string finishTime;  // the last block's end
    std::vector<WorkingTimeBlock> blocks;
};

// The day's working times from the plan's start time of day (HH:MM:SS, or
// none) and its minutes per day (none, or not positive, means 480).
WorkingDay workingTimeBlocks(std::optional<std::string_view> timeOfDay, std::optional<double> minutesPerDay);

// Appends the Project XML text of the plan to `out` (which keeps its
// capacity, so a warm writer touches no fresh memory). A task whose finish
// lies before its start (a file written so, saved without a reschedule) is
// written finishing at its start: no reader takes a task that ends before it
// begins, and the task keeps its length in its Duration.
void writeProjectXml(Project const& project, std::string& out);
std::string writeProjectXml(Project const& project);

// How many tasks the writer writes finishing at their start for that reason,
// so that a save can say so before it writes (save_fidelity.h).
std::size_t finishesWrittenAsStarts(Project const& project);

}  // namespace vx
