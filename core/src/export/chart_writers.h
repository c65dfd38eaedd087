#pragma once
// The writers of a chart page's display list: SVG text (the preview in the
// export dialog and the printed sheets) and PDF 1.4 bytes of every page of a
// layout. Names and notes are escaped in both, so any text a plan holds is
// drawn as text and never read as markup or as PDF syntax.

#include "export/chart_layout.h"
#include "export/chart_page.h"

#include <cstdint>
#include <string>

namespace vx {

// The SVG of one page; numbers rounded to two decimals.
std::string toSvg(ChartLayout const& layout, int page);
std::string displayListSvg(DisplayList const& items, double width, double height);

// The display list as JSON for the page's PNG painter: an array of
// {"k":"rect",x,y,w,h,fill}, {"k":"line",x1,y1,x2,y2,stroke,width,dash},
// {"k":"path",points,closed,fill,stroke,width} (fill and stroke null when
// absent) and {"k":"text",x,y,text,size,color,bold,align}.
std::string displayListJson(DisplayList const& items);

// The PDF of every page of the layout, with the title and the creation time
// (milliseconds since 1970 in UTC) in its information dictionary. The font is
// embedded. A layout that is too large gives the empty text.
std::string toPdf(ChartLayout const& layout, std::string const& title, std::int64_t createdAtMs);

// A number rounded half up to `decimals` places, in its shortest form
// ("2", "1.5", "-0.25"); minus zero is "0".
void appendDecimal(std::string& out, double value, int decimals);

}  // namespace vx
