// Row views across the boundary: the rows a view lists under the editor's
// filters, sort and open states, read by position; the links between listed
// rows as numbers; and the edits and tooltips of a shown row.

#include "boundary.h"

#include "base/json_input.h"
#include "base/json_writer.h"
#include "edit/edit_session.h"
#include "edit/view_edits.h"
#include "view/row_view.h"
#include "view/view_json.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstring>

using namespace vx;
using namespace vx::wasm;

namespace {

OpenOverrides overridesOf(json::Value const& query)
{
    OpenOverrides out;
    json::Value const* open = json::member(query, "open");
    if (!open || !open->is_object()) return out;
    for (auto const& [uid, value] : open->items())
        if (auto flag = json::boolean(value)) out.emplace(uid, *flag);
    return out;
}

ShownTaskRow shownRow(RowView const& view, BarRow const& bar)
{
    ChartTask const& task = view.model().tasks[bar.modelRow];
    ShownTaskRow row;
    row.text = bar.title.str();
    row.pct = bar.progress;
    row.isSummary = view.hasShownChildren(bar.id.view()) || task.isSummary;
    row.isMilestone = bar.isMilestone;
    row.start = bar.start;
    row.finish = bar.end;
    row.durDays = durationDays(task, view.minutesPerDay());
    return row;
}

TaskUpdate updateOf(json::Value const& event)
{
    TaskUpdate u;
    u.uid = json::textAt(event, "uid").value_or("");
    u.progress = json::booleanAt(event, "inProgress").value_or(false) ? Progress::inProgress : Progress::final;
    u.text = json::textAt(event, "text");
    u.percent = json::numberAt(event, "progress");
    if (auto start = json::numberAt(event, "start")) u.start = clampDay(static_cast<std::int64_t>(std::floor(*start)));
    if (auto end = json::numberAt(event, "end")) u.end = clampDay(static_cast<std::int64_t>(std::floor(*end)));
    u.diff = json::numberAt(event, "diff");
    return u;
}

}  // namespace

extern "C" {

// The rows a session's model lists under a query (JSON, see
// rowQueryFromJson, plus "open": {uid: bool}). `previous` (0 for none) is an
// earlier view of the same document whose open states carry over.
EMSCRIPTEN_KEEPALIVE Handle vx_rows_build(Handle session, char const* text, std::uint32_t size, Handle previous)
{
    auto const s = held<EditSession>(session);
    if (!s) return refuse(kPlanNoLongerOpen);
    std::string reason;
    std::optional<RowQuery> query = rowQueryFromJson(input(text, size), &reason);
    if (!query) return refuse(reason);
    RowView::Source source {s->model, engineCalendar(*s->project), s->minutesPerDay, s->project};
    if (auto const before = held<RowView>(previous)) return hold(before->rebuilt(std::move(source), std::move(*query)));
    return hold(RowView::build(std::move(source), std::move(*query), overridesOf(json::parse(input(text, size)))));
}

// Open states: one row (`uid` as text), every row (`all`), or the ancestors
// of a row (`reveal`). The same view when nothing changes.
EMSCRIPTEN_KEEPALIVE Handle vx_rows_open(Handle view, char const* uid, std::uint32_t size, int open, int mode)
{
    auto const v = held<RowView>(view);
    if (!v) return refuse(kPlanNoLongerOpen);
    std::string_view const id = input(uid, size);
    switch (mode) {
    case 0: return hold(v->withOpen(id, open != 0));
    case 1: return hold(v->withAllOpen(open != 0));
    default: return hold(v->revealing(id));
    }
}

// Counts of the view: listed rows, shown rows, and each active filter's
// matches, as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_rows_facts(Handle view)
{
    auto const v = held<RowView>(view);
    if (!v) return refusedText(kPlanNoLongerOpen);
    return answerJson([&](JsonWriter& j) {
        j.beginObject();
        j.numberKey("listed", static_cast<double>(v->listedCount()));
        j.numberKey("shown", static_cast<double>(v->shownCount()));
        j.key("counts");
        j.beginObject();
        FilterCounts const& c = v->counts();
        auto count = [&](char const* key, std::optional<std::size_t> n) {
            j.key(key);
            if (n)
                j.number(static_cast<double>(*n));
            else
                j.null();
        };
        count("resource", c.resource);
        count("ids", c.ids);
        count("taskFilter", c.taskFilter);
        count("find", c.find);
        count("columns", c.columns);
        j.endObject();
        j.endObject();
    });
}

// The uids of the listed rows, in order, as a JSON array.
EMSCRIPTEN_KEEPALIVE char const* vx_rows_uids(Handle view)
{
    auto const v = held<RowView>(view);
    if (!v) return refusedText(kPlanNoLongerOpen);
    return answerJson([&](JsonWriter& j) {
        j.beginArray();
        for (std::size_t i = 0; i < v->listedCount(); ++i) j.string(v->uidAt(i).view());
        j.endArray();
    });
}

// Listed rows [from, from + count) as JSON (fewer at the end).
EMSCRIPTEN_KEEPALIVE char const* vx_rows_json(Handle view, std::uint32_t from, std::uint32_t count)
{
    auto const v = held<RowView>(view);
    if (!v) return refusedText(kPlanNoLongerOpen);
    std::size_t const first = std::min<std::size_t>(from, v->listedCount());
    std::size_t const last = std::min<std::size_t>(first + count, v->listedCount());
    return answerJson([&](JsonWriter& j) {
        j.beginArray();
        for (std::size_t i = first; i < last; ++i) writeGanttRow(j, v->row(i), v->model());
        j.endArray();
    });
}

// The listed position of a task, or -1.
EMSCRIPTEN_KEEPALIVE int vx_rows_index_of(Handle view, char const* uid, std::uint32_t size)
{
    auto const v = held<RowView>(view);
    if (!v) return -1;
    return static_cast<int>(v->listedIndexOf(input(uid, size)));
}

// The links between listed rows: seven 32-bit numbers each (from, to, type
// 0..3 for FS, SS, FF, SF, then the days of both bars, ends exclusive).
EMSCRIPTEN_KEEPALIVE char const* vx_rows_links(Handle view)
{
    auto const v = held<RowView>(view);
    if (!v) return refusedText(kPlanNoLongerOpen);
    std::vector<ListedLink> const links = v->links();
    std::string out(links.size() * 7 * sizeof(std::int32_t), '\0');
    char* at = out.data();
    for (ListedLink const& l : links) {
        std::int32_t const values[7] = {static_cast<std::int32_t>(l.from), static_cast<std::int32_t>(l.to),
            static_cast<std::int32_t>(l.type), l.fromStart, l.fromEnd, l.toStart, l.toEnd};
        std::memcpy(at, values, sizeof values);
        at += sizeof values;
    }
    return answer(std::move(out));
}

// Whether two views list the same rows in the same outline and open states.
EMSCRIPTEN_KEEPALIVE int vx_rows_same(Handle a, Handle b)
{
    auto const x = held<RowView>(a);
    auto const y = held<RowView>(b);
    return x && y && x->sameListing(*y) ? 1 : 0;
}

// The edits of a bar drag's final event, or of a value changed on the chart
// (event as JSON: uid, inProgress, text, progress, start, end, diff), as a
// JSON array of edits.
EMSCRIPTEN_KEEPALIVE char const* vx_rows_task_update(
    Handle view, char const* text, std::uint32_t size, char const* unit, std::uint32_t unitSize)
{
    auto const v = held<RowView>(view);
    if (!v) return refusedText(kPlanNoLongerOpen);
    json::Value const event = json::parse(input(text, size));
    if (!event.is_object()) return refusedText("A task update is a JSON object.");
    TaskUpdate const update = updateOf(event);
    std::optional<BarRow> const bar = v->shownBar(update.uid);
    std::optional<ShownTaskRow> const row = bar ? std::optional(shownRow(*v, *bar)) : std::nullopt;
    std::string_view lengthUnit = input(unit, unitSize);
    if (lengthUnit.empty()) lengthUnit = "day";
    std::vector<EditOperation> const edits = taskUpdateEdits(update, row ? &*row : nullptr, v->calendar(), lengthUnit);
    return answerJson([&](JsonWriter& j) { writeEdits(j, edits); });
}

// The tooltip of a listed row (JSON in: uid, editable, baselineName, why), or
// of a link (JSON in: source, target, type), as JSON; null for neither.
EMSCRIPTEN_KEEPALIVE char const* vx_rows_tooltip(Handle view, char const* text, std::uint32_t size)
{
    auto const v = held<RowView>(view);
    if (!v) return refusedText(kPlanNoLongerOpen);
    json::Value const request = json::parse(input(text, size));
    if (auto source = json::textAt(request, "source")) {
        auto nameOf = [&](std::string const& uid) {
            std::int64_t const row = v->model().rowOf(uid);
            return row < 0 ? std::string() : v->model().tasks[static_cast<std::size_t>(row)].title.str();
        };
        std::string const target = json::textAt(request, "target").value_or("");
        LinkType const type = linkTypeFromCode(json::textAt(request, "type").value_or("FS"));
        return answerJson([&](JsonWriter& j) { writeTooltip(j, linkTooltip(nameOf(*source), nameOf(target), type)); });
    }
    std::int64_t const listed = v->listedIndexOf(json::textAt(request, "uid").value_or(""));
    if (listed < 0) return answer(std::string_view("null"));
    TooltipModel const tip =
        barTooltip(v->row(static_cast<std::size_t>(listed)), json::booleanAt(request, "editable").value_or(true),
            json::textAt(request, "baselineName").value_or(""), json::textAt(request, "why").value_or(""));
    return answerJson([&](JsonWriter& j) { writeTooltip(j, tip); });
}
}
