#pragma once
// Days and date texts. Scheduling counts whole days at UTC midnight: a day is
// its number of days since 1970-01-01 (so weekdays never depend on the user's
// time zone). Plans hold date-time texts, YYYY-MM-DDTHH:MM:SS; a `DateText`
// keeps such a text exactly as it was given while answering its day at once.

#include "base/values.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Days since 1970-01-01 (UTC). Every day the core writes lies in
// 0001-01-01 .. 9999-12-31, the days a YYYY-MM-DD text can name; arithmetic
// that would leave that range stops at its ends.
using Day = std::int32_t;
constexpr Day kFirstDay = -719162;  // 0001-01-01
constexpr Day kLastDay = 2932896;  // 9999-12-31

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;  // 1..31
    bool operator==(CivilDate const&) const = default;
};

// The day number of a calendar date (proleptic Gregorian); nothing when the
// date is not a real day of the years 1..9999 (2024-02-30, month 13, year 0).
std::optional<Day> dayFromCivil(int year, int month, int day);
CivilDate civilFromDay(Day day);
Day clampDay(std::int64_t day);
// 0 = Sunday .. 6 = Saturday.
int weekdayOf(Day day);
// Today's UTC day by the system clock.
Day currentUtcDay();

constexpr char const* kDefaultStartTime = "08:00:00";
constexpr char const* kDefaultFinishTime = "17:00:00";

// A date or date-time text of the plan, kept exactly as given. The common
// shapes (YYYY-MM-DD and YYYY-MM-DDTHH:MM:SS naming a real day and time) are
// held in the value itself; any other text is held in a shared block.
// The empty text stands for "no date".
class DateText {
public:
    DateText() noexcept = default;
    DateText(std::string_view text);
    DateText(char const* text)
        : DateText(std::string_view(text))
    {
    }
    DateText(std::string const& text)
        : DateText(std::string_view(text))
    {
    }
    DateText(DateText const& other) noexcept;
    DateText(DateText&& other) noexcept
        : bits_(other.bits_)
    {
        other.bits_ = 0;
    }
    DateText& operator=(DateText const& other) noexcept;
    DateText& operator=(DateText&& other) noexcept;
    ~DateText();

    // YYYY-MM-DD of the day.
    static DateText ofDay(Day day);
    // YYYY-MM-DDTHH:MM:SS; seconds of the day 0..86399.
    static DateText ofDayTime(Day day, int secondsOfDay);

    bool empty() const noexcept { return bits_ == 0; }
    std::string text() const;
    // The day of the text's leading YYYY-MM-DD (after trimming), when it names
    // a real day.
    std::optional<Day> day() const noexcept;
    // The HH:MM:SS after the first "T", as written.
    std::optional<std::string> timeOfDay() const;
    // Its time of day in seconds since midnight, when it has a real one.
    std::optional<int> secondsOfDay() const;
    // `withDate` (below).
    DateText withDay(Day newDay, std::string_view defaultTime) const;

    friend bool operator==(DateText const& a, DateText const& b) noexcept;
    friend bool operator==(DateText const& a, std::string_view b) { return a.text() == b; }

private:
    struct Heap;
    bool onHeap() const noexcept { return bits_ != 0 && (bits_ & 3) == 0; }
    Heap* heap() const noexcept;
    void release() noexcept;
    std::uint64_t bits_ = 0;
};

// `dateOnly`: the trimmed text's leading YYYY-MM-DD, when it names a real day.
std::optional<std::string> dateOnly(std::string_view text);
std::optional<Day> dateOnlyDay(std::string_view text);
// The text is exactly YYYY-MM-DD and names a real day.
bool isValidDateText(std::string_view text);
// The HH:MM:SS that follows the first "T" of the text.
std::optional<std::string> timeOfDay(std::string_view text);
// `withDate`: the new day, "T", and the old value's time of day, or the
// default time when the old value has none.
DateText withDate(DateText const& old, Day newDay, std::string_view defaultTime);

// YYYY-MM-DD of a day (`dayKey`, `isoDayOf`, `formatUtcDate`).
std::string dayKey(Day day);
// `utcDateOf` and `parseUtcDate`: the day of the text's date (`dateOnly`).
std::optional<Day> utcDateOf(std::string_view text);
// `parseLocalDate`: the day of the text's leading YYYY-MM-DD, not trimmed.
// The views' local-midnight dates are calendar days as well, so they share
// the day number.
std::optional<Day> parseLocalDate(std::string_view text);
// The YYYY-MM-DD of a text read by `parseLocalDate`; "" when unreadable.
std::string formatUtcDate(std::string_view text);
// A YYYY-MM-DD text plus n calendar days; "" when unreadable.
std::string addDaysToDate(std::string_view ymd, std::int64_t n);
// Whole calendar days from b to a.
std::int64_t calendarDaysBetween(Day a, Day b);
// English (United States) short month and day: "Mar 5".
std::string shortDateLabel(Day day);

// The date picker's month view.
struct YearMonth {
    int year = 1970;
    int month = 1;
    bool operator==(YearMonth const&) const = default;
};
struct MonthCell {
    std::string ymd;
    int day = 1;
    bool inMonth = false;
    bool operator==(MonthCell const&) const = default;
};
extern std::array<char const*, 7> const weekdayShortNames;
extern std::array<char const*, 12> const monthNames;
YearMonth yearMonthOf(std::string_view text, std::string_view fallback);
YearMonth addMonthsToYearMonth(YearMonth ym, std::int64_t n);
// Moves a YYYY-MM-DD text by n months, the day held to the target month's
// last day; an unreadable text comes back unchanged.
std::string addMonthsClamped(std::string_view ymd, std::int64_t n);
std::string monthLabel(YearMonth ym);
// 42 cells from the Sunday on or before the 1st.
std::vector<MonthCell> monthGrid(YearMonth ym);
std::vector<std::vector<MonthCell>> gridWeeks(std::vector<MonthCell> const& cells);

}  // namespace vx
