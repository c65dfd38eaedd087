// Chart models across the boundary: what the views draw of a plan. The page
// reads a model's facts once per value, its tasks by row ranges, and the
// choices its menus and columns offer.

#include "boundary.h"

#include "base/json_input.h"
#include "base/json_writer.h"
#include "edit/task_links.h"
#include "view/chart_model.h"
#include "view/gantt_look.h"
#include "view/gantt_texts.h"
#include "view/task_columns.h"
#include "view/task_filter.h"
#include "view/view_json.h"
#include "view/view_json_input.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <set>

using namespace vx;
using namespace vx::wasm;

namespace {

// The rows of the tasks whose row numbers a predecessor text names: a plan of
// 100k rows is not indexed in full for a cell of three numbers.
RowNumberToUid rowNumbersNamed(ChartModel const& model, std::string_view text)
{
    std::set<std::string, std::less<>> named;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::size_t const start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        named.emplace(text.substr(start, i - start));
    }
    RowNumberToUid out;
    if (named.empty()) return out;
    for (ChartTask const& t : model.tasks)
        if (named.contains(t.rowNumber.view())) out.emplace(t.rowNumber.str(), t.uid.str());
    return out;
}

}  // namespace

extern "C" {

// The chart model of a plan, on its own: building it is most of a new
// session's work on a large plan, and the page takes it as a step of its own
// before the session over the same plan (vx_session_create).
EMSCRIPTEN_KEEPALIVE Handle vx_model_build(Handle plan)
{
    auto const project = held<Project>(plan);
    if (!project) return refuse(kPlanNoLongerOpen);
    return hold(buildChartModel(*project));
}

EMSCRIPTEN_KEEPALIVE std::uint32_t vx_model_task_count(Handle model)
{
    auto const m = held<ChartModel>(model);
    return m ? static_cast<std::uint32_t>(m->tasks.size()) : 0;
}

// What the editor and the legend need to know of a model, as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_model_facts(Handle model)
{
    return answerJsonOf<ChartModel>(model, [](JsonWriter& j, ChartModel const& m) {
        j.beginObject();
        j.text("name", m.name);
        j.nullableDay("startDate", m.startDate);
        j.nullableDay("endDate", m.endDate);
        j.numberKey("taskCount", static_cast<double>(m.tasks.size()));
        j.flag("hasResources", m.hasResources());
        j.numberKey("outlineDepth", outlineDepth(m));
        j.flag("hasFloatData", hasFloatData(m));
        j.flag("hasBaselineSpans", hasBaselineSpans(m));
        j.flag("hasOffPathZeroFloat", hasOffPathZeroFloat(m));
        j.nullableDay("baselineFinishMarker", baselineFinishMarkerDate(m));
        j.key("customFields");
        j.beginArray();
        for (ExtendedAttribute const& f : m.customFields) {
            j.beginObject();
            j.text("fieldId", f.fieldId);
            j.text("name", f.name);
            j.key("fieldType");
            j.string(fieldTypeName(f.fieldType));
            j.key("choices");
            writeTexts(j, customFieldChoices(f));
            j.endObject();
        }
        j.endArray();
        j.key("resourceNames");
        writeTexts(j, resourceDisplayNames(m));
        j.key("warnings");
        writeTexts(j, m.warnings);
        j.endObject();
    });
}

// What a plan opens at and the overview's counts, as JSON: apart from the
// facts, since each reads every task and no view redraws them after an edit.
EMSCRIPTEN_KEEPALIVE char const* vx_model_overview(Handle model)
{
    return answerJsonOf<ChartModel>(model, [](JsonWriter& j, ChartModel const& m) {
        j.beginObject();
        j.key("defaultScale");
        j.string(scaleName(defaultTimelineScale(m)));
        j.numberKey("completedDatedTasks", static_cast<double>(countCompletedDatedTasks(m)));
        j.key("status");
        planStatusSentence(m).write(j);
        j.endObject();
    });
}

// Rows [from, from + count) of the model's tasks as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_model_tasks_json(Handle model, std::uint32_t from, std::uint32_t count)
{
    return answerJsonOf<ChartModel>(model, [&](JsonWriter& j, ChartModel const& m) {
        std::size_t const first = std::min<std::size_t>(from, m.tasks.size());
        std::size_t const last = std::min<std::size_t>(first + count, m.tasks.size());
        j.beginArray();
        for (std::size_t i = first; i < last; ++i) writeChartTask(j, m.tasks[i], m);
        j.endArray();
    });
}

// The model row of a task, or -1.
EMSCRIPTEN_KEEPALIVE int vx_model_row_of(Handle model, char const* uid, std::uint32_t size)
{
    auto const m = held<ChartModel>(model);
    return m ? static_cast<int>(m->rowOf(input(uid, size))) : -1;
}

EMSCRIPTEN_KEEPALIVE char const* vx_model_phase_choices(Handle model)
{
    return answerJsonOf<ChartModel>(
        model, [](JsonWriter& j, ChartModel const& m) { writePhaseChoices(j, phaseChoices(m)); });
}

EMSCRIPTEN_KEEPALIVE char const* vx_model_resource_choices(Handle model)
{
    return answerJsonOf<ChartModel>(
        model, [](JsonWriter& j, ChartModel const& m) { writeResourceChoices(j, resourcesWithTaskCounts(m)); });
}

// The model's columns (with the Epic column when asked), or the choices the
// Columns and fields dialog lists (`choices`: without Epic).
EMSCRIPTEN_KEEPALIVE char const* vx_model_columns(Handle model, int withEpic)
{
    return answerJsonOf<ChartModel>(
        model, [&](JsonWriter& j, ChartModel const& m) { writeColumns(j, columnsFor(m, withEpic != 0)); });
}

// The days the timeline spans at a scale ("Day", "Week", "Month"), as JSON
// {start, end}, `today` standing for a model without dated tasks.
EMSCRIPTEN_KEEPALIVE char const* vx_model_timeline(Handle model, char const* scale, std::uint32_t size, int today)
{
    std::optional<TimelineScale> const s = scaleFromName(input(scale, size));
    if (!s) return refusedText("\"" + std::string(input(scale, size)) + "\" is not a timeline scale.");
    return answerJsonOf<ChartModel>(model, [&](JsonWriter& j, ChartModel const& m) {
        DayRange const span = timelineSpan(m, *s, clampDay(today));
        j.beginObject();
        j.numberKey("start", span.start);
        j.numberKey("end", span.end);
        j.endObject();
    });
}

// A task filter (JSON) with a phase that is gone and a depth that hides
// nothing dropped, as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_model_normalize_filter(Handle model, char const* text, std::uint32_t size)
{
    return answerJsonOf<ChartModel>(model, [&](JsonWriter& j, ChartModel const& m) {
        TaskFilter const n =
            normalizeTaskFilter(taskFilterOf(json::parse(input(text, size))), phaseChoices(m), outlineDepth(m));
        j.beginObject();
        j.flag("criticalOnly", n.criticalOnly);
        j.key("phaseId");
        j.string(n.phaseId);
        j.numberKey("maxLevel", n.maxLevel);
        j.key("from");
        j.string(n.from);
        j.key("to");
        j.string(n.to);
        j.endObject();
    });
}

// A Predecessors cell read against the model's row numbers: JSON {ok, links}
// or {ok: false, reason}.
EMSCRIPTEN_KEEPALIVE char const* vx_model_parse_predecessors(
    Handle model, char const* text, std::uint32_t size, double minutesPerDay)
{
    return answerJsonOf<ChartModel>(model, [&](JsonWriter& j, ChartModel const& m) {
        std::string_view const cell = input(text, size);
        auto const parsed = parsePredecessorText(cell, rowNumbersNamed(m, cell), minutesPerDay);
        j.beginObject();
        j.flag("ok", parsed.ok());
        if (!parsed.ok()) {
            j.key("reason");
            j.string(parsed.sentence());
        } else {
            j.key("links");
            j.beginArray();
            for (PredecessorLink const& link : parsed.value()) {
                j.beginObject();
                j.text("predecessorUid", link.predecessorUid);
                j.key("type");
                j.string(linkTypeCode(link.type));
                j.numberKey("lagDays", link.lagDays);
                j.optionalNumber("lagMinutes", link.lagMinutes);
                j.endObject();
            }
            j.endArray();
        }
        j.endObject();
    });
}

// A task's predecessor text from its links (JSON list of {predecessorUid,
// type, lagDays, lagMinutes}), written with the model's row numbers.
EMSCRIPTEN_KEEPALIVE char const* vx_model_format_predecessors(
    Handle model, char const* text, std::uint32_t size, double minutesPerDay)
{
    return answerJsonOf<ChartModel>(model, [&](JsonWriter& j, ChartModel const& m) {
        json::Value const list = json::parse(input(text, size));
        std::vector<PredecessorLink> links;
        UidToRowNumber rows;
        if (list.is_array()) {
            for (json::Value const& item : list) {
                std::optional<std::string> const uid = json::textAt(item, "predecessorUid");
                if (!uid) continue;
                PredecessorLink link;
                link.predecessorUid = *uid;
                link.type = linkTypeFromCode(json::textAt(item, "type").value_or("FS"));
                link.lagDays = json::numberAt(item, "lagDays").value_or(0);
                if (auto minutes = json::numberAt(item, "lagMinutes"))
                    link.lagMinutes = clampToInt64(roundHalf(*minutes));
                std::int64_t const row = m.rowOf(*uid);
                if (row >= 0 && !m.tasks[static_cast<std::size_t>(row)].rowNumber.empty())
                    rows.emplace(*uid, m.tasks[static_cast<std::size_t>(row)].rowNumber.str());
                links.push_back(std::move(link));
            }
        }
        j.string(formatPredecessors(links, rows, minutesPerDay));
    });
}
}
