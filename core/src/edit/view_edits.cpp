/*
 * Turns what the user did into edit operations without changing the plan: nothing or an empty list
 * means there is nothing to send. Selection actions mark the chosen rows, keep the topmost ones in
 * plan order, and become a single edit or one batch. Bar updates are first moved by the drag
 * distance and snapped to working days, then compared with the row as shown, so a gesture that
 * ends where it began sends no edit.
 */
#include "edit/view_edits.h"

#include "base/ascii.h"
#include "base/lenient_number.h"
#include "base/utf8_text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vx {
namespace {

bool isLinkCode(std::string_view code)
{
    return code == "FS" || code == "SS" || code == "FF" || code == "SF";
}

int sign(double x)
{
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}

Day addMonthsKeepingDay(Day day, std::int64_t months)
{
    CivilDate const c = civilFromDay(day);
    // Works on a running month count so that years carry over in both directions: November 2024
    // plus 3 gives 2024 * 12 + 10 + 3 = 24301, which is year 2025 with remainder 1, so February.
    std::int64_t const total = std::int64_t {c.year} * 12 + (c.month - 1) + months;
    int const year = static_cast<int>(total / 12);
    int const month = static_cast<int>(total % 12) + 1;
    // Tries the same day, then earlier ones, until the month has it: January 31 plus one month
    // ends on February 28 in a common year. Days below 28 skip the loop.
    for (int d = c.day; d >= 28; --d)
        if (auto shifted = dayFromCivil(year, month, d)) return *shifted;
    return dayFromCivil(year, month, std::min(c.day, 28)).value_or(day);
}

// A reported date moved by `diff` units of the chart; nothing for a unit the
// chart does not step by.
std::optional<Day> shifted(Day day, double diff, std::string_view unit)
{
    // Fractions are cut toward zero, so 1.9 units move the date by 1 and -0.5 by none.
    auto const n = static_cast<std::int64_t>(diff);
    if (unit == "day") return clampDay(std::int64_t {day} + n);
    if (unit == "week") return clampDay(std::int64_t {day} + 7 * n);
    if (unit == "month") return addMonthsKeepingDay(day, n);
    if (unit == "quarter") return addMonthsKeepingDay(day, 3 * n);
    if (unit == "year") return addMonthsKeepingDay(day, 12 * n);
    return std::nullopt;
}

// One flag per plan row. Uids not in the plan are ignored and repeated ones count once.
std::vector<char> selectedRows(TaskList const& tasks, std::vector<std::string> const& uids)
{
    std::set<std::string_view> const wanted(uids.begin(), uids.end());
    std::vector<char> out(tasks.size(), 0);
    std::size_t row = 0;
    for (auto const& task : tasks) out[row++] = wanted.contains(task.uid.view());
    return out;
}

// An empty selection yields nothing, a single uid its bare edit, and more a batch titled like
// "Indent 3 tasks", with the edits in list order.
std::optional<EditOperation> selectionEdit(std::vector<std::string> const& uids, std::string const& verb,
    std::function<EditOperation(std::string const&)> const& one)
{
    if (uids.empty()) return std::nullopt;
    if (uids.size() == 1) return one(uids.front());
    BatchEdit batch {verb + " " + taskCountText(static_cast<std::int64_t>(uids.size())), {}};
    for (std::string const& uid : uids) batch.edits.push_back(one(uid));
    return EditOperation(std::move(batch));
}

}  // namespace

std::optional<EditOperation> addLinkEdit(
    std::string_view sourceUid, std::string_view targetUid, std::string_view linkType)
{
    if (sourceUid.empty() || targetUid.empty() || sourceUid == targetUid) return std::nullopt;
    std::string const type = isLinkCode(linkType) ? std::string(linkType) : "FS";
    return AddLinkEdit {std::string(sourceUid), std::string(targetUid), type, std::nullopt};
}

std::optional<EditOperation> removeLinkEdit(std::string_view linkId, std::vector<std::string> const& shownLinkIds)
{
    if (std::find(shownLinkIds.begin(), shownLinkIds.end(), linkId) == shownLinkIds.end()) return std::nullopt;
    // Splits at the first arrow and the last colon, so a colon inside the successor's uid stays
    // part of it. In "a1->b2:SS" the arrow is at 2 and the colon at 6, which leaves 6 - 2 - 2 = 2
    // characters for the successor.
    std::size_t const arrow = linkId.find("->");
    std::size_t const colon = linkId.rfind(':');
    // A colon before the end of the arrow would make the unsigned length below wrap around.
    if (arrow == std::string_view::npos || colon == std::string_view::npos || colon < arrow + 2) return std::nullopt;
    std::string_view const predecessor = linkId.substr(0, arrow);
    std::string_view const successor = linkId.substr(arrow + 2, colon - arrow - 2);
    std::string_view const type = linkId.substr(colon + 1);
    if (predecessor.empty() || successor.empty() || !isLinkCode(type)) return std::nullopt;
    return RemoveLinkEdit {std::string(predecessor), std::string(successor), std::string(type)};
}

std::optional<EditOperation> moveTaskEdit(
    std::string_view uid, std::string_view targetUid, std::string_view mode, Progress progress)
{
    if (progress == Progress::inProgress || uid.empty() || targetUid.empty() || uid == targetUid) return std::nullopt;
    Placement placement;
    if (mode == "before")
        placement = Placement::before;
    else if (mode == "after")
        placement = Placement::after;
    else if (mode == "child")
        placement = Placement::child;
    else
        return std::nullopt;
    return MoveEdit {std::string(uid), std::string(targetUid), placement};
}

EditOperation insertTaskEdit(std::optional<std::string> const& targetUid, std::string_view mode, std::string_view text)
{
    // Unlike in a move, an unknown mode is not refused but means after.
    Placement const placement = mode == "child" ? Placement::child
        : mode == "before"                      ? Placement::before
                                                : Placement::after;
    std::string_view const name = trimWhiteSpace(text);
    return InsertEdit {targetUid, placement, name.empty() ? std::nullopt : std::optional<std::string>(name)};
}

Day snapToWorkingDay(Day day, int direction, EngineCalendar const* calendar)
{
    if (isWorkingDay(day, calendar)) return day;
    // Direction 0 goes forward too: with a Monday to Friday week, a Saturday becomes Friday for -1
    // and Monday for 0 or 1.
    return direction < 0 ? addWorkingDays(day, -1, calendar) : nextWorkingDay(day, calendar);
}

std::vector<EditOperation> taskUpdateEdits(
    TaskUpdate const& update, ShownTaskRow const* row, EngineCalendar const* calendar, std::string_view lengthUnit)
{
    std::vector<EditOperation> out;
    if (update.uid.empty() || update.progress == Progress::inProgress || !row) return out;

    if (update.text) {
        std::string_view const name = trimWhiteSpace(*update.text);
        if (!name.empty() && name != row->text) out.push_back(RenameEdit {update.uid, std::string(name)});
    }
    // The rounded value is compared because the row holds whole percents: with 40 shown, 40.3
    // sends nothing, while 40.6 is sent unrounded.
    if (update.percent && std::isfinite(*update.percent) && roundHalf(*update.percent) != row->pct && !row->isSummary)
        out.push_back(SetPercentCompleteEdit {update.uid, std::clamp(*update.percent, 0.0, 100.0)});
    if (row->isSummary) return out;

    std::optional<Day> start = update.start;
    std::optional<Day> end = update.end;
    // A non-zero distance means the reported dates are still the old ones. If the unit is unknown,
    // shifted answers nothing and the date then counts as not reported.
    bool const moved = update.diff && *update.diff != 0 && std::isfinite(*update.diff);
    if (moved) {
        if (start) start = shifted(*start, *update.diff, lengthUnit);
        if (end) end = shifted(*end, *update.diff, lengthUnit);
    }
    Day const kitEnd = row->isMilestone ? row->finish : row->finish + 1;
    // The finish a reported end means: the day before it (the end itself for
    // a milestone, whose end is its start).
    Day const reportedStart = start.value_or(row->start);
    Day const reportedFinish = end ? (row->isMilestone ? *end : *end - 1) : row->finish;
    auto directionOf = [&](Day now, Day was) { return moved ? sign(*update.diff) : sign(now - was); };

    bool const startChanged = start && reportedStart != row->start;
    bool const finishChanged = end && reportedFinish != row->finish;
    if (!startChanged && !finishChanged) return out;

    // Both ends moved by the same number of days, so only the start is sent and the duration
    // stays. A Monday to Friday bar moved by 2 days would otherwise end on Sunday, snap to Monday
    // and shrink to 4 working days.
    if (startChanged && finishChanged && reportedStart - row->start == *end - kitEnd) {
        Day const snapped = snapToWorkingDay(reportedStart, directionOf(reportedStart, row->start), calendar);
        if (snapped != row->start) out.push_back(SetStartEdit {update.uid, dayKey(snapped)});
        return out;
    }
    Day const newStart =
        startChanged ? snapToWorkingDay(reportedStart, directionOf(reportedStart, row->start), calendar) : row->start;
    Day const newFinish = finishChanged
        ? snapToWorkingDay(reportedFinish, directionOf(reportedFinish, row->finish), calendar)
        : row->finish;
    if (startChanged && newStart != row->start) out.push_back(SetStartEdit {update.uid, dayKey(newStart)});
    // The duration is recounted even when only the start moved, which keeps the finish: a Monday
    // to Friday task now starting on Wednesday gets 3 days. A finish before the start sends no
    // duration.
    if (!row->isMilestone && newFinish >= newStart) {
        auto const days = static_cast<double>(inclusiveWorkingDays(newStart, newFinish, calendar));
        if (!row->durDays || days != *row->durDays) out.push_back(SetDurationEdit {update.uid, days});
    }
    return out;
}

std::vector<std::string> selectedInPlanOrder(TaskList const& tasks, std::vector<std::string> const& uids)
{
    std::vector<char> const selected = selectedRows(tasks, uids);
    std::vector<std::string> out;
    std::size_t row = 0;
    for (auto const& task : tasks)
        if (selected[row++]) out.push_back(task.uid.str());
    return out;
}

std::vector<std::string> topLevelSelection(TaskList const& tasks, std::vector<std::string> const& uids)
{
    std::vector<char> const selected = selectedRows(tasks, uids);
    std::vector<std::string> out;
    // Rows of the subtree of the last kept row; a selected row inside it is
    // left out.
    std::size_t insideUntil = 0;
    // Relies on a subtree being the rows right after its parent. If the subtree of row 1 ends
    // before row 4, selected rows 1, 2 and 4 leave 1 and 4.
    for (std::size_t row = 0; row < tasks.size(); ++row) {
        if (!selected[row] || row < insideUntil) continue;
        out.push_back(tasks[row].uid.str());
        insideUntil = subtreeEnd(tasks, row);
    }
    return out;
}

std::string taskCountText(std::int64_t n)
{
    return std::to_string(n) + (n == 1 ? " task" : " tasks");
}

std::optional<EditOperation> indentOutdentEdit(
    TaskList const& tasks, IndentKind kind, std::vector<std::string> const& uids)
{
    bool const indent = kind == IndentKind::indent;
    return selectionEdit(topLevelSelection(tasks, uids), indent ? "Indent" : "Outdent",
        [indent](std::string const& uid) -> EditOperation {
            if (indent) return IndentEdit {uid};
            return OutdentEdit {uid};
        });
}

std::optional<EditOperation> deleteTasksEdit(TaskList const& tasks, std::vector<std::string> const& uids)
{
    return selectionEdit(
        topLevelSelection(tasks, uids), "Delete", [](std::string const& uid) { return DeleteEdit {uid}; });
}

bool sameOrder(std::vector<std::string> const& a, std::vector<std::string> const& b)
{
    return a == b;
}

std::optional<std::string> parseCellNumber(std::string_view text)
{
    std::string_view const trimmed = trimWhiteSpace(text);
    if (trimmed.empty()) return std::string();
    std::string s(trimmed);
    // Starts at 1 and stops before the last character, so both neighbours exist. "1,5" becomes
    // "1.5"; "1,234,5" ends up with two points and is refused below.
    for (std::size_t i = 1; i + 1 < s.size(); ++i)
        if (s[i] == ',' && isAsciiDigit(s[i - 1]) && isAsciiDigit(s[i + 1])) s[i] = '.';
    // Only a leading minus is passed over; a plus, a second minus or a leftover comma reaches the
    // refusing branch.
    std::size_t at = s[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    std::size_t points = 0;
    for (; at < s.size(); ++at) {
        if (isAsciiDigit(s[at]))
            ++digits;
        else if (s[at] == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    std::optional<double> const value = readScriptNumber(s);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return shortestNumberText(*value);
}

// Filters characters without judging their order: "a1-2" becomes "1-2", which parseCellNumber
// refuses.
std::string keepNumberChars(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (isAsciiDigit(c) || c == '.' || c == ',' || c == '-') out.push_back(c);
    return out;
}

}  // namespace vx
