/*
 * Answers working-day questions through one running count, the working days before a given day,
 * and its inverse, firstReaching. The constructor prepares the weekly pattern first and the
 * exception corrections after it, since the corrections are measured against the pattern. The free
 * functions turn stepping and measuring into a few lookups of that count, and the builders above
 * them derive the calendar from a plan.
 */
#include "schedule/calendar.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Plain division rounds towards zero, which is wrong for days before day 0: -1 / 7 is 0, but the
// week is -1, leaving remainder 6 as a valid index.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

EngineCalendar::EngineCalendar(std::vector<int> workDays, double hoursPerDay, std::vector<Exception> exceptions)
    : hoursPerDay_(hoursPerDay)
{
    for (int w : workDays)
        if (w >= 0 && w <= 6) workDays_.push_back(w);
    // A week without a valid working day would make "the next working day"
    // endless; such a plan works Monday to Friday instead.
    if (workDays_.empty()) workDays_ = {1, 2, 3, 4, 5};
    for (int w : workDays_) mask_ |= 1u << w;
    // Counted from the mask, so a weekday listed twice counts once.
    for (int w = 0; w < 7; ++w) perWeek_ += (mask_ >> w) & 1u;
    // Day 0 has weekday 4, so weeks here start there. Monday to Friday gives 0, 1, 2, 2, 2, 3, 4,
    // 5.
    for (int k = 0; k < 7; ++k) partial_[k + 1] = partial_[k] + ((mask_ >> ((4 + k) % 7)) & 1u);

    // Later entries override earlier ones on the same day.
    std::stable_sort(
        exceptions.begin(), exceptions.end(), [](Exception const& a, Exception const& b) { return a.day < b.day; });
    for (std::size_t i = 0; i < exceptions.size(); ++i) {
        // Keeps the last entry of each run of equal days, which is the latest in the list only
        // because the sort is stable.
        if (i + 1 < exceptions.size() && exceptions[i + 1].day == exceptions[i].day) continue;
        exceptions_.push_back(exceptions[i]);
    }
    adjustBefore_.assign(exceptions_.size() + 1, 0);
    reachedAfter_.resize(exceptions_.size());
    for (std::size_t i = 0; i < exceptions_.size(); ++i) {
        Exception const& e = exceptions_[i];
        // +1 for work on a day the pattern has off, -1 for a working weekday taken off, 0 when the
        // exception agrees with the pattern.
        int delta = (e.isWorking ? 1 : 0) - (patternWorks(e.day) ? 1 : 0);
        adjustBefore_[i + 1] = adjustBefore_[i] + delta;
        // These counts never fall from one exception to the next, which the binary search in
        // firstReaching needs.
        reachedAfter_[i] = patternBefore(static_cast<std::int64_t>(e.day) + 1) + adjustBefore_[i + 1];
    }
}

// With Monday to Friday, day 10 is one week and 3 days: 5 + 2 = 7.
std::int64_t EngineCalendar::patternBefore(std::int64_t day) const noexcept
{
    std::int64_t weeks = floorDiv(day, 7);
    return weeks * perWeek_ + partial_[day - weeks * 7];
}

// For target 7 at 5 days a week: one full week, 2 still needed, reached after 2 days, so day 9.
// The loop ends because need is at most partial_[7].
std::int64_t EngineCalendar::patternFirstReaching(std::int64_t target) const noexcept
{
    std::int64_t weeks = floorDiv(target - 1, perWeek_);
    std::int64_t need = target - weeks * perWeek_;  // 1 .. perWeek_
    int k = 1;
    while (partial_[k] < need) ++k;
    return weeks * 7 + k;
}

bool EngineCalendar::isWorkingDay(Day day) const noexcept
{
    auto it = std::lower_bound(
        exceptions_.begin(), exceptions_.end(), day, [](Exception const& e, Day d) { return e.day < d; });
    if (it != exceptions_.end() && it->day == day) return it->isWorking;
    return patternWorks(day);
}

std::int64_t EngineCalendar::workingBefore(std::int64_t day) const noexcept
{
    auto it = std::lower_bound(
        exceptions_.begin(), exceptions_.end(), day, [](Exception const& e, std::int64_t d) { return e.day < d; });
    return patternBefore(day) + adjustBefore_[static_cast<std::size_t>(it - exceptions_.begin())];
}

std::int64_t EngineCalendar::firstReaching(std::int64_t target) const noexcept
{
    // The first exception by whose end the count reaches the target; before
    // it (and after the exception before it) the days follow the pattern.
    std::size_t i = static_cast<std::size_t>(
        std::lower_bound(reachedAfter_.begin(), reachedAfter_.end(), target) - reachedAfter_.begin());
    std::int64_t y = patternFirstReaching(target - adjustBefore_[i]);
    // The pattern alone gets there too late, so the exception day itself supplies the last working
    // day. With Saturday, day 2, made working, target 3 gives 3 instead of 5.
    if (i < exceptions_.size() && y > exceptions_[i].day) return static_cast<std::int64_t>(exceptions_[i].day) + 1;
    return y;
}

CalendarRef defaultEngineCalendar(double minutesPerDay)
{
    // Zero, negative, NaN and infinite lengths fall back to 480.
    double m = minutesPerDay > 0 && std::isfinite(minutesPerDay) ? minutesPerDay : 480;
    return std::make_shared<EngineCalendar const>(
        std::vector<int> {1, 2, 3, 4, 5}, m / 60, std::vector<EngineCalendar::Exception> {});
}

CalendarRef engineCalendar(Project const& project)
{
    double m = minutesPerDayOf(project);
    if (!project.calendar || project.calendar->workDays.empty()) return defaultEngineCalendar(m);
    return std::make_shared<EngineCalendar const>(
        project.calendar->workDays, m / 60, exceptionDayMap(*project.calendar));
}

std::vector<EngineCalendar::Exception> exceptionDayMap(ProjectCalendar const& calendar)
{
    std::vector<EngineCalendar::Exception> days;
    std::int64_t budget = MAX_EXCEPTION_DAYS;
    for (CalendarException const& e : calendar.exceptions) {
        if (budget <= 0) break;
        if (!isSimpleException(e)) continue;
        auto from = e.from.day();
        auto to = e.to.day();
        if (!from || !to) continue;
        // A day named by two exceptions uses the budget twice, and a range that exhausts it is cut
        // short.
        for (std::int64_t d = *from; d <= *to && budget > 0; ++d, --budget)
            days.push_back({static_cast<Day>(d), e.working});
    }
    return days;
}

bool isWorkingDay(Day day, EngineCalendar const* calendar)
{
    return !calendar || calendar->isWorkingDay(day);
}

Day nextWorkingDay(Day day, EngineCalendar const* calendar)
{
    if (!calendar) return day;
    // From Saturday, day 2, the count is 2; it reaches 3 at day 5, so the answer is day 4, Monday.
    // A working day returns itself.
    return clampDay(calendar->firstReaching(calendar->workingBefore(day) + 1) - 1);
}

std::int64_t workingDaysBetween(Day from, Day to, EngineCalendar const* calendar)
{
    if (to <= from) return 0;
    if (!calendar) return static_cast<std::int64_t>(to) - from;
    return calendar->workingBefore(to) - calendar->workingBefore(from);
}

std::int64_t workingDayOffset(Day a, Day b, EngineCalendar const* calendar)
{
    return b >= a ? workingDaysBetween(a, b, calendar) : -workingDaysBetween(b, a, calendar);
}

Day addWorkingDays(Day day, std::int64_t n, EngineCalendar const* calendar)
{
    if (n == 0) return day;
    // The lower bound is tested before negating, as the smallest int64 has no positive
    // counterpart.
    std::int64_t r = n > 0 ? std::min(n, kMaxWorkingDays) : (n < -kMaxWorkingDays ? kMaxWorkingDays : -n);
    if (!calendar) return clampDay(static_cast<std::int64_t>(day) + (n > 0 ? r : -r));
    std::int64_t s = day;
    std::int64_t distance;
    if (n > 0) {
        // Counting starts after the day itself: Friday, day 1, plus 1 reaches count 3 at day 5, a
        // distance of 3, so Monday, day 4.
        distance = calendar->firstReaching(calendar->workingBefore(s + 1) + r) - 1 - s;
    } else {
        distance = s - (calendar->firstReaching(calendar->workingBefore(s) - r + 1) - 1);
    }
    // The search window of the count: it starts at max(7, 2r) days and doubles
    // while it is below MAX_WORKDAY_SEARCH_DAYS; a day beyond it is not found,
    // and the answer is the day itself.
    std::int64_t window = std::max<std::int64_t>(7, 2 * r);
    while (window < MAX_WORKDAY_SEARCH_DAYS) window *= 2;
    if (distance > window) return day;
    return clampDay(n > 0 ? s + distance : s - distance);
}

std::int64_t inclusiveWorkingDays(Day start, Day finish, EngineCalendar const* calendar)
{
    if (finish < start) return 0;
    // A span wholly on days off still counts as 1; Friday to Monday is 2.
    return std::max<std::int64_t>(1, workingDaysBetween(start, static_cast<Day>(finish + 1), calendar));
}

std::int64_t minutesPerWorkingDay(EngineCalendar const* calendar)
{
    double h = calendar ? calendar->hoursPerDay() : 8;
    // Written as a negation so that NaN is caught too.
    if (!(h > 0) || !std::isfinite(h)) h = 8;
    // At least one minute: a day of a fraction of a minute would divide by zero.
    return std::max<std::int64_t>(1, clampToInt64(roundHalf(h * 60)));
}

std::int64_t minutesToWorkingDays(double minutes, EngineCalendar const* calendar)
{
    if (!(minutes > 0)) return 0;
    // A started day counts whole: 500 minutes at 480 a day are 2 days.
    double days = std::ceil(minutes / static_cast<double>(minutesPerWorkingDay(calendar)));
    return std::clamp<std::int64_t>(clampToInt64(days), 1, kMaxWorkingDays);
}

}  // namespace vx
