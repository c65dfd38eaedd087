/*
 * Turns a plan or a version comparison into one CSV string. Both builders settle the minutes per
 * day, prepare lookup maps, then push cells in column order through a `CsvLines`, which adds
 * commas and line ends and sends each value through the one cell rule in `appendCell`. Task lines
 * are written straight from left to right. Comparison lines are first filled by column index in a
 * fixed array, because changes arrive in no set column order, and written once complete.
 */
#include "export/csv.h"

#include "base/utf8_text.h"
#include "base/values.h"
#include "edit/task_links.h"

#include <unordered_map>
#include <vector>

namespace vx {

// The order here must match the order of the writes in `writeTaskLine`; nothing checks that the
// two agree.
std::array<char const*, 13> const taskCsvColumns = {"Row", "Outline level", "Name", "Duration (days)", "Start",
    "Finish", "% complete", "Predecessors", "Total float (days)", "Critical", "Milestone", "Summary", "Resources"};

// Must stay in the order of the `Column` enum below, which is used to index the cells of a line.
std::array<char const*, 33> const comparisonCsvColumns = {"Change", "Task", "Unique ID (this version)",
    "Unique ID (other version)", "Matched by", "Start (other version)", "Start (this version)",
    "Start moved (working days)", "Finish (other version)", "Finish (this version)", "Finish moved (working days)",
    "Duration (other version, days)", "Duration (this version, days)", "% complete (other version)",
    "% complete (this version)", "Name (other version)", "Parent (other version)", "Parent (this version)",
    "Constraint (other version)", "Constraint (this version)", "Deadline (other version)", "Deadline (this version)",
    "Total float (other version, days)", "Total float (this version, days)", "Critical (other version)",
    "Critical (this version)", "Predecessors added", "Predecessors removed", "Lag changed", "Resources added",
    "Resources removed", "On the path to the finish", "Saved dates disagree with links"};

namespace {

constexpr char const* kByteOrderMark = "\xEF\xBB\xBF";
constexpr char const* kLineEnd = "\r\n";

// Looks at the first character only. It is asked for text cells alone, so a task named "-5" is
// guarded while a float of -5 stays a number.
bool looksLikeFormula(std::string_view value)
{
    if (value.empty()) return false;
    switch (value.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
    }
}

bool needsQuotes(std::string_view value)
{
    if (value.find_first_of("\",\r\n") != std::string_view::npos) return true;
    return !value.empty() && (leadingWhiteSpace(value) > 0 || trailingWhiteSpace(value) > 0);
}

// The guard comes before the quoting test, so quotes are decided on the text as it will be
// written. The text =A,"B" first becomes '=A,"B" and then "'=A,""B""" in the output. A leading tab
// no longer counts as leading white space once the apostrophe stands before it.
void appendCell(std::string& out, std::string_view value, CsvValueKind kind)
{
    bool const guarded = kind == CsvValueKind::text && looksLikeFormula(value);
    // Declared outside the `if` because `value` is pointed at it there and read until the end of
    // the function.
    std::string guardedText;
    if (guarded) {
        guardedText.reserve(value.size() + 1);
        guardedText += '\'';
        guardedText += value;
        value = guardedText;
    }
    if (!needsQuotes(value)) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The result is used as a divisor. Absent, zero, negative and NaN values all fail the test and
// give 480.
double positiveOr480(std::optional<double> minutesPerDay)
{
    return minutesPerDay && *minutesPerDay > 0 ? *minutesPerDay : 480.0;
}

std::string yesNo(bool value)
{
    return value ? "Yes" : "No";
}

// An absent day gives an empty cell here; the comparison uses `dateOrNone` instead, where an empty
// cell already means something else.
std::string dayText(std::optional<Day> day)
{
    return day ? dayKey(*day) : std::string();
}

// A line of cells, each already written by the cell rule.
class CsvLines {
public:
    // `reserve` is a size in bytes and only an estimate; the string grows past it if needed. The
    // byte order mark goes in here so that it stands once, ahead of the header.
    explicit CsvLines(std::size_t reserve)
    {
        out_.reserve(reserve);
        out_ += kByteOrderMark;
    }
    template <std::size_t N>
    void header(std::array<char const*, N> const& columns)
    {
        for (char const* column : columns) text(column);
        endLine();
    }
    void text(std::string_view value)
    {
        separate();
        appendCell(out_, value, CsvValueKind::text);
    }
    void number(std::string_view value)
    {
        separate();
        appendCell(out_, value, CsvValueKind::number);
    }
    void number(double value) { number(shortestNumberText(value)); }
    // Keeps the column's place without writing a value. Leaving the call out would shift every
    // later cell of the line one column to the left.
    void empty() { separate(); }
    void endLine()
    {
        out_ += kLineEnd;
        first_ = true;
    }
    // Moves the text out, so call it once, after the last line.
    std::string finish() { return std::move(out_); }

private:
    // Runs before each cell, not after it, so a line has no trailing comma. `first_` is cleared
    // even by an empty first cell, so the second cell still gets its comma.
    void separate()
    {
        if (!first_) out_ += ',';
        first_ = false;
    }
    std::string out_;
    bool first_ = true;
};

// The names of the resources on each task, in assignment order, each once.
std::unordered_map<Text, std::string, TextHash> resourceCells(Project const& project)
{
    // `emplace` keeps the first entry when two resources share a uid. A resource without a name is
    // shown by its uid, so no name in this map is empty.
    std::unordered_map<Text, Text, TextHash> names;
    for (auto const& r : project.resources)
        names.emplace(r.uid, r.name.empty() ? Text("Resource " + r.uid.str()) : r.name);
    std::unordered_map<Text, std::vector<Text>, TextHash> listed;
    for (auto const& a : project.assignments) {
        auto const name = names.find(a.resourceUid);
        // Assignments to a resource that the plan does not list are dropped here, which is why
        // `names.at` below always finds its key.
        if (name == names.end()) continue;
        auto& onTask = listed[a.taskUid];
        bool seen = false;
        // Duplicates are found by uid, not by name: two different resources with the same name are
        // both listed.
        for (auto const& uid : onTask) seen = seen || uid == a.resourceUid;
        if (!seen) onTask.push_back(a.resourceUid);
    }
    std::unordered_map<Text, std::string, TextHash> cells;
    // The map's order is arbitrary but does not reach the output, since tasks look up their cell
    // by uid. The order within a cell comes from the vector.
    for (auto const& [task, uids] : listed) {
        std::string cell;
        for (auto const& uid : uids) {
            if (!cell.empty()) cell += "; ";
            cell += names.at(uid).view();
        }
        cells.emplace(task, std::move(cell));
    }
    return cells;
}

// Each branch must write exactly one cell, a value or an empty one, to keep the line in step with
// `taskCsvColumns`.
void writeTaskLine(CsvLines& csv, ProjectTask const& t, UidToRowNumber const& rows, double minutesPerDay,
    std::unordered_map<Text, std::string, TextHash> const& resources)
{
    csv.text(t.id);
    csv.number(static_cast<double>(t.outlineLevel));
    csv.text(t.name);
    // A milestone shows 0 whatever its estimated hours say. Other tasks go from hours to minutes
    // to days: 12 hours are 720 minutes, or 1.5 days at 480 a day.
    if (t.isMilestone)
        csv.number("0");
    else if (t.estimatedHours)
        csv.number(csvDays(*t.estimatedHours * 60, minutesPerDay));
    else
        csv.empty();
    csv.text(dayText(t.start.day()));
    csv.text(dayText(t.finish.day()));
    csv.number(t.percentComplete);
    csv.text(formatPredecessors(t.predecessorLinks, rows, minutesPerDay));
    // Missing float leaves the cell empty, which keeps it apart from a float of 0. Negative float
    // is written as a number, so its minus sign gets no apostrophe.
    if (t.totalSlackMinutes)
        csv.number(csvDays(static_cast<double>(*t.totalSlackMinutes), minutesPerDay));
    else
        csv.empty();
    csv.text(yesNo(t.isCritical));
    csv.text(yesNo(t.isMilestone));
    csv.text(yesNo(t.isSummary));
    auto const names = resources.find(t.uid);
    csv.text(names == resources.end() ? std::string_view() : std::string_view(names->second));
    csv.endLine();
}

// ---- The comparison -------------------------------------------------------

enum Column : std::size_t {
    // The enumerators are array indexes counted from 0, so a new column goes at the same position
    // here and in `comparisonCsvColumns`.
    Change,
    Task,
    UidThis,
    UidOther,
    MatchedBy,
    StartOther,
    StartThis,
    StartMoved,
    FinishOther,
    FinishThis,
    FinishMoved,
    DurationOther,
    DurationThis,
    PercentOther,
    PercentThis,
    NameOther,
    ParentOther,
    ParentThis,
    ConstraintOther,
    ConstraintThis,
    DeadlineOther,
    DeadlineThis,
    FloatOther,
    FloatThis,
    CriticalOther,
    CriticalThis,
    PredecessorsAdded,
    PredecessorsRemoved,
    LagChanged,
    ResourcesAdded,
    ResourcesRemoved,
    OnPath,
    SavedDates,
    ColumnCount,
};
// Catches a column added on one side only. Two columns swapped on one side still compile and would
// put values under the wrong heading.
static_assert(ColumnCount == comparisonCsvColumns.size());

// A default cell is empty text, so columns that nobody fills come out blank.
struct Cell {
    std::string value;
    CsvValueKind kind = CsvValueKind::text;
};
using ComparisonLine = std::array<Cell, ColumnCount>;

Cell textCell(std::string value)
{
    return {std::move(value), CsvValueKind::text};
}
Cell numberCell(std::string value)
{
    return {std::move(value), CsvValueKind::number};
}

// Writes "None" for an absent date, because in the comparison a blank cell means the field did not
// change.
std::string dateOrNone(std::optional<Day> day)
{
    return day ? dayKey(*day) : "None";
}

std::string matchedByLabel(MatchMethod method)
{
    switch (method) {
    case MatchMethod::Uid: return "Unique ID";
    case MatchMethod::ActivityId: return "Activity ID";
    case MatchMethod::OutlinePathAndName: return "Outline path and name";
    }
    return "Unique ID";
}

// No uid means the task has no parent. A parent whose name is missing or empty is shown by uid,
// such as "Task 12".
std::string parentText(std::optional<Text> const& uid, std::optional<Text> const& name)
{
    if (!uid) return "Top level";
    if (name && !name->empty()) return name->str();
    return "Task " + uid->str();
}

// "None" stands only for ASAP without a date. ASAP that carries a date is written out with it, so
// the two can be told apart.
std::string constraintText(ConstraintValue const& c)
{
    bool const typed = c.type != Constraint::ASAP;
    if (!typed && !c.date) return "None";
    std::string out = constraintCode(c.type);
    if (c.date) out += " " + dayKey(*c.date);
    return out;
}

std::string linkLabel(LinkKey const& link)
{
    std::string name = link.predecessorName.empty() ? "Task " + link.predecessorUid.str() : link.predecessorName.str();
    return name + " (" + linkTypeCode(link.type) + ")";
}

template <class Item, class Write>
std::string joined(std::vector<Item> const& items, Write write)
{
    std::string out;
    for (auto const& item : items) {
        if (!out.empty()) out += "; ";
        out += write(item);
    }
    return out;
}

// Visitor for one field change: each overload fills the columns of its own kind and leaves the
// rest alone. In the changes, `a` is the other version and `b` is this version. `std::visit` needs
// an overload for each alternative, so a new kind of change does not compile until it is handled
// here.
struct ChangeCells {
    ComparisonLine& line;
    double minutesPerDay;

    void operator()(DateFieldChange const& c) const
    {
        // One change type serves both dates; `c.finish` picks the finish or the start columns.
        line[c.finish ? FinishOther : StartOther] = textCell(dateOrNone(c.a));
        line[c.finish ? FinishThis : StartThis] = textCell(dateOrNone(c.b));
        // The moved column stays blank when no count of working days is given. The count is a
        // number cell, so a move of -3 is not taken for a formula.
        if (c.workingDays) line[c.finish ? FinishMoved : StartMoved] = numberCell(std::to_string(*c.workingDays));
    }
    void operator()(DurationChange const& c) const
    {
        line[DurationOther] = numberCell(csvDays(c.aHours * 60, minutesPerDay));
        line[DurationThis] = numberCell(csvDays(c.bHours * 60, minutesPerDay));
    }
    void operator()(PercentCompleteChange const& c) const
    {
        line[PercentOther] = numberCell(shortestNumberText(c.a));
        line[PercentThis] = numberCell(shortestNumberText(c.b));
    }
    // Only the old name is needed, as `comparisonLine` has already put the task's name in the Task
    // column.
    void operator()(NameChange const& c) const { line[NameOther] = textCell(c.a.str()); }
    void operator()(OutlineChange const& c) const
    {
        line[ParentOther] = textCell(parentText(c.aParent, c.aParentName));
        line[ParentThis] = textCell(parentText(c.bParent, c.bParentName));
    }
    void operator()(ConstraintChange const& c) const
    {
        line[ConstraintOther] = textCell(constraintText(c.a));
        line[ConstraintThis] = textCell(constraintText(c.b));
    }
    void operator()(DeadlineChange const& c) const
    {
        line[DeadlineOther] = textCell(dateOrNone(c.a));
        line[DeadlineThis] = textCell(dateOrNone(c.b));
    }
    void operator()(FloatChange const& c) const
    {
        line[FloatOther] = numberCell(csvDays(static_cast<double>(c.aMinutes), minutesPerDay));
        line[FloatThis] = numberCell(csvDays(static_cast<double>(c.bMinutes), minutesPerDay));
    }
    void operator()(CriticalChange const& c) const
    {
        line[CriticalOther] = textCell(yesNo(c.a));
        line[CriticalThis] = textCell(yesNo(c.b));
    }
    void operator()(LinksChange const& c) const
    {
        line[PredecessorsAdded] = textCell(joined(c.added, linkLabel));
        line[PredecessorsRemoved] = textCell(joined(c.removed, linkLabel));
        // A lag that goes from 0 to 960 minutes at 480 a day reads like "Survey (FS): 0 to 2
        // days".
        line[LagChanged] = textCell(joined(c.lagChanged, [&](LagChange const& lag) {
            return linkLabel(lag.link) + ": " + csvDays(static_cast<double>(lag.aMinutes), minutesPerDay) + " to " +
                csvDays(static_cast<double>(lag.bMinutes), minutesPerDay) + " days";
        }));
    }
    void operator()(AssignmentsChange const& c) const
    {
        auto const name = [](Text const& t) { return t.str(); };
        line[ResourcesAdded] = textCell(joined(c.added, name));
        line[ResourcesRemoved] = textCell(joined(c.removed, name));
    }
};

// Version 'b' is this version; any other value reads as the other one. With 'b', 3 days and the
// reason `earlier`, the text is "This version: saved start 3 working days earlier than its links
// allow".
std::string disagreementText(SavedDatesDisagreement const& d)
{
    std::string out = d.version == 'b' ? "This version" : "Other version";
    out += ": saved start " + std::to_string(d.workingDays) + " working " + (d.workingDays == 1 ? "day" : "days");
    out += d.reason == DriveReason::earlier ? " earlier than its links allow" : " later than its links need";
    return out;
}

char const* changeWord(TaskChangeKind kind)
{
    switch (kind) {
    case TaskChangeKind::added: return "Added";
    case TaskChangeKind::removed: return "Removed";
    case TaskChangeKind::changed: return "Changed";
    }
    return "Changed";
}

// Fills as much as the kind of change supports and returns early. Removed tasks get only the word,
// name and other version's uid; added tasks get this version's uid and the path mark; the rest
// also get the match and the field changes.
ComparisonLine comparisonLine(
    TaskChange const& change, std::unordered_map<Text, bool, TextHash> const& onPath, double minutesPerDay)
{
    ComparisonLine line;
    line[Change] = textCell(changeWord(change.kind));
    line[Task] = textCell(change.name.str());
    if (change.kind == TaskChangeKind::removed) {
        line[UidOther] = textCell(change.uid.str());
        return line;
    }
    line[UidThis] = textCell(change.uid.str());
    // Only the presence of the key counts; the stored bool is not read. For removed tasks this
    // cell stays blank rather than "No".
    line[OnPath] = textCell(yesNo(onPath.contains(change.uid)));
    if (change.kind == TaskChangeKind::added) return line;
    line[UidOther] = textCell(change.aUid.str());
    line[MatchedBy] = textCell(matchedByLabel(change.matchedBy));
    // The visitor holds a reference to `line` and writes into it directly. If two changes fill the
    // same column, the later one wins.
    for (auto const& field : change.changes) std::visit(ChangeCells {line, minutesPerDay}, field);
    if (!change.savedDatesDisagree.empty())
        line[SavedDates] = textCell(joined(change.savedDatesDisagree, disagreementText));
    return line;
}

}  // namespace

std::string csvCell(std::string_view value, CsvValueKind kind)
{
    std::string out;
    appendCell(out, value, kind);
    return out;
}

// Scales by 100, rounds, and scales back: 160 minutes at 480 a day are 33.33 hundredths, rounded
// to 33, giving "0.33". `minutesPerDay` is not checked here and must not be 0; the builders below
// pass it through `positiveOr480` first.
std::string csvDays(double minutes, double minutesPerDay)
{
    return shortestNumberText(roundHalf(minutes / minutesPerDay * 100) / 100);
}

std::string buildTaskCsv(Project const& project)
{
    double const minutesPerDay = positiveOr480(project.minutesPerDay);
    // Maps uid to the shown row number for the predecessor texts. It is filled from the whole plan
    // before any line is written, since a task may depend on one further down.
    UidToRowNumber rows;
    for (auto const& t : project.tasks)
        if (!t.id.empty()) rows.emplace(t.uid.str(), t.id.str());
    auto const resources = resourceCells(project);

    CsvLines csv(256 + project.tasks.size() * 128);
    csv.header(taskCsvColumns);
    for (auto const& t : project.tasks) writeTaskLine(csv, t, rows, minutesPerDay, resources);
    return csv.finish();
}

std::string buildComparisonCsv(ComparisonResult const& result, ComparisonCsvOptions const& options)
{
    double const minutesPerDay = positiveOr480(options.minutesPerDay);
    // Used as a set for quick lookups by uid; repeated uids collapse into one entry.
    std::unordered_map<Text, bool, TextHash> onPath;
    for (auto const& uid : result.finish.onDrivingPath) onPath.emplace(uid, true);

    CsvLines csv(1024 + result.tasks.size() * 160);
    csv.header(comparisonCsvColumns);
    // Writes all cells of the array, blank ones too, so each line has as many columns as the
    // header.
    auto const writeLine = [&](ComparisonLine const& line) {
        for (auto const& cell : line) {
            if (cell.kind == CsvValueKind::number)
                csv.number(cell.value);
            else
                csv.text(cell.value);
        }
        csv.endLine();
    };
    for (auto const& change : result.tasks) writeLine(comparisonLine(change, onPath, minutesPerDay));
    // Needs both the flag and a sentence; with either missing, no extra line is written. The note
    // takes the Task column, and the other 31 cells after the first two stay blank.
    if (result.notComparable && !options.notComparableNote.empty()) {
        ComparisonLine last;
        last[Change] = textCell("Not compared");
        last[Task] = textCell(options.notComparableNote);
        writeLine(last);
    }
    return csv.finish();
}

}  // namespace vx
