#include "view/core_text.h"

#include "base/json_writer.h"

namespace vx {

char const* dateStyleName(DateStyle style)
{
    switch (style) {
    case DateStyle::label: return "label";
    case DateStyle::weekdayLabel: return "weekdayLabel";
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
    std::string const month = monthNames[static_cast<std::size_t>(c.month - 1)];
    std::string const shortMonth = month.substr(0, 3);
    std::string const dayText = std::to_string(c.day);
    std::string const year = std::to_string(c.year);
    switch (style) {
    case DateStyle::label: return shortMonth + " " + dayText + ", " + year;
    case DateStyle::weekdayLabel:
        return std::string(weekdayShortNames[static_cast<std::size_t>(weekdayOf(day))]) + ", " + shortMonth + " " +
            dayText + ", " + year;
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
    if (text.empty()) return *this;
    if (!parts_.empty() && !parts_.back().day)
        parts_.back().text += text;
    else
        parts_.push_back({std::string(text), std::nullopt, DateStyle::label});
    return *this;
}

CoreText& CoreText::add(Day day, DateStyle style)
{
    parts_.push_back({{}, day, style});
    return *this;
}

CoreText& CoreText::add(CoreText const& other)
{
    for (Part const& p : other.parts_) {
        if (p.day)
            add(*p.day, p.style);
        else
            add(p.text);
    }
    return *this;
}

std::string CoreText::english() const
{
    std::string out;
    for (Part const& p : parts_) out += p.day ? englishDate(*p.day, p.style) : p.text;
    return out;
}

void CoreText::write(JsonWriter& j) const
{
    j.beginArray();
    for (Part const& p : parts_) {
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
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

}  // namespace vx
