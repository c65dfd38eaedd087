/*
 * Turns a small line-based text into a plan plus the results a test expects of it. Each line is
 * split into words, the first word picks the record kind, and the rest are read by position, as
 * key=value pairs or as bare flags. Task and calendar records gather in local variables and become
 * the plan after the last line, while expectations go straight into the answer. Nothing here
 * schedules the plan or compares it with the expectations; that is left to the caller.
 */
#pragma once
// Plans written as text, one line a record, for fixtures a planner can check
// by their dates:
//
//   plan start=2024-03-04 minutesPerDay=480
//   calendar workdays=1,2,3,4,5
//   exception 2024-03-29 2024-03-29 off
//   task <uid> level=<n> name="<text>" hours=<h> after=<uid><FS|SS|FF|SF>[+|-<n>d|m],...
//        start=<date> finish=<date> pct=<n> constraint=<code>[:<date>] deadline=<date> milestone manual
//   expect <uid> <start day> <finish day> <critical|free> [slack=<days>] [pct=<n>] [hours=<h>]
//   expect-plan <start day> <finish day> critical=<n> [misses=<uid>:<days late>,...]
//   expect-violation <uid> "<message>"
//
// Blank lines and lines starting with "#" are skipped. Parsing answers the
// plan and the expectations, or the first line it could not read.

#include "model/plan.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vx::testing {

// The optional fields stay empty when the record leaves them out, so a caller can tell "not
// stated" from an expected zero.
struct TaskExpectation {
    std::string uid;
    std::string start, finish;
    bool critical = false;
    std::optional<double> slackDays;
    std::optional<double> percent;
    std::optional<double> hours;
};

// Each miss pairs a task uid with its days late, so misses=7:3,9:1 gives {"7", 3} and {"9", 1}.
struct PlanExpectation {
    std::string start, finish;
    std::optional<std::int64_t> criticalCount;
    std::vector<std::pair<std::string, std::int64_t>> misses;
};

// Check error before using plan: plan is set only after every line has read, though expectations
// from lines before a failure remain in the lists.
struct PlanText {
    ProjectRef plan;
    std::vector<TaskExpectation> tasks;
    std::optional<PlanExpectation> project;
    std::vector<std::pair<std::string, std::string>> violations;
    std::string error;  // empty when the text read
};

// Splits on spaces and tabs outside quotes. The quote marks are dropped wherever they stand, so
// name="Pour slab" comes out as the single word name=Pour slab.
inline std::vector<std::string> planTextWords(std::string const& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // Runs of blanks yield no empty words, which is why a blank line gives an empty list.
        if (!quoted && (c == ' ' || c == '\t')) {
            if (!word.empty()) words.push_back(word), word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

inline PlanText readPlanText(std::string const& text)
{
    PlanText out;
    Project p;
    std::vector<TaskRef> tasks;
    std::optional<ProjectCalendar> calendar;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Answers a copy of what was gathered so far, with the error filled in; callers return it at
    // once, so the first bad line ends the reading.
    auto fail = [&](std::string const& why) {
        out.error = "line " + std::to_string(number) + ": " + why;
        return out;
    };
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the text.
        ++number;
        std::vector<std::string> w = planTextWords(line);
        if (w.empty() || w[0][0] == '#') continue;
        // The text after "key=" in the first word that starts with it. The key must match from the
        // word's start, and the record kind in word 0 is passed over.
        auto value = [&](std::string const& key) -> std::optional<std::string> {
            for (std::size_t i = 1; i < w.size(); ++i)
                if (w[i].rfind(key + "=", 0) == 0) return w[i].substr(key.size() + 1);
            return std::nullopt;
        };
        auto flag = [&](std::string const& word) {
            for (std::size_t i = 1; i < w.size(); ++i)
                if (w[i] == word) return true;
            return false;
        };
        if (w[0] == "plan") {
            if (auto s = value("start")) p.startDate = *s + "T08:00:00";
            if (auto m = value("minutesPerDay")) p.minutesPerDay = std::atof(m->c_str());
            if (auto n = value("name")) p.name = *n;
        } else if (w[0] == "calendar") {
            // A second calendar record starts afresh and drops the exceptions read before it, so
            // exceptions must follow the calendar they belong to.
            calendar.emplace();
            // The listed days replace the default week instead of adding to it.
            calendar->workDays.clear();
            if (auto days = value("workdays")) {
                std::istringstream list(*days);
                std::string d;
                while (std::getline(list, d, ',')) calendar->workDays.push_back(std::atoi(d.c_str()));
            }
        } else if (w[0] == "exception") {
            if (!calendar || w.size() < 4) return fail("an exception needs a calendar, two days and on/off");
            CalendarException e;
            e.from = w[1];
            e.to = w[2];
            e.working = w[3] == "on";
            calendar->exceptions = calendar->exceptions.pushed(e);
        } else if (w[0] == "task") {
            if (w.size() < 2) return fail("a task needs a uid");
            ProjectTask t;
            t.uid = w[1];
            t.id = w[1];
            t.name = value("name").value_or("Task " + w[1]);
            if (auto v = value("level")) t.outlineLevel = std::atoi(v->c_str());
            if (auto v = value("hours")) t.estimatedHours = std::atof(v->c_str());
            // Start and finish are taken as written, whereas a deadline gets 17:00 and a
            // constraint date 08:00 appended, so those two must be given as bare days.
            if (auto v = value("start")) t.start = *v;
            if (auto v = value("finish")) t.finish = *v;
            if (auto v = value("pct")) t.percentComplete = std::atof(v->c_str());
            if (auto v = value("deadline")) t.deadline = *v + "T17:00:00";
            if (auto v = value("constraint")) {
                // SNET:2024-03-11 splits into the code SNET and its date; with no colon the whole
                // value is the code and no date is set.
                std::string code = v->substr(0, v->find(':'));
                auto c = constraintFromCode(code);
                if (!c) return fail("unknown constraint " + code);
                t.constraintType = *c;
                if (v->find(':') != std::string::npos) t.constraintDate = v->substr(v->find(':') + 1) + "T08:00:00";
            }
            t.isMilestone = flag("milestone");
            t.isManual = flag("manual");
            // Comes after hours= has been read, so a milestone has zero hours whatever the record
            // says.
            if (t.isMilestone) t.estimatedHours = 0;
            if (auto v = value("after")) {
                std::vector<PredecessorLink> links;
                std::istringstream list(*v);
                std::string item;
                while (std::getline(list, item, ',')) {
                    // The link kind begins at the first F or S, so a predecessor uid here must
                    // contain neither capital. For 12FS+2d, at is 2: the uid is 12, the kind FS
                    // and the lag +2d.
                    std::size_t at = item.find_first_of("FS");
                    if (at == std::string::npos || item.size() < at + 2) return fail("bad link " + item);
                    PredecessorLink link;
                    link.predecessorUid = item.substr(0, at);
                    link.type = linkTypeFromCode(item.substr(at, 2));
                    std::string lag = item.substr(at + 2);
                    if (!lag.empty()) {
                        // atof stops at the unit letter and keeps the sign, so +2d gives 2 and
                        // -240m gives -240.
                        double n = std::atof(lag.c_str());
                        // Minutes fill both fields: 240m sets lagMinutes to 240 and lagDays to 240
                        // / 480 = 0.5. Any other ending counts as days and leaves lagMinutes
                        // unset.
                        if (lag.back() == 'm')
                            link.lagMinutes = static_cast<std::int64_t>(n), link.lagDays = n / 480;
                        else
                            link.lagDays = n;
                    }
                    links.push_back(link);
                }
                t.predecessorLinks = std::move(links);
            }
            tasks.push_back(makeTask(std::move(t)));
        } else if (w[0] == "expect") {
            if (w.size() < 5) return fail("expect <uid> <start> <finish> <critical|free>");
            // Any fourth word other than "critical" reads as not critical.
            TaskExpectation e {w[1], w[2], w[3], w[4] == "critical", {}, {}, {}};
            if (auto v = value("slack")) e.slackDays = std::atof(v->c_str());
            if (auto v = value("pct")) e.percent = std::atof(v->c_str());
            if (auto v = value("hours")) e.hours = std::atof(v->c_str());
            out.tasks.push_back(e);
        } else if (w[0] == "expect-plan") {
            if (w.size() < 3) return fail("expect-plan <start> <finish>");
            PlanExpectation e {w[1], w[2], {}, {}};
            if (auto v = value("critical")) e.criticalCount = std::atoll(v->c_str());
            if (auto v = value("misses")) {
                std::istringstream list(*v);
                std::string item;
                while (std::getline(list, item, ','))
                    e.misses.emplace_back(
                        item.substr(0, item.find(':')), std::atoll(item.substr(item.find(':') + 1).c_str()));
            }
            // A later expect-plan record replaces an earlier one, while expect records add up.
            out.project = e;
        } else if (w[0] == "expect-violation") {
            if (w.size() < 3) return fail("expect-violation <uid> <message>");
            // Only one word is taken as the message, so a message with spaces must be quoted.
            out.violations.emplace_back(w[1], w[2]);
        } else {
            return fail("unknown record " + w[0]);
        }
    }
    // Without a calendar record the plan keeps the calendar a new Project starts with.
    if (calendar) p.calendar = std::make_shared<ProjectCalendar>(*calendar);
    p.tasks = renumberTasks(TaskList(std::move(tasks)));
    out.plan = makeProject(std::move(p));
    return out;
}

}  // namespace vx::testing
