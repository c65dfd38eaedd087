/*
 * Works out which XML element names a save would drop and words that loss as one sentence for the
 * user. Names are gathered by a text scan or from parsed pugixml nodes, and both paths use the
 * same name rules and the same inventory, so their results can be compared. The source inventory
 * is checked against what is about to be written, the missing names are sorted into labelled
 * groups, and the sentence is built from those labels. Names are compared without their namespace
 * prefix and with case significant.
 */
#include "xml/save_fidelity.h"

#include "base/ascii.h"
#include "base/utf8_text.h"
#include "xml/xml_document.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace vx {

namespace {

struct FidelityGroup {
    std::string_view label;
    std::vector<std::string_view> elements;
};

std::vector<FidelityGroup> const& fidelityGroups()
{
    // Table order matters twice: it sets the order of the labels in the sentence, and so which
    // labels survive when the sentence shows only the first few. Elements must match the local
    // name exactly.
    static std::vector<FidelityGroup> const groups = {
        {"work and actuals",
            {"Work", "ActualWork", "RemainingWork", "PercentWorkComplete", "OvertimeWork", "RegularWork", "ActualCost",
                "RemainingCost", "ACWP", "BCWP", "BCWS"}},
        {"WBS codes", {"WBS", "WBSLevel", "OutlineNumber"}},
        {"custom outline codes and their lookup lists",
            {"OutlineCodes", "OutlineCode", "Masks", "Mask", "ValueList", "FieldGUID", "ValueGUID", "LeafOnly",
                "AllLevelsRequired", "OnlyTableValuesAllowed"}},
        {"per-task calendars", {"CalendarUID", "IgnoreResourceCalendar"}},
        {"scheduling options",
            {"HonorConstraints", "CriticalSlackLimit", "MultipleCriticalPaths", "Autolink", "SplitsInProgressTasks",
                "NewTaskStartDate", "NewTasksEffortDriven", "NewTasksEstimated", "MoveCompletedEndsBack",
                "MoveCompletedEndsForward", "MoveRemainingStartsBack", "MoveRemainingStartsForward",
                "ScheduleFromStart", "TaskUpdatesResource", "EffortDriven", "LevelingCanSplit", "LevelAssignments"}},
        {"currency and rate settings",
            {"CurrencySymbol", "CurrencyDigits", "CurrencyCode", "CurrencySymbolPosition", "DefaultStandardRate",
                "DefaultOvertimeRate", "DefaultFixedCostAccrual", "FixedCostAccrual"}},
        {"earned-value settings", {"EarnedValueMethod", "DefaultTaskEVMethod", "BaselineForEarnedValue"}},
        {"the fiscal year and week start", {"FiscalYearStart", "FYStartDate", "WeekStartDay"}},
        {"remaining-duration and progress detail", {"RemainingDuration", "ResumeValid", "Estimated", "Recurring"}},
        {"display options", {"HideBar", "Rollup", "IsCollapsed", "ShowIndent", "BarStyles"}},
    };
    return groups;
}

// Only ASCII letters and the underscore count, so a tag whose name holds any other letter is
// passed over by both the scan and the node visitor.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || isAsciiDigit(c) || c == '.' || c == '-';
}

// Answers `pos` itself when no name starts there, which is how callers recognise an empty name.
std::size_t nameEnd(std::string_view text, std::size_t pos)
{
    if (pos >= text.size() || !isNameStart(text[pos])) return pos;
    ++pos;
    while (pos < text.size() && isNameChar(text[pos])) ++pos;
    return pos;
}

// A name running into the end of the text is not a tag, so "<Task" cut off there is not counted.
// Four bytes are enough for any one UTF-8 character.
bool endsName(std::string_view text, std::size_t pos)
{
    if (pos >= text.size()) return false;
    char const c = text[pos];
    return c == '/' || c == '>' || leadingWhiteSpace(text.substr(pos, 4)) > 0;
}

// Calls `visit` with each element name the scan finds, in text order.
template <class Visit>
void scanElementNames(std::string_view xml, Visit&& visit)
{
    // The search resumes right after the "<", not after the name. Closing tags, comments and
    // processing instructions drop out because "/", "!" and "?" cannot start a name.
    for (std::size_t open = xml.find('<'); open != std::string_view::npos; open = xml.find('<', open + 1)) {
        std::size_t const start = open + 1;
        std::size_t const end = nameEnd(xml, start);
        if (end == start) continue;
        // A prefix is cut off: "<p:Task>" gives "Task". A second colon, as in "<a:b:c>", fails
        // endsName and gives nothing.
        if (end < xml.size() && xml[end] == ':') {
            std::size_t const localEnd = nameEnd(xml, end + 1);
            if (localEnd > end + 1 && endsName(xml, localEnd)) visit(xml.substr(end + 1, localEnd - end - 1));
        } else if (endsName(xml, end)) {
            visit(xml.substr(start, end - start));
        }
    }
}

// Distinct names in order of first appearance. A file repeats a few hundred
// names hundreds of thousands of times: a small table of names met recently
// answers most of them without hashing.
class Inventory {
public:
    void add(std::string_view name)
    {
        // The name must not be empty, since front() and back() are read. "Task" gives 4 * 31 + 84
        // * 7 + 107 = 819, and 819 & 255 is slot 51. Two names sharing a slot merely evict each
        // other; the set still decides what is new.
        std::size_t const slot = (name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
                                     static_cast<unsigned char>(name.back())) &
            255;
        if (recent_[slot] == name) return;
        recent_[slot] = name;
        // The set and the recent table hold views into the caller's text or tree, which must stay
        // alive and unchanged while names are added. Only `names_` owns copies.
        if (seen_.insert(name).second) names_.emplace_back(name);
    }
    // Moves the list out but leaves the set filled, so a name met before would not be listed again
    // afterwards.
    std::vector<std::string> take() { return std::move(names_); }

private:
    std::vector<std::string> names_;
    std::unordered_set<std::string_view> seen_;
    std::array<std::string_view, 256> recent_ {};
};

}  // namespace

std::vector<std::string> elementNamesOf(std::string_view xml)
{
    Inventory inventory;
    scanElementNames(xml, [&](std::string_view name) { inventory.add(name); });
    return inventory.take();
}

struct ElementInventory::Names : Inventory { };

ElementInventory::ElementInventory()
    : names_(std::make_unique<Names>())
{
}
// Defined here because the unique_ptr can delete Names only where that type is complete.
ElementInventory::~ElementInventory() = default;

void ElementInventory::visit(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_element: {
        // The name as the text scan would take it from "<" + name + ">".
        std::string_view const name = node.name();
        std::size_t const end = nameEnd(name, 0);
        // The whole name must pass, as no delimiter follows it here; an empty name fails on `end >
        // 0`.
        if (end == name.size() && end > 0) {
            names_->add(name);
        } else if (end > 0 && name[end] == ':') {
            std::size_t const localEnd = nameEnd(name, end + 1);
            if (localEnd == name.size() && localEnd > end + 1) names_->add(name.substr(end + 1));
        }
        break;
    }
    // pugixml creates these nodes only when the parse options ask for them.
    case pugi::node_comment:
    case pugi::node_cdata:
    case pugi::node_doctype: scanElementNames(node.value(), [&](std::string_view name) { names_->add(name); }); break;
    default: break;
    }
}

std::vector<std::string> ElementInventory::take()
{
    return names_->take();
}

std::vector<std::string> elementsDroppedBySave(
    std::vector<std::string> const& sourceInventory, std::string_view written)
{
    std::unordered_set<std::string_view> kept;
    // One occurrence anywhere in the written text keeps a name, whichever element it sits under.
    scanElementNames(written, [&](std::string_view name) { kept.insert(name); });
    std::vector<std::string> dropped;
    for (auto const& name : sourceInventory)
        if (!kept.count(name)) dropped.push_back(name);
    return dropped;
}

std::vector<std::string> elementsDroppedBySave(
    std::vector<std::string> const& sourceInventory, std::vector<std::string> const& writtenInventory)
{
    std::unordered_set<std::string_view> const kept(writtenInventory.begin(), writtenInventory.end());
    std::vector<std::string> dropped;
    for (auto const& name : sourceInventory)
        if (!kept.count(name)) dropped.push_back(name);
    return dropped;
}

DroppedGroups groupDroppedElements(std::vector<std::string> const& dropped)
{
    DroppedGroups result;
    result.names = dropped;
    std::vector<bool> claimed(dropped.size(), false);
    for (auto const& group : fidelityGroups()) {
        bool hit = false;
        for (std::size_t i = 0; i < dropped.size(); ++i) {
            if (claimed[i]) continue;
            if (std::find(group.elements.begin(), group.elements.end(), dropped[i]) != group.elements.end()) {
                claimed[i] = true;
                // No break here: the remaining names of the group must be claimed too, or they
                // would be counted as others. Dropping "WBS", "Work" and "Foo" gives the groups
                // "work and actuals" and "WBS codes", and an otherCount of 1.
                hit = true;
            }
        }
        if (hit) result.groups.emplace_back(group.label);
    }
    result.otherCount = static_cast<std::size_t>(std::count(claimed.begin(), claimed.end(), false));
    return result;
}

std::optional<std::string> fieldLossSentence(DroppedGroups const& dropped, std::size_t labelLimit)
{
    // Finishes written as starts change what the file says of its tasks:
    // they are named first.
    std::vector<std::string> labels;
    if (std::size_t const n = dropped.finishesWrittenAsStarts; n > 0) {
        labels.push_back(n == 1 ? std::string("the finish of 1 task that finishes before it starts")
                                : "the finishes of " + std::to_string(n) + " tasks that finish before they start");
    }
    labels.insert(labels.end(), dropped.groups.begin(), dropped.groups.end());
    if (labels.empty() && dropped.otherCount == 0) return std::nullopt;
    // Only names outside the table were dropped, so there is no label to show and a general
    // sentence stands in.
    if (labels.empty())
        return std::string(
            "Saving keeps what Vendrix Schedule understands. Some settings this file carries will not be "
            "written back.");
    std::size_t const shown = std::min(labelLimit, labels.size());
    // All unclaimed names together add one. With six labels, a limit of 4 and three unclaimed
    // names, four labels are shown and rest is 2 + 1 = 3, which reads "a, b, c and d, among other
    // settings".
    std::size_t const rest = labels.size() - shown + (dropped.otherCount > 0 ? 1 : 0);
    std::string list;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) list += i + 1 == shown ? " and " : ", ";
        list += labels[i];
    }
    if (rest > 0) list += ", among other settings";
    return "Saving will not write back " + list + ".";
}

}  // namespace vx
