#pragma once
// The working-day calendar: which days work, and day arithmetic in whole
// working days. Counting is arithmetic over the weekly pattern plus a binary
// search over the exception days, so every count, step and offset costs
// O(log exceptions), however far apart the days are.

#include "base/dates.h"
#include "model/plan.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

constexpr std::int64_t MAX_EXCEPTION_DAYS = 20000;
constexpr std::int64_t MAX_WORKDAY_SEARCH_DAYS = 4000000;
// Spans of working days are held to a trillion: far beyond the days a date
// text can name, and small enough that sums over any plan cannot overflow.
constexpr std::int64_t kMaxWorkingDays = 1'000'000'000'000;

class EngineCalendar {
public:
    struct Exception {
        Day day;
        bool isWorking;
        bool operator==(Exception const&) const = default;
    };

    // Weekdays outside 0..6 are dropped; when none remain the week is Monday
    // to Friday. Exceptions may come in any order; a later entry for the same
    // day overrides an earlier one.
    EngineCalendar(std::vector<int> workDays, double hoursPerDay, std::vector<Exception> exceptions);

    std::vector<int> const& workDays() const noexcept { return workDays_; }
    double hoursPerDay() const noexcept { return hoursPerDay_; }
    // One entry per day, by day.
    std::vector<Exception> const& exceptions() const noexcept { return exceptions_; }

    bool isWorkingDay(Day day) const noexcept;
    // Working days in [from, to), counted from a fixed origin: W(to) - W(from).
    std::int64_t workingBefore(std::int64_t day) const noexcept;
    // The smallest day y with workingBefore(y) >= target.
    std::int64_t firstReaching(std::int64_t target) const noexcept;

private:
    bool patternWorks(std::int64_t day) const noexcept { return (mask_ >> weekdayAt(day)) & 1u; }
    static int weekdayAt(std::int64_t day) noexcept { return static_cast<int>(((day + 4) % 7 + 7) % 7); }
    std::int64_t patternBefore(std::int64_t day) const noexcept;
    std::int64_t patternFirstReaching(std::int64_t target) const noexcept;

    std::vector<int> workDays_;
    double hoursPerDay_;
    std::vector<Exception> exceptions_;
    unsigned mask_ = 0;  // bit w: weekday w works
    int perWeek_ = 0;
    std::int64_t partial_[8] = {};  // working days among the first k days of the week that day 0 starts
    std::vector<std::int64_t> adjustBefore_;  // pattern correction from exceptions before exception i
    std::vector<std::int64_t> reachedAfter_;  // workingBefore(exception day i + 1)
};

using CalendarRef = std::shared_ptr<EngineCalendar const>;

// Monday to Friday, hoursPerDay = minutesPerDay / 60 (480 minutes when not positive).
CalendarRef defaultEngineCalendar(double minutesPerDay);
// The plan's calendar; Monday to Friday when it has none or no working weekday.
CalendarRef engineCalendar(Project const& project);
// The simple exceptions as single days, in list order, later ones overriding
// earlier ones; at most MAX_EXCEPTION_DAYS days are entered in all.
std::vector<EngineCalendar::Exception> exceptionDayMap(ProjectCalendar const& calendar);

// Day arithmetic. A null calendar means every day works.
bool isWorkingDay(Day day, EngineCalendar const* calendar);
Day nextWorkingDay(Day day, EngineCalendar const* calendar);
std::int64_t workingDaysBetween(Day from, Day to, EngineCalendar const* calendar);
std::int64_t workingDayOffset(Day a, Day b, EngineCalendar const* calendar);
Day addWorkingDays(Day day, std::int64_t n, EngineCalendar const* calendar);
std::int64_t inclusiveWorkingDays(Day start, Day finish, EngineCalendar const* calendar);
std::int64_t minutesPerWorkingDay(EngineCalendar const* calendar);
std::int64_t minutesToWorkingDays(double minutes, EngineCalendar const* calendar);

}  // namespace vx
