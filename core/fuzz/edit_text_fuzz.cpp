// Fuzzes the texts users type into the edits: predecessor cells, resource
// name lists, and the lower-casing and collation every name goes through;
// and what the page sends and stores as JSON: edits, view queries and the
// task table's column preferences.
// Any bytes must be answered (a parse or a refusal), never crash, and the
// predecessors the table writes must read back as the same links.

#include "base/unicode_text.h"
#include "edit/edit_json.h"
#include "edit/resources.h"
#include "edit/task_links.h"
#include "edit/view_edits.h"
#include "view/row_view.h"
#include "view/task_columns.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr double kMinutesPerDay = 480;

// The same tasks and kinds in the same order, each lag as close as the text
// allows: it writes lags in hundredths of a day and reads whole minutes.
bool sameLinks(std::vector<vx::PredecessorLink> const& read, std::vector<vx::PredecessorLink> const& again)
{
    if (read.size() != again.size()) return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        vx::PredecessorLink const& a = read[i];
        vx::PredecessorLink const& b = again[i];
        double const lag = static_cast<double>(a.lagMinutes.value_or(0));
        double const tolerance = 0.005 * kMinutesPerDay + 0.5 + 1e-12 * std::abs(lag);
        if (a.predecessorUid != b.predecessorUid || a.type != b.type ||
            std::abs(static_cast<double>(b.lagMinutes.value_or(0)) - lag) > tolerance)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    static vx::RowNumberToUid const rows {{"1", "10"}, {"2", "20"}, {"30", "300"}};
    auto const parsed = vx::parsePredecessorText(text, rows, kMinutesPerDay);
    if (parsed.ok()) {
        vx::UidToRowNumber const back {{"10", "1"}, {"20", "2"}, {"300", "30"}};
        std::string const written = vx::formatPredecessors(parsed.value(), back, kMinutesPerDay);
        auto const again = vx::parsePredecessorText(written, rows, kMinutesPerDay);
        if (!again.ok() || !sameLinks(parsed.value(), again.value())) __builtin_trap();
    }
    for (auto const& name : vx::splitResourceNames(text)) (void)vx::lowerCaseText(name);
    vx::EditReading const edit = vx::editFromJson(text);
    // What the core reads, it writes back as an edit it reads again.
    if (edit.edit && vx::editFromJson(vx::editToJson(*edit.edit)).outcome != vx::EditReading::Outcome::read)
        __builtin_trap();
    (void)vx::rowQueryFromJson(text, nullptr);
    (void)vx::parseColumnWidths(text, vx::columnIds());
    (void)vx::columnWidthsFromKit(text);
    (void)vx::readHiddenColumns(text, text);
    (void)vx::parsePaneWidth(text);
    (void)vx::parseCellNumber(text);
    std::string_view const half = text.substr(0, size / 2);
    int const forward = vx::compareCollated(half, text.substr(size / 2));
    int const backward = vx::compareCollated(text.substr(size / 2), half);
    if ((forward < 0) != (backward > 0)) __builtin_trap();
    return 0;
}
