// Edit sessions across the boundary. An edit goes in as a small JSON text and
// answers a new session (the same one when nothing changed); the page reads
// the session's few facts once per value, and learns which rows an edit
// changed instead of reading the plan again.

#include "boundary.h"

#include "base/json_writer.h"
#include "edit/edit_json.h"
#include "edit/edit_session.h"
#include "view/gantt_texts.h"
#include "view/plan_changes.h"
#include "view/view_json.h"

#include <emscripten/emscripten.h>

using namespace vx;
using namespace vx::wasm;

namespace {

Handle answerSession(EditSessionRef session)
{
    return hold(std::move(session));
}

template <class Step>
Handle stepped(Handle session, Step step)
{
    auto const s = held<EditSession>(session);
    if (!s) return refuse(kPlanNoLongerOpen);
    return answerSession(step(s));
}

void writeSchedule(JsonWriter& j, RescheduleSummary const& s)
{
    j.beginObject();
    j.key("projectStart");
    j.string(s.projectStart);
    j.key("projectFinish");
    j.string(s.projectFinish);
    j.flag("cyclic", s.cyclic);
    j.numberKey("criticalCount", static_cast<double>(s.criticalCount));
    j.key("warnings");
    j.beginArray();
    for (auto const& w : s.warnings) j.string(w);
    j.endArray();
    j.key("constraintViolations");
    j.beginArray();
    for (auto const& v : s.constraintViolations) {
        j.beginObject();
        j.text("taskUid", v.taskId);
        j.key("message");
        j.string(v.message);
        j.endObject();
    }
    j.endArray();
    j.key("deadlineMisses");
    j.beginArray();
    for (auto const& m : s.deadlineMisses) {
        j.beginObject();
        j.text("taskUid", m.taskId);
        j.key("deadline");
        j.string(dayKey(m.deadline));
        j.key("computedFinish");
        j.string(dayKey(m.computedFinish));
        j.numberKey("daysLate", static_cast<double>(m.daysLate));
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

}  // namespace

extern "C" {

// A new session over a plan. `model`, when not 0, is the chart model built of
// this very plan by vx_model_build (a large plan's model is then a step of its
// own for the page); else the model is built here. `savedKind`: 0 the plan
// itself is saved, 1 it never was (a recovery copy), 2 `saved` names the saved
// plan. `today` is a fixed current day (days since 1970-01-01) when `hasToday`.
EMSCRIPTEN_KEEPALIVE Handle vx_session_create(
    Handle plan, Handle model, int savedKind, Handle saved, int hasToday, int today)
{
    auto const project = held<Project>(plan);
    if (!project) return refuse(kPlanNoLongerOpen);
    ChartModelRef builtModel;
    if (model != 0) {
        builtModel = held<ChartModel>(model);
        if (!builtModel) return refuse(kPlanNoLongerOpen);
    }
    std::optional<ProjectRef> savedPlan;
    if (savedKind == 1) savedPlan = ProjectRef();
    if (savedKind == 2) {
        savedPlan = held<Project>(saved);
        if (!*savedPlan) return refuse(kPlanNoLongerOpen);
    }
    std::optional<Day> fixedToday;
    if (hasToday) fixedToday = clampDay(today);
    return answerSession(createEditSession(project, std::move(builtModel), std::move(savedPlan), fixedToday));
}

// Applies one edit (JSON). A refused edit answers a session carrying its
// refusal; only a text that is no edit at all is refused here.
EMSCRIPTEN_KEEPALIVE Handle vx_session_apply(Handle session, char const* text, std::uint32_t size)
{
    auto const s = held<EditSession>(session);
    if (!s) return refuse(kPlanNoLongerOpen);
    EditReading reading = editFromJson(input(text, size));
    switch (reading.outcome) {
    case EditReading::Outcome::read: return answerSession(applySessionEdit(s, *reading.edit));
    case EditReading::Outcome::refused: return answerSession(refuseSessionEdit(s, std::move(reading.reason)));
    case EditReading::Outcome::malformed: break;
    }
    return refuse(std::move(reading.reason));
}

EMSCRIPTEN_KEEPALIVE Handle vx_session_undo(Handle session)
{
    return stepped(session, [](EditSessionRef const& s) { return undoSession(s); });
}

EMSCRIPTEN_KEEPALIVE Handle vx_session_redo(Handle session)
{
    return stepped(session, [](EditSessionRef const& s) { return redoSession(s); });
}

EMSCRIPTEN_KEEPALIVE Handle vx_session_undo_to(Handle session, Handle plan)
{
    auto const project = held<Project>(plan);
    if (!project) return refuse(kPlanNoLongerOpen);
    return stepped(session, [&](EditSessionRef const& s) { return undoSessionTo(s, project); });
}

// Marks saved the plan that was written (which may be older than the
// session's current plan).
EMSCRIPTEN_KEEPALIVE Handle vx_session_mark_saved(Handle session, Handle plan)
{
    auto const written = held<Project>(plan);
    if (!written) return refuse(kPlanNoLongerOpen);
    return stepped(session, [&](EditSessionRef const& s) { return markSessionSaved(s, written); });
}

EMSCRIPTEN_KEEPALIVE Handle vx_session_clear_focus(Handle session)
{
    return stepped(session, [](EditSessionRef const& s) { return clearSessionFocus(s); });
}

EMSCRIPTEN_KEEPALIVE Handle vx_session_clear_refusal(Handle session)
{
    return stepped(session, [](EditSessionRef const& s) { return clearSessionRefusal(s); });
}

EMSCRIPTEN_KEEPALIVE Handle vx_session_plan(Handle session)
{
    auto const s = held<EditSession>(session);
    if (!s) return refuse(kPlanNoLongerOpen);
    return hold(s->project);
}

EMSCRIPTEN_KEEPALIVE Handle vx_session_model(Handle session)
{
    auto const s = held<EditSession>(session);
    if (!s) return refuse(kPlanNoLongerOpen);
    return hold(s->model);
}

// The session's facts as JSON: undo and redo labels, refusal, focus, dirty,
// whether any plan of it was ever saved (a recovered plan never was, until a
// save), how many tasks the last edit moved, and the last reschedule's summary.
EMSCRIPTEN_KEEPALIVE char const* vx_session_facts(Handle session)
{
    return answerJsonOf<EditSession>(session, [](JsonWriter& j, EditSession const& s) {
        j.beginObject();
        j.nullableString("undoLabel", undoLabel(s));
        j.nullableString("redoLabel", redoLabel(s));
        j.nullableString("refusal", s.refusal);
        j.nullableString("focusUid", s.focusUid);
        j.flag("dirty", isSessionDirty(s));
        j.flag("hasSavedPlan", s.saved != nullptr);
        j.numberKey("movedCount", static_cast<double>(s.moved.size()));
        j.numberKey("minutesPerDay", s.minutesPerDay);
        j.endObject();
    });
}

// The last reschedule's summary, as JSON (null before any). Apart from the
// facts: on a large plan it lists thousands of missed deadlines and broken
// constraints, which no view reads on an edit's way to the screen.
EMSCRIPTEN_KEEPALIVE char const* vx_session_schedule(Handle session)
{
    return answerJsonOf<EditSession>(session, [](JsonWriter& j, EditSession const& s) {
        if (s.schedule)
            writeSchedule(j, *s.schedule);
        else
            j.null();
    });
}

// The tasks the last edit's reschedule moved, as JSON.
EMSCRIPTEN_KEEPALIVE char const* vx_session_moved(Handle session)
{
    return answerJsonOf<EditSession>(session, [](JsonWriter& j, EditSession const& s) {
        j.beginArray();
        for (MovedTask const& m : s.moved) {
            j.beginObject();
            j.text("uid", m.uid);
            j.text("name", m.name);
            j.nullableString("fromStart", m.fromStart);
            j.nullableString("toStart", m.toStart);
            j.nullableString("fromFinish", m.fromFinish);
            j.nullableString("toFinish", m.toFinish);
            j.endObject();
        }
        j.endArray();
    });
}

// What changed between the plans of two sessions, as JSON: flags, and the
// uids of the rows whose values changed.
EMSCRIPTEN_KEEPALIVE char const* vx_session_changes(Handle before, Handle after)
{
    auto const a = held<EditSession>(before);
    auto const b = held<EditSession>(after);
    if (!a || !b) return refusedText(kPlanNoLongerOpen);
    PlanChanges const changes = planChanges(*a->project, *b->project);
    return answerJson([&](JsonWriter& j) {
        j.beginObject();
        j.flag("same", changes.same);
        j.flag("structure", changes.structure);
        j.flag("fields", changes.fields);
        j.flag("resources", changes.resources);
        j.flag("plan", changes.plan);
        j.flag("calendar", changes.calendar);
        j.key("uids");
        j.beginArray();
        for (std::size_t row : changes.rows) j.string(b->project->tasks[row].uid.view());
        j.endArray();
        j.endObject();
    });
}

// The note on the tasks the last edit moved (at most `limit` named), as
// JSON, or null when it moved none.
EMSCRIPTEN_KEEPALIVE char const* vx_session_moved_note(Handle session, std::uint32_t limit)
{
    return answerJsonOf<EditSession>(
        session, [&](JsonWriter& j, EditSession const& s) { writeMovedNote(j, movedTasksNote(s.moved, limit)); });
}
}
