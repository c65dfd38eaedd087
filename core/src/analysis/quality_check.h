#pragma once
// The local 14-point schedule quality check: fourteen numbered checks, four
// structure checks and a verdict, run on a plan as it stands without sending
// it anywhere. Checks that need data the plan's source did not carry
// (constraints, baselines) answer "not assessed" rather than failing, so a
// converted file is not blamed for what its converter dropped.
//
// Pure, except that the status date of a plan that sets none is "today",
// which the caller passes in.

#include "base/dates.h"
#include "model/file_kind.h"
#include "model/plan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

enum class CheckStatus : std::uint8_t { Pass, Fail, NotAssessed };
// "pass", "fail", "not_assessed"
char const* checkStatusName(CheckStatus s);

struct QualityThreshold {
    std::string op;  // "max", "min" or "equals"
    double value = 0;
    bool operator==(QualityThreshold const&) const = default;
};

struct QualityItem {
    std::string taskId;
    std::string title;
    std::string detail;  // a detail code, a constraint code or an engine link type name
    std::optional<double> value;
    std::optional<std::string> relatedTitle;  // the predecessor's title for link items
    bool operator==(QualityItem const&) const = default;
};

// A structure check; the numbered checks add a number and their facts.
struct StructureCheck {
    std::string key;
    CheckStatus status = CheckStatus::NotAssessed;
    std::string reason;  // a not-assessed reason code; empty when assessed
    std::optional<double> metric;
    std::string unit;  // "percent", "days", "ratio" or "levels"
    QualityThreshold threshold;
    std::int64_t flagged = 0;
    std::int64_t denominator = 0;
    std::vector<QualityItem> items;  // the first 50 flagged
};

struct CriticalPathTestFacts {
    std::string taskId;
    std::int64_t addedDays = 600;
    std::int64_t finishMovedDays = 0;
    bool operator==(CriticalPathTestFacts const&) const = default;
};
struct CpliFacts {
    std::int64_t criticalPathLengthDays = 0;
    std::int64_t floatToTargetDays = 0;
    Day computedFinish = 0;
    Day targetFinish = 0;
    bool operator==(CpliFacts const&) const = default;
};
struct BeiFacts {
    std::int64_t completed = 0;
    std::int64_t due = 0;
    bool operator==(BeiFacts const&) const = default;
};
using QualityFacts = std::variant<std::monostate, CriticalPathTestFacts, CpliFacts, BeiFacts>;

struct QualityCheck : StructureCheck {
    int number = 0;  // 1..14
    QualityFacts facts;
};

struct QualitySummary {
    int passed = 0;
    int failed = 0;
    int notAssessed = 0;
    bool operator==(QualitySummary const&) const = default;
};

struct QualityVerdict {
    // "no_activities", "not_linked", "will_not_warn", "behind",
    // "needs_attention" or "sound"
    std::string code;
    int failed = 0;
    std::vector<std::string> drivers;  // keys of the failed checks behind the code
    bool operator==(QualityVerdict const&) const = default;
};

struct QualityReport {
    Day statusDate = 0;
    bool statusDateSet = false;
    std::optional<Day> projectFinish;  // none when the schedule is unavailable or empty
    std::string calendarUsed;
    std::int64_t activityCount = 0;
    std::int64_t incompleteCount = 0;
    std::int64_t relationshipCount = 0;
    QualitySummary summary;
    std::vector<QualityCheck> checks;  // fourteen, in number order
    std::vector<StructureCheck> structure;  // four
    QualityVerdict verdict;
};

// Kinds of data the plan's source did not carry, as the checks see them.
struct QualityGaps {
    bool constraints = false;  // constraints or deadlines missing
    bool baseline = false;
    bool operator==(QualityGaps const&) const = default;
};

// The plan was opened from the workspace: its path is the workspace pseudo path.
bool isWorkspacePlan(std::string_view filePath);

// Runs the check. `today` stands in for the status date when the plan sets
// none; the caller decides what today is.
QualityReport checkScheduleQuality(Project const& project, QualityGaps gaps, Day today);

// The source-field kinds the plan's source carried, from the kind and path of
// the file it was opened from: none for a workspace project, all six for a
// file that opens locally, else the kinds a cloud conversion listed (none when
// it listed nothing).
SourceFields fieldsSourceCarried(FileKind kind, std::string_view filePath, Project const& project);
QualityGaps qualityGaps(FileKind kind, std::string_view filePath, Project const& project);
std::vector<SourceField> sourceFieldsRead(FileKind kind, std::string_view filePath, Project const& project);

}  // namespace vx
