// Measures how the core reads a real Project XML file (scripts/probe).
//
//   probe FILE [--dates] [--write OUT]
//     one JSON line: tasks, links, resources, bytes, read_ms, schedule_ms,
//     write_ms, read_mb_s, roundtrip_equal, error. With --dates, then one line
//     per leaf task after rescheduling: uid, start, finish. With --write, the
//     plan read is written to OUT by the writer.
//   probe --generate TASKS OUT
//     writes a generated plan of TASKS tasks, summaries included (the tests'
//     plan generator), to OUT, for the benchmarks.

#include "model/plan_json.h"
#include "schedule/reschedule.h"
#include "support/plan_generator.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never steps back, so a change of the system time cannot distort a measurement.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Quotes the text as a JSON string. Bytes from 0x80 up are copied unchanged, so UTF-8 input stays
// UTF-8.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test for
        // control characters below; the cast prevents that.
        auto const u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            // The escape takes 6 characters and a terminator, so 8 bytes are enough: a line feed
            // becomes a backslash followed by u000a.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// Three decimals, so 1.5 gives 1.500. The result goes into the JSON unquoted and needs a point as
// its decimal mark, which the C locale a program starts in provides.
std::string fixed(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", x);
    return text;
}

bool writeFile(char const* path, std::string const& bytes)
{
    // Binary mode keeps line ends as they are. If the path cannot be opened, the stream is already
    // failed, the write does nothing and the answer is false.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage()
{
    std::fprintf(stderr, "usage: probe FILE [--dates] [--write OUT]\n       probe --generate TASKS OUT\n");
    return 2;
}

// Whole days since 1970-01-01 UTC: second 86399 is still day 0 and second 86400 is day 1.
vx::Day todayUtc()
{
    std::time_t const now = std::time(nullptr);
    return static_cast<vx::Day>(now / 86400);
}

}  // namespace

// Exit status 2 means wrong arguments and 1 a file that could not be opened or written. A file
// that opens but is no readable plan still ends with 0 and reports its problem in the JSON line,
// so callers must look at `error`.
int main(int argc, char** argv)
{
    // With any other number of arguments, --generate falls through to the loop below, which
    // rejects it as an unknown option.
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        vx::testing::PlanShape shape;
        shape.tasks = std::strtoull(argv[2], nullptr, 10);
        if (!writeFile(argv[3], vx::writeProjectXml(*vx::testing::generatePlan(shape)))) {
            std::fprintf(stderr, "probe: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    char const* file = nullptr;
    char const* writeTo = nullptr;
    bool dates = false;
    // --write takes the next argument whatever it looks like. As the last argument it fails that
    // test, starts with a dash and so ends in the usage message, as does a second file name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dates") == 0)
            dates = true;
        else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc)
            writeTo = argv[++i];
        else if (!file && argv[i][0] != '-')
            file = argv[i];
        else
            return usage();
    }
    if (!file) return usage();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "probe: cannot read %s\n", file);
        return 1;
    }
    // The file is loaded in full before the clock starts, so read_ms covers parsing without disk
    // time.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string const bytes = buffer.str();

    auto start = Clock::now();
    vx::ProjectXmlRead const read = vx::readProjectXmlBytes(bytes);
    double const readMs = msSince(start);
    if (!read.ok()) {
        // Prints the same keys as the success line below, with null for what was not measured, so
        // one parser handles both.
        std::printf("{\"tasks\":0,\"links\":0,\"resources\":0,\"bytes\":%zu,\"read_ms\":%s,\"schedule_ms\":null,"
                    "\"write_ms\":null,\"read_mb_s\":null,\"roundtrip_equal\":false,\"error\":%s}\n",
            bytes.size(), fixed(readMs).c_str(), jsonString(read.sentence()).c_str());
        return 0;
    }
    // Refers to the project that `read` holds, so `read` must stay alive as long as `plan` is
    // used.
    vx::Project const& plan = *read.value();
    std::size_t links = 0;
    for (auto const& task : plan.tasks) links += task.predecessorLinks.size();

    start = Clock::now();
    vx::RescheduleResult const scheduled = vx::rescheduleProject(read.value(), todayUtc());
    double const scheduleMs = msSince(start);

    start = Clock::now();
    // Writes the plan as it was read, not the rescheduled one; new dates appear solely in the
    // --dates lines.
    std::string const written = vx::writeProjectXml(plan);
    double const writeMs = msSince(start);

    // Equal as far as the writer can tell: the plan read back from what was
    // written writes the very same text.
    vx::ProjectXmlRead const again = vx::readProjectXml(written);
    // The && keeps value() from being used when the second read failed. The comparison is between
    // two outputs of the writer, not with the bytes of the input file.
    bool const roundtripEqual = again.ok() && vx::writeProjectXml(*again.value()) == written;

    // A megabyte is 10^6 bytes here: 5,000,000 bytes read in 250 ms give 5 / 0.25 = 20.000. A read
    // time of 0 gives 0.000 instead of a division by zero.
    std::printf("{\"tasks\":%zu,\"links\":%zu,\"resources\":%zu,\"bytes\":%zu,\"read_ms\":%s,\"schedule_ms\":%s,"
                "\"write_ms\":%s,\"read_mb_s\":%s,\"roundtrip_equal\":%s,\"error\":null}\n",
        plan.tasks.size(), links, plan.resources.size(), bytes.size(), fixed(readMs).c_str(), fixed(scheduleMs).c_str(),
        fixed(writeMs).c_str(),
        fixed(readMs > 0 ? static_cast<double>(bytes.size()) / 1e6 / (readMs / 1000) : 0).c_str(),
        roundtripEqual ? "true" : "false");

    // Comes after the JSON line, so a failed write still leaves the measurements on standard
    // output, but the dates are then not printed.
    if (writeTo && !writeFile(writeTo, written)) {
        std::fprintf(stderr, "probe: cannot write %s\n", writeTo);
        return 1;
    }
    if (dates) {
        vx::TaskList const& tasks = scheduled.project->tasks;
        for (std::size_t row = 0; row < tasks.size(); ++row) {
            // Skips summary tasks, which leaves the leaf tasks in row order.
            if (vx::hasSubtasks(tasks, row)) continue;
            vx::ProjectTask const& task = tasks[row];
            // A task without a start or finish prints an empty string, so each line has the same
            // three keys.
            std::printf("{\"uid\":%s,\"start\":%s,\"finish\":%s}\n", jsonString(task.uid.view()).c_str(),
                jsonString(task.start.empty() ? "" : task.start.text()).c_str(),
                jsonString(task.finish.empty() ? "" : task.finish.text()).c_str());
        }
    }
    return 0;
}
