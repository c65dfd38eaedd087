#pragma once
// A text for the user that holds dates. The core composes the sentence; the
// page writes each date in the user's locale (with Intl), so a date stays a
// day and a style until it is shown. The parts are literal texts and dates,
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
    monthDay,  // Jan 5
    monthYear,  // January 2025
    monthShort,  // Jan
    year,  // 2025
    dayOfMonth,  // 5
};
char const* dateStyleName(DateStyle style);

// A date written in US English, the locale the core's own tests read.
std::string englishDate(Day day, DateStyle style);

class CoreText {
public:
    struct Part {
        std::string text;  // when no day
        std::optional<Day> day;
        DateStyle style = DateStyle::label;
        bool operator==(Part const&) const = default;
    };

    CoreText() = default;
    explicit CoreText(std::string_view text) { add(text); }

    CoreText& add(std::string_view text);
    CoreText& add(Day day, DateStyle style);
    CoreText& add(CoreText const& other);

    bool empty() const { return parts_.empty(); }
    std::vector<Part> const& parts() const { return parts_; }
    // The text with its dates in US English.
    std::string english() const;

    // As JSON: an array of texts and {day, style} objects.
    void write(JsonWriter& j) const;

    bool operator==(CoreText const&) const = default;

private:
    std::vector<Part> parts_;
};

// "<n> <singular>" for 1, else "<n> <plural>".
std::string countText(std::int64_t n, std::string_view singular, std::string_view plural);

}  // namespace vx
