/*
 * Turns a plan in memory into project XML text appended to a string. A first step derives the
 * working day (blocks, start and finish time) and maps the extended fields by id; the result
 * travels as one context through the calendar and task writers. Dates without a time are completed
 * from that day, so the context must be filled before anything is written. A small element writer
 * leaves out empty values, which lets the section writers pass optional fields straight through.
 * The count of moved finishes reuses the same day and span logic as the output, so the two agree.
 */
#include "xml/project_xml_writer.h"

#include "base/ascii.h"
#include "base/utf8_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace vx {

namespace {

// In the shape a '9' stands for any ASCII digit and other characters stand for themselves. Just
// the beginning of the text is compared: "2024-05-01T08" matches "9999-99-99", so a caller that
// needs an exact length must test it too.
bool matchesShape(std::string_view text, std::string_view shape)
{
    if (text.size() < shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '9' ? !isAsciiDigit(text[i]) : text[i] != shape[i]) return false;
    }
    return true;
}

// Keeps the last two decimal digits, zero-padded: 7 gives "07". The value must not be negative,
// since the remainders would then fall below '0'.
std::string twoDigits(int value)
{
    std::string out(2, '0');
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out;
}

// Takes minutes since midnight: 810 gives "13:30:00".
std::string clockText(int minutes)
{
    return twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60) + ":00";
}

// Appends indented elements to a string it does not own, which must outlive it. Nothing checks
// that open and close calls pair up or that their names agree; that is up to the caller. Names are
// written as they are, values are escaped.
class XmlWriter {
public:
    explicit XmlWriter(std::string& out)
        : out_(out)
    {
    }

    void open(std::string_view name)
    {
        indent();
        out_.push_back('<');
        out_.append(name);
        out_.append(">\n");
        ++depth_;
    }
    void close(std::string_view name)
    {
        // Lowered before the indent, so the closing tag lines up with its opening one.
        --depth_;
        indent();
        out_.append("</");
        out_.append(name);
        out_.append(">\n");
    }
    // A simple element; a missing or empty value is not written.
    void text(std::string_view name, std::string_view value)
    {
        if (value.empty()) return;
        indent();
        out_.push_back('<');
        out_.append(name);
        out_.push_back('>');
        escape(value);
        out_.append("</");
        out_.append(name);
        out_.append(">\n");
    }
    void number(std::string_view name, double value)
    {
        // Infinity and NaN have no number text here, so the element is left out altogether.
        if (!std::isfinite(value)) return;
        // Whole numbers below 2^53 are exact in a double and fit the 64-bit cast, so 480.0 is
        // written as "480". Larger or fractional values take the general path.
        if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {
            // Room for a sign and the at most 16 digits the test above lets through, so the
            // conversion cannot run out of space.
            char digits[24];
            auto const end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr;
            text(name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
        } else {
            text(name, shortestNumberText(value));
        }
    }
    // False is written as "0", not left out, because the text is not empty.
    void flag(std::string_view name, bool value) { text(name, value ? "1" : "0"); }

private:
    void indent() { out_.append(static_cast<std::size_t>(depth_) * 2, ' '); }
    // Characters XML cannot carry are dropped; &, < and > are escaped, and so
    // is a carriage return, which a reader would turn into a line feed.
    void escape(std::string_view value)
    {
        // Start of the run not yet copied. Plain characters are appended in whole runs: "a&b"
        // appends "a", then the entity, then "b" after the loop.
        std::size_t start = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Unsigned, so that bytes from 0x80 up do not compare as negative where char is
            // signed.
            auto const c = static_cast<unsigned char>(value[i]);
            std::string_view replacement;
            // Bytes of input the replacement stands for. It stays 1 for the escapes; for a
            // character to be dropped it becomes that character's length, and 0 means the
            // character may stay. 0xEF is tested because U+FFFE and U+FFFF begin with it in UTF-8.
            std::size_t skip = 1;
            if (c == '&')
                replacement = "&amp;";
            else if (c == '<')
                replacement = "&lt;";
            else if (c == '>')
                replacement = "&gt;";
            else if (c == '\r')
                replacement = "&#13;";  // as it stands, a reader takes it for the end of a line
            else if ((c < 0x20 || c == 0xEF) && (skip = unwritableXmlCharAt(value, i)) != 0)
                replacement = "";
            else
                continue;
            out_.append(value.substr(start, i - start));
            out_.append(replacement);
            // The loop adds one itself, so a dropped character of three bytes moves on by two
            // here.
            i += skip - 1;
            start = i + 1;
        }
        out_.append(value.substr(start));
    }

    std::string& out_;
    // Starts at one because the root element is written by hand around the writer's output.
    int depth_ = 1;
};

// "YYYY-MM-DD" and an optional "THH:MM:SS" at the start of the trimmed text,
// completed with the default time; nothing for any other value.
std::string dateTimeText(std::string_view value, std::string_view defaultTime)
{
    value = trimWhiteSpace(value);
    if (!matchesShape(value, "9999-99-99")) return {};
    std::string out(value.substr(0, 10));
    out.push_back('T');
    // The clock must have seconds: "2024-05-01T09:30" takes the default time instead. Anything
    // after the seconds, such as a fraction or a zone, is dropped.
    if (matchesShape(value.substr(10), "T99:99:99"))
        out.append(value.substr(11, 8));
    else
        out.append(defaultTime);
    return out;
}

std::string dateTime(DateText const& value, std::string_view defaultTime)
{
    // The empty result makes the element writer skip the element, so callers need no test of their
    // own.
    if (value.empty()) return {};
    return dateTimeText(value.text(), defaultTime);
}

// A cost in hundredths of the currency unit, when there is one to write: a
// cost that rounds to no hundredth is none (read back, it would be none).
std::optional<double> hundredths(std::optional<double> cost)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative costs.
    if (!cost || !(*cost > 0)) return std::nullopt;
    // 12.34 becomes 1234, while 0.004 becomes 0 and is refused below.
    double const written = roundHalf(*cost * 100);
    if (!(written > 0)) return std::nullopt;
    return written;
}

// Hours as an XML duration of whole seconds: 7.5 hours are 27000 seconds, written "PT7H30M0S".
// Days are not used, so 30 hours stay "PT30H0M0S".
std::string durationText(double hours)
{
    double const seconds = std::max(0.0, roundHalf(hours * 3600));
    // The cap keeps the cast within 64 bits, even when a huge hour count overflowed to infinity in
    // the multiplication.
    auto const total = static_cast<std::int64_t>(std::min(seconds, 9.0e15));
    return "PT" + std::to_string(total / 3600) + "H" + std::to_string(total % 3600 / 60) + "M" +
        std::to_string(total % 60) + "S";
}

// The enumerator values are the file's codes, so reordering the Constraint enum would change what
// is written.
int constraintCodeOf(Constraint c)
{
    return static_cast<int>(c);  // ASAP 0, ALAP 1, MSO 2, MFO 3, SNET 4, SNLT 5, FNET 6, FNLT 7
}

// Mapped by name, so the order of the enum does not matter here. A type not listed is written as
// 1, finish to start.
int linkTypeCodeOf(LinkType t)
{
    switch (t) {
    case LinkType::FF: return 0;
    case LinkType::SF: return 2;
    case LinkType::SS: return 3;
    default: return 1;
    }
}

// An empty text is refused explicitly, since all_of is true for an empty range. Signs and spaces
// fail as well.
bool digitsOnly(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// Outline numbers from the levels: 1, 2, 2, 3, 1 give 1, 1.1, 1.2, 1.2.1, 2.
// A task is numbered among the children of its parent, the nearest row above
// with a smaller level, so rows of one level are siblings however far below
// their parent they lie (1, 3, 3 give 1, 1.1, 1.2, not a staircase).
class OutlineNumbers {
public:
    // Must be called once for each row, from top to bottom, as the number depends on the rows
    // before. For levels 1, 3, 3 the second row makes "1.1"; the third closes it, cutting the text
    // back to "1", and as the second child of the first row becomes "1.2".
    std::string next(int level)
    {
        // The open rows above, each the parent of the next: those at this
        // level or deeper are closed by this row.
        while (!open_.empty() && open_.back().level >= level) {
            // Cuts off the closed row's part together with its dot, leaving the number of the row
            // above it.
            number_.resize(open_.back().numberStart);
            open_.pop_back();
        }
        // A reference into the stack: it must be used before the push_back below, which may move
        // the elements.
        std::int64_t& siblings = open_.empty() ? topLevelCount_ : open_.back().children;
        // Taken before the dot is added, so that closing the row removes the dot too.
        std::size_t const numberStart = number_.size();
        if (!open_.empty()) number_.push_back('.');
        number_.append(std::to_string(++siblings));
        open_.push_back({level, numberStart, 0});
        return number_;
    }

private:
    struct OpenRow {
        int level;
        std::size_t numberStart;  // where its part of the number begins
        std::int64_t children;
    };
    // Levels rise strictly from the first entry to the last, because a new row first closes those
    // at its level or deeper.
    std::vector<OpenRow> open_;
    std::int64_t topLevelCount_ = 0;
    std::string number_;  // the number of the last row
};

// A field's choices: its value list, else its options numbered from 1.
List<ValueListItem> choicesOf(ExtendedAttribute const& field)
{
    // A value list keeps its own ids. Without one, options "Low" and "High" get the ids "1" and
    // "2".
    if (!field.valueList.empty()) return field.valueList;
    std::vector<ValueListItem> items;
    std::size_t i = 0;
    for (auto const& option : field.options) items.push_back({Text(std::to_string(++i)), option});
    return List<ValueListItem>(std::move(items));
}

bool isBlank(std::string_view text)
{
    return trimWhiteSpace(text).empty();
}

// What the section writers share. The map keys are views into the plan and the field pointers
// point into it, so the plan must stay alive and unchanged while a context is in use.
struct Context {
    // Unset when the plan gives no positive day length. The day-length elements are then left out
    // and lags in days count 480 minutes.
    std::optional<double> mpd;
    WorkingDay day;
    std::unordered_map<std::string_view, ExtendedAttribute const*> fields;
    // Held by value, because choices numbered from the options exist nowhere in the plan. A field
    // without choices has no entry.
    std::unordered_map<std::string_view, List<ValueListItem>> choices;
};

// A WorkingTimes element of [from, to] pairs.
template <class Times, class FromOf, class ToOf>
void writeWorkingTimes(XmlWriter& w, Times const& times, FromOf from, ToOf to)
{
    // The two callables fetch the ends of a pair, so the plan's blocks and an exception's own
    // times, which are different types, share this code.
    w.open("WorkingTimes");
    for (auto const& time : times) {
        w.open("WorkingTime");
        w.text("FromTime", from(time));
        w.text("ToTime", to(time));
        w.close("WorkingTime");
    }
    w.close("WorkingTimes");
}

// Writes one base calendar, even for a plan without any. Its UID 1 is the one the project's
// CalendarUID and this element must agree on.
void writeCalendar(XmlWriter& w, Project const& project, Context const& ctx)
{
    ProjectCalendar const* calendar = project.calendar.get();
    w.open("Calendars");
    w.open("Calendar");
    w.text("UID", "1");
    w.text("Name", calendar && !calendar->name.empty() ? calendar->name.view() : std::string_view("Standard"));
    w.text("IsBaseCalendar", "1");
    w.text("BaseCalendarUID", "-1");
    w.open("WeekDays");
    // A calendar that lists no work days is treated like a missing one and gets Monday to Friday.
    bool const ownDays = calendar && !calendar->workDays.empty();
    for (int dayType = 1; dayType <= 7; ++dayType) {
        // The file counts days from 1 and the plan from 0, both starting with Sunday: DayType 2 is
        // weekday 1, Monday.
        int const weekday = dayType - 1;
        bool const working = ownDays
            ? std::find(calendar->workDays.begin(), calendar->workDays.end(), weekday) != calendar->workDays.end()
            : weekday >= 1 && weekday <= 5;
        w.open("WeekDay");
        w.number("DayType", dayType);
        w.flag("DayWorking", working);
        // Working days share the same blocks, those derived for the whole plan; a day off has no
        // WorkingTimes element.
        if (working) {
            writeWorkingTimes(
                w, ctx.day.blocks, [](WorkingTimeBlock const& b) -> std::string_view { return b.from; },
                [](WorkingTimeBlock const& b) -> std::string_view { return b.to; });
        }
        w.close("WeekDay");
    }
    w.close("WeekDays");
    // The same test as in the loop below, made beforehand so that no empty Exceptions element is
    // written when all entries would be skipped.
    if (calendar &&
        std::any_of(calendar->exceptions.begin(), calendar->exceptions.end(),
            [](CalendarException const& e) { return !e.from.empty() && !e.to.empty(); })) {
        w.open("Exceptions");
        for (auto const& e : calendar->exceptions) {
            if (e.from.empty() || e.to.empty()) continue;
            w.open("Exception");
            w.text("EnteredByOccurrences",
                e.enteredByOccurrences.empty() ? std::string_view("0") : e.enteredByOccurrences.view());
            w.open("TimePeriod");
            // Exact date-times are written as they stand. A bare date is widened to the day's
            // edge: from "2024-12-24" the period starts at "2024-12-24T00:00:00".
            w.text("FromDate", e.fromDateTime.empty() ? e.from.text() + "T00:00:00" : e.fromDateTime.text());
            w.text("ToDate", e.toDateTime.empty() ? e.to.text() + "T23:59:00" : e.toDateTime.text());
            w.close("TimePeriod");
            w.text("Occurrences", e.occurrences.empty() ? std::string_view("1") : e.occurrences.view());
            w.text("Name", e.name);
            w.text("Type", e.type.empty() ? std::string_view("1") : e.type.view());
            w.text("Period", e.period);
            w.text("DaysOfWeek", e.daysOfWeek);
            w.text("MonthItem", e.monthItem);
            w.text("MonthPosition", e.monthPosition);
            w.text("Month", e.month);
            w.text("MonthDay", e.monthDay);
            w.flag("DayWorking", e.working);
            // A working exception without times of its own is written with just its DayWorking
            // flag.
            if (e.working && !e.workingTimes.empty()) {
                writeWorkingTimes(
                    w, e.workingTimes, [](WorkingTime const& t) { return t.from.view(); },
                    [](WorkingTime const& t) { return t.to.view(); });
            }
            w.close("Exception");
        }
        w.close("Exceptions");
    }
    w.close("Calendar");
    w.close("Calendars");
}

// A task's start and finish as written: a finish before the start (both
// complete date-times, so their texts order as their moments) is the start.
struct WrittenSpan {
    std::string start, finish;
    bool finishMoved = false;
};

// Dates are completed before they are compared, so a default time can matter: with a day ending at
// 17:00, a start at 18:00 and a bare finish date on the same day give a finish before the start,
// which is moved to 18:00. If either date is missing, nothing is moved.
WrittenSpan writtenSpan(ProjectTask const& task, Context const& ctx)
{
    WrittenSpan span {dateTime(task.start, ctx.day.startTime), dateTime(task.finish, ctx.day.finishTime)};
    if (!span.start.empty() && !span.finish.empty() && span.finish < span.start) {
        span.finish = span.start;
        span.finishMoved = true;
    }
    return span;
}

// The position counts from 1. Tasks must come in plan order with one shared outline counter, since
// each call advances it.
void writeTask(XmlWriter& w, ProjectTask const& task, std::size_t position, OutlineNumbers& outline, Context const& ctx)
{
    std::string_view const startTime = ctx.day.startTime;
    std::string_view const finishTime = ctx.day.finishTime;
    w.open("Task");
    w.text("UID", task.uid);
    // An id that is not a plain number gives way to the task's position in the plan.
    if (digitsOnly(task.id))
        w.text("ID", task.id);
    else
        w.number("ID", static_cast<double>(position));
    w.text("Name", task.name.empty() ? std::string_view("Untitled Task") : task.name.view());
    w.text("OutlineNumber", outline.next(task.outlineLevel));
    w.number("OutlineLevel", task.outlineLevel);
    w.number("Priority", std::clamp(static_cast<double>(task.priority), 0.0, 1000.0));
    WrittenSpan const span = writtenSpan(task, ctx);
    w.text("Start", span.start);
    w.text("Finish", span.finish);
    // A finite estimate wins, even for a milestone. A milestone without one gets a zero duration,
    // and another task gets no Duration element.
    std::optional<double> hours;
    if (task.estimatedHours && std::isfinite(*task.estimatedHours))
        hours = *task.estimatedHours;
    else if (task.isMilestone)
        hours = 0;
    if (hours) {
        w.text("Duration", durationText(*hours));
        w.text("DurationFormat", "7");
    }
    w.flag("Milestone", task.isMilestone);
    w.flag("Summary", task.isSummary);
    w.flag("Critical", task.isCritical);
    // Slack is written in tenths of a minute: 30 minutes become 300.
    if (task.totalSlackMinutes) w.number("TotalSlack", roundHalf(static_cast<double>(*task.totalSlackMinutes) * 10));
    if (auto const cost = hundredths(task.fixedCost)) w.number("FixedCost", *cost);
    // NaN has to be replaced here, because clamp would let it through and the element would then
    // be missing.
    double const percent = std::isfinite(task.percentComplete) ? roundHalf(task.percentComplete) : 0;
    w.number("PercentComplete", std::clamp(percent, 0.0, 100.0));
    if (auto const cost = hundredths(task.plannedCost)) w.number("Cost", *cost);
    w.text("ActualStart", dateTime(task.actualStart, startTime));
    w.text("ActualFinish", dateTime(task.actualFinish, finishTime));
    w.number("ConstraintType", constraintCodeOf(task.constraintType));
    // A finish constraint's date without a time of its own ends the day's work:
    // at the day's start it could be a midnight, which reads as the day before.
    w.text("ConstraintDate",
        dateTime(task.constraintDate, isFinishConstraint(task.constraintType) ? ctx.day.finishTime : startTime));
    w.text("Deadline", dateTime(task.deadline, finishTime));
    if (!isBlank(task.notes)) w.text("Notes", task.notes);

    // Converts lags given in days to minutes.
    double const minutesPerDay = ctx.mpd.value_or(480);
    for (auto const& link : task.predecessorLinks) {
        if (link.predecessorUid.empty()) continue;
        // A lag in minutes takes precedence over one in days; if neither is usable the lag stays
        // 0. Written in tenths of a minute, 2 days of 480 minutes become 9600. Negative lags keep
        // their sign.
        double lag = 0;
        if (link.lagMinutes)
            lag = static_cast<double>(*link.lagMinutes);
        else if (std::isfinite(link.lagDays))
            lag = link.lagDays * minutesPerDay;
        w.open("PredecessorLink");
        w.text("PredecessorUID", link.predecessorUid);
        w.number("Type", linkTypeCodeOf(link.type));
        w.text("CrossProject", "0");
        w.number("LinkLag", roundHalf(lag * 10));
        w.text("LagFormat", "7");
        w.close("PredecessorLink");
    }
    for (auto const& value : task.extendedValues) {
        if (value.fieldId.empty() || value.value.empty()) continue;
        // A value whose field the plan does not define is still written, just without the date
        // completion and the choice id below.
        auto const field = ctx.fields.find(value.fieldId.view());
        ExtendedAttribute const* definition = field == ctx.fields.end() ? nullptr : field->second;
        w.open("ExtendedAttribute");
        w.text("FieldID", value.fieldId);
        std::string_view const text = value.value;
        // The length test matters because the shape test accepts longer text: a value that already
        // has a time must not get a second one.
        if (definition && definition->fieldType == FieldType::DATE && text.size() == 10 &&
            matchesShape(text, "9999-99-99"))
            w.text("Value", std::string(text) + "T" + std::string(startTime));
        else
            w.text("Value", text);
        // Links the value to the first choice with exactly the same text. Without a match the
        // value stands alone, with no ValueID.
        if (auto const choices = ctx.choices.find(value.fieldId.view()); choices != ctx.choices.end()) {
            for (auto const& choice : choices->second) {
                if (choice.text == text) {
                    w.text("ValueID", choice.id);
                    break;
                }
            }
        }
        w.close("ExtendedAttribute");
    }
    // A baseline date that is no date is not written, and a baseline with
    // nothing else to write is not written at all: read back, it would be none.
    std::optional<double> const baselineCost = hundredths(task.baselineCost);
    std::string const baselineStart = dateTime(task.baselineStart, startTime);
    std::string const baselineFinish = dateTime(task.baselineFinish, finishTime);
    if (baselineCost || !baselineStart.empty() || !baselineFinish.empty()) {
        w.open("Baseline");
        w.text("Number", "0");
        w.text("Start", baselineStart);
        w.text("Finish", baselineFinish);
        if (baselineCost) w.number("Cost", *baselineCost);
        w.close("Baseline");
    }
    w.text("Active", "1");
    w.flag("Manual", task.isManual);
    w.close("Task");
}

void writeResource(XmlWriter& w, ProjectResource const& r, std::size_t position)
{
    w.open("Resource");
    w.text("UID", r.uid);
    // The place in the plan's list, counting resources that are skipped for want of a UID, so ids
    // may have gaps.
    w.number("ID", static_cast<double>(position));
    w.text("Name", r.name);
    w.text("Type", r.type == ResourceType::Material ? "0" : r.type == ResourceType::Cost ? "2" : "1");
    w.text("IsNull", "0");
    w.text("Initials", r.initials);
    if (r.type == ResourceType::Material) w.text("MaterialLabel", r.materialLabel);
    w.text("Group", r.group);
    w.text("EmailAddress", r.email);
    // Units are written for work resources alone, as the material label above is for materials.
    if (r.type == ResourceType::Work && r.maxUnits) w.number("MaxUnits", *r.maxUnits);
    // Rates are written unscaled, unlike the cost per use below, which is in hundredths.
    if (r.standardRate) w.number("StandardRate", *r.standardRate);
    if (r.standardRateFormat) w.number("StandardRateFormat", static_cast<double>(*r.standardRateFormat));
    if (r.overtimeRate) w.number("OvertimeRate", *r.overtimeRate);
    if (r.overtimeRateFormat) w.number("OvertimeRateFormat", static_cast<double>(*r.overtimeRateFormat));
    if (auto const cost = hundredths(r.costPerUse)) w.number("CostPerUse", *cost);
    w.close("Resource");
}

// The plan's day length and working times, as every date the writer
// completes takes them.
void setDay(Context& ctx, Project const& project)
{
    // NaN fails the comparison too and leaves the length unset.
    if (project.minutesPerDay && *project.minutesPerDay > 0) ctx.mpd = roundHalf(*project.minutesPerDay);
    // The start time of day comes from the plan's start date-time.
    std::optional<std::string> startClock;
    if (!project.startDate.empty()) {
        std::string const start(trimWhiteSpace(project.startDate.text()));
        // A start date without a full time leaves the clock unset, and the day then begins at its
        // default of 08:00.
        if (matchesShape(start, "9999-99-99T99:99:99")) startClock = start.substr(11, 8);
    }
    ctx.day = workingTimeBlocks(startClock ? std::optional<std::string_view>(*startClock) : std::nullopt, ctx.mpd);
}

}  // namespace

// Splits a day into at most two blocks with an hour's break after the first four hours. A start of
// 09:00 and 450 minutes give 09:00 to 13:00 and 14:00 to 17:30, so the day's finish time is 17:30.
// Missing or unusable input falls back to 08:00 and 480 minutes.
WorkingDay workingTimeBlocks(std::optional<std::string_view> timeOfDay, std::optional<double> minutesPerDay)
{
    int start = 480;
    if (timeOfDay && matchesShape(*timeOfDay, "99:99")) {
        // Hours and minutes are read digit by digit and any seconds are ignored: "09:30:00" gives
        // 570.
        start = ((*timeOfDay)[0] - '0') * 600 + ((*timeOfDay)[1] - '0') * 60 + ((*timeOfDay)[3] - '0') * 10 +
            ((*timeOfDay)[4] - '0');
    }
    double length = minutesPerDay && *minutesPerDay > 0 ? roundHalf(*minutesPerDay) : 480;
    // A positive length may still round to zero, which counts as no length given.
    if (!(length != 0)) length = 480;
    int const minutes = static_cast<int>(std::clamp(length, 15.0, 840.0));
    // The day, break included, must end by midnight. A start of 16:00 with 480 minutes would reach
    // 1500, so it falls back to 08:00. The fallback fits even the longest day: 480 + 840 + 60 is
    // 1380. Impossible clocks such as "99:99" end up here as well.
    if (start < 0 || start + minutes + 60 > 1440) start = 480;

    WorkingDay day;
    // A day of up to 240 minutes is one block without a break.
    int const first = std::min(minutes, 240);
    day.blocks.push_back({clockText(start), clockText(start + first)});
    int end = start + first;
    if (minutes > first) {
        end = start + first + 60 + (minutes - first);
        day.blocks.push_back({clockText(start + first + 60), clockText(end)});
    }
    // The outer ends of the day, which complete dates that carry no time.
    day.startTime = clockText(start);
    day.finishTime = clockText(end);
    return day;
}

// Appends to the string and keeps what it already holds. The order of calls matters: the day and
// the field maps come first, because the header, calendar and tasks read them.
void writeProjectXml(Project const& project, std::string& out)
{
    Context ctx;
    setDay(ctx, project);
    for (auto const& field : project.extendedAttributes) {
        if (field.fieldId.empty()) continue;
        // With a repeated field id, emplace keeps the first definition.
        ctx.fields.emplace(field.fieldId.view(), &field);
        List<ValueListItem> choices = choicesOf(field);
        if (!choices.empty()) ctx.choices.emplace(field.fieldId.view(), std::move(choices));
    }

    // About 600 bytes a task; one reservation keeps appends from copying.
    out.reserve(out.size() + 4096 + project.tasks.size() * 700 + project.resources.size() * 300 +
        project.assignments.size() * 160);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Project xmlns=\"");
    out.append(projectXmlNamespace);
    out.append("\">\n");
    XmlWriter w(out);

    w.text("SaveVersion", "14");
    w.text("Name", project.name);
    w.text("Title", project.name);
    w.text("ScheduleFromStart", "1");
    w.text("StartDate", dateTime(project.startDate, ctx.day.startTime));
    w.text("FinishDate", dateTime(project.endDate, ctx.day.finishTime));
    if (!project.currency.empty()) {
        // Trimmed, then raised in ASCII letters alone, independent of the locale: " eur" becomes
        // "EUR".
        std::string code(trimWhiteSpace(project.currency));
        for (char& c : code)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        w.text("CurrencyCode", code);
    }
    w.text("CalendarUID", "1");
    w.text("DefaultStartTime", ctx.day.startTime);
    w.text("DefaultFinishTime", ctx.day.finishTime);
    // Written when the plan states a day length, not when the default of 480 is assumed. A week is
    // five such days: 480 gives 2400.
    if (ctx.mpd) {
        w.number("MinutesPerDay", *ctx.mpd);
        w.number("MinutesPerWeek", *ctx.mpd * 5);
        w.text("DaysPerMonth", "20");
    }
    w.text("DurationFormat", "7");
    w.text("StatusDate", dateTime(project.statusDate, ctx.day.finishTime));
    w.flag("NewTasksAreManual", project.newTasksAreManual);

    if (!project.extendedAttributes.empty()) {
        w.open("ExtendedAttributes");
        for (auto const& field : project.extendedAttributes) {
            if (field.fieldId.empty()) continue;
            w.open("ExtendedAttribute");
            w.text("FieldID", field.fieldId);
            w.text("FieldName", field.fieldName);
            w.text("CFType", field.cfType);
            w.text("Alias", field.name);
            if (auto const choices = ctx.choices.find(field.fieldId.view()); choices != ctx.choices.end()) {
                w.open("ValueList");
                for (auto const& choice : choices->second) {
                    w.open("Value");
                    w.text("ID", choice.id);
                    w.text("Value", choice.text);
                    w.close("Value");
                }
                w.close("ValueList");
            }
            w.close("ExtendedAttribute");
        }
        w.close("ExtendedAttributes");
    }

    writeCalendar(w, project, ctx);

    w.open("Tasks");
    // One counter for the whole task list, as the numbers build on the rows before.
    OutlineNumbers outline;
    std::size_t position = 0;
    for (auto const& task : project.tasks) writeTask(w, task, ++position, outline, ctx);
    w.close("Tasks");

    if (!project.resources.empty()) {
        w.open("Resources");
        position = 0;
        for (auto const& resource : project.resources) {
            ++position;
            if (!resource.uid.empty()) writeResource(w, resource, position);
        }
        w.close("Resources");
    }
    if (!project.assignments.empty()) {
        w.open("Assignments");
        position = 0;
        for (auto const& a : project.assignments) {
            // Counted before the skip, so an assignment's UID is its place in the plan's list
            // whether or not earlier ones were written.
            ++position;
            if (a.taskUid.empty() || a.resourceUid.empty()) continue;
            w.open("Assignment");
            w.number("UID", static_cast<double>(position));
            w.text("TaskUID", a.taskUid);
            w.text("ResourceUID", a.resourceUid);
            // Percent becomes a fraction, limited to the range 0 to 1: 50 is written as 0.5 and
            // 150 as 1.
            if (a.unitsPct) w.number("Units", std::clamp(*a.unitsPct, 0, 100) / 100.0);
            w.close("Assignment");
        }
        w.close("Assignments");
    }
    out.append("</Project>\n");
}

std::string writeProjectXml(Project const& project)
{
    std::string out;
    writeProjectXml(project, out);
    return out;
}

// Counts the tasks whose finish the writer would replace by their start, without writing anything.
// It must set up the day as the writer does, since default times can decide which finishes move.
std::size_t finishesWrittenAsStarts(Project const& project)
{
    Context ctx;
    setDay(ctx, project);
    std::size_t moved = 0;
    for (auto const& task : project.tasks)
        if (writtenSpan(task, ctx).finishMoved) ++moved;
    return moved;
}

}  // namespace vx
