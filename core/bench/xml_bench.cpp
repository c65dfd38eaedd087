// Speed of Project XML reading and writing on a generated plan of 10,000
// tasks (see tests/support/plan_generator.h): warm (the reader and the output
// buffer reused, as the worker reuses them), with a new reader or buffer each
// run, and first (one run, first thing in a fresh process; the script runs
// several). Freeing what a read made is timed with it.

#include "support/plan_generator.h"
#include "timing.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vx;

constexpr std::size_t kTasks = 10000;

std::string const& generatedXml()
{
    static std::string const xml = writeProjectXml(*testing::generatePlan({kTasks, 1}));
    return xml;
}

void countBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["tasks"] = static_cast<double>(kTasks);
}

void BM_XmlRead(benchmark::State& state)
{
    std::string const& xml = generatedXml();
    ProjectXmlReader reader;
    for (auto _ : state) {
        ProjectXmlRead read = reader.readBytes(xml);
        benchmark::DoNotOptimize(read.value().get());
    }
    countBytes(state, xml.size());
}
BENCHMARK(BM_XmlRead)->Name("Xml/Read10k")->Unit(benchmark::kMillisecond);

// A new reader for every file: its buffers are made afresh each time.
void BM_XmlReadNewReader(benchmark::State& state)
{
    std::string const& xml = generatedXml();
    std::size_t tasks = 0;
    for (auto _ : state) {
        ProjectXmlRead read = readProjectXmlBytes(xml);
        tasks = read.value()->tasks.size();
        benchmark::DoNotOptimize(tasks);
    }
    countBytes(state, xml.size());
    if (tasks != kTasks)
        state.SkipWithError(("the generated file did not read back whole: " + std::to_string(tasks)).c_str());
}
BENCHMARK(BM_XmlReadNewReader)->Name("Xml/Read10kNewReader")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlReadNewReader)->Name("Xml/Read10kFirst")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State& state)
{
    ProjectRef const plan = readProjectXml(generatedXml()).value();
    std::string out;
    for (auto _ : state) {
        out.clear();
        writeProjectXml(*plan, out);
        benchmark::DoNotOptimize(out.data());
    }
    countBytes(state, out.size());
}
BENCHMARK(BM_XmlWrite)->Name("Xml/Write10k")->Unit(benchmark::kMillisecond);

// A new output buffer for every save.
void BM_XmlWriteNewBuffer(benchmark::State& state)
{
    ProjectRef const plan = readProjectXml(generatedXml()).value();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string out = writeProjectXml(*plan);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    countBytes(state, size);
}
BENCHMARK(BM_XmlWriteNewBuffer)->Name("Xml/Write10kNewBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriteNewBuffer)->Name("Xml/Write10kFirst")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
