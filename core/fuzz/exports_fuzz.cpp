// Fuzzes what leaves the editor: the chart renderer on rows, links and
// options made from the bytes (names of any bytes, dates centuries apart,
// every paper and scale), and the CSV cell rule on any text; and the export
// options as the page sends them. Every SVG page must parse as XML, every
// PDF's cross-reference table must point at its objects, every picture must
// stay within its pixel bounds, and every CSV cell must read back as its
// value (an apostrophe before a formula).

#include "export/chart_input.h"
#include "export/chart_writers.h"
#include "export/csv.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vx;

class Bytes {
public:
    Bytes(std::uint8_t const* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int number(int below) { return below > 0 ? byte() % below : 0; }
    std::string text()
    {
        std::size_t const length = number(24);
        std::string out;
        while (out.size() < length && at_ < size_) out += static_cast<char>(data_[at_++]);
        return out;
    }
    bool empty() const { return at_ >= size_; }

private:
    std::uint8_t const* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Day const kBase = *dayFromCivil(2025, 3, 3);

Day someDay(Bytes& in)
{
    // Now and then a date centuries away, as a year typed wrong gives.
    if (in.number(16) == 0) return kBase - 300000 + in.number(250) * 1000;
    return kBase + in.number(400) - 100;
}

std::vector<GanttTaskRow> rowsOf(Bytes& in)
{
    std::vector<GanttTaskRow> rows;
    int const count = in.number(40);
    for (int i = 0; i < count; ++i) {
        GanttTaskRow row;
        row.id = std::to_string(i + 1);
        row.parent = i > 0 && in.number(2) ? Text(std::to_string(in.number(i) + 1)) : Text();
        row.text = in.text();
        row.type = static_cast<GanttRowType>(in.number(3));
        row.start = row.startDay = someDay(in);
        row.finishDay = row.start + in.number(30);
        row.end = row.type == GanttRowType::milestone ? row.start : row.finishDay + 1;
        row.progress = row.pct = in.number(101);
        row.rowNumber = row.id;
        row.dur = in.text();
        row.preds = in.text();
        row.resourceNames = in.text();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<GanttLink> linksOf(Bytes& in, std::size_t rows)
{
    std::vector<GanttLink> links;
    if (rows == 0) return links;
    int const count = in.number(20);
    for (int i = 0; i < count; ++i) {
        GanttLink link;
        link.source = std::to_string(in.number(static_cast<int>(rows) + 2) + 1);
        link.target = std::to_string(in.number(static_cast<int>(rows) + 2) + 1);
        link.type = static_cast<LinkType>(in.number(4));
        links.push_back(std::move(link));
    }
    return links;
}

ChartOptions optionsOf(Bytes& in)
{
    ChartOptions o;
    o.paper = static_cast<Paper>(in.number(4));
    o.orientation = static_cast<Orientation>(in.number(2));
    if (in.number(2)) o.margins = static_cast<Margins>(in.number(3));
    o.pagesWide = in.number(9);
    o.scale = static_cast<ScaleChoice>(in.number(4));
    if (in.number(3) == 0) o.from = someDay(in);
    if (in.number(3) == 0) o.to = someDay(in);
    o.showDates = in.number(2);
    o.showLinks = in.number(2);
    o.content = static_cast<ChartContent>(in.number(2));
    o.title = in.text();
    o.today = kBase;
    o.siteUrl = in.text();
    if (in.number(2)) o.totalRows = in.number(100);
    o.undrawnBaseline = {static_cast<UndrawnBaseline::Kind>(in.number(3)), in.text()};
    o.purpose = static_cast<LayoutPurpose>(in.number(2));
    o.calendar = in.number(2) ? defaultEngineCalendar(480) : nullptr;
    return o;
}

void checkSvg(std::string const& svg)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.data(), svg.size()) || !doc.child("svg")) __builtin_trap();
}

void checkPdf(std::string const& pdf)
{
    std::size_t const mark = pdf.rfind("startxref\n");
    if (mark == std::string::npos) __builtin_trap();
    std::size_t const xref = std::stoul(pdf.substr(mark + 10));
    if (pdf.compare(xref, 5, "xref\n") != 0) __builtin_trap();
}

void checkLayout(ChartLayout const& layout)
{
    if (layout.tooLarge) return;
    if (layout.kind == LayoutKind::picture) {
        PixelSize const px = pixelSize(layout, pictureScale(layout));
        if (px.width > 16000 || px.height > 16000) __builtin_trap();
    }
    if (layout.pageCount > 8) return;
    for (int page = 0; page < layout.pageCount; ++page) checkSvg(toSvg(layout, page));
    (void)displayListJson(drawPage(layout, 0));
    checkPdf(toPdf(layout, layout.title, 0));
}

// One cell as a spreadsheet reads it: quoted with doubled quotes inside, or as it stands.
std::string readCell(std::string_view cell)
{
    if (cell.empty() || cell.front() != '"') return std::string(cell);
    if (cell.size() < 2 || cell.back() != '"') __builtin_trap();
    std::string out;
    for (std::size_t i = 1; i + 1 < cell.size(); ++i) {
        if (cell[i] == '"') {
            if (cell[i + 1] != '"') __builtin_trap();
            ++i;
        }
        out += cell[i];
    }
    return out;
}

void checkCsvCell(std::string const& value)
{
    std::string const cell = csvCell(value, CsvValueKind::text);
    bool const quoted = !cell.empty() && cell.front() == '"';
    // A cell that is not quoted holds no separator, quote or line break.
    if (!quoted && cell.find_first_of(",\"\r\n") != std::string::npos) __builtin_trap();
    std::string const read = readCell(cell);
    bool const formula = !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
    if (read != (formula ? "'" + value : value)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    (void)chartRequestFromJson(std::string_view(reinterpret_cast<char const*>(data), size), nullptr);
    Bytes in(data, size);
    checkCsvCell(in.text());
    std::vector<GanttTaskRow> const rows = rowsOf(in);
    std::vector<GanttLink> const links = linksOf(in, rows.size());
    ChartOptions const options = optionsOf(in);
    checkLayout(layoutPdfPages(rows, links, options));
    checkLayout(layoutPicture(rows, links, options));
    return 0;
}
