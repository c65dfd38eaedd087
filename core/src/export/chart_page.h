#pragma once
// One page of a chart layout as a display list: rectangles, lines, paths and
// texts, in drawing order, with coordinates in points from the top left (y
// downwards). The SVG and PDF writers and the page's PNG painter each turn
// the same list into their output. Texts are already fitted to their room.
// Colours are the layout's or fixed ones; a list is read while its layout
// lives.

#include "export/chart_font.h"
#include "export/chart_layout.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

// A short run of numbers held in the item itself: a link's path has six
// points at most and a dash two lengths, so a page's items need no memory of
// their own beyond their texts.
template <std::size_t N>
class FixedNumbers {
public:
    FixedNumbers() = default;
    FixedNumbers(std::initializer_list<double> values)
    {
        for (double v : values)
            if (size_ < N) values_[size_++] = v;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double operator[](std::size_t i) const { return values_[i]; }
    double const* begin() const { return values_.data(); }
    double const* end() const { return values_.data() + size_; }
    friend bool operator==(FixedNumbers const& a, std::vector<double> const& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<double, N> values_ {};
    std::size_t size_ = 0;
};

struct RectItem {
    double x = 0, y = 0, w = 0, h = 0;
    std::string_view fill;
};

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string_view stroke;
    double width = 1;
    FixedNumbers<2> dash;  // empty: solid
};

struct PathItem {
    FixedNumbers<12> points;  // x and y alternating
    bool closed = false;
    std::string_view fill;  // empty: not filled
    std::string_view stroke;  // empty: not stroked
    double width = 1;
};

enum class TextAlign : std::uint8_t { left, center, right };

struct TextItem {
    double x = 0, y = 0;  // y is the baseline
    std::string text;
    double size = 7.5;
    std::string_view color;
    FontWeight weight = FontWeight::regular;
    TextAlign align = TextAlign::left;
};

using DisplayItem = std::variant<RectItem, LineItem, PathItem, TextItem>;
using DisplayList = std::vector<DisplayItem>;

// The display list of page `page` (0-based, across first, then down); the
// empty list for a page the layout does not have.
DisplayList drawPage(ChartLayout const& layout, int page);
// A list's texts and colours point into its layout, so a layout that is about
// to go cannot be drawn: the caller keeps it in a variable while reading.
DisplayList drawPage(ChartLayout&& layout, int page) = delete;

// The ticks of a tile's timescale, for the scale and the points per day.
struct ScaleTick {
    Day day = 0;
    bool major = false;
    std::string label;
};
std::vector<ScaleTick> timescaleTicks(ChartScale scale, Day from, Day to, double pointsPerDay);

// Chart colours.
namespace chartColors {
inline constexpr std::string_view text = "#1e293b";
inline constexpr std::string_view muted = "#64748b";
inline constexpr std::string_view grid = "#e2e8f0";
inline constexpr std::string_view rule = "#cbd5e1";
inline constexpr std::string_view band = "#f1f5f9";
inline constexpr std::string_view shade = "#eef2f7";
inline constexpr std::string_view today = "#dc2626";
inline constexpr std::string_view link = "#475569";
inline constexpr std::string_view page = "#ffffff";
}  // namespace chartColors

}  // namespace vx
