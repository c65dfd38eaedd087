// Edits, undo and the task query on generated plans of 10,000 and 100,000
// tasks. Every edit's time includes freeing the session it made, as the
// editor frees what an edit replaces.
//   Edits/OneEdit        one duration change that moves about 1,000 successors
//                        on a 10k-task plan: apply, reschedule, chart model,
//                        session step (warm: the session is built once)
//   Edits/EditAfterEdit  the same edit in a run of edits, each from the session
//                        the one before answered
//   Edits/OneEditCold    the same edit as the first one after a plan opens,
//                        once per process (the script runs several)
//   Edits/Batch          select all 10k tasks and set one field (a deadline),
//                        one batch through the session
//   Edits/UndoMemory     what a session with 100 undo steps holds, against
//                        one plan (counter memory_ratio)
//   Edits/Search, Edits/Sort, Edits/Filter    the task table on 100k rows
//   Edits/RowView        the rows a view lists on 100k rows, built anew
//   Edits/RowViewAfterEdit   the same after an edit of dates: the outline kept
//   Edits/PlanChanges    the rows an edit on 100k rows changed
// scripts/bench.d/edits turns these into the figures `make bench` prints.

#include "edit/edit_session.h"
#include "heap_bytes.h"
#include "support/plan_generator.h"
#include "view/chart_model.h"
#include "view/plan_changes.h"
#include "view/row_view.h"
#include "view/task_query.h"

#include "timing.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace vx {
namespace {

constexpr std::size_t kTasks10k = 10000;
constexpr std::size_t kTasks100k = 100000;
constexpr Day kToday = 19800;

ProjectRef makePlan10k()
{
    return testing::generatePlan({kTasks10k, 11, 200, 4});
}

ProjectRef plan10k()
{
    static ProjectRef const plan = makePlan10k();
    return plan;
}

// Rescheduled once, as a session's plan is after its first edit.
ProjectRef settled10k()
{
    static ProjectRef const plan = rescheduleProject(plan10k(), kToday).project;
    return plan;
}

// A leaf whose duration change moves the number of tasks closest to 1,000.
struct ChosenEdit {
    std::string uid;
    double days = 0;
    std::size_t moved = 0;
};

ChosenEdit const& editMovingAThousand()
{
    static ChosenEdit const chosen = [] {
        EditSessionRef const session = createEditSession(settled10k(), nullptr, std::nullopt, kToday);
        ChosenEdit best;
        TaskList const& tasks = settled10k()->tasks;
        for (std::size_t row = 0; row < tasks.size(); row += 41) {
            ProjectTask const& t = tasks[row];
            if (t.isSummary || t.percentComplete > 0 || !t.estimatedHours) continue;
            for (double longer : {20.0, 60.0, 120.0}) {
                double const days = *t.estimatedHours / 8 + longer;
                std::size_t const moved = applySessionEdit(session, SetDurationEdit {t.uid.str(), days})->moved.size();
                auto const distance = [](std::size_t m) { return std::abs(static_cast<double>(m) - 1000); };
                if (best.uid.empty() || distance(moved) < distance(best.moved)) best = {t.uid.str(), days, moved};
            }
        }
        return best;
    }();
    return chosen;
}

void OneEdit(benchmark::State& state)
{
    ChosenEdit const& edit = editMovingAThousand();
    EditSessionRef const session = createEditSession(settled10k(), nullptr, std::nullopt, kToday);
    for (auto _ : state) {
        EditSessionRef next = applySessionEdit(session, SetDurationEdit {edit.uid, edit.days});
        benchmark::DoNotOptimize(next);
    }
    state.counters["moved"] = static_cast<double>(edit.moved);
    bench::countTasks(state, *settled10k());
}
BENCHMARK(OneEdit)->Name("Edits/OneEdit")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

// The same edit in a user's run of edits: each starts from the session the one
// before answered, so the reschedule reads only the records the edit replaced.
// The edits take turns at two durations, so each one moves the same tasks.
void EditAfterEdit(benchmark::State& state)
{
    ChosenEdit const& edit = editMovingAThousand();
    double const shorter = std::max(1.0, edit.days - 60);
    EditSessionRef session = createEditSession(settled10k(), nullptr, std::nullopt, kToday);
    std::size_t turn = 0;
    // A session deep in its run: its undo history full, so each edit lets go
    // of the oldest step as it adds one, and memory stays as it is.
    for (std::size_t i = 0; i <= MAX_UNDO_STEPS; ++i)
        session = applySessionEdit(session, SetDurationEdit {edit.uid, turn++ % 2 == 0 ? edit.days : shorter});
    std::size_t moved = 0;
    for (auto _ : state) {
        double const days = turn++ % 2 == 0 ? edit.days : shorter;
        session = applySessionEdit(session, SetDurationEdit {edit.uid, days});
        moved = session->moved.size();
        benchmark::DoNotOptimize(session);
    }
    state.counters["moved"] = static_cast<double>(moved);
    bench::countTasks(state, *settled10k());
}
BENCHMARK(EditAfterEdit)->Name("Edits/EditAfterEdit")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

// The edit is chosen by trying hundreds of them, which would leave this
// process's memory and caches warm: a child process chooses it and answers
// it through a pipe, so this one meets the edit as a freshly opened plan does.
ChosenEdit editChosenElsewhere()
{
    int fds[2];
    if (::pipe(fds) != 0) return editMovingAThousand();
    pid_t const child = ::fork();
    if (child < 0) return editMovingAThousand();
    if (child == 0) {
        ::close(fds[0]);
        ChosenEdit const& chosen = editMovingAThousand();
        std::string const line = chosen.uid + " " + std::to_string(chosen.days) + " " + std::to_string(chosen.moved);
        bool const sent = ::write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChosenEdit chosen;
    char uid[128] = {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(answer.c_str(), "%127s %lf %zu", uid, &chosen.days, &chosen.moved) != 3)
        return editMovingAThousand();
    chosen.uid = uid;
    return chosen;
}

void OneEditCold(benchmark::State& state)
{
    ChosenEdit const edit = editChosenElsewhere();
    ProjectRef const settled = rescheduleProject(makePlan10k(), kToday).project;
    EditSessionRef const session = createEditSession(settled, nullptr, std::nullopt, kToday);
    for (auto _ : state) {
        EditSessionRef next = applySessionEdit(session, SetDurationEdit {edit.uid, edit.days});
        benchmark::DoNotOptimize(next);
    }
    state.counters["moved"] = static_cast<double>(edit.moved);
    bench::countTasks(state, *settled);
}
BENCHMARK(OneEditCold)->Name("Edits/OneEditCold")->Unit(benchmark::kMillisecond)->Iterations(1);

void Batch(benchmark::State& state)
{
    EditSessionRef const session = createEditSession(settled10k(), nullptr, std::nullopt, kToday);
    BatchEdit batch {"Bulk edit", {}};
    for (auto const& task : settled10k()->tasks) batch.edits.push_back(SetDeadlineEdit {task.uid.str(), "2025-06-30"});
    EditOperation const op(std::move(batch));
    for (auto _ : state) {
        EditSessionRef next = applySessionEdit(session, op);
        benchmark::DoNotOptimize(next);
        if (next->refusal) state.SkipWithError(next->refusal->c_str());
    }
    state.counters["edits"] = static_cast<double>(settled10k()->tasks.size());
    bench::countTasks(state, *settled10k());
}
BENCHMARK(Batch)->Name("Edits/Batch")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

using bench::heapBytesInUse;

// 100 everyday edits of single tasks: durations (rescheduled), progress,
// names and notes, on leaves spread over the plan.
void UndoMemory(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state) {
        malloc_trim(0);
        std::size_t const before = heapBytesInUse();
        ProjectRef plan = makePlan10k();
        plan = rescheduleProject(plan, kToday).project;
        std::size_t const onePlan = heapBytesInUse() - before;
        bench::countTasks(state, *plan);

        EditSessionRef session = createEditSession(plan, nullptr, std::nullopt, kToday);
        plan.reset();
        testing::SplitMix rng(5);
        std::size_t steps = 0;
        while (steps < MAX_UNDO_STEPS) {
            TaskList const& tasks = session->project->tasks;
            ProjectTask const& t = tasks[rng.below(tasks.size())];
            if (t.isSummary) continue;
            std::string const uid = t.uid.str();
            EditOperation op = RenameEdit {uid, t.name.str() + " (revised)"};
            switch (steps % 4) {
            case 0: op = SetDurationEdit {uid, 1 + static_cast<double>(rng.below(5))}; break;
            case 1: op = SetPercentCompleteEdit {uid, static_cast<double>(rng.below(101))}; break;
            case 2: op = SetNotesEdit {uid, "Checked on site, step " + std::to_string(steps)}; break;
            default: break;
            }
            EditSessionRef next = applySessionEdit(session, op);
            if (next->past.size() > session->past.size() || next->past.size() == MAX_UNDO_STEPS) ++steps;
            session = std::move(next);
        }
        std::size_t const held = heapBytesInUse() - before;
        ratio = static_cast<double>(held) / static_cast<double>(onePlan);
        state.counters["plan_mib"] = static_cast<double>(onePlan) / (1 << 20);
        state.counters["session_mib"] = static_cast<double>(held) / (1 << 20);
        benchmark::DoNotOptimize(session);
    }
    state.counters["memory_ratio"] = ratio;
}
BENCHMARK(UndoMemory)->Name("Edits/UndoMemory")->Unit(benchmark::kMillisecond)->Iterations(1);

// The task table of a 100k-task plan: rows, parents and cells from its chart
// model, as the table reads them.
struct Table {
    ChartModelRef model;
    OutlineRows outline;
    CellAt cellAt;
};

Table const& table100k()
{
    static Table const table = [] {
        Table t;
        t.model = buildChartModel(*testing::generatePlan({kTasks100k, 3, 200, 4}));
        t.outline = outlineRowsOf(*t.model);
        ChartModel const& m = *t.model;
        t.cellAt = [&m](std::size_t row, std::string_view key) {
            ChartTask const& task = m.tasks[row];
            if (key == "name") return CellValue::of(task.title.str());
            if (key == "duration")
                return task.estimatedHours ? CellValue::of(*task.estimatedHours / 8) : CellValue::blank();
            if (key == "start") return task.startDate ? CellValue::of(dayKey(*task.startDate)) : CellValue::blank();
            return CellValue::blank();
        };
        return t;
    }();
    return table;
}

void Search(benchmark::State& state)
{
    Table const& t = table100k();
    for (auto _ : state) {
        QueryResult r = findTasks(t.outline, "task 12");
        benchmark::DoNotOptimize(r);
    }
    state.counters["tasks"] = static_cast<double>(t.outline.rows.size());
}
BENCHMARK(Search)->Name("Edits/Search")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

void Sort(benchmark::State& state)
{
    Table const& t = table100k();
    for (auto _ : state) {
        std::vector<std::size_t> order = sortTaskTree(t.outline, SortState {"name", SortOrder::desc}, t.cellAt);
        benchmark::DoNotOptimize(order);
    }
    state.counters["tasks"] = static_cast<double>(t.outline.rows.size());
}
BENCHMARK(Sort)->Name("Edits/Sort")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

void Filter(benchmark::State& state)
{
    Table const& t = table100k();
    ColumnFilters filters;
    filters["duration"] = {ColumnFilter::Kind::number, "", 2.0, 5.0, "", ""};
    filters["start"] = {ColumnFilter::Kind::date, "", std::nullopt, std::nullopt, "2024-01-15", "2024-02-15"};
    for (auto _ : state) {
        QueryResult r = applyColumnFilters(t.outline, filters, t.cellAt);
        benchmark::DoNotOptimize(r);
    }
    state.counters["tasks"] = static_cast<double>(t.outline.rows.size());
}
BENCHMARK(Filter)->Name("Edits/Filter")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

// A 100k-task plan before and after a duration change a third of the way down.
struct EditedPlan {
    EditSessionRef before;
    EditSessionRef after;
};

EditedPlan const& edited100k()
{
    static EditedPlan const edited = [] {
        ProjectRef const plan = rescheduleProject(testing::generatePlan({kTasks100k, 3, 200, 4}), kToday).project;
        EditSessionRef const session = createEditSession(plan, nullptr, std::nullopt, kToday);
        TaskList const& tasks = plan->tasks;
        std::size_t row = tasks.size() / 3;
        while (tasks[row].isSummary) ++row;
        return EditedPlan {session, applySessionEdit(session, SetDurationEdit {tasks[row].uid.str(), 30})};
    }();
    return edited;
}

void RowViewBuild(benchmark::State& state)
{
    Table const& t = table100k();
    RowView::Source const source {t.model, defaultEngineCalendar(480), 480};
    for (auto _ : state) {
        RowViewRef view = RowView::build(source, {});
        benchmark::DoNotOptimize(view);
    }
    state.counters["rows"] = static_cast<double>(RowView::build(source, {})->listedCount());
    state.counters["tasks"] = static_cast<double>(t.model->tasks.size());
}
BENCHMARK(RowViewBuild)->Name("Edits/RowView")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

// After an edit of dates, the view of the next model keeps its outline.
void RowViewAfterEdit(benchmark::State& state)
{
    EditedPlan const& edited = edited100k();
    EditSessionRef const& session = edited.before;
    EditSessionRef const& next = edited.after;
    CalendarRef const calendar = engineCalendar(*session->project);
    RowViewRef const before = RowView::build({session->model, calendar, 480, session->project}, {});
    RowView::Source const after {next->model, calendar, 480, next->project};
    for (auto _ : state) {
        RowViewRef view = before->rebuilt(after, {});
        benchmark::DoNotOptimize(view);
    }
    state.counters["kept"] = before->rebuilt(after, {})->sharesLayout(*before) ? 1 : 0;
    bench::countTasks(state, *next->project);
}
BENCHMARK(RowViewAfterEdit)
    ->Name("Edits/RowViewAfterEdit")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::minTime(0.5));

void PlanChangesOf(benchmark::State& state)
{
    EditedPlan const& edited = edited100k();
    EditSessionRef const& session = edited.before;
    EditSessionRef const& next = edited.after;
    for (auto _ : state) {
        PlanChanges changes = planChanges(*session->project, *next->project);
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changed"] = static_cast<double>(planChanges(*session->project, *next->project).rows.size());
    bench::countTasks(state, *next->project);
}
BENCHMARK(PlanChangesOf)->Name("Edits/PlanChanges")->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(0.5));

}  // namespace
}  // namespace vx
