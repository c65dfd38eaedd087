/*
 * Turns the view's data into JSON through a JsonWriter that the caller supplies. Each public
 * function writes one whole value, an object, an array or null, at the writer's current place, so
 * inside an object the caller must write the key first. The functions share no state except that
 * writer, and the larger ones build on the small helpers. Missing data takes one of two forms, a
 * null or a left-out key, and readers of the JSON depend on which one a field uses.
 */
#include "view/view_json.h"

#include "edit/edit_json.h"

#include <cmath>
#include <map>

namespace vx {
namespace {

void writeCustom(JsonWriter& j, List<ExtendedValue> const& custom)
{
    // Where a field repeats, the last value counts.
    std::map<std::string_view, std::string_view> values;
    // Assigning through the map overwrites an earlier value and also sorts the fields by id. The
    // views point into the list, which outlives the map.
    for (ExtendedValue const& v : custom) values[v.fieldId.view()] = v.value.view();
    j.beginObject();
    // A view need not end in a zero byte, so the name is copied to a string first; that temporary
    // lives until the call returns.
    for (auto const& [field, value] : values) j.field(std::string(field).c_str(), value);
    j.endObject();
}

// Anything but center is written as left.
char const* alignName(ColumnAlign align)
{
    return align == ColumnAlign::center ? "center" : "left";
}

char const* kindName(ColumnFilter::Kind kind)
{
    switch (kind) {
    case ColumnFilter::Kind::text: return "text";
    case ColumnFilter::Kind::number: return "number";
    case ColumnFilter::Kind::date: return "date";
    }
    // Reached only by a value outside the enumeration, which is written as text.
    return "text";
}

char const* unitName(ScaleUnit unit)
{
    switch (unit) {
    case ScaleUnit::day: return "day";
    case ScaleUnit::week: return "week";
    case ScaleUnit::month: return "month";
    case ScaleUnit::year: return "year";
    }
    return "day";
}

// The end pointer is one past the last entry and is not read; equal pointers give an empty array.
void writeMenu(JsonWriter& j, MenuEntry const* begin, MenuEntry const* end)
{
    j.beginArray();
    for (auto e = begin; e != end; ++e) {
        j.beginObject();
        j.field("label", e->label);
        j.field("command", taskCommandName(e->command));
        j.endObject();
    }
    j.endArray();
}

}  // namespace

void writeGanttRow(JsonWriter& j, GanttTaskRow const& row, ChartModel const& model)
{
    // modelRow must be a valid index into model.tasks. The task supplies only the custom fields;
    // the rest comes from the row.
    ChartTask const& task = model.tasks[row.modelRow];
    j.beginObject();
    j.text("id", row.id);
    j.text("text", row.text);
    j.numberKey("start", row.start);
    j.numberKey("end", row.end);
    j.numberKey("progress", row.progress);
    // A row without a parent gets the number 0 and any other the parent's id as a string, so a
    // reader must expect both types. writeChartTask uses null for the same case.
    j.key("parent");
    if (row.parent.empty())
        j.number(0);
    else
        j.string(row.parent.view());
    // Left out when unset, which keeps an unknown state apart from a closed one.
    if (row.open) j.flag("open", *row.open);
    j.field("type", ganttRowTypeName(row.type));
    j.field("color", row.color);
    j.flag("critical", row.critical);
    j.nullableNumber("float", row.floatDays);
    j.flag("floatLabel", row.floatLabel);
    j.nullableNumber("drift", row.drift);
    j.nullableNumber("finishVariance", row.finishVariance);
    // The explicit optional gives both branches of the choice one type. The two baseline fields
    // are null together or set together.
    j.nullableNumber("baselineStart", row.baseline ? std::optional<Day>(row.baseline->start) : std::nullopt);
    j.nullableNumber("baselineEnd", row.baseline ? std::optional<Day>(row.baseline->end) : std::nullopt);
    j.field("dur", row.dur);
    j.flag("isSummary", row.isSummary);
    j.nullableNumber("durDays", row.durDays);
    j.numberKey("startDay", row.startDay);
    j.numberKey("finishDay", row.finishDay);
    j.numberKey("pct", row.pct);
    j.field("preds", row.preds);
    j.text("rowNumber", row.rowNumber);
    j.field("resourceNames", row.resourceNames);
    j.key("custom");
    writeCustom(j, task.custom);
    j.key("constraintType");
    // ASAP is written as null, here and in writeChartTask, so a reader sees a code only for the
    // other constraint types.
    if (row.constraintType == Constraint::ASAP)
        j.null();
    else
        j.string(constraintCode(row.constraintType));
    j.key("constraintLabel");
    // The label writes its own value, which is why the key goes out separately just before it.
    row.constraintLabel.write(j);
    j.nullableString("constraintSort", row.constraintSort);
    j.numberKey("depth", row.depth);
    j.endObject();
}

void writeChartTask(JsonWriter& j, ChartTask const& t, ChartModel const& model)
{
    j.beginObject();
    j.text("id", t.uid);
    // Repeats the value of id, so the task can be looked up under either name.
    j.text("uid", t.uid);
    j.text("rowNumber", t.rowNumber);
    j.text("title", t.title);
    j.field("status", taskStatusName(t.status));
    j.nullableDay("startDate", t.startDate);
    j.nullableDay("dueDate", t.dueDate);
    j.numberKey("progress", t.progress);
    j.flag("isMilestone", t.isMilestone);
    j.key("parentId");
    if (t.parentId.empty())
        j.null();
    else
        j.string(t.parentId.view());
    j.key("predecessors");
    j.beginArray();
    // The links come from the model rather than from the task itself, and a task without any gives
    // an empty array.
    for (auto d = model.predecessorsBegin(t); d != model.predecessorsEnd(t); ++d) {
        j.beginObject();
        j.field("id", d->id());
        j.text("predecessorId", d->predecessorId);
        j.text("successorId", d->successorId);
        j.field("type", engineLinkTypeName(d->type));
        j.numberKey("lag", d->lag);
        j.endObject();
    }
    j.endArray();
    j.numberKey("outlineLevel", t.outlineLevel);
    j.flag("isSummary", t.isSummary);
    j.nullableNumber("estimatedHours", t.estimatedHours);
    j.numberKey("percentComplete", t.percentComplete);
    j.key("custom");
    writeCustom(j, t.custom);
    j.optionalText("notes", t.notes);
    j.key("constraintType");
    if (t.constraintType == Constraint::ASAP)
        j.null();
    else
        j.string(constraintCode(t.constraintType));
    j.nullableDate("constraintDate", t.constraintDate);
    j.flag("isCritical", t.isCritical);
    j.nullableNumber("slackDays", t.slackDays);
    j.key("resourceUids");
    // The lambda is called on the spot, and the list it returns lives until writeTexts is done. It
    // copies the uids because writeTexts takes standard strings.
    writeTexts(j, [&] {
        std::vector<std::string> uids;
        for (Text const& uid : t.resourceUids) uids.push_back(uid.str());
        return uids;
    }());
    j.endObject();
}

void writeTooltip(JsonWriter& j, TooltipModel const& tip)
{
    j.beginObject();
    j.field("title", tip.title);
    j.key("rows");
    j.beginArray();
    for (TooltipRow const& row : tip.rows) {
        j.beginObject();
        j.field("label", row.label);
        j.key("value");
        row.value.write(j);
        j.endObject();
    }
    j.endArray();
    // The float key is present even without a card, then holding null, whereas baseline and why
    // below are left out when unset.
    j.key("float");
    if (tip.floatCard) {
        j.beginObject();
        j.field("color", tip.floatCard->color);
        j.field("headline", tip.floatCard->headline);
        j.field("detail", tip.floatCard->detail);
        j.endObject();
    } else {
        j.null();
    }
    j.nullableString("note", tip.note);
    if (tip.baseline) j.field("baseline", *tip.baseline);
    if (tip.why) j.field("why", *tip.why);
    j.endObject();
}

void writeColumns(JsonWriter& j, std::vector<ColumnDef> const& columns)
{
    j.beginArray();
    for (ColumnDef const& c : columns) {
        j.beginObject();
        j.field("id", c.id);
        j.field("header", c.header);
        j.numberKey("width", c.width);
        j.field("align", alignName(c.align));
        // Columns use the filter's kinds, so this name also tells which sort of filter suits the
        // column.
        j.field("kind", kindName(c.kind));
        j.flag("locked", c.locked);
        // The key appears only for columns whose id yields a custom field id, so its presence
        // marks such a column.
        if (auto field = customFieldIdOfColumn(c.id)) j.field("fieldId", *field);
        j.endObject();
    }
    j.endArray();
}

// Makes the column ids the keys of one object; a column without an entry in the map is simply
// absent.
void writeColumnWidths(JsonWriter& j, ColumnWidths const& widths)
{
    j.beginObject();
    for (auto const& [id, width] : widths) j.numberKey(id.c_str(), width);
    j.endObject();
}

void writeTexts(JsonWriter& j, std::vector<std::string> const& texts)
{
    j.beginArray();
    for (std::string const& t : texts) j.string(t);
    j.endArray();
}

// Without a note it writes null instead of nothing, so a key the caller has already written still
// gets a value.
void writeMovedNote(JsonWriter& j, std::optional<MovedNote> const& note)
{
    if (!note) {
        j.null();
        return;
    }
    j.beginObject();
    j.field("label", note->label);
    j.key("lines");
    j.beginArray();
    // Lines write themselves, as the tooltip values do, while the label is an ordinary string
    // field.
    for (CoreText const& line : note->lines) line.write(j);
    j.endArray();
    j.endObject();
}

void writeLegend(JsonWriter& j, std::vector<LegendEntry> const& entries)
{
    j.beginArray();
    for (LegendEntry const& e : entries) {
        j.beginObject();
        j.field("color", e.color);
        j.field("label", e.label);
        j.endObject();
    }
    j.endArray();
}

// Keeps the order it is given; for a list from phaseChoices that is the row order of the model, so
// level is enough to indent it as a tree.
void writePhaseChoices(JsonWriter& j, std::vector<PhaseChoice> const& phases)
{
    j.beginArray();
    for (PhaseChoice const& p : phases) {
        j.beginObject();
        j.field("id", p.id);
        j.field("name", p.name);
        j.numberKey("level", p.level);
        j.endObject();
    }
    j.endArray();
}

void writeResourceChoices(JsonWriter& j, std::vector<ResourceChoice> const& resources)
{
    j.beginArray();
    for (ResourceChoice const& r : resources) {
        j.beginObject();
        j.field("uid", r.uid);
        j.field("name", r.name);
        // The count goes out as a double, which holds whole numbers exactly up to 2 to the power
        // 53.
        j.numberKey("tasks", static_cast<double>(r.tasks));
        j.endObject();
    }
    j.endArray();
}

void writeEdits(JsonWriter& j, std::vector<EditOperation> const& edits)
{
    j.beginArray();
    for (EditOperation const& e : edits) {
        // The edit is already JSON text, so it goes in raw; written as a string it would arrive
        // quoted and escaped.
        j.raw(editToJson(e));
    }
    j.endArray();
}

// For a place that must hold a value: null stands for no edit, where writeEdits would give an
// empty array.
void writeOptionalEdit(JsonWriter& j, std::optional<EditOperation> const& edit)
{
    if (edit)
        j.raw(editToJson(*edit));
    else
        j.null();
}

// Writes the constants of the chart's look, such as colors, sizes, scales, labels and menu, as one
// object. It takes no model, so the result does not depend on the tasks shown.
void writeLook(JsonWriter& j)
{
    j.beginObject();
    j.numberKey("rowHeight", ROW_HEIGHT_PX);
    j.field("criticalColor", criticalBarColor);
    j.field("noFloatColor", kNoFloatColor);
    j.field("summaryColor", kSummaryColor);
    j.field("fallbackColor", kFallbackBarColor);
    j.field("nonWorkingColor", NON_WORKING_COLOR);
    j.key("floatBands");
    j.beginArray();
    for (FloatBand const& b : floatBands) {
        j.beginObject();
        j.key("upToDays");
        // JSON has no number for infinity, so a band without an upper limit gets null, and a
        // reader must take null as open-ended.
        if (std::isfinite(b.upToDays))
            j.number(b.upToDays);
        else
            j.null();
        j.field("color", b.color);
        j.field("label", b.label);
        j.endObject();
    }
    j.endArray();
    j.key("taskPathStyles");
    j.beginObject();
    for (TaskPathStyle const& s : taskPathStyles) {
        // Styles are keyed by role name, so a role should occur once in the table; a second entry
        // would repeat the key.
        j.key(pathRoleName(s.role));
        j.beginObject();
        j.field("color", s.color);
        j.numberKey("ring", s.ringPx);
        j.field("label", s.label);
        j.endObject();
    }
    j.endObject();
    j.key("zoom");
    j.beginObject();
    j.numberKey("min", ZOOM_MIN_PX);
    j.numberKey("max", ZOOM_MAX_PX);
    j.numberKey("step", ZOOM_STEP_PX);
    j.endObject();
    j.key("scales");
    j.beginObject();
    // The scales are spelled out here, so one added to the enumeration stays out of the JSON until
    // it is listed too.
    for (TimelineScale scale : {TimelineScale::day, TimelineScale::week, TimelineScale::month}) {
        TimelineScaleConfig const config = timelineScaleConfig(scale);
        j.key(scaleName(scale));
        j.beginObject();
        j.numberKey("columnWidth", config.columnWidth);
        j.flag("showsDays", scaleShowsDays(scale));
        j.key("rows");
        j.beginArray();
        for (ScaleRow const& row : config.rows) {
            j.beginObject();
            j.field("unit", unitName(row.unit));
            j.field("style", dateStyleName(row.style));
            j.endObject();
        }
        j.endArray();
        j.endObject();
    }
    j.endObject();
    j.key("constraintLabels");
    j.beginObject();
    // Also a list by hand, keyed by code. It includes ASAP, so its label can be looked up although
    // rows write that type as null.
    for (Constraint c : {Constraint::ASAP, Constraint::ALAP, Constraint::MSO, Constraint::MFO, Constraint::SNET,
             Constraint::SNLT, Constraint::FNET, Constraint::FNLT})
        j.field(constraintCode(c), constraintLabel(c));
    j.endObject();
    // The dated types, and of those the ones that pin a finish.
    std::vector<std::string> dated;
    std::vector<std::string> finishes;
    for (Constraint c : constraintTypes) {
        // The two tests are independent: a type can land in both lists, in one or in neither, and
        // both lists follow the order of constraintTypes.
        if (isDatedConstraint(c)) dated.emplace_back(constraintCode(c));
        if (constraintAnchor(c) == ConstraintAnchor::finish) finishes.emplace_back(constraintCode(c));
    }
    j.key("datedConstraints");
    writeTexts(j, dated);
    j.key("finishConstraints");
    writeTexts(j, finishes);
    j.key("chartMenu");
    // Passes the whole table as a start and a one-past-the-end pointer, the form writeMenu
    // expects.
    writeMenu(j, chartMenuOptions.data(), chartMenuOptions.data() + chartMenuOptions.size());
    j.endObject();
}

}  // namespace vx
