// The views' small pure functions that hold no value of the core: column
// preferences, zoom, scale cells, the legend, the edit builders of the chart
// and the readings of cell texts. One entry takes {fn, args} as JSON and
// answers the function's result as JSON, so that a function needs a line
// here and one in web/core, not an export of its own.

#include "boundary.h"

#include "base/json_input.h"
#include "base/json_writer.h"
#include "details/field_hints.h"
#include "details/resource_sheet.h"
#include "edit/custom_fields.h"
#include "edit/edit_json.h"
#include "edit/resources.h"
#include "edit/task_links.h"
#include "edit/view_edits.h"
#include "view/cell_editors.h"
#include "view/gantt_look.h"
#include "view/task_columns.h"
#include "view/task_filter.h"
#include "view/task_query.h"
#include "view/view_json.h"
#include "view/view_json_input.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <functional>
#include <map>

using namespace vx;
using namespace vx::wasm;

namespace {

using json::Value;

// The arguments of a call, read by position; a missing or mistyped argument
// reads as its empty value.
class Args {
public:
    // Keeps a reference to the list, so the list must outlive the Args. vx_call meets this by
    // passing either a member of its request or a static empty array.
    explicit Args(Value const& list)
        : list_(list)
    {
    }
    // Every reader below goes through here, so this one check decides what a bad position means.
    // The index is tested before list_[i] because operator[] on a const array does no range check
    // of its own. With two arguments given, at(2) answers the null value, and the readers turn
    // that into "", 0, false or an empty list.
    Value const& at(std::size_t i) const
    {
        // Static because a reference to it is returned; a plain local would be gone by the time
        // the caller reads it.
        static Value const none;
        return list_.is_array() && i < list_.size() ? list_[i] : none;
    }
    // Folds a missing text and an empty one into "". Where the difference matters, use
    // optionalText.
    std::string text(std::size_t i) const { return json::text(at(i)).value_or(""); }
    // Keeps "not given" apart from "given but empty", which insertTaskEdit, fieldRightsMessage and
    // readHiddenColumns pass on to their functions.
    std::optional<std::string> optionalText(std::size_t i) const { return json::text(at(i)); }
    // A missing number reads as 0, which a caller can't tell from a real 0; optionalNumber keeps
    // the two apart.
    double number(std::size_t i) const { return json::number(at(i)).value_or(0); }
    std::optional<double> optionalNumber(std::size_t i) const { return json::number(at(i)); }
    bool flag(std::size_t i) const { return json::boolean(at(i)).value_or(false); }
    // Items that don't read as text are skipped, not replaced by "", so the result can be shorter
    // than the list and later items move up. Don't match it by index against another argument.
    std::vector<std::string> texts(std::size_t i) const
    {
        std::vector<std::string> out;
        if (at(i).is_array())
            for (Value const& item : at(i))
                if (auto t = json::text(item)) out.push_back(*t);
        return out;
    }
    // Anything but an object gives an empty map, and an entry whose value is no number is left out
    // rather than stored as 0.
    ColumnWidths widths(std::size_t i) const
    {
        ColumnWidths out;
        if (at(i).is_object())
            for (auto const& [id, w] : at(i).items())
                if (auto width = json::number(w)) out[id] = *width;
        return out;
    }
    // Gives one ColumnDef for each array item, in the same order, since a missing key takes a
    // default instead of dropping the column. A missing id becomes "", which no real column could
    // be matched by.
    std::vector<ColumnDef> columns(std::size_t i) const
    {
        std::vector<ColumnDef> out;
        if (!at(i).is_array()) return out;
        for (Value const& item : at(i)) {
            ColumnDef c;
            c.id = json::textAt(item, "id").value_or("");
            c.header = json::textAt(item, "header").value_or("");
            // c is new for each item, so c.width here is still ColumnDef's own default and not the
            // width of the column before.
            c.width = json::numberAt(item, "width").value_or(c.width);
            // Just the exact word "center" centres a column; a missing or unknown align reads as
            // left.
            c.align = json::textAt(item, "align") == "center" ? ColumnAlign::center : ColumnAlign::left;
            std::string const kind = json::textAt(item, "kind").value_or("text");
            // An unknown kind falls through to text, the same as a missing one, so a new filter
            // kind must be added here or its columns are filtered as text.
            c.kind = kind == "number" ? ColumnFilter::Kind::number
                : kind == "date"      ? ColumnFilter::Kind::date
                                      : ColumnFilter::Kind::text;
            c.locked = json::booleanAt(item, "locked").value_or(false);
            out.push_back(std::move(c));
        }
        return out;
    }

private:
    Value const& list_;
};

// Names are matched exactly and in lower case: "day" is found, "Day" is not. The timeline scale
// names are read by scaleFromName instead, so the two sets of names are not interchangeable.
std::optional<ScaleUnit> unitOf(std::string_view name)
{
    if (name == "day") return ScaleUnit::day;
    if (name == "week") return ScaleUnit::week;
    if (name == "month") return ScaleUnit::month;
    if (name == "year") return ScaleUnit::year;
    return std::nullopt;
}

// Writes exactly one JSON value either way. Null lets the page tell "no number" from 0.
void writeOptionalNumber(JsonWriter& j, std::optional<double> n)
{
    if (n)
        j.number(*n);
    else
        j.null();
}

// Year and month fall back each on its own: {"year": 2024} reads as January 2024 and {"month": 5}
// as May 1970. The casts drop a fraction.
YearMonth yearMonthArg(Value const& v)
{
    return {static_cast<int>(json::numberAt(v, "year").value_or(1970)),
        static_cast<int>(json::numberAt(v, "month").value_or(1))};
}

// Writes the same two keys that yearMonthArg reads, so the answer of yearMonthOf can be handed
// back as the argument of monthLabel.
void writeYearMonth(JsonWriter& j, YearMonth ym)
{
    j.beginObject();
    j.numberKey("year", ym.year);
    j.numberKey("month", ym.month);
    j.endObject();
}

// A workspace link's field rights; null for a local plan.
std::optional<FieldRights> rightsOf(Value const& value)
{
    // No rights and empty rights are different answers. Null gives nullopt, while {} gives rights
    // with both flags false and no shared ids, so don't turn one into the other.
    if (!value.is_object()) return std::nullopt;
    FieldRights rights;
    rights.project = json::booleanAt(value, "project").value_or(false);
    rights.shared = json::booleanAt(value, "shared").value_or(false);
    rights.sharedFieldIds = json::textsAt(value, "sharedFieldIds").value_or(std::vector<std::string>());
    return rights;
}

using Call = std::function<void(Args const&, JsonWriter&)>;

// The names and argument positions in this table are the contract with the page: renaming an entry
// or moving an argument breaks its callers at run time, not at compile time. Names must be unique
// as well, because a map built from a list with a repeated key keeps one of the two entries and
// reports nothing.
std::map<std::string, Call, std::less<>> const& calls()
{
    // Built on the first call and kept from then on, so the iterators vx_call takes from it stay
    // valid.
    static std::map<std::string, Call, std::less<>> const table {
        {"look", [](Args const&, JsonWriter& j) { writeLook(j); }},
        {"stepZoom",
            [](Args const& a, JsonWriter& j) {
                // Every text but "in" zooms out, a missing one included.
                j.number(stepZoom(a.number(0), a.text(1) == "in" ? ZoomDirection::in : ZoomDirection::out));
            }},
        {"pixelsPerDay",
            [](Args const& a, JsonWriter& j) {
                // An unknown scale name is measured as week instead of being refused, unlike
                // vx_model_timeline, which refuses it.
                j.number(pixelsPerDay(scaleFromName(a.text(0)).value_or(TimelineScale::week), a.number(1)));
            }},
        {"scaleCells",
            [](Args const& a, JsonWriter& j) {
                // The cells are written flat, two numbers for each, not as objects. Cells from 10
                // to 17 and from 17 to 24 come out as [10,17,17,24], so the reader must step by
                // two.
                j.beginArray();
                // An unknown unit leaves the array empty. The day numbers lose any fraction in the
                // cast, then go through clampDay before the cells are made.
                if (auto unit = unitOf(a.text(0)))
                    for (ScaleCell const& c : scaleCells(*unit, clampDay(static_cast<std::int64_t>(a.number(1))),
                             clampDay(static_cast<std::int64_t>(a.number(2))))) {
                        j.number(c.start);
                        j.number(c.end);
                    }
                j.endArray();
            }},
        {"legendEntries",
            [](Args const& a, JsonWriter& j) {
                // Argument 1 goes in whole, since viewFlagsOf picks the flags out of the JSON
                // itself; arguments 0 and 2 are plain booleans.
                writeLegend(j, legendEntries(a.flag(0), viewFlagsOf(a.at(1)), a.flag(2)));
            }},
        {"nonWorkingLegendEntry",
            [](Args const& a, JsonWriter& j) { writeLegend(j, {nonWorkingLegendEntry(a.flag(0))}); }},
        {"addLinkEdit",
            [](Args const& a, JsonWriter& j) { writeOptionalEdit(j, addLinkEdit(a.text(0), a.text(1), a.text(2))); }},
        {"removeLinkEdit",
            [](Args const& a, JsonWriter& j) { writeOptionalEdit(j, removeLinkEdit(a.text(0), a.texts(1))); }},
        {"moveTaskEdit",
            [](Args const& a, JsonWriter& j) {
                // A call that leaves out the fourth argument makes a final move, because a missing
                // flag reads as false. A move still under way has to say so with true.
                writeOptionalEdit(j,
                    moveTaskEdit(a.text(0), a.text(1), a.text(2), a.flag(3) ? Progress::inProgress : Progress::final));
            }},
        {"insertTaskEdit",
            [](Args const& a, JsonWriter& j) {
                // The first argument may be null, and that reaches insertTaskEdit as "none given"
                // instead of "". The other two are plain texts, where missing and empty are the
                // same.
                writeOptionalEdit(j, insertTaskEdit(a.optionalText(0), a.text(1), a.text(2)));
            }},
        {"editLabel",
            [](Args const& a, JsonWriter& j) {
                // editFromJson takes text, so the value already parsed is written out again. The
                // replace handler matters: by default dump throws on text that is not valid UTF-8,
                // while here the bad bytes become replacement characters. An edit that can't be
                // read answers null.
                EditReading const reading = editFromJson(a.at(0).dump(-1, ' ', false, Value::error_handler_t::replace));
                if (reading.edit)
                    j.string(editLabel(*reading.edit));
                else
                    j.null();
            }},
        {"taskCountText", [](Args const& a, JsonWriter& j) { j.string(taskCountText(clampToInt64(a.number(0)))); }},
        {"sameOrder", [](Args const& a, JsonWriter& j) { j.boolean(sameOrder(a.texts(0), a.texts(1))); }},
        {"parseCellNumber", [](Args const& a, JsonWriter& j) { j.stringOrNull(parseCellNumber(a.text(0))); }},
        {"keepNumberChars", [](Args const& a, JsonWriter& j) { j.string(keepNumberChars(a.text(0))); }},
        {"formatLag",
            [](Args const& a, JsonWriter& j) {
                // Rounds before converting to a whole number, so 90.6 counts as 91 and is not cut
                // to 90. The second argument keeps its fraction.
                j.string(formatLag(clampToInt64(roundHalf(a.number(0))), a.number(1)));
            }},
        {"isTaskFilterActive",
            [](Args const& a, JsonWriter& j) { j.boolean(isTaskFilterActive(taskFilterOf(a.at(0)))); }},
        {"isColumnFilterActive",
            [](Args const& a, JsonWriter& j) {
                // A filter that can't be read counts as not active. The test for a value must come
                // first, as *filter on an empty optional is undefined.
                std::optional<ColumnFilter> const filter = columnFilterOf(a.at(0));
                j.boolean(filter && isColumnFilterActive(*filter));
            }},
        {"nextSortState",
            [](Args const& a, JsonWriter& j) {
                // Stays empty when the argument has no "key", which stands for a table that is not
                // sorted. An order other than "desc" reads as ascending.
                std::optional<SortState> state;
                if (auto key = json::textAt(a.at(0), "key"))
                    state =
                        SortState {*key, json::textAt(a.at(0), "order") == "desc" ? SortOrder::desc : SortOrder::asc};
                std::optional<SortState> const next = nextSortState(state, a.text(1));
                // Null is a real result here, the unsorted state, and not a failure. Otherwise the
                // answer has the same {key, order} shape as argument 0, so the page can pass it
                // back at the next click.
                if (!next) {
                    j.null();
                    return;
                }
                j.beginObject();
                j.key("key");
                j.string(next->key);
                j.key("order");
                j.string(next->order == SortOrder::desc ? "desc" : "asc");
                j.endObject();
            }},
        {"resourcePickerOptions",
            [](Args const& a, JsonWriter& j) {
                j.beginArray();
                for (PickerOption const& o : resourcePickerOptions(a.texts(0), a.texts(1), a.text(2))) {
                    j.beginObject();
                    j.key("kind");
                    j.string(o.kind == PickerOption::Kind::create ? "create" : "resource");
                    j.key("name");
                    j.string(o.name);
                    // Entries of kind "create" carry no "assigned" key at all, so the page must
                    // look at kind first.
                    if (o.kind == PickerOption::Kind::resource) j.flag("assigned", o.assigned);
                    j.endObject();
                }
                j.endArray();
            }},
        {"splitResourceNames", [](Args const& a, JsonWriter& j) { writeTexts(j, splitResourceNames(a.text(0))); }},
        {"monthGrid",
            [](Args const& a, JsonWriter& j) {
                YearMonth const ym {static_cast<int>(a.number(0)), static_cast<int>(a.number(1))};
                j.beginArray();
                for (MonthCell const& c : monthGrid(ym)) {
                    j.beginObject();
                    j.key("ymd");
                    j.string(c.ymd);
                    j.numberKey("day", c.day);
                    j.flag("inMonth", c.inMonth);
                    j.endObject();
                }
                j.endArray();
            }},
        {"addMonthsClamped",
            [](Args const& a, JsonWriter& j) { j.string(addMonthsClamped(a.text(0), clampToInt64(a.number(1)))); }},
        {"yearMonthOf", [](Args const& a, JsonWriter& j) { writeYearMonth(j, yearMonthOf(a.text(0), a.text(1))); }},
        {"addMonthsToYearMonth",
            [](Args const& a, JsonWriter& j) {
                // Uses the same fallbacks as yearMonthArg, so {} counts from January 1970. The
                // number of months is clamped, not cast, and may be negative.
                YearMonth const ym =
                    addMonthsToYearMonth({static_cast<int>(json::numberAt(a.at(0), "year").value_or(1970)),
                                             static_cast<int>(json::numberAt(a.at(0), "month").value_or(1))},
                        clampToInt64(a.number(1)));
                j.beginObject();
                j.numberKey("year", ym.year);
                j.numberKey("month", ym.month);
                j.endObject();
            }},
        {"monthLabel", [](Args const& a, JsonWriter& j) { j.string(monthLabel(yearMonthArg(a.at(0)))); }},
        {"fieldRightsMessage",
            [](Args const& a, JsonWriter& j) {
                // Both arguments keep their null: no rights, and no second text, reach
                // fieldRightsMessage as such. The answer is null when there is no message to show.
                j.stringOrNull(fieldRightsMessage(rightsOf(a.at(0)), a.optionalText(1)));
            }},
        {"withSharedFieldIds",
            [](Args const& a, JsonWriter& j) {
                std::map<std::string, std::string> fieldMap;
                // Pairs whose value is not text are left out, and an argument that is no object
                // gives an empty map, so withSharedFieldIds sees complete pairs only.
                if (a.at(1).is_object())
                    for (auto const& [planId, workspaceId] : a.at(1).items())
                        if (auto id = json::text(workspaceId)) fieldMap[planId] = *id;
                std::optional<FieldRights> const rights = withSharedFieldIds(rightsOf(a.at(0)), fieldMap);
                if (!rights) {
                    j.null();
                    return;
                }
                // The same three keys that rightsOf reads, so the result can serve as the rights
                // argument of a later fieldRightsMessage call.
                j.beginObject();
                j.flag("project", rights->project);
                j.flag("shared", rights->shared);
                j.key("sharedFieldIds");
                writeTexts(j, rights->sharedFieldIds);
                j.endObject();
            }},
        {"fieldTypeLabel", [](Args const& a, JsonWriter& j) { j.string(fieldTypeLabel(a.text(0))); }},
        {"customFieldTypes",
            [](Args const&, JsonWriter& j) {
                j.beginArray();
                // The label is looked up through the type's name, the same way as in the
                // fieldTypeLabel entry, so the two answers can't differ.
                for (FieldType type : customFieldTypes) {
                    j.beginObject();
                    j.field("type", fieldTypeName(type));
                    j.field("label", fieldTypeLabel(fieldTypeName(type)));
                    j.endObject();
                }
                j.endArray();
            }},
        {"fieldsLeftOutNote", [](Args const& a, JsonWriter& j) { j.stringOrNull(fieldsLeftOutNote(a.texts(0))); }},
        {"resourceCountText",
            [](Args const& a, JsonWriter& j) { j.string(resourceCountText(clampToInt64(a.number(0)))); }},
        {"columnIds", [](Args const&, JsonWriter& j) { writeTexts(j, columnIds()); }},
        {"hiddenByDefaultColumns", [](Args const&, JsonWriter& j) { writeTexts(j, hiddenByDefaultColumns()); }},
        {"lockedColumns", [](Args const&, JsonWriter& j) { writeTexts(j, lockedColumns()); }},
        {"parseColumnList",
            [](Args const& a, JsonWriter& j) { writeTexts(j, parseColumnList(a.text(0), a.texts(1), a.texts(2))); }},
        {"toggleColumn",
            [](Args const& a, JsonWriter& j) { writeTexts(j, toggleColumn(a.texts(0), a.text(1), a.texts(2))); }},
        {"parseColumnWidths",
            [](Args const& a, JsonWriter& j) { writeColumnWidths(j, parseColumnWidths(a.text(0), a.texts(1))); }},
        {"columnWidthsFromKit",
            [](Args const& a, JsonWriter& j) {
                // Turned back into text for the same reason as in editLabel, and again with bad
                // bytes replaced instead of an exception.
                writeColumnWidths(
                    j, columnWidthsFromKit(a.at(0).dump(-1, ' ', false, Value::error_handler_t::replace)));
            }},
        {"sameColumnWidths",
            [](Args const& a, JsonWriter& j) { j.boolean(sameColumnWidths(a.widths(0), a.widths(1))); }},
        {"readHiddenColumns",
            [](Args const& a, JsonWriter& j) {
                // These two strings own the characters that the views below point at, so they must
                // live until readHiddenColumns has returned. Null and "" stay apart for both.
                std::optional<std::string> const hidden = a.optionalText(0);
                std::optional<std::string> const seen = a.optionalText(1);
                writeTexts(j,
                    readHiddenColumns(hidden ? std::optional<std::string_view>(*hidden) : std::nullopt,
                        seen ? std::optional<std::string_view>(*seen) : std::nullopt));
            }},
        {"parsePaneWidth", [](Args const& a, JsonWriter& j) { writeOptionalNumber(j, parsePaneWidth(a.text(0))); }},
        {"parseColumnOrder",
            [](Args const& a, JsonWriter& j) { writeTexts(j, parseColumnOrder(a.text(0), a.texts(1))); }},
        {"paneWidthFor",
            [](Args const& a, JsonWriter& j) { j.number(paneWidthFor(a.number(0), a.optionalNumber(1))); }},
        {"moveColumn",
            [](Args const& a, JsonWriter& j) {
                // The cast cuts a fraction, so 2.9 becomes 2, and a missing position reads as 0.
                writeTexts(j, moveColumn(a.texts(0), a.text(1), static_cast<int>(a.number(2))));
            }},
        {"orderColumns", [](Args const& a, JsonWriter& j) { writeColumns(j, orderColumns(a.columns(0), a.texts(1))); }},
        {"shownColumns",
            [](Args const& a, JsonWriter& j) {
                // Arguments 2 and 3 are both lists of texts, so swapping them would compile and
                // raise no error; keep the order in step with shownColumns.
                writeColumns(j, shownColumns(a.columns(0), a.widths(1), a.texts(2), a.texts(3)));
            }},
    };
    return table;
}

}  // namespace

extern "C" {

// Calls one of the functions above: {fn, args} in, the result as JSON out.
EMSCRIPTEN_KEEPALIVE char const* vx_call(char const* text, std::uint32_t size)
{
    // Must stay alive to the end of the function, because args and the Args built from it point
    // into this value.
    Value const request = json::parse(input(text, size));
    std::optional<std::string> const fn = json::textAt(request, "fn");
    auto const found = fn ? calls().find(*fn) : calls().end();
    // Catches a request without a readable fn as well as an unknown name, since both end up at
    // end(). The null pointer is what marks a refusal: a function whose result is null answers the
    // JSON text "null" instead.
    if (found == calls().end()) {
        refuse("The core has no function \"" + fn.value_or("") + "\".");
        return nullptr;
    }
    Value const* args = json::member(request, "args");
    // A request without args runs with every argument empty rather than being refused. Static,
    // because Args keeps a reference to it.
    static Value const none = Value::array();
    std::string out;
    // The writer fills out while the function runs, so out is moved away only after that call has
    // returned.
    JsonWriter j(out);
    found->second(Args(args ? *args : none), j);
    return answer(std::move(out));
}
}
