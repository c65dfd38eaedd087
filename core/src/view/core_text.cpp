/*
 * Holds a user-facing text as an ordered list of parts and renders it in two ways. The add methods
 * append to parts_ and return the object, so calls chain. english() flattens the parts into one US
 * English string through englishDate and englishAmount, while write() sends days and amounts
 * unformatted as JSON for the reader to format. Both walk the same list in order and tell the kind
 * of a part by which optional is set.
 */
#include "view/core_text.h"

#include "base/json_writer.h"
#include "base/values.h"

#include <cmath>
#include <cstdio>

namespace vx {

// These names go into the JSON as the "style" of a date, so a reader of that JSON depends on their
// spelling.
char const* dateStyleName(DateStyle style)
{
    switch (style) {
    case DateStyle::label: return "label";
    case DateStyle::weekdayLabel: return "weekdayLabel";
    case DateStyle::weekdayMonthDay: return "weekdayMonthDay";
    case DateStyle::monthDay: return "monthDay";
    case DateStyle::monthYear: return "monthYear";
    case DateStyle::monthShort: return "monthShort";
    case DateStyle::year: return "year";
    case DateStyle::dayOfMonth: return "dayOfMonth";
    }
    return "label";
}

std::string englishDate(Day day, DateStyle style)
{
    CivilDate const c = civilFromDay(day);
    // Months count from 1 and the table from 0, so January reads index 0.
    std::string const month = monthNames[static_cast<std::size_t>(c.month - 1)];
    // The short form is cut from the full name: "September" gives "Sep".
    std::string const shortMonth = month.substr(0, 3);
    std::string const dayText = std::to_string(c.day);
    std::string const year = std::to_string(c.year);
    switch (style) {
    case DateStyle::label: return shortMonth + " " + dayText + ", " + year;
    case DateStyle::weekdayLabel:
        return std::string(weekdayShortNames[static_cast<std::size_t>(weekdayOf(day))]) + ", " + shortMonth + " " +
            dayText + ", " + year;
    case DateStyle::weekdayMonthDay:
        return std::string(weekdayShortNames[static_cast<std::size_t>(weekdayOf(day))]) + ", " + shortMonth + " " +
            dayText;
    case DateStyle::monthDay: return shortMonth + " " + dayText;
    case DateStyle::monthYear: return month + " " + year;
    case DateStyle::monthShort: return shortMonth;
    case DateStyle::year: return year;
    case DateStyle::dayOfMonth: return dayText;
    }
    return {};
}

CoreText& CoreText::add(std::string_view text)
{
    // An empty text leaves no part behind, so empty() stays true and CoreText("") equals a default
    // CoreText.
    if (text.empty()) return *this;
    // Neighbouring texts merge into one part, so add("a").add("b") compares equal to add("ab") and
    // writes a single JSON string.
    if (!parts_.empty() && parts_.back().isText())
        parts_.back().text += text;
    else
        parts_.push_back(Part {.text = std::string(text)});
    return *this;
}

CoreText& CoreText::add(Day day, DateStyle style)
{
    parts_.push_back(Part {.day = day, .style = style});
    return *this;
}

CoreText& CoreText::addMoney(double amount)
{
    parts_.push_back(Part {.amount = amount, .amountStyle = AmountStyle::money});
    return *this;
}

CoreText& CoreText::addNumber(double amount, int decimals)
{
    parts_.push_back(Part {.amount = amount, .amountStyle = AmountStyle::number, .decimals = decimals});
    return *this;
}

CoreText& CoreText::add(CoreText const& other)
{
    // Texts go through add() so that the first one can join a text already at the end; dates and
    // amounts are copied whole with their style.
    for (Part const& p : other.parts_) {
        if (p.isText())
            add(p.text);
        else
            parts_.push_back(p);
    }
    return *this;
}

namespace {

std::string englishAmount(CoreText::Part const& p)
{
    if (p.amountStyle == AmountStyle::number) {
        // Rounds by scaling: 3.14159 with 2 decimals becomes 314.159, then 314, then 3.14.
        // Trailing zeros are not padded, so 2.5 stays "2.5".
        double const scale = std::pow(10.0, p.decimals);
        return shortestNumberText(roundHalf(*p.amount * scale) / scale);
    }
    char buffer[64];
    // Money keeps two decimals, without currency sign or grouping: 1234.5 gives "1234.50".
    std::snprintf(buffer, sizeof buffer, "%.2f", *p.amount);
    return buffer;
}

}  // namespace

std::string CoreText::english() const
{
    std::string out;
    for (Part const& p : parts_) {
        if (p.day)
            out += englishDate(*p.day, p.style);
        else if (p.amount)
            out += englishAmount(p);
        else
            out += p.text;
    }
    return out;
}

void CoreText::write(JsonWriter& j) const
{
    j.beginArray();
    for (Part const& p : parts_) {
        // Amounts go out unrounded; a number carries its decimals along so that the rounding can
        // happen where it is shown.
        if (p.amount) {
            j.beginObject();
            if (p.amountStyle == AmountStyle::money) {
                j.key("money");
                j.number(*p.amount);
            } else {
                j.key("number");
                j.number(*p.amount);
                j.numberKey("decimals", p.decimals);
            }
            j.endObject();
            continue;
        }
        // A text is a bare string in the array, which sets it apart from the objects used for
        // dates and amounts.
        if (!p.day) {
            j.string(p.text);
            continue;
        }
        j.beginObject();
        j.numberKey("day", *p.day);
        j.key("style");
        j.string(dateStyleName(p.style));
        j.endObject();
    }
    j.endArray();
}

std::string countText(std::int64_t n, std::string_view singular, std::string_view plural)
{
    // Only exactly 1 takes the singular; 0 and negative counts take the plural.
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

}  // namespace vx
