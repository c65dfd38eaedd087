#pragma once
// Spreadsheet exports as CSV text: the task table of a plan and the
// task-by-task changes of a version comparison.
//
// Both are written for spreadsheet programs: U+FEFF first (so the UTF-8 is
// recognised), a header line, one line per row, CR LF after every line. A
// text cell that begins like a formula ("=", "+", "-", "@", a tab or a
// carriage return) gets an apostrophe in front, so a spreadsheet shows it as
// the text it is and never runs it; numbers and yes/no cells are left as they
// are. A cell is quoted (inner quotes doubled) when it holds a quote, a comma
// or a line break, or begins or ends with white space.

#include "analysis/version_compare.h"
#include "model/plan.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class CsvValueKind : std::uint8_t { text, number };

// One cell as written between the commas.
std::string csvCell(std::string_view value, CsvValueKind kind);

// Minutes as days of `minutesPerDay`, to two decimals, in shortest form
// ("2", "1.5", "0.33").
std::string csvDays(double minutes, double minutesPerDay);

extern std::array<char const*, 13> const taskCsvColumns;
extern std::array<char const*, 33> const comparisonCsvColumns;

// The task table: one line per task in plan order.
std::string buildTaskCsv(Project const& project);

struct ComparisonCsvOptions {
    std::optional<double> minutesPerDay;  // 480 when absent or not above 0
    // The sentence on the fields that could not be compared, worded by the
    // comparison views; a last line carries it when the result says so.
    std::string notComparableNote;
};

// The changes of a comparison: one line per entry of its task list.
std::string buildComparisonCsv(ComparisonResult const& result, ComparisonCsvOptions const& options);

}  // namespace vx
