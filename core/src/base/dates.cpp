/*
 * Converts calendar dates to day numbers and back, reads and writes date texts on that basis, and
 * packs such a text into the 64 bits of a DateText. Reading goes through leadingDay, which checks
 * the shape before any digit is used and leaves dates that do not exist to dayFromCivil. The low
 * two bits of a DateText give its form: 1 a date, 2 a date-time, 0 a pointer to a block, with all
 * bits zero for the empty text. Copies of a block text share the block and count their references.
 * The month helpers step in whole months and go back through dayFromCivil for a real day.
 */
#include "base/dates.h"

#include "base/ascii.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace vx {

namespace {

// Marks a block whose text names no day. It lies far below kFirstDay, so it cannot be mistaken for
// a real one.
constexpr std::int32_t kNoDay = std::numeric_limits<std::int32_t>::min();
// The span is 3652058 days, under 4194304. Changing this width moves the seconds too, which start
// right above the day at bit 24.
constexpr int kDayBits = 22;  // kLastDay - kFirstDay < 2^22

// Checks neither bounds nor digits, so callers test the shape first.
int digitsAt(std::string_view s, std::size_t at, std::size_t n)
{
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
    return v;
}

bool digitsOnly(std::string_view s, std::size_t at, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!isAsciiDigit(s[at + i])) return false;
    return true;
}

// YYYY-MM-DD at the start of s (nothing required after it).
bool hasDateShape(std::string_view s)
{
    // The size test has to come first, since the later operands index up to s[9] unchecked.
    return s.size() >= 10 && digitsOnly(s, 0, 4) && s[4] == '-' && digitsOnly(s, 5, 2) && s[7] == '-' &&
        digitsOnly(s, 8, 2);
}

std::optional<Day> leadingDay(std::string_view s)
{
    if (!hasDateShape(s)) return std::nullopt;
    return dayFromCivil(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// HH:MM:SS as seconds of the day, when it is a real time of day.
std::optional<int> clockSeconds(std::string_view s)
{
    if (s.size() != 8 || !digitsOnly(s, 0, 2) || s[2] != ':' || !digitsOnly(s, 3, 2) || s[5] != ':' ||
        !digitsOnly(s, 6, 2))
        return std::nullopt;
    int h = digitsAt(s, 0, 2), m = digitsAt(s, 3, 2), sec = digitsAt(s, 6, 2);
    // "24:00:00" and the leap second "23:59:60" are refused here, so a text holding one goes into
    // a block instead of the packed form.
    if (h > 23 || m > 59 || sec > 59) return std::nullopt;
    return h * 3600 + m * 60 + sec;
}

void put2(char* out, int v)
{
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
}

// Writes YYYY-MM-DD (10 chars).
void putDay(char* out, Day day)
{
    CivilDate c = civilFromDay(day);
    // Needs a year of at most four digits: 2024 is written as 20 and 24, year 5 as 00 and 05.
    put2(out, c.year / 100);
    put2(out + 2, c.year % 100);
    out[4] = '-';
    put2(out + 5, c.month);
    out[7] = '-';
    put2(out + 8, c.day);
}

void putClock(char* out, int seconds)
{
    put2(out, seconds / 3600);
    out[2] = ':';
    put2(out + 3, seconds / 60 % 60);
    out[5] = ':';
    put2(out + 6, seconds % 60);
}

std::uint64_t packDay(Day day)
{
    // Counting from kFirstDay keeps the number from being negative. The day must already lie in
    // the supported range, or it would spill into the seconds.
    return static_cast<std::uint64_t>(day - kFirstDay) << 2;
}

}  // namespace

std::optional<Day> dayFromCivil(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > last) return std::nullopt;
    // Days from civil (H. Hinnant's algorithm), exact over the whole range.
    int y = year - (month <= 2 ? 1 : 0);
    // Years run from March here, so a leap day comes last in its year. For 1970-01-01, y is 1969,
    // era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 gives 0.
    int era = y / 400;
    int yoe = y - era * 400;
    int mp = (month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDay(Day day)
{
    std::int64_t z = static_cast<std::int64_t>(day) + 719468;
    // Division truncates toward zero, so a negative z is first shifted to round down: z = -1 gives
    // era -1 and doe 146096, keeping doe within 0..146096.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // Takes the leap days out so that the last day of a cycle stays in its year: doe 146096
    // becomes 145999, and dividing by 365 gives 399, not 400.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return {y, m, d};
}

Day clampDay(std::int64_t day)
{
    return static_cast<Day>(std::clamp<std::int64_t>(day, kFirstDay, kLastDay));
}

int weekdayOf(Day day)
{
    // Day 0 was a Thursday, hence the 4. The second remainder serves days before 1970: day -5
    // gives -1, then 6, a Saturday.
    return static_cast<int>(((static_cast<std::int64_t>(day) + 4) % 7 + 7) % 7);
}

Day currentUtcDay()
{
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    return clampDay(std::chrono::duration_cast<std::chrono::hours>(now).count() / 24);
}

// Header of a shared text block; the characters follow it directly in the same allocation, with no
// terminator, so size is needed to read them.
struct DateText::Heap {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    std::int32_t day;
    char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
};

DateText::DateText(std::string_view text)
{
    if (text.empty()) return;
    if (text.size() == 10) {
        if (auto d = leadingDay(text)) {
            bits_ = 1 | packDay(*d);
            return;
        }
    } else if (text.size() == 19 && text[10] == 'T') {
        auto d = leadingDay(text);
        auto secs = clockSeconds(text.substr(11));
        // A text of the right shape without a real day or time, such as 2024-02-30T08:00:00, falls
        // through to the block and keeps its spelling.
        if (d && secs) {
            bits_ = 2 | packDay(*d) | (static_cast<std::uint64_t>(*secs) << (2 + kDayBits));
            return;
        }
    }
    // The allocation is aligned to at least four bytes, which leaves the pointer's low two bits
    // zero as the block form requires.
    void* raw = ::operator new(sizeof(Heap) + text.size());
    // Read once here, so day() need not parse again. Trimming lets " 2024-03-05" answer its day
    // although its text keeps the space.
    auto d = dateOnlyDay(text);
    Heap* h = ::new (raw) Heap {{1}, static_cast<std::uint32_t>(text.size()), d ? *d : kNoDay};
    std::memcpy(h->chars(), text.data(), text.size());
    bits_ = reinterpret_cast<std::uintptr_t>(h);
}

DateText::Heap* DateText::heap() const noexcept
{
    return reinterpret_cast<Heap*>(static_cast<std::uintptr_t>(bits_));
}

DateText::DateText(DateText const& other) noexcept
    : bits_(other.bits_)
{
    if (onHeap()) heap()->refs.fetch_add(1, std::memory_order_relaxed);
}

DateText& DateText::operator=(DateText const& other) noexcept
{
    if (this != &other) {
        // The new reference is taken before the old one is dropped: both values may share one
        // block, whose count must not reach zero in between.
        if (other.onHeap()) other.heap()->refs.fetch_add(1, std::memory_order_relaxed);
        release();
        bits_ = other.bits_;
    }
    return *this;
}

DateText& DateText::operator=(DateText&& other) noexcept
{
    if (this != &other) {
        release();
        // The reference changes hands without touching the count; other must then become empty, or
        // both destructors would give it back.
        bits_ = other.bits_;
        other.bits_ = 0;
    }
    return *this;
}

DateText::~DateText()
{
    release();
}

void DateText::release() noexcept
{
    if (onHeap()) releaseCounted(heap());
    // Leaves the empty text, so a second release does nothing.
    bits_ = 0;
}

DateText DateText::ofDay(Day day)
{
    DateText t;
    t.bits_ = 1 | packDay(clampDay(day));
    return t;
}

DateText DateText::ofDayTime(Day day, int secondsOfDay)
{
    DateText t;
    int secs = std::clamp(secondsOfDay, 0, 86399);
    t.bits_ = 2 | packDay(clampDay(day)) | (static_cast<std::uint64_t>(secs) << (2 + kDayBits));
    return t;
}

std::string DateText::text() const
{
    if (bits_ == 0) return {};
    if (onHeap()) return std::string(heap()->chars(), heap()->size);
    char buf[19];
    Day d = static_cast<Day>((bits_ >> 2) & ((1u << kDayBits) - 1)) + kFirstDay;
    putDay(buf, d);
    if ((bits_ & 3) == 1) return std::string(buf, 10);
    buf[10] = 'T';
    putClock(buf + 11, static_cast<int>(bits_ >> (2 + kDayBits)));
    return std::string(buf, 19);
}

std::optional<Day> DateText::day() const noexcept
{
    if (bits_ == 0) return std::nullopt;
    if (onHeap()) {
        std::int32_t d = heap()->day;
        if (d == kNoDay) return std::nullopt;
        return d;
    }
    return static_cast<Day>((bits_ >> 2) & ((1u << kDayBits) - 1)) + kFirstDay;
}

std::optional<std::string> DateText::timeOfDay() const
{
    if (bits_ == 0 || (bits_ & 3) == 1) return std::nullopt;
    if ((bits_ & 3) == 2) {
        char buf[8];
        putClock(buf, static_cast<int>(bits_ >> (2 + kDayBits)));
        return std::string(buf, 8);
    }
    // Block texts can still carry a time: "2024-03-05T08:00:00Z" is one character too long to be
    // packed, yet answers 08:00:00.
    return vx::timeOfDay(std::string_view(heap()->chars(), heap()->size));
}

std::optional<int> DateText::secondsOfDay() const
{
    if ((bits_ & 3) == 2) return static_cast<int>(bits_ >> (2 + kDayBits));
    std::optional<std::string> const clock = timeOfDay();
    // A time kept as written may not be a real one: "25:00:00" comes back from timeOfDay but gives
    // no seconds here.
    return clock ? clockSeconds(*clock) : std::nullopt;
}

bool operator==(DateText const& a, DateText const& b) noexcept
{
    if (a.bits_ == b.bits_) return true;
    // The constructor uses a block only for texts that cannot be packed, so a packed value and a
    // block never hold the same text.
    if (!a.onHeap() || !b.onHeap()) return false;  // each text has one form
    return std::string_view(a.heap()->chars(), a.heap()->size) == std::string_view(b.heap()->chars(), b.heap()->size);
}

std::optional<std::string> dateOnly(std::string_view text)
{
    std::string_view t = trimmed(text);
    if (!leadingDay(t)) return std::nullopt;
    return std::string(t.substr(0, 10));
}

std::optional<Day> dateOnlyDay(std::string_view text)
{
    return leadingDay(trimmed(text));
}

bool isValidDateText(std::string_view text)
{
    return text.size() == 10 && leadingDay(text).has_value();
}

std::optional<std::string> timeOfDay(std::string_view text)
{
    std::size_t t = text.find('T');
    // Only the first T counts, and eight characters must follow it. In "Tue 08:00:00" the T of the
    // weekday is taken and nothing is found.
    if (t == std::string_view::npos || text.size() < t + 9) return std::nullopt;
    std::string_view clock = text.substr(t + 1, 8);
    if (!digitsOnly(clock, 0, 2) || clock[2] != ':' || !digitsOnly(clock, 3, 2) || clock[5] != ':' ||
        !digitsOnly(clock, 6, 2))
        return std::nullopt;
    return std::string(clock);
}

DateText withDate(DateText const& old, Day newDay, std::string_view defaultTime)
{
    return old.withDay(newDay, defaultTime);
}

DateText DateText::withDay(Day newDay, std::string_view defaultTime) const
{
    if ((bits_ & 3) == 2) return ofDayTime(newDay, static_cast<int>(bits_ >> (2 + kDayBits)));
    std::optional<std::string> clock = timeOfDay();
    // This view may point into clock, which therefore has to live until the end of the method.
    std::string_view time = clock ? std::string_view(*clock) : defaultTime;
    if (auto secs = clockSeconds(time)) return DateText::ofDayTime(newDay, *secs);
    // A time of day that is not a real one ("25:00:00") is kept as written.
    return DateText(dayKey(newDay) + "T" + std::string(time));
}

std::string dayKey(Day day)
{
    char buf[10];
    putDay(buf, clampDay(day));
    return std::string(buf, 10);
}

std::optional<Day> utcDateOf(std::string_view text)
{
    return dateOnlyDay(text);
}

std::optional<Day> parseLocalDate(std::string_view text)
{
    // Unlike utcDateOf, a leading space makes the text unreadable here; text after the tenth
    // character is ignored by both.
    return leadingDay(text);
}

std::string formatUtcDate(std::string_view text)
{
    auto d = parseLocalDate(text);
    return d ? dayKey(*d) : std::string();
}

std::string addDaysToDate(std::string_view ymd, std::int64_t n)
{
    auto d = parseLocalDate(ymd);
    if (!d) return {};
    // The limit exceeds the whole range of days, so it changes no answer and only keeps the sum
    // from overflowing. A result out of range gives "", not the nearest end.
    std::int64_t moved = static_cast<std::int64_t>(*d) + std::clamp<std::int64_t>(n, -10'000'000, 10'000'000);
    if (moved < kFirstDay || moved > kLastDay) return {};
    return dayKey(static_cast<Day>(moved));
}

std::int64_t calendarDaysBetween(Day a, Day b)
{
    // Widened before subtracting, so that distant days cannot overflow 32 bits.
    return static_cast<std::int64_t>(a) - b;
}

std::array<char const*, 7> const weekdayShortNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
std::array<char const*, 12> const monthNames = {"January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"};

std::string shortDateLabel(Day day)
{
    CivilDate c = civilFromDay(clampDay(day));
    return std::string(monthNames[static_cast<std::size_t>(c.month - 1)]).substr(0, 3) + " " + std::to_string(c.day);
}

YearMonth yearMonthOf(std::string_view text, std::string_view fallback)
{
    for (std::string_view t : {text, fallback}) {
        if (auto d = parseLocalDate(t)) {
            CivilDate c = civilFromDay(*d);
            return {c.year, c.month};
        }
    }
    return {1970, 1};
}

YearMonth addMonthsToYearMonth(YearMonth ym, std::int64_t n)
{
    // Months are numbered from zero across years: January 2024 less one month is 24287, which is
    // year 2023 and remainder 11, so December. The limit on n keeps the year within an int.
    std::int64_t total = static_cast<std::int64_t>(ym.year) * 12 + ym.month - 1 +
        std::clamp<std::int64_t>(n, -1'000'000'000, 1'000'000'000);
    // Rounds down for negative totals as well, so the month stays within 1..12: -1 gives year -1,
    // month 12.
    std::int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    return {static_cast<int>(year), static_cast<int>(total - year * 12 + 1)};
}

std::string addMonthsClamped(std::string_view ymd, std::int64_t n)
{
    auto d = parseLocalDate(ymd);
    if (!d) return std::string(ymd);
    CivilDate c = civilFromDay(*d);
    YearMonth target = addMonthsToYearMonth({c.year, c.month}, n);
    // Tries ever earlier days until one exists: 2023-01-31 plus one month fails at 31, 30 and 29
    // and lands on 2023-02-28. No month is shorter than 28 days, so earlier days skip the loop.
    for (int day = c.day; day >= 28; --day) {
        if (auto moved = dayFromCivil(target.year, target.month, day)) return dayKey(*moved);
    }
    if (auto moved = dayFromCivil(target.year, target.month, c.day)) return dayKey(*moved);
    return std::string(ymd);  // beyond the years a date text can name
}

std::string monthLabel(YearMonth ym)
{
    int month = std::clamp(ym.month, 1, 12);
    return std::string(monthNames[static_cast<std::size_t>(month - 1)]) + " " + std::to_string(ym.year);
}

std::vector<MonthCell> monthGrid(YearMonth ym)
{
    std::vector<MonthCell> cells;
    // With year and month clamped, the 1st always exists, which makes the dereference below valid.
    auto first = dayFromCivil(std::clamp(ym.year, 1, 9999), std::clamp(ym.month, 1, 12), 1);
    Day start = *first - weekdayOf(*first);
    cells.reserve(42);
    // Six weeks fit every month: 31 days starting on a Saturday need 6 + 31 = 37 cells.
    for (int i = 0; i < 42; ++i) {
        // At the ends of the range cells repeat the end day: 0001-01-01 is a Monday, so the Sunday
        // before it shows the same date.
        Day d = clampDay(static_cast<std::int64_t>(start) + i);
        CivilDate c = civilFromDay(d);
        cells.push_back({dayKey(d), c.day, c.year == ym.year && c.month == ym.month});
    }
    return cells;
}

std::vector<std::vector<MonthCell>> gridWeeks(std::vector<MonthCell> const& cells)
{
    std::vector<std::vector<MonthCell>> weeks;
    // A count that is no multiple of seven leaves a shorter last week: 10 cells give 7 and 3.
    for (std::size_t i = 0; i < cells.size(); i += 7)
        weeks.emplace_back(cells.begin() + static_cast<std::ptrdiff_t>(i),
            cells.begin() + static_cast<std::ptrdiff_t>(std::min(i + 7, cells.size())));
    return weeks;
}

}  // namespace vx
