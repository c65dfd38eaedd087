// Speed of the exports on a generated 10k-task plan: the task table as CSV,
// and a full PDF of the chart (every page), from the editor's view to the
// file's bytes: the view's rows with every summary open, the layout, each
// page's display list and the PDF writer.

#include "export/chart_input.h"
#include "export/chart_writers.h"
#include "export/csv.h"
#include "support/plan_generator.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vx;

RowViewRef const& viewOf(std::size_t leaves)
{
    static std::map<std::size_t, RowViewRef> views;
    RowViewRef& view = views[leaves];
    if (view) return view;
    ProjectRef const& plan = testing::sharedPlan(leaves);
    RowView::Source source {buildChartModel(*plan), engineCalendar(*plan), minutesPerDayOf(*plan), plan};
    view = RowView::build(std::move(source), RowQuery {});
    return view;
}

void BM_TaskCsv(benchmark::State& state)
{
    ProjectRef const& plan = testing::sharedPlan(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string const csv = buildTaskCsv(*plan);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    state.counters["tasks"] = static_cast<double>(plan->tasks.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TaskCsv)->Name("Export/TaskCsv")->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ChartPdf(benchmark::State& state)
{
    RowViewRef const& view = viewOf(static_cast<std::size_t>(state.range(0)));
    ChartRequest request;
    request.options.title = "Generated plan";
    request.options.today = *dayFromCivil(2024, 3, 4);
    int pages = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ChartLayout const layout = layoutChart(view, request);
        std::string const pdf = toPdf(layout, layout.title, 1709539200000);
        pages = layout.pageCount;
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["rows"] = static_cast<double>(view->listedCount());
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChartPdf)->Name("Export/ChartPdf")->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
