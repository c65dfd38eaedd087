// Exports across the boundary: the task table and a comparison as CSV, and
// the chart laid out from the editor's row view, held as a value the export
// dialog reads: its facts and summary, each page's SVG, a page's display list
// for the PNG painter, the PDF of every page, and the font the page draws
// pictures and printed sheets with.

#include "boundary.h"

#include "analysis/version_compare.h"
#include "base/json_input.h"
#include "base/json_writer.h"
#include "export/chart_input.h"
#include "export/chart_writers.h"
#include "export/csv.h"

#include <emscripten/emscripten.h>

#include <cmath>

using namespace vx;
using namespace vx::wasm;

namespace {

std::optional<MatchMethod> matchMethodOf(std::string_view name)
{
    for (MatchMethod m : {MatchMethod::Uid, MatchMethod::ActivityId, MatchMethod::OutlinePathAndName})
        if (name == matchMethodName(m)) return m;
    return std::nullopt;
}

SourceFields sourceFieldsOf(json::Value const& list)
{
    SourceFields fields;
    if (!list.is_array()) return fields;
    for (auto const& item : list)
        if (auto name = json::text(item))
            if (auto field = sourceFieldFromName(*name)) fields = fields.with(*field);
    return fields;
}

// {match, read: {a, b}, minutesPerDay, notComparableNote}
std::pair<CompareOptions, ComparisonCsvOptions> comparisonOptionsOf(std::string_view text)
{
    json::Value const v = json::parse(text);
    CompareOptions compare;
    ComparisonCsvOptions csv;
    if (json::isDiscarded(v) || !v.is_object()) return {compare, csv};
    if (auto match = json::textAt(v, "match")) compare.match = matchMethodOf(*match).value_or(MatchMethod::Uid);
    if (json::Value const* read = json::member(v, "read"); read && read->is_object()) {
        json::Value const* a = json::member(*read, "a");
        json::Value const* b = json::member(*read, "b");
        if (a && b) compare.read = CompareOptions::Read {sourceFieldsOf(*a), sourceFieldsOf(*b)};
    }
    csv.minutesPerDay = json::numberAt(v, "minutesPerDay");
    csv.notComparableNote = json::textAt(v, "notComparableNote").value_or("");
    return {compare, csv};
}

char const* contentName(ChartContent content)
{
    return content == ChartContent::table ? "table" : "chart";
}

}  // namespace

extern "C" {

// The task table of a plan as CSV text.
EMSCRIPTEN_KEEPALIVE char const* vx_export_task_csv(Handle plan)
{
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    return answer(buildTaskCsv(*project));
}

// The changes between another version and this plan as CSV text; the options
// as JSON (see comparisonOptionsOf).
EMSCRIPTEN_KEEPALIVE char const* vx_export_comparison_csv(
    Handle other, Handle current, char const* text, std::uint32_t size)
{
    auto const a = held<Project>(other);
    auto const b = held<Project>(current);
    if (!a || !b) return refusedText(kPlanNoLongerOpen);
    auto const [compare, csv] = comparisonOptionsOf(input(text, size));
    return answer(buildComparisonCsv(compareVersions(*a, *b, compare), csv));
}

// The chart of a row view laid out for a request (JSON, see
// chartRequestFromJson): pages of a paper or one picture.
EMSCRIPTEN_KEEPALIVE Handle vx_export_layout(Handle view, char const* text, std::uint32_t size)
{
    auto const v = held<RowView>(view);
    if (!v) return refuse(kPlanNoLongerOpen);
    std::string reason;
    std::optional<ChartRequest> request = chartRequestFromJson(input(text, size), &reason);
    if (!request) return refuse(reason);
    return hold(std::make_shared<ChartLayout const>(layoutChart(v, std::move(*request))));
}

// What the dialog shows of a layout, as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_export_facts(Handle layout)
{
    return answerJsonOf<ChartLayout>(layout, [](JsonWriter& j, ChartLayout const& l) {
        double const scale = pictureScale(l);
        PixelSize const pixels = pixelSize(l, scale);
        j.beginObject();
        j.field("output", l.kind == LayoutKind::picture ? "png" : "pdf");
        j.field("content", contentName(l.content));
        j.numberKey("width", l.width);
        j.numberKey("height", l.height);
        j.numberKey("pageCount", l.pageCount);
        j.numberKey("pagesWide", l.pagesWide);
        j.numberKey("pagesTall", l.pagesTall);
        j.numberKey("rowCount", static_cast<double>(l.rowCount));
        j.flag("tooLarge", l.tooLarge);
        j.field("summary", layoutSummary(l));
        j.numberKey("pictureScale", scale);
        j.numberKey("pixelWidth", static_cast<double>(pixels.width));
        j.numberKey("pixelHeight", static_cast<double>(pixels.height));
        j.endObject();
    });
}

// One page as SVG text.
EMSCRIPTEN_KEEPALIVE char const* vx_export_svg(Handle layout, int page)
{
    auto const l = held<ChartLayout>(layout);
    if (!l) return refusedText(kPlanNoLongerOpen);
    return answer(toSvg(*l, page));
}

// One page's display list as JSON, for the page's PNG painter.
EMSCRIPTEN_KEEPALIVE char const* vx_export_items(Handle layout, int page)
{
    auto const l = held<ChartLayout>(layout);
    if (!l) return refusedText(kPlanNoLongerOpen);
    return answer(displayListJson(drawPage(*l, page)));
}

// The PDF of every page, with the title (UTF-8) and the creation time in
// milliseconds since 1970 (UTC). A layout too large is refused.
EMSCRIPTEN_KEEPALIVE char const* vx_export_pdf(Handle layout, char const* title, std::uint32_t size, double createdAt)
{
    auto const l = held<ChartLayout>(layout);
    if (!l) return refusedText(kPlanNoLongerOpen);
    if (l->tooLarge) return refusedText(layoutSummary(*l));
    auto const ms = std::isfinite(createdAt) ? static_cast<std::int64_t>(std::floor(createdAt)) : 0;
    return answer(toPdf(*l, std::string(input(title, size)), ms));
}

// The font program (TrueType) of the charts: 0 regular, 1 bold.
EMSCRIPTEN_KEEPALIVE char const* vx_export_font(int bold)
{
    return answer(chartFont(bold ? FontWeight::bold : FontWeight::regular).program);
}

}  // extern "C"
