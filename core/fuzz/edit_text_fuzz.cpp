// Fuzzes the texts users type into the edits: predecessor cells, resource
// name lists, the fields of the editing dialogs and the resource sheet's
// cells, and the lower-casing and collation every name goes through; and
// what the page sends and stores as JSON: edits, view queries and the task
// table's column preferences.
// Any bytes must be answered (a parse or a refusal), never crash, and the
// predecessors the table writes must read back as the same links.

#include "base/unicode_text.h"
#include "details/bulk_edit.h"
#include "details/resource_sheet.h"
#include "details/task_details.h"
#include "edit/edit_json.h"
#include "edit/resources.h"
#include "edit/task_links.h"
#include "edit/view_edits.h"
#include "view/row_view.h"
#include "view/task_columns.h"
#include "xml/text_decoding.h"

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

// Two tasks under a summary, a number and a date field, one resource of each kind.
vx::ProjectRef const& dialogPlan()
{
    static vx::ProjectRef const plan = [] {
        vx::Project p;
        std::vector<vx::TaskRef> tasks;
        for (char const* uid : {"1", "2", "3"}) {
            vx::ProjectTask t;
            t.uid = uid;
            t.name = std::string("Task ") + uid;
            t.outlineLevel = uid[0] == '1' ? 1 : 2;
            t.start = "2025-03-03T08:00:00";
            t.finish = "2025-03-05T17:00:00";
            t.estimatedHours = 24;
            tasks.push_back(vx::makeTask(std::move(t)));
        }
        p.tasks = vx::renumberTasks(vx::TaskList(std::move(tasks)));
        vx::ExtendedAttribute number;
        number.fieldId = "188743767";
        number.name = "Cost";
        number.fieldType = vx::FieldType::NUMBER;
        vx::ExtendedAttribute date = number;
        date.fieldId = "188743945";
        date.fieldType = vx::FieldType::DATE;
        p.extendedAttributes = vx::List<vx::ExtendedAttribute>({number, date});
        std::vector<vx::ProjectResource> resources;
        for (auto type : {vx::ResourceType::Work, vx::ResourceType::Material, vx::ResourceType::Cost}) {
            vx::ProjectResource r;
            r.uid = std::to_string(resources.size() + 1);
            r.name = "R" + r.uid.str();
            r.type = type;
            r.standardRateFormat = 3;
            resources.push_back(r);
        }
        p.resources = vx::List<vx::ProjectResource>(std::move(resources));
        return vx::makeProject(std::move(p));
    }();
    return plan;
}

// Every field of the dialogs and the sheet takes the text; what they send is
// an edit the core reads back.
void typeIntoTheDialogs(std::string_view text)
{
    vx::Project const& plan = *dialogPlan();
    auto readsBack = [](vx::EditOperation const& edit) {
        if (vx::editFromJson(vx::editToJson(edit)).outcome != vx::EditReading::Outcome::read) __builtin_trap();
    };
    vx::SummarySplit const selection = vx::splitSummaries(plan, {"1", "2", "3"});
    vx::CommonValues const common = vx::commonValues(plan, selection, 480, vx::AssignedNames(plan));
    vx::BulkForm form = vx::startingForm(common);
    for (char const* key : {"duration", "start", "percent", "milestone", "ctype", "cmode", "cdate", "deadline",
             "resources", "cf:188743767", "cf:188743945"}) {
        form.texts[key] = std::string(text);
        form.touched.insert(key);
    }
    vx::BulkCollection const collected = vx::collectBulkChanges(plan, common, form);
    if (collected.problems.empty())
        if (auto batch = vx::bulkEdits(plan, selection, collected.changes)) readsBack(*batch);
    for (vx::ExtendedAttribute const& field : plan.extendedAttributes)
        if (auto commit = vx::customValueCommit(plan.tasks[1], field, text); commit.edit) readsBack(*commit.edit);
    for (vx::ProjectResource const& resource : plan.resources)
        for (auto column : {vx::SheetColumn::name, vx::SheetColumn::kind, vx::SheetColumn::email,
                 vx::SheetColumn::maxUnits, vx::SheetColumn::standardRate})
            if (auto commit = vx::resourceCellCommit(resource, column, text, 480); commit.edit) readsBack(*commit.edit);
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
    // The page sends UTF-8 only (what a user types is a JavaScript string).
    vx::Utf8Check utf8;
    utf8.extend(text, text.size());
    if (utf8.checked() == text.size()) typeIntoTheDialogs(text);
    std::string_view const half = text.substr(0, size / 2);
    int const forward = vx::compareCollated(half, text.substr(size / 2));
    int const backward = vx::compareCollated(text.substr(size / 2), half);
    if ((forward < 0) != (backward > 0)) __builtin_trap();
    return 0;
}
