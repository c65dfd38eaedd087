#pragma once
// A text for the user that holds dates and amounts. The core composes the
// sentence; the page writes each date, sum of money and number in the user's
// locale (with Intl), so a date stays a day and a style, and an amount a
// number, until it is shown. The parts are literal texts, dates and amounts,
// never placeholders inside a text: a task name may hold any characters.

#include "base/dates.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class JsonWriter;

// How a date is written (examples in US English).
enum class DateStyle {
    label,  // Jan 5, 2025
    weekdayLabel,  // Sun, Jan 5, 2025
    weekdayMonthDay,  // Sun, Jan 5
    monthDay,  // Jan 5
    monthYear,  // January 2025
    monthShort,  // Jan
    year,  // 2025
    dayOfMonth,  // 5
};
char const* dateStyleName(DateStyle style);

// A date written in US English, the locale the core's own tests read.
std::string englishDate(Day day, DateStyle style);

// How an amount is written: money in the currency of the text's context (a
// plain number with two decimals without one), or a number with at most
// `decimals` decimals.
enum class AmountStyle { money, number };

class CoreText {
public:
    struct Part {
        std::string text = {};  // when neither a day nor an amount
        std::optional<Day> day = std::nullopt;
        DateStyle style = DateStyle::label;
        std::optional<double> amount = std::nullopt;
        AmountStyle amountStyle = AmountStyle::money;
        int decimals = 2;
        bool operator==(Part const&) const = default;
        bool isText() const { return !day && !amount; }
    };

    CoreText() = default;
    explicit CoreText(std::string_view text) { add(text); }

    CoreText& add(std::string_view text);
    CoreText& add(Day day, DateStyle style);
    CoreText& addMoney(double amount);
    CoreText& addNumber(double amount, int decimals);
    CoreText& add(CoreText const& other);

    bool empty() const { return parts_.empty(); }
    std::vector<Part> const& parts() const { return parts_; }
    // The text with its dates in US English, money as a plain number with two
    // decimals and numbers in their shortest form.
    std::string english() const;

    // As JSON: an array of texts, {day, style}, {money} and {number, decimals}
    // objects.
    void write(JsonWriter& j) const;

    bool operator==(CoreText const&) const = default;

private:
    std::vector<Part> parts_;
};

// "<n> <singular>" for 1, else "<n> <plural>".
std::string countText(std::int64_t n, std::string_view singular, std::string_view plural);

}  // namespace vx
