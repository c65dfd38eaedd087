/*
 * Turns the editor's row view and the page's JSON options into the arguments of the layout code.
 * chartRequestFromJson needs no view: it reads the options alone and leaves some of them open.
 * layoutChart then takes the rows and links from an opened copy of the view, fills the open
 * options from the view itself, and hands everything to the picture or the PDF layout. Row
 * positions are shared between the rows and the links, so both must come from the same opened
 * view.
 */
#include "export/chart_input.h"

#include "base/json_input.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Link ends arrive as row positions in this view. The ids are looked up from those positions, and
// the positions themselves are kept as the bars, so the result only fits rows listed from the same
// view.
std::vector<GanttLink> linksOf(RowView const& view)
{
    std::vector<GanttLink> links;
    for (ListedLink const& l : view.links()) {
        GanttLink link;
        link.source = view.uidAt(l.from);
        link.target = view.uidAt(l.to);
        link.type = l.type;
        link.sourceBar = l.from;
        link.targetBar = l.to;
        links.push_back(std::move(link));
    }
    return links;
}

std::size_t completedShownCount(RowView const& view)
{
    // With nothing hidden the listed rows are already the full count, which saves building a
    // second view.
    if (!view.query().flags.hideCompleted) return view.listedCount();
    RowQuery query = view.query();
    query.flags.hideCompleted = false;
    // The rebuilt view must also have its summaries open, or rows under a closed summary would be
    // missing from the count.
    query.forceOpen = true;
    // The model pointer shares ownership with the view, so the model stays alive while the second
    // view uses it. This requires the view itself to be held by a shared_ptr.
    RowView::Source source {
        std::shared_ptr<ChartModel const>(view.shared_from_this(), &view.model()), nullptr, view.minutesPerDay()};
    return RowView::build(std::move(source), std::move(query))->listedCount();
}

// Matching is exact, including case: with the paper names, "LETTER" is found but "letter" gives
// the fallback. A missing key and an unknown word end the same way.
template <class Enum, std::size_t N>
Enum choiceOf(json::Value const& object, char const* key, std::pair<char const*, Enum> const (&names)[N], Enum fallback)
{
    std::optional<std::string> const text = json::textAt(object, key);
    if (!text) return fallback;
    for (auto const& [name, value] : names)
        if (*text == name) return value;
    return fallback;
}

std::optional<Day> dayAt(json::Value const& object, char const* key)
{
    // The text is checked before it is parsed, so a malformed date counts as no date and doesn't
    // fail the request.
    std::optional<std::string> const text = json::textAt(object, key);
    return text && isValidDateText(*text) ? parseLocalDate(*text) : std::nullopt;
}

UndrawnBaseline undrawnBaselineOf(json::Value const& object)
{
    json::Value const* value = json::member(object, "undrawnBaseline");
    if (!value || !value->is_object()) return {};
    std::optional<std::string> const kind = json::textAt(*value, "kind");
    // An absent kind equals neither word and falls through to the default value.
    if (kind == "file") return {UndrawnBaseline::Kind::file, ""};
    if (kind == "comparison") return {UndrawnBaseline::Kind::comparison, json::textAt(*value, "name").value_or("")};
    return {};
}

}  // namespace

ChartInput chartInputOf(RowView const& view)
{
    // Rows, links and count below are all taken from this opened view, not from the one passed in.
    RowViewRef const open = view.withAllOpen(true);
    ChartInput input;
    input.rows.reserve(open->listedCount());
    for (std::size_t i = 0; i < open->listedCount(); ++i) input.rows.push_back(open->row(i));
    input.links = linksOf(*open);
    input.rowsWithCompletedShown = completedShownCount(*open);
    return input;
}

std::optional<ChartRequest> chartRequestFromJson(std::string_view text, std::string* reason)
{
    json::Value const v = json::parse(text);
    if (json::isDiscarded(v) || !v.is_object()) {
        if (reason) *reason = "The export options could not be read.";
        return std::nullopt;
    }
    static constexpr std::pair<char const*, ChartOutput> outputs[] = {
        {"pdf", ChartOutput::pages}, {"png", ChartOutput::picture}};
    static constexpr std::pair<char const*, Paper> papers[] = {
        {"A4", Paper::A4}, {"A3", Paper::A3}, {"LETTER", Paper::LETTER}, {"TABLOID", Paper::TABLOID}};
    static constexpr std::pair<char const*, Orientation> orientations[] = {
        {"landscape", Orientation::landscape}, {"portrait", Orientation::portrait}};
    static constexpr std::pair<char const*, ScaleChoice> scales[] = {{"auto", ScaleChoice::automatic},
        {"day", ScaleChoice::day}, {"week", ScaleChoice::week}, {"month", ScaleChoice::month}};
    static constexpr std::pair<char const*, ChartContent> contents[] = {
        {"chart", ChartContent::chart}, {"table", ChartContent::table}};
    static constexpr std::pair<char const*, LayoutPurpose> purposes[] = {
        {"export", LayoutPurpose::exporting}, {"print", LayoutPurpose::printing}};
    static constexpr std::pair<char const*, Margins> margins[] = {
        {"narrow", Margins::narrow}, {"normal", Margins::normal}, {"wide", Margins::wide}};

    ChartRequest request;
    ChartOptions& o = request.options;
    request.output = choiceOf(v, "output", outputs, ChartOutput::pages);
    o.paper = choiceOf(v, "paper", papers, Paper::A4);
    o.orientation = choiceOf(v, "orientation", orientations, Orientation::landscape);
    // Margins are set only when the page sends a text. Without one the layout uses its own
    // standard margin, while an unknown word gives the normal choice.
    if (json::textAt(v, "margins")) o.margins = choiceOf(v, "margins", margins, Margins::normal);
    // The number is kept as sent; the layout rounds it and limits it to the range it can use.
    o.pagesWide = json::numberAt(v, "pagesWide");
    o.scale = choiceOf(v, "scale", scales, ScaleChoice::automatic);
    o.from = dayAt(v, "from");
    o.to = dayAt(v, "to");
    o.showDates = json::booleanAt(v, "showDates").value_or(true);
    o.showLinks = json::booleanAt(v, "showLinks").value_or(true);
    o.content = choiceOf(v, "content", contents, ChartContent::chart);
    o.title = json::textAt(v, "title").value_or("");
    o.today = dayAt(v, "today").value_or(0);
    o.siteUrl = json::textAt(v, "siteUrl").value_or("");
    // A negative count is ignored, and a huge one is capped before the cast so that it fits a
    // 64-bit integer.
    if (auto const total = json::numberAt(v, "totalRows"); total && *total >= 0)
        o.totalRows = static_cast<std::int64_t>(std::min(*total, 1e15));
    o.undrawnBaseline = undrawnBaselineOf(v);
    o.purpose = choiceOf(v, "purpose", purposes, LayoutPurpose::exporting);
    return request;
}

ChartLayout layoutChart(RowViewRef const& view, ChartRequest request)
{
    ChartInput const input = chartInputOf(*view);
    ChartOptions& o = request.options;
    // The calendar lives as long as the view it belongs to.
    if (view->calendar()) o.calendar = CalendarRef(view, view->calendar());
    o.dates = view->query().dates;
    // A count sent by the page wins. Otherwise the count from the view lets the note say, for
    // example, that 40 of 55 tasks are shown when completed ones are hidden.
    if (!o.totalRows) o.totalRows = static_cast<std::int64_t>(input.rowsWithCompletedShown);
    return request.output == ChartOutput::picture ? layoutPicture(input.rows, input.links, o)
                                                  : layoutPdfPages(input.rows, input.links, o);
}

}  // namespace vx
