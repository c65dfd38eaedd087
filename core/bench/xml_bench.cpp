// Speed of Project XML reading and writing on a generated plan of 10,000 leaf
// tasks (see tests/support/plan_generator.h): warm (the reader and the output
// buffer reused, as the worker reuses them) and cold (fresh ones every time).

#include "support/plan_generator.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vx;

std::string const& generatedXml()
{
    static std::string const xml = writeProjectXml(*testing::generatePlan({10000, 1}));
    return xml;
}

void BM_XmlRead(benchmark::State& state)
{
    std::string const& xml = generatedXml();
    ProjectXmlReader reader;
    for (auto _ : state) {
        ProjectXmlRead read = reader.readBytes(xml);
        benchmark::DoNotOptimize(read.value().get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_XmlRead)->Name("Xml/Read10k")->Unit(benchmark::kMillisecond);

void BM_XmlReadCold(benchmark::State& state)
{
    std::string const& xml = generatedXml();
    for (auto _ : state) {
        ProjectXmlRead read = readProjectXmlBytes(xml);
        benchmark::DoNotOptimize(read.value().get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_XmlReadCold)->Name("Xml/Read10kCold")->Unit(benchmark::kMillisecond);

void BM_XmlWrite(benchmark::State& state)
{
    ProjectRef const plan = readProjectXml(generatedXml()).value();
    std::string out;
    for (auto _ : state) {
        out.clear();
        writeProjectXml(*plan, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_XmlWrite)->Name("Xml/Write10k")->Unit(benchmark::kMillisecond);

void BM_XmlWriteCold(benchmark::State& state)
{
    ProjectRef const plan = readProjectXml(generatedXml()).value();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string out = writeProjectXml(*plan);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_XmlWriteCold)->Name("Xml/Write10kCold")->Unit(benchmark::kMillisecond);

}  // namespace
