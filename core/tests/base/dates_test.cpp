/*
 * Checks the date helpers from plain day numbers up to month grids. Civil dates, weekdays and
 * clamping come first, since a Day, counted from 1970-01-01 as 0, is the value the later checks
 * compare. Text handling follows, where a strict test for a bare date stands beside lenient
 * reading of a date inside a longer timestamp. Labels, day and month arithmetic and the six-week
 * calendar grid come last.
 */
#include "base/dates.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The parse result is dereferenced unchecked, so pass only a real date in YYYY-MM-DD form.
Day day(char const* ymd)
{
    return *parseLocalDate(ymd);
}

TEST(Days, CivilRoundTripAndRange)
{
    EXPECT_EQ(dayFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(dayFromCivil(1, 1, 1), kFirstDay);
    EXPECT_EQ(dayFromCivil(9999, 12, 31), kLastDay);
    EXPECT_EQ(weekdayOf(0), 4);  // a Thursday
    // Weekdays count from Sunday as 0, so 6 is a Saturday.
    EXPECT_EQ(weekdayOf(day("2024-03-09")), 6);
    // Covers both ends of the range, the step below zero, and days around the end of February: 59
    // is 1970-03-01, 11016 is 2000-02-29 and 19782 is 2024-02-29.
    for (Day d : {kFirstDay, -1, 0, 59, 11016, 19782, kLastDay}) {
        CivilDate c = civilFromDay(d);
        EXPECT_EQ(dayFromCivil(c.year, c.month, c.day), d);
    }
    EXPECT_EQ(clampDay(10'000'000'000LL), kLastDay);
    EXPECT_EQ(clampDay(-10'000'000'000LL), kFirstDay);
}

TEST(DateTexts, ValidityAndDateOnly)
{
    struct Case {
        char const* text;
        bool valid;
        char const* dateOnly;  // nullptr: none
    };
    // The two results differ on timestamps: isValidDateText accepts nothing but the bare date,
    // while dateOnly skips outer spaces and drops the time.
    Case const cases[] = {
        {"2024-03-05", true, "2024-03-05"},
        {"2024-02-29", true, "2024-02-29"},
        {"2023-02-29", false, nullptr},
        {"2024-02-30", false, nullptr},  // not a real day: no date anywhere
        {"2024-3-5", false, nullptr},
        {"0000-01-01", false, nullptr},
        {"2024-13-01", false, nullptr},
        {"  2024-03-05T09:30:00Z ", false, "2024-03-05"},
        {"2024-03-05T09:30:00", false, "2024-03-05"},
        {"x2024-03-05", false, nullptr},
        {"", false, nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidDateText(c.text), c.valid);
        auto d = dateOnly(c.text);
        if (c.dateOnly) {
            ASSERT_TRUE(d);
            EXPECT_EQ(*d, c.dateOnly);
            EXPECT_EQ(DateText(c.text).day(), dateOnlyDay(c.dateOnly));
        } else {
            EXPECT_FALSE(d);
            EXPECT_FALSE(DateText(c.text).day());
        }
    }
}

TEST(DateTexts, KeepTheirTextExactly)
{
    // Several of these could not be rebuilt from a day and a time, such as the leading space, the
    // fraction, hour 25 or February 30, so the original spelling has to survive both construction
    // and copying.
    for (char const* t : {"2024-03-05T08:00:00", "2024-03-05", "2024-03-05T08:00:00.000", " 2024-03-05",
             "2024-03-05T25:00:00", "2024-02-30T08:00:00", "garbage", "9999-12-31T23:59:59", "0001-01-01",
             "a much longer text than any inline value could hold"}) {
        DateText d(t);
        EXPECT_EQ(d.text(), t);
        DateText copy = d;
        EXPECT_EQ(copy, d);
        EXPECT_EQ(copy.text(), t);
    }
    EXPECT_TRUE(DateText("").empty());
    // Equality follows the text, so a bare date differs from midnight on the same day.
    EXPECT_FALSE(DateText("2024-03-05") == DateText("2024-03-05T00:00:00"));
    EXPECT_EQ(DateText("2024-03-05T08:00:00.000").day(), day("2024-03-05"));
}

TEST(DateTexts, TimeOfDayAndWithDate)
{
    EXPECT_EQ(timeOfDay("2024-03-05T09:30:00"), "09:30:00");
    EXPECT_EQ(timeOfDay("2024-03-05"), std::nullopt);
    EXPECT_EQ(timeOfDay("2024-03-05T9:30"), std::nullopt);
    struct Case {
        char const* old;
        char const* newDay;
        char const* defaultTime;
        char const* expected;
    };
    // The old time wins over the default when there is one. Its fraction and zone suffix are
    // dropped, but its hour is not range-checked, so 25 carries over.
    Case const cases[] = {
        {"2024-03-05T09:30:00", "2024-03-08", kDefaultStartTime, "2024-03-08T09:30:00"},
        {"2024-03-05", "2024-03-08", kDefaultStartTime, "2024-03-08T08:00:00"},
        {"", "2024-03-08", kDefaultFinishTime, "2024-03-08T17:00:00"},
        {"2024-03-05T09:30:00.000Z", "2024-03-08", kDefaultStartTime, "2024-03-08T09:30:00"},
        {"2024-03-05T25:00:00", "2024-03-08", kDefaultStartTime, "2024-03-08T25:00:00"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.old);
        EXPECT_EQ(withDate(DateText(c.old), day(c.newDay), c.defaultTime).text(), c.expected);
    }
}

TEST(DateTexts, LabelsAndCalendarDays)
{
    EXPECT_EQ(shortDateLabel(day("2024-03-05")), "Mar 5");
    EXPECT_EQ(shortDateLabel(day("2024-12-25")), "Dec 25");
    EXPECT_EQ(dayKey(day("0987-06-05")), "0987-06-05");
    EXPECT_EQ(addDaysToDate("2024-02-28", 2), "2024-03-01");
    EXPECT_EQ(addDaysToDate("nonsense", 2), "");
    // The result is the first day minus the second: 31 - 1 = 30.
    EXPECT_EQ(calendarDaysBetween(day("2024-03-31"), day("2024-03-01")), 30);
    EXPECT_EQ(formatUtcDate("2024-03-05T23:00:00"), "2024-03-05");
    EXPECT_EQ(formatUtcDate(" 2024-03-05"), "");  // not trimmed
}

TEST(MonthView, GridAndMonthArithmetic)
{
    // February 2026 starts on a Sunday and has 28 days, so it fills four rows exactly; the grid
    // still has six, leaving 14 cells for March.
    auto cells = monthGrid({2026, 2});
    ASSERT_EQ(cells.size(), 42u);
    EXPECT_EQ(cells.front().ymd, "2026-02-01");
    EXPECT_EQ(weekdayOf(day(cells.front().ymd.c_str())), 0);
    for (std::size_t i = 0; i < 42; ++i) EXPECT_EQ(cells[i].inMonth, i < 28) << i;
    EXPECT_EQ(cells[28].ymd, "2026-03-01");
    EXPECT_EQ(gridWeeks(cells).size(), 6u);
    // March 1, 2024 is a Friday, weekday 5, so the grid starts five days earlier.
    EXPECT_EQ(monthGrid({2024, 3}).front().ymd, "2024-02-25");

    EXPECT_EQ(addMonthsClamped("2024-01-31", 1), "2024-02-29");
    EXPECT_EQ(addMonthsClamped("2023-01-31", 1), "2023-02-28");
    EXPECT_EQ(addMonthsClamped("2024-03-15", -3), "2023-12-15");
    // Unreadable text comes back unchanged here, whereas addDaysToDate returns an empty string.
    EXPECT_EQ(addMonthsClamped("bad", 1), "bad");
    EXPECT_EQ(addMonthsToYearMonth({2024, 1}, -1), (YearMonth {2023, 12}));
    // Month 11 + 14 = 25, which is two full years and month 1.
    EXPECT_EQ(addMonthsToYearMonth({2024, 11}, 14), (YearMonth {2026, 1}));
    EXPECT_EQ(monthLabel({2024, 3}), "March 2024");
    // The second text is used when the first has no date, and January 1970 when neither does.
    EXPECT_EQ(yearMonthOf("bad", "2021-07-04"), (YearMonth {2021, 7}));
    EXPECT_EQ(yearMonthOf("", ""), (YearMonth {1970, 1}));
}

}  // namespace
}  // namespace vx
