/*
 * Turns a single edit operation into its JSON object and back. Reading runs from editFromJson to
 * readEdit, which chooses the operation by its "type" text and collects the fields through Fields;
 * links, resource patches and batches have readers of their own, and a batch goes back to readEdit
 * for its inner edits. The readers answer with a Read, so the first failure travels up unchanged
 * into the EditReading. Writing opens an object in writeEdit and lets overload resolution choose
 * the writeFields for the kind held. Type words and keys are spelled out on both sides and have to
 * match.
 */
#include "edit/edit_json.h"

#include "base/json_input.h"
#include "base/json_writer.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace vx {
namespace {

using json::Value;

// Carries a missing or unusable number on into the operation. setDuration and setPercentComplete
// test with std::isfinite, so there it ends in a refusal.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// What one reader answers: an operation, or why there is none.
struct Read {
    // Decides success: when it is set, editFromJson does not look at `failure` or `reason`.
    std::optional<EditOperation> edit;
    EditReading::Outcome failure = EditReading::Outcome::malformed;
    std::string reason;

    static Read of(EditOperation edit) { return {std::move(edit), EditReading::Outcome::read, {}}; }
    static Read malformed(std::string reason)
    {
        return {std::nullopt, EditReading::Outcome::malformed, std::move(reason)};
    }
    static Read refused(std::string reason) { return {std::nullopt, EditReading::Outcome::refused, std::move(reason)}; }
};

// Required texts: a missing one makes the edit malformed.
class Fields {
public:
    // Keeps a reference only, so the JSON value has to outlive this reader.
    explicit Fields(Value const& object)
        : object_(object)
    {
    }
    // Answers "" for a missing key so that the operation can still be built in one expression;
    // check or ok must be asked before the result is used.
    std::string text(char const* key)
    {
        auto t = json::textAt(object_, key);
        // Just the first missing key is kept. Braced initialisers run from left to right, so a
        // rename with neither "uid" nor "name" complains about "uid".
        if (!t && missing_.empty()) missing_ = key;
        return t.value_or("");
    }
    // A number the edit itself judges: anything but a finite number reads as
    // not a number, which the edit refuses with its own sentence.
    double number(char const* key) { return json::numberAt(object_, key).value_or(kNotANumber); }
    // Leaves missing_ alone, so the absence of such a text never makes the edit malformed.
    std::optional<std::string> optionalText(char const* key) { return json::textAt(object_, key); }
    bool ok() const { return missing_.empty(); }
    Read failure() const { return Read::malformed("The edit has no text \"" + missing_ + "\"."); }
    // The operation passed in is built before the body runs, so missing_ already reflects its
    // required texts when ok() is asked.
    Read check(EditOperation edit) const
    {
        if (!ok()) return failure();
        return Read::of(std::move(edit));
    }

private:
    Value const& object_;
    std::string missing_;
};

std::optional<Placement> placementOf(std::string_view mode)
{
    if (mode == "before") return Placement::before;
    if (mode == "after") return Placement::after;
    if (mode == "child") return Placement::child;
    return std::nullopt;
}

char const* placementName(Placement p)
{
    switch (p) {
    case Placement::before: return "before";
    case Placement::after: return "after";
    case Placement::child: return "child";
    }
    return "after";
}

// Compares exactly, so "fs" is not a link type here.
bool isLinkTypeCode(std::string_view code)
{
    return code == "FS" || code == "SS" || code == "FF" || code == "SF";
}

// Takes the whole list or nothing: the first bad link ends the reading. An empty list is accepted
// and gives an edit with no links.
Read readLinks(Value const& object, std::string uid)
{
    Value const* list = json::member(object, "links");
    if (!list || !list->is_array()) return Read::malformed("The edit has no list \"links\".");
    SetPredecessorsEdit edit {std::move(uid), {}};
    for (Value const& item : *list) {
        auto predecessor = json::textAt(item, "predecessorUid");
        auto type = json::textAt(item, "type");
        if (!predecessor || !type) return Read::malformed("A link needs \"predecessorUid\" and \"type\".");
        // Tested before linkTypeFromCode, which therefore sees one of the four known codes. The
        // link has its right shape at this point, so the answer is a refusal for the user and not
        // a malformed edit.
        if (!isLinkTypeCode(*type)) return Read::refused("\"" + *type + "\" is not a link type.");
        PredecessorLink link;
        link.predecessorUid = *predecessor;
        link.type = linkTypeFromCode(*type);
        // Without a number the lag in days counts as 0, while lagMinutes below stays unset, so a
        // lag in minutes that was not given can be told from one of 0.
        link.lagDays = json::numberAt(item, "lagDays").value_or(0);
        // Rounded to a whole minute first, then clamped so that a huge number still fits 64 bits;
        // 90.4 becomes 90.
        if (auto minutes = json::numberAt(item, "lagMinutes")) link.lagMinutes = clampToInt64(roundHalf(*minutes));
        edit.links.push_back(std::move(link));
    }
    return Read::of(std::move(edit));
}

// A nullable number of a resource patch: absent leaves the value, null
// removes it, and anything else that is no number reads as not a number.
std::optional<std::optional<double>> nullableNumberAt(Value const& object, char const* key)
{
    Value const* v = json::member(object, key);
    if (!v) return std::nullopt;
    // A filled outer optional around an empty inner one. Returning std::nullopt here would mean an
    // absent key, and the value would be left instead of removed.
    if (v->is_null()) return std::optional<double>();
    return std::optional<double>(json::number(*v).value_or(kNotANumber));
}

// Members whose key is absent stay unset in the patch, which is how a change to one property
// leaves the others out of the edit.
Read readPatch(Value const& object, std::string resourceUid)
{
    Value const* p = json::member(object, "patch");
    if (!p || !p->is_object()) return Read::malformed("The edit has no object \"patch\".");
    ResourcePatch patch;
    patch.name = json::textAt(*p, "name");
    // A missing kind is fine and stays unset, but an unknown word rejects the whole patch.
    if (auto kind = json::textAt(*p, "kind")) {
        if (*kind == "work")
            patch.kind = ResourceType::Work;
        else if (*kind == "material")
            patch.kind = ResourceType::Material;
        else if (*kind == "cost")
            patch.kind = ResourceType::Cost;
        else
            return Read::malformed("\"" + *kind + "\" is not a kind of resource.");
    }
    patch.materialLabel = json::textAt(*p, "materialLabel");
    patch.initials = json::textAt(*p, "initials");
    patch.group = json::textAt(*p, "group");
    patch.email = json::textAt(*p, "email");
    patch.maxUnits = nullableNumberAt(*p, "maxUnits");
    patch.standardRate = nullableNumberAt(*p, "standardRate");
    return Read::of(UpdateResourceEdit {std::move(resourceUid), std::move(patch)});
}

// Declared ahead because readBatch and readEdit call each other.
Read readEdit(Value const& object, int depth);

// The first inner edit that fails becomes the answer for the batch, and the edits read before it
// are dropped. A missing label reads as an empty one.
Read readBatch(Value const& object, int depth)
{
    Value const* list = json::member(object, "edits");
    if (!list || !list->is_array()) return Read::malformed("The edit has no list \"edits\".");
    BatchEdit batch {json::textAt(object, "label").value_or(""), {}};
    batch.edits.reserve(list->size());
    for (Value const& item : *list) {
        // The outermost edit has depth 0, the edits of a batch depth 1, and those of a batch
        // within it depth 2. A batch met at depth 2 is turned away in readEdit, which bounds the
        // recursion.
        Read inner = readEdit(item, depth + 1);
        if (!inner.edit) return inner;
        batch.edits.push_back(std::move(*inner.edit));
    }
    return Read::of(std::move(batch));
}

Read readEdit(Value const& object, int depth)
{
    if (!object.is_object()) return Read::malformed("An edit is a JSON object.");
    auto type = json::textAt(object, "type");
    if (!type) return Read::malformed("The edit has no \"type\".");
    // A view into `type`, which lives until the function returns, so the comparisons below copy
    // nothing.
    std::string_view const t = *type;
    Fields f(object);
    if (t == "rename") return f.check(RenameEdit {f.text("uid"), f.text("name")});
    if (t == "setDuration") return f.check(SetDurationEdit {f.text("uid"), f.number("days")});
    if (t == "setStart") return f.check(SetStartEdit {f.text("uid"), f.text("date")});
    if (t == "setFinish") return f.check(SetFinishEdit {f.text("uid"), f.text("date")});
    if (t == "setPercentComplete") return f.check(SetPercentCompleteEdit {f.text("uid"), f.number("percent")});
    if (t == "setPredecessors") {
        // The uid is checked before readLinks is called, since that reader knows nothing of `f`
        // and would hide a missing uid. The same holds for "resourceUid" and readPatch below.
        std::string uid = f.text("uid");
        if (!f.ok()) return f.failure();
        return readLinks(object, std::move(uid));
    }
    if (t == "addLink") {
        // The link type stays the text that was given, whereas readLinks checks its codes and
        // converts them.
        AddLinkEdit edit {f.text("predecessorUid"), f.text("successorUid"), f.text("linkType"), std::nullopt};
        if (auto lag = json::numberAt(object, "lagMinutes")) edit.lagMinutes = clampToInt64(roundHalf(*lag));
        return f.check(std::move(edit));
    }
    if (t == "removeLink")
        return f.check(RemoveLinkEdit {f.text("predecessorUid"), f.text("successorUid"), f.text("linkType")});
    // Both texts may be absent. Without a type, setConstraint falls back to ASAP, which takes the
    // constraint off.
    if (t == "setConstraint")
        return f.check(
            SetConstraintEdit {f.text("uid"), f.optionalText("constraintType"), f.optionalText("constraintDate")});
    // No date is a valid edit: setDeadline then removes the deadline.
    if (t == "setDeadline") return f.check(SetDeadlineEdit {f.text("uid"), f.optionalText("date")});
    if (t == "setMilestone") {
        auto flag = json::booleanAt(object, "isMilestone");
        if (!flag) return Read::malformed("The edit has no flag \"isMilestone\".");
        return f.check(SetMilestoneEdit {f.text("uid"), *flag});
    }
    if (t == "setNotes") return f.check(SetNotesEdit {f.text("uid"), f.text("notes")});
    if (t == "setCustomValue") return f.check(SetCustomValueEdit {f.text("uid"), f.text("fieldId"), f.text("value")});
    if (t == "addCustomField")
        return f.check(AddCustomFieldEdit {f.text("name"), f.text("fieldType"),
            json::textsAt(object, "choices").value_or(std::vector<std::string>())});
    if (t == "renameCustomField") return f.check(RenameCustomFieldEdit {f.text("fieldId"), f.text("name")});
    if (t == "removeCustomField") return f.check(RemoveCustomFieldEdit {f.text("fieldId")});
    if (t == "insert" || t == "move") {
        // Read before the other texts, so a missing "mode" is the one named even when more are
        // missing.
        std::string const mode = f.text("mode");
        auto placement = placementOf(mode);
        // A missing mode also gives no placement, but then f.ok() is false and check reports the
        // missing text. The value_or below serves just to build the edit that check turns down.
        if (f.ok() && !placement) return Read::malformed("\"" + mode + "\" is not a place to put a task.");
        if (t == "insert")
            return f.check(
                InsertEdit {f.optionalText("anchorUid"), placement.value_or(Placement::after), f.optionalText("name")});
        return f.check(MoveEdit {f.text("uid"), f.text("targetUid"), placement.value_or(Placement::after)});
    }
    if (t == "delete") return f.check(DeleteEdit {f.text("uid")});
    if (t == "indent") return f.check(IndentEdit {f.text("uid")});
    if (t == "outdent") return f.check(OutdentEdit {f.text("uid")});
    if (t == "addResource") return f.check(AddResourceEdit {f.optionalText("name")});
    if (t == "updateResource") {
        std::string uid = f.text("resourceUid");
        if (!f.ok()) return f.failure();
        return readPatch(object, std::move(uid));
    }
    if (t == "deleteResource") return f.check(DeleteResourceEdit {f.text("resourceUid")});
    if (t == "setTaskResources") {
        auto names = json::textsAt(object, "names");
        if (!names) return Read::malformed("The edit has no list \"names\".");
        return f.check(SetTaskResourcesEdit {f.text("uid"), std::move(*names)});
    }
    if (t == "batch") {
        // A batch inside a batch is the edit's own refusal; deeper nesting
        // than that is no edit the page writes.
        if (depth > 1) return Read::malformed("Batches nest too deeply.");
        return readBatch(object, depth);
    }
    return Read::malformed("\"" + *type + "\" is not a kind of edit.");
}

// Declared ahead because the writer for a batch calls it for the inner edits.
void writeEdit(JsonWriter& j, EditOperation const& operation);

// Like the overloads that follow, this writes fields into an object that writeEdit has already
// opened and will close.
void writeFields(JsonWriter& j, RenameEdit const& e)
{
    j.field("type", "rename");
    j.field("uid", e.uid);
    j.field("name", e.name);
}
void writeFields(JsonWriter& j, SetDurationEdit const& e)
{
    j.field("type", "setDuration");
    j.field("uid", e.uid);
    j.numberKey("days", e.days);
}
void writeFields(JsonWriter& j, SetStartEdit const& e)
{
    j.field("type", "setStart");
    j.field("uid", e.uid);
    j.field("date", e.date);
}
void writeFields(JsonWriter& j, SetFinishEdit const& e)
{
    j.field("type", "setFinish");
    j.field("uid", e.uid);
    j.field("date", e.date);
}
void writeFields(JsonWriter& j, SetPercentCompleteEdit const& e)
{
    j.field("type", "setPercentComplete");
    j.field("uid", e.uid);
    j.numberKey("percent", e.percent);
}
void writeFields(JsonWriter& j, SetPredecessorsEdit const& e)
{
    j.field("type", "setPredecessors");
    j.field("uid", e.uid);
    j.key("links");
    j.beginArray();
    for (PredecessorLink const& link : e.links) {
        j.beginObject();
        j.text("predecessorUid", link.predecessorUid);
        j.field("type", linkTypeCode(link.type));
        j.numberKey("lagDays", link.lagDays);
        j.optionalNumber("lagMinutes", link.lagMinutes);
        j.endObject();
    }
    j.endArray();
}
void writeFields(JsonWriter& j, AddLinkEdit const& e)
{
    j.field("type", "addLink");
    j.field("predecessorUid", e.predecessorUid);
    j.field("successorUid", e.successorUid);
    j.field("linkType", e.linkType);
    j.optionalNumber("lagMinutes", e.lagMinutes);
}
void writeFields(JsonWriter& j, RemoveLinkEdit const& e)
{
    j.field("type", "removeLink");
    j.field("predecessorUid", e.predecessorUid);
    j.field("successorUid", e.successorUid);
    j.field("linkType", e.linkType);
}
void writeFields(JsonWriter& j, SetConstraintEdit const& e)
{
    j.field("type", "setConstraint");
    j.field("uid", e.uid);
    j.nullableString("constraintType", e.constraintType);
    j.nullableString("constraintDate", e.constraintDate);
}
void writeFields(JsonWriter& j, SetDeadlineEdit const& e)
{
    j.field("type", "setDeadline");
    j.field("uid", e.uid);
    j.nullableString("date", e.date);
}
void writeFields(JsonWriter& j, SetMilestoneEdit const& e)
{
    j.field("type", "setMilestone");
    j.field("uid", e.uid);
    j.flag("isMilestone", e.isMilestone);
}
void writeFields(JsonWriter& j, SetNotesEdit const& e)
{
    j.field("type", "setNotes");
    j.field("uid", e.uid);
    j.field("notes", e.notes);
}
void writeFields(JsonWriter& j, SetCustomValueEdit const& e)
{
    j.field("type", "setCustomValue");
    j.field("uid", e.uid);
    j.field("fieldId", e.fieldId);
    j.field("value", e.value);
}
// The choices are written even when there are none; readEdit takes an empty list and a missing one
// alike.
void writeFields(JsonWriter& j, AddCustomFieldEdit const& e)
{
    j.field("type", "addCustomField");
    j.field("name", e.name);
    j.field("fieldType", e.fieldType);
    j.key("choices");
    j.beginArray();
    for (auto const& c : e.choices) j.string(c);
    j.endArray();
}
void writeFields(JsonWriter& j, RenameCustomFieldEdit const& e)
{
    j.field("type", "renameCustomField");
    j.field("fieldId", e.fieldId);
    j.field("name", e.name);
}
void writeFields(JsonWriter& j, RemoveCustomFieldEdit const& e)
{
    j.field("type", "removeCustomField");
    j.field("fieldId", e.fieldId);
}
// A name that was not given is left out, so it reads back as absent and insertTask picks the
// default name.
void writeFields(JsonWriter& j, InsertEdit const& e)
{
    j.field("type", "insert");
    j.nullableString("anchorUid", e.anchorUid);
    j.field("mode", placementName(e.mode));
    if (e.name) j.field("name", *e.name);
}
void writeFields(JsonWriter& j, DeleteEdit const& e)
{
    j.field("type", "delete");
    j.field("uid", e.uid);
}
void writeFields(JsonWriter& j, IndentEdit const& e)
{
    j.field("type", "indent");
    j.field("uid", e.uid);
}
void writeFields(JsonWriter& j, OutdentEdit const& e)
{
    j.field("type", "outdent");
    j.field("uid", e.uid);
}
void writeFields(JsonWriter& j, MoveEdit const& e)
{
    j.field("type", "move");
    j.field("uid", e.uid);
    j.field("targetUid", e.targetUid);
    j.field("mode", placementName(e.mode));
}
void writeFields(JsonWriter& j, AddResourceEdit const& e)
{
    j.field("type", "addResource");
    if (e.name) j.field("name", *e.name);
}
// Mirrors nullableNumberAt: an empty outer optional writes no key at all. An empty inner one must
// still be passed on, since dropping its key would turn "remove" into "leave".
void writeNullableNumber(JsonWriter& j, char const* key, std::optional<std::optional<double>> const& value)
{
    if (!value) return;
    j.nullableNumber(key, *value);
}
void writeFields(JsonWriter& j, UpdateResourceEdit const& e)
{
    j.field("type", "updateResource");
    j.field("resourceUid", e.resourceUid);
    ResourcePatch const& p = e.patch;
    j.key("patch");
    j.beginObject();
    if (p.name) j.field("name", *p.name);
    // Work and Material are tested by name, and whatever else the kind holds is written as "cost".
    // A further kind of resource needs a branch here and in readPatch.
    if (p.kind)
        j.field("kind",
            *p.kind == ResourceType::Work           ? "work"
                : *p.kind == ResourceType::Material ? "material"
                                                    : "cost");
    if (p.materialLabel) j.field("materialLabel", *p.materialLabel);
    if (p.initials) j.field("initials", *p.initials);
    if (p.group) j.field("group", *p.group);
    if (p.email) j.field("email", *p.email);
    writeNullableNumber(j, "maxUnits", p.maxUnits);
    writeNullableNumber(j, "standardRate", p.standardRate);
    j.endObject();
}
void writeFields(JsonWriter& j, DeleteResourceEdit const& e)
{
    j.field("type", "deleteResource");
    j.field("resourceUid", e.resourceUid);
}
void writeFields(JsonWriter& j, SetTaskResourcesEdit const& e)
{
    j.field("type", "setTaskResources");
    j.field("uid", e.uid);
    j.key("names");
    j.beginArray();
    for (auto const& n : e.names) j.string(n);
    j.endArray();
}
// The inner edits go through writeEdit, so each is a complete object with its own "type".
void writeFields(JsonWriter& j, BatchEdit const& e)
{
    j.field("type", "batch");
    j.field("label", e.label);
    j.key("edits");
    j.beginArray();
    for (EditOperation const& inner : e.edits) writeEdit(j, inner);
    j.endArray();
}

// A kind without a matching writeFields does not compile. The overloads must be declared above
// this point, because the generic lambda looks the name up from here.
void writeEdit(JsonWriter& j, EditOperation const& operation)
{
    j.beginObject();
    std::visit([&](auto const& edit) { writeFields(j, edit); }, operation.kind);
    j.endObject();
}

}  // namespace

EditReading editFromJson(std::string_view text)
{
    Value const value = json::parse(text);
    // Broken JSON shows up as a discarded value, which has to be caught before readEdit; there it
    // would be reported as something that is not an object.
    if (json::isDiscarded(value)) return {EditReading::Outcome::malformed, std::nullopt, "The edit is not JSON."};
    Read read = readEdit(value, 0);
    if (read.edit) return {EditReading::Outcome::read, std::move(read.edit), {}};
    return {read.failure, std::nullopt, std::move(read.reason)};
}

void appendEditJson(EditOperation const& edit, std::string& out)
{
    JsonWriter j(out);
    writeEdit(j, edit);
}

std::string editToJson(EditOperation const& edit)
{
    std::string out;
    appendEditJson(edit, out);
    return out;
}

}  // namespace vx
