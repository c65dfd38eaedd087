#pragma once

// A task as its file gives it: the texts of the elements of a Project XML task
// that the reader reads, not yet converted into the task's values. The reader
// converts them at once (TaskConverter). The parse worker sends them to the page
// as they are instead, and the page converts them while the worker reads on:
// the conversions then cost the worker nothing, and the page has time for
// them while it waits for the next part.
//
// The texts are views into what holds them: the parsed document, the bytes of
// a snapshot, or storage the reader keeps for the length of a task.

#include "model/plan.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace vx {

struct TaskTexts {
    // The task's own elements, and those of its chosen baseline (the one
    // numbered 0, else the first) at the end. Absent elements have no text;
    // present ones may have an empty one.
    enum Field {
        UID,
        ID,
        Name,
        Notes,
        Start,
        Finish,
        ActualStart,
        ActualFinish,
        PercentComplete,
        Priority,
        OutlineLevel,
        Milestone,
        Summary,
        Critical,
        Manual,
        Duration,
        Cost,
        FixedCost,
        BaselineCost,
        ConstraintType,
        ConstraintDate,
        Deadline,
        TotalSlack,
        ChosenBaselineCost,
        ChosenBaselineStart,
        ChosenBaselineFinish,
        Count
    };
    using OptionalText = std::optional<std::string_view>;

    struct Link {
        OptionalText predecessorUid;
        OptionalText type;
        OptionalText lag;
    };

    std::array<OptionalText, Count> texts;
    std::vector<Link> links;
    // Custom values are converted by the reader already: they need the file's
    // field definitions, and tasks rarely have many.
    std::vector<ExtendedValue> values;

    OptionalText const& operator[](Field f) const { return texts[f]; }
    void clear()
    {
        texts.fill(std::nullopt);
        links.clear();
        values.clear();
    }
};

// Converts texts into the tasks they describe, as the reader's rules say;
// keeps its scratch space from one task to the next.
class TaskConverter {
public:
    ProjectTask convert(TaskTexts const& texts);

private:
    std::vector<PredecessorLink> links_;
};

}  // namespace vx
