/*
 * Checks working-day arithmetic on calendars: stepping by days, counting spans, rolling to the
 * next working day and turning minutes into days. The early tests use fixed dates with answers
 * worked out by hand, and later ones push ranges and counts to their limits. The last test draws
 * random calendars and compares the engine's answers with Walker, which moves one day at a time.
 * Tests that need a plain week share the calendar from monFri, which they only read.
 */
#include "schedule/calendar.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace vx {
namespace {

// Dereferences the parse result unchecked, so the text must be a valid date.
Day day(char const* ymd)
{
    return *parseLocalDate(ymd);
}

// The static CalendarRef keeps the calendar alive for the whole run, so the returned reference and
// pointers taken from it stay valid.
EngineCalendar const& monFri()
{
    static CalendarRef cal = defaultEngineCalendar(480);
    return *cal;
}

TEST(WorkingDays, MondayToFridayArithmetic)
{
    EngineCalendar const* c = &monFri();
    struct Case {
        char const* from;
        std::int64_t n;
        char const* expected;
    };
    // Zero steps leave the date alone even on a day off, while any other count ends on a working
    // day. Ten steps from Monday 03-04 cross two weekends and end on Monday 03-18.
    Case const adds[] = {
        {"2024-03-08", 1, "2024-03-11"},  // Friday + 1 = Monday
        {"2024-03-11", -1, "2024-03-08"},  // Monday - 1 = Friday
        {"2024-03-09", 0, "2024-03-09"},  // Saturday + 0 stays Saturday
        {"2024-03-09", 1, "2024-03-11"},  // Saturday + 1 = Monday
        {"2024-03-10", -1, "2024-03-08"},  // Sunday - 1 = Friday
        {"2024-03-04", 5, "2024-03-11"},
        {"2024-03-04", 10, "2024-03-18"},
        {"2024-03-04", -10, "2024-02-19"},
    };
    for (auto const& a : adds) {
        SCOPED_TRACE(std::string(a.from) + " + " + std::to_string(a.n));
        EXPECT_EQ(dayKey(addWorkingDays(day(a.from), a.n, c)), a.expected);
    }
    struct Span {
        char const* start;
        char const* finish;
        std::int64_t inclusive;
    };
    // Both ends count here: 03-04 to 03-18 is two full weeks plus the last Monday, 5 + 5 + 1 = 11.
    Span const spans[] = {
        {"2024-03-09", "2024-03-10", 1},  // a weekend still counts one day
        {"2024-03-04", "2024-03-08", 5},
        {"2024-03-05", "2024-03-04", 0},  // finish before start
        {"2024-03-04", "2024-03-04", 1},
        {"2024-03-04", "2024-03-18", 11},
    };
    for (auto const& s : spans) {
        SCOPED_TRACE(std::string(s.start) + ".." + s.finish);
        EXPECT_EQ(inclusiveWorkingDays(day(s.start), day(s.finish), c), s.inclusive);
    }
    // The end day is left out, so Monday to the next Monday is 5. With the dates swapped this
    // count stops at 0, whereas workingDayOffset keeps the sign and gives -5.
    EXPECT_EQ(workingDaysBetween(day("2024-03-04"), day("2024-03-11"), c), 5);
    EXPECT_EQ(workingDaysBetween(day("2024-03-11"), day("2024-03-04"), c), 0);
    EXPECT_EQ(workingDayOffset(day("2024-03-11"), day("2024-03-04"), c), -5);
    EXPECT_EQ(dayKey(nextWorkingDay(day("2024-03-09"), c)), "2024-03-11");
    EXPECT_EQ(dayKey(nextWorkingDay(day("2024-03-08"), c)), "2024-03-08");
}

TEST(WorkingDays, WithoutACalendarEveryDayWorks)
{
    EXPECT_TRUE(isWorkingDay(day("2024-03-09"), nullptr));
    EXPECT_EQ(nextWorkingDay(day("2024-03-09"), nullptr), day("2024-03-09"));
    // March 1 to March 31 is 30 and not 31, because the end day is not counted.
    EXPECT_EQ(workingDaysBetween(day("2024-03-01"), day("2024-03-31"), nullptr), 30);
    EXPECT_EQ(addWorkingDays(day("2024-03-01"), -3, nullptr), day("2024-02-27"));
    EXPECT_EQ(inclusiveWorkingDays(day("2024-03-09"), day("2024-03-10"), nullptr), 2);
    EXPECT_EQ(minutesPerWorkingDay(nullptr), 480);
}

TEST(WorkingDays, ExceptionsOverrideTheWeek)
{
    ProjectCalendar pc;
    pc.workDays = {1, 2, 3, 4, 5};
    CalendarException sat;  // a working Saturday
    sat.from = "2024-03-09";
    sat.to = "2024-03-09";
    sat.working = true;
    CalendarException wed;  // a Wednesday off
    // The working flag is left at its default, which makes this a day off.
    wed.from = "2024-03-13";
    wed.to = "2024-03-13";
    // The copy is also a day off, so Thursday 03-14 would stop working if its type "2" were not
    // skipped.
    CalendarException yearly = wed;  // a repeating exception changes nothing
    yearly.from = "2024-03-14";
    yearly.to = "2024-03-14";
    yearly.type = "2";
    pc.exceptions = {sat, wed, yearly};
    Project p;
    p.calendar = std::make_shared<ProjectCalendar>(pc);
    CalendarRef cal = engineCalendar(p);

    EXPECT_TRUE(isWorkingDay(day("2024-03-09"), cal.get()));
    EXPECT_FALSE(isWorkingDay(day("2024-03-13"), cal.get()));
    EXPECT_TRUE(isWorkingDay(day("2024-03-14"), cal.get()));
    // The two weeks hold ten weekdays; the working Saturday makes eleven and the free Wednesday
    // brings it back to ten.
    EXPECT_EQ(workingDaysBetween(day("2024-03-04"), day("2024-03-18"), cal.get()), 10);  // +Sat -Wed
    EXPECT_EQ(dayKey(addWorkingDays(day("2024-03-08"), 1, cal.get())), "2024-03-09");
    EXPECT_EQ(dayKey(addWorkingDays(day("2024-03-12"), 1, cal.get())), "2024-03-14");
    EXPECT_EQ(dayKey(addWorkingDays(day("2024-03-14"), -1, cal.get())), "2024-03-12");
    EXPECT_EQ(dayKey(nextWorkingDay(day("2024-03-13"), cal.get())), "2024-03-14");
}

TEST(WorkingDays, ExceptionDaysShareOneBudget)
{
    ProjectCalendar pc;
    pc.workDays = {1, 2, 3, 4, 5};
    CalendarException longOff;  // 30,000 days off from 2000-01-01
    longOff.from = "2000-01-01";
    // Both ends belong to the range, so adding 29,999 gives 30,000 days.
    longOff.to = dayKey(day("2000-01-01") + 29999);
    CalendarException later;
    later.from = "2100-01-04";
    later.to = "2100-01-04";
    pc.exceptions = {longOff, later};
    // The budget runs out inside the first exception: its days 0 to 19,999 are kept, and the rest
    // of it and the later exception are dropped.
    auto days = exceptionDayMap(pc);
    ASSERT_EQ(days.size(), static_cast<std::size_t>(MAX_EXCEPTION_DAYS));
    EXPECT_EQ(days.back().day, day("2000-01-01") + 19999);

    Project p;
    p.calendar = std::make_shared<ProjectCalendar>(pc);
    CalendarRef cal = engineCalendar(p);
    EXPECT_FALSE(isWorkingDay(day("2000-01-03"), cal.get()));
    EXPECT_TRUE(isWorkingDay(day("2100-01-04"), cal.get()));  // the later exception added nothing
    // The first working day after 20,000 days off, found without a walk.
    Day first = nextWorkingDay(day("2000-01-01"), cal.get());
    // Day 20,000 still lies inside the long exception but past the budget, so the ordinary week
    // decides from there on.
    EXPECT_EQ(first, nextWorkingDay(day("2000-01-01") + 20000, &monFri()));
    EXPECT_EQ(addWorkingDays(day("1999-12-31"), 1, cal.get()), first);
}

TEST(WorkingDays, WeekWithoutValidDaysWorksMondayToFriday)
{
    // A plan whose only "work day" is 7 once made the next working day endless.
    EngineCalendar odd({7, -1}, 8, {});
    // Weekdays run from 0 for Sunday to 6 for Saturday. Both 7 and -1 fall outside and are
    // dropped, and the empty week that remains is replaced by Monday to Friday.
    EXPECT_EQ(odd.workDays(), (std::vector<int> {1, 2, 3, 4, 5}));
    EngineCalendar mixed({7, 6}, 8, {});
    EXPECT_EQ(mixed.workDays(), (std::vector<int> {6}));
    EXPECT_EQ(dayKey(nextWorkingDay(day("2024-03-04"), &mixed)), "2024-03-09");
}

TEST(WorkingDays, MinutesToDays)
{
    CalendarRef cal = defaultEngineCalendar(450);
    EXPECT_DOUBLE_EQ(cal->hoursPerDay(), 7.5);
    EXPECT_EQ(minutesPerWorkingDay(cal.get()), 450);
    struct Case {
        double minutes;
        std::int64_t days;
    };
    // Part of a day counts as a whole one, so 451 minutes at 450 a day make 2. Negative minutes
    // give 0 and huge ones stop at kMaxWorkingDays. The first element names Case so that the
    // list's type can be deduced.
    for (Case c : {Case {451, 2}, {450, 1}, {1, 1}, {0, 0}, {-5, 0}, {1e300, kMaxWorkingDays}}) {
        EXPECT_EQ(minutesToWorkingDays(c.minutes, cal.get()), c.days) << c.minutes;
    }
    // A day of zero minutes would mean dividing by zero, so the default of 480 takes its place.
    EXPECT_EQ(minutesPerWorkingDay(defaultEngineCalendar(0).get()), 480);
    // A day of a fraction of a minute still counts as one minute, never zero.
    EngineCalendar tiny({1}, 0.001, {});
    EXPECT_EQ(minutesPerWorkingDay(&tiny), 1);
}

TEST(WorkingDays, AbsurdSpansStayInRange)
{
    EngineCalendar const* c = &monFri();
    Day start = day("2024-03-04");
    EXPECT_EQ(addWorkingDays(start, 1'000'000'000, c), kLastDay);
    EXPECT_EQ(addWorkingDays(start, -1'000'000'000, c), kFirstDay);
    // INT64_MIN has its own check because its negation does not fit in 64 bits.
    EXPECT_EQ(addWorkingDays(start, INT64_MIN, c), kFirstDay);
    // One working day a week: three million working days lie beyond the
    // search window, so no such day is found and the start comes back.
    EngineCalendar sparse({3}, 8, {});
    // At one working day a week this asks for 21 million calendar days. The next check needs 3.5
    // million, which is found but held at kLastDay.
    EXPECT_EQ(addWorkingDays(start, 3'000'000, &sparse), start);
    EXPECT_EQ(addWorkingDays(start, 500'000, &sparse), kLastDay);
}

// The plain, obvious forms the fast ones must agree with: every answer is a
// walk one day at a time, nothing else.
struct Walker {
    // Bit w stands for weekday w, so 0x3E, with bits 1 to 5 set, is Monday to Friday.
    unsigned mask;
    std::map<Day, bool> exceptions;
    bool works(Day d) const
    {
        // An exception for the day decides alone; the weekday bit is read only when there is none.
        auto it = exceptions.find(d);
        return it != exceptions.end() ? it->second : ((mask >> weekdayOf(d)) & 1u);
    }
    std::int64_t between(Day a, Day b) const
    {
        // Counts from a up to but not including b, and gives 0 when b is not after a.
        std::int64_t n = 0;
        for (Day d = a; d < b; ++d) n += works(d);
        return n;
    }
    // Steps n working days from s, one day at a time; 0 stays where it is.
    Day add(Day s, std::int64_t n) const
    {
        // For n = 0 the step comes out as -1, which does no harm because the loop below does not
        // run.
        Day const step = n > 0 ? 1 : -1;
        Day d = s;
        for (std::int64_t left = n > 0 ? n : -n; left > 0;) {
            d += step;
            // Days off are passed without being counted, so Friday + 1 moves over the weekend and
            // stops on Monday.
            if (works(d)) --left;
        }
        return d;
    }
};

TEST(WorkingDays, AgreeWithADayByDayWalk)
{
    // The fixed seed repeats the same calendars and queries on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(7);
    Day base = day("2024-01-01");
    for (int round = 0; round < 40; ++round) {
        std::vector<int> workDays;
        unsigned mask = 0;
        for (int w = 0; w < 7; ++w)
            if (rng() % 2) workDays.push_back(w), mask |= 1u << w;
        // Mirrors the engine's replacement for an empty week. Without it the walker would have no
        // weekday to stop on and could loop forever.
        if (workDays.empty()) workDays = {1, 2, 3, 4, 5}, mask = 0x3E;
        std::vector<EngineCalendar::Exception> exceptions;
        Walker walker {mask, {}};
        for (int i = 0; i < 30; ++i) {
            // Thirty draws from 120 days can hit the same day twice, which tests that the later
            // entry wins in both forms.
            Day d = base + static_cast<Day>(rng() % 120);
            bool working = rng() % 2;
            exceptions.push_back({d, working});
            walker.exceptions[d] = working;  // later entries win
        }
        EngineCalendar cal(workDays, 8, exceptions);
        for (int q = 0; q < 60; ++q) {
            // Queries reach 20 days before and after the range of the exceptions, so spans that
            // start or end outside it are covered too.
            Day a = base - 20 + static_cast<Day>(rng() % 160);
            Day b = base - 20 + static_cast<Day>(rng() % 160);
            std::int64_t n = static_cast<std::int64_t>(rng() % 41) - 20;
            SCOPED_TRACE(::testing::Message() << "round " << round << " a " << a << " b " << b << " n " << n);
            ASSERT_EQ(isWorkingDay(a, &cal), walker.works(a));
            ASSERT_EQ(workingDaysBetween(a, b, &cal), a < b ? walker.between(a, b) : 0);
            ASSERT_EQ(addWorkingDays(a, n, &cal), walker.add(a, n));
            Day next = a;
            while (!walker.works(next)) ++next;
            ASSERT_EQ(nextWorkingDay(a, &cal), next);
        }
    }
}

}  // namespace
}  // namespace vx
