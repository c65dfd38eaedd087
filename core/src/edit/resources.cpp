/*
 * Applies resource edits to a plan draft and matches typed names to resource records. The public
 * edit functions wrap the apply functions in runOnPlan, which gives each call a fresh draft, while
 * a batch can run the apply functions on one shared draft. Each apply function does its checks
 * first and asks for planForUpdate only when nothing can refuse any more, so a refused edit leaves
 * the draft unchanged. Matching goes through keys, nameKey for typed text and resourceNameKey for
 * records, and the two must keep giving the same key for the same name.
 */
#include "edit/resources.h"

#include "base/unicode_text.h"
#include "base/utf8_text.h"
#include "edit/plan_draft.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace vx {
namespace {

constexpr char const* kResourceNotFound = "That resource is not in this schedule.";
constexpr char const* kSeparatorInName =
    "A resource name cannot contain a comma or a semicolon: the Resource names column separates names with them.";
// The example address of the e-mail refusal.
constexpr char const* kEmailExample = "name@example.com";

// These must stay the same characters that splitResourceNames cuts at. A name holding one of them
// would be read back from a cell as two names.
bool hasSeparator(std::string_view name)
{
    return name.find_first_of(",;") != std::string_view::npos;
}

// The result is looked up among resourceNameKey results, so both must trim and lower-case alike: "
// Anna " and "ANNA" both become "anna".
std::string nameKey(std::string_view name)
{
    return lowerCaseText(trimWhiteSpace(name));
}

std::string takenRefusal(std::string_view name)
{
    return "Another resource is already called " + quoted(name) + ".";
}

// Whether another resource (not the one at `except`) has the key.
bool keyTaken(List<ProjectResource> const& resources, std::string const& key, std::size_t except)
{
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (i != except && resourceNameKey(resources[i]) == key) return true;
    }
    return false;
}

// Answers the position of the first resource with the uid, or -1. A position holds only for the
// list it was found in, so each edit looks it up afresh.
std::int64_t findResource(List<ProjectResource> const& resources, std::string_view uid)
{
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].uid == uid) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// One or more characters that are neither white space nor "@", one "@", and
// one or more such characters, filling the whole text.
bool looksLikeEmail(std::string_view text)
{
    std::size_t const at = text.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == text.size() || text.find('@', at + 1) != text.npos)
        return false;
    // Testing at every byte offset finds white space anywhere in the text, including characters
    // that take several bytes. "a@b" passes; no dot is asked for after the "@".
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (leadingWhiteSpace(text.substr(pos)) != 0) return false;
    }
    return true;
}

Text trimmedOrEmpty(std::string const& text)
{
    return Text(trimWhiteSpace(text));
}

// Checks a patch against a copy of the resource, field by field; the first
// refusal wins and nothing is applied.
Result<> patchResource(
    List<ProjectResource> const& resources, std::size_t at, ProjectResource& r, ResourcePatch const& patch)
{
    if (patch.name) {
        std::string_view const name = trimWhiteSpace(*patch.name);
        if (name.empty()) return refused("A resource needs a name.");
        // A name sent back unchanged skips both checks, so a resource whose stored name already
        // holds a comma or shares its key can still have its other fields edited. A change of case
        // alone passes too, because keyTaken leaves out the row at `at`.
        if (!(r.name == name)) {
            if (hasSeparator(name)) return refused(kSeparatorInName);
            if (keyTaken(resources, nameKey(name), at)) return refused(takenRefusal(name));
            r.name = Text(name);
        }
    }
    // The kind is settled before the fields below, since they are checked against the new kind:
    // one patch may turn a work resource into a material and give it a label. Values the new kind
    // cannot carry are dropped here, so going from work to cost clears the max units and all
    // rates.
    if (patch.kind && *patch.kind != r.type) {
        r.type = *patch.kind;
        if (r.type != ResourceType::Work) r.maxUnits.reset();
        if (r.type != ResourceType::Material) r.materialLabel = Text();
        if (r.type == ResourceType::Cost) {
            r.standardRate.reset();
            r.standardRateFormat.reset();
            r.overtimeRate.reset();
            r.overtimeRateFormat.reset();
            r.costPerUse.reset();
        }
    }
    if (patch.materialLabel) {
        Text const label = trimmedOrEmpty(*patch.materialLabel);
        // An empty label is accepted for every kind, so clearing the field is never refused.
        if (!label.empty() && r.type != ResourceType::Material)
            return refused("A material label applies to a material resource only.");
        r.materialLabel = label;
    }
    if (patch.initials) r.initials = trimmedOrEmpty(*patch.initials);
    if (patch.group) r.group = trimmedOrEmpty(*patch.group);
    if (patch.email) {
        Text const email = trimmedOrEmpty(*patch.email);
        if (!email.empty() && !looksLikeEmail(email))
            return refused(std::string("Enter an email address like ") + kEmailExample + ".");
        r.email = email;
    }
    if (patch.maxUnits) {
        // The optional is nested: an absent outer value leaves the field alone, and a present
        // outer value with nothing inside clears it. Clearing is allowed for every kind.
        if (!*patch.maxUnits) {
            r.maxUnits.reset();
        } else {
            double const units = **patch.maxUnits;
            if (r.type != ResourceType::Work) return refused("Max units apply to a work resource only.");
            if (!std::isfinite(units) || units < 0 || units > kMaxResourceUnits)
                return refused("Max units are a percentage from 0 to 60000.");
            // Units are a fraction, 1 for 100 %, and are kept to four decimals, a hundredth of a
            // percent: 0.333333 becomes 0.3333.
            r.maxUnits = roundHalf(units * 10000) / 10000;
        }
    }
    if (patch.standardRate) {
        // A rate of 0 is stored as no rate. This comes before the kind check, so a cost resource
        // accepts an empty or zero rate and refuses only a real amount.
        if (!*patch.standardRate || **patch.standardRate == 0) {
            r.standardRate.reset();
        } else {
            double const rate = **patch.standardRate;
            if (r.type == ResourceType::Cost)
                return refused("A cost resource has no rate: its cost is entered on each task.");
            if (!std::isfinite(rate) || rate < 0) return refused("A rate is an amount, 0 or more.");
            r.standardRate = rate;
        }
    }
    return {};
}

}  // namespace

Result<> applyAddResource(PlanDraft& draft, std::optional<std::string> const& requested)
{
    auto const& resources = draft.plan().resources;
    std::string_view const trimmed = requested ? trimWhiteSpace(*requested) : std::string_view();
    std::string name;
    if (!trimmed.empty()) {
        if (hasSeparator(trimmed)) return refused(kSeparatorInName);
        // The new resource has no row yet, so the size is passed as the row to leave out: no index
        // equals it and every record is compared.
        if (keyTaken(resources, nameKey(trimmed), resources.size())) return refused(takenRefusal(trimmed));
        name = trimmed;
    } else {
        std::unordered_set<std::string> keys;
        for (auto const& r : resources) keys.insert(resourceNameKey(r));
        name = kDefaultResourceName;
        // Takes the first free default name. With "New resource" and "New resource 2" in the plan,
        // n stops at 3 and the name is "New resource 3".
        for (int n = 2; keys.count(nameKey(name)) != 0; ++n)
            name = std::string(kDefaultResourceName) + " " + std::to_string(n);
    }
    ProjectResource resource;
    resource.uid = Text(nextResourceUid(resources));
    resource.name = Text(name);
    draft.planForUpdate().resources = resources.pushed(std::move(resource));
    return {};
}

Result<> applyUpdateResource(PlanDraft& draft, std::string_view resourceUid, ResourcePatch const& patch)
{
    auto const& resources = draft.plan().resources;
    std::int64_t const found = findResource(resources, resourceUid);
    if (found < 0) return refused(kResourceNotFound);
    auto const at = static_cast<std::size_t>(found);
    ProjectResource copy = resources[at];
    // The patch works on a copy, since it may have changed several fields before a later one
    // refuses. The half-changed copy is then simply dropped.
    if (Result<> step = patchResource(resources, at, copy, patch); !step.ok()) return step;
    // Returning before planForUpdate keeps the draft unmarked, so finish can answer the base plan
    // itself instead of an equal new one.
    if (copy == resources[at]) return {};
    draft.planForUpdate().resources = resources.with(at, std::move(copy));
    return {};
}

Result<> applyDeleteResource(PlanDraft& draft, std::string_view resourceUid)
{
    Project const& plan = draft.plan();
    std::int64_t const found = findResource(plan.resources, resourceUid);
    if (found < 0) return refused(kResourceNotFound);
    std::vector<ProjectResource> resources = plan.resources.toVector();
    resources.erase(resources.begin() + found);
    std::vector<Assignment> assignments;
    for (auto const& a : plan.assignments) {
        if (!(a.resourceUid == resourceUid)) assignments.push_back(a);
    }
    // Only removals happened, so comparing sizes is enough to see a change. When no task used the
    // resource, the plan keeps its existing assignment list.
    bool const assignmentsChanged = assignments.size() != plan.assignments.size();
    Project& updated = draft.planForUpdate();
    updated.resources = List<ProjectResource>(std::move(resources));
    if (assignmentsChanged) updated.assignments = List<Assignment>(std::move(assignments));
    return {};
}

Result<> applySetTaskResources(PlanDraft& draft, std::string_view taskUid, std::vector<std::string> const& names)
{
    if (draft.rowOf(taskUid) < 0) return refused(kTaskNotFound);

    // The names, once per key, the first spelling winning.
    std::vector<std::pair<std::string, std::string>> wanted;  // key, name
    std::unordered_set<std::string> seen;
    for (auto const& raw : names) {
        std::string_view const name = trimWhiteSpace(raw);
        if (name.empty()) continue;
        if (hasSeparator(name)) return refused(kSeparatorInName);
        std::string key = nameKey(name);
        if (seen.insert(key).second) wanted.emplace_back(std::move(key), std::string(name));
    }

    Project const& plan = draft.plan();
    std::unordered_map<std::string, Text> uidByKey;  // the first resource with a key wins
    for (auto const& r : plan.resources) uidByKey.emplace(resourceNameKey(r), r.uid);
    // A working list that grows with each created resource, so nextResourceUid sees the earlier
    // ones: with a largest uid of 7, two new names get 8 and 9. The plan itself is not touched
    // until the end.
    List<ProjectResource> resources = plan.resources;
    std::vector<ProjectResource> created;
    std::vector<Text> chosen;
    for (auto const& [key, name] : wanted) {
        auto const it = uidByKey.find(key);
        if (it != uidByKey.end()) {
            chosen.push_back(it->second);
            continue;
        }
        ProjectResource resource;
        resource.uid = Text(nextResourceUid(resources));
        resource.name = Text(name);
        chosen.push_back(resource.uid);
        resources = resources.pushed(resource);
        created.push_back(std::move(resource));
    }

    // These pointers lead into the plan's assignment list, so they must not be used after
    // updated.assignments is replaced below.
    std::vector<Assignment const*> current;
    for (auto const& a : plan.assignments) {
        if (a.taskUid == taskUid) current.push_back(&a);
    }
    // The comparison is by position, so typing the same names in another order counts as a change
    // and rewrites the assignments in the typed order.
    if (created.empty() && current.size() == chosen.size() &&
        std::equal(chosen.begin(), chosen.end(), current.begin(),
            [](Text const& uid, Assignment const* a) { return a->resourceUid == uid; }))
        return {};

    std::vector<Assignment> assignments;
    assignments.reserve(plan.assignments.size() - current.size() + chosen.size());
    for (auto const& a : plan.assignments) {
        if (!(a.taskUid == taskUid)) assignments.push_back(a);
    }
    for (auto const& uid : chosen) {
        // A resource that stays on the task keeps its whole assignment record, its units included;
        // only a newly added one starts at 100. The task's assignments end up after those of all
        // other tasks.
        auto const kept =
            std::find_if(current.begin(), current.end(), [&](Assignment const* a) { return a->resourceUid == uid; });
        assignments.push_back(kept != current.end() ? **kept : Assignment {Text(taskUid), uid, 100});
    }
    Project& updated = draft.planForUpdate();
    updated.resources = resources;
    updated.assignments = List<Assignment>(std::move(assignments));
    return {};
}

ProjectEditResult addResource(ProjectRef const& project, std::optional<std::string> const& name)
{
    return runOnPlan(project, [&](PlanDraft& draft) { return applyAddResource(draft, name); });
}

ProjectEditResult updateResource(ProjectRef const& project, std::string_view resourceUid, ResourcePatch const& patch)
{
    return runOnPlan(project, [&](PlanDraft& draft) { return applyUpdateResource(draft, resourceUid, patch); });
}

ProjectEditResult deleteResource(ProjectRef const& project, std::string_view resourceUid)
{
    return runOnPlan(project, [&](PlanDraft& draft) { return applyDeleteResource(draft, resourceUid); });
}

ProjectEditResult setTaskResources(
    ProjectRef const& project, std::string_view taskUid, std::vector<std::string> const& names)
{
    return runOnPlan(project, [&](PlanDraft& draft) { return applySetTaskResources(draft, taskUid, names); });
}

std::vector<std::string> splitResourceNames(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The condition is <= because start may equal the size after a trailing separator, where
    // substr still gives an empty piece. For "a;b" the pieces start at 0 and 2, then start becomes
    // 4 and the loop ends.
    while (start <= text.size()) {
        std::size_t const end = std::min(text.find_first_of(",;", start), text.size());
        std::string_view const name = trimWhiteSpace(text.substr(start, end - start));
        if (!name.empty()) out.emplace_back(name);
        start = end + 1;
    }
    return out;
}

std::string nextResourceUid(List<ProjectResource> const& resources)
{
    std::int64_t next = 1;
    std::unordered_set<std::string_view> used;
    for (auto const& r : resources) {
        used.insert(r.uid.view());
        // The largest 64-bit value is passed over because adding 1 to it would overflow. Uids 3, 7
        // and "x" give 8, as "x" does not read as a number.
        if (auto n = uidNumber(r.uid); n && *n < std::numeric_limits<std::int64_t>::max())
            next = std::max(next, *n + 1);
    }
    std::string candidate = std::to_string(next);
    while (used.count(candidate) != 0) candidate = std::to_string(++next);
    return candidate;
}

char const* resourceKind(ProjectResource const& resource)
{
    switch (resource.type) {
    case ResourceType::Material: return "material";
    case ResourceType::Cost: return "cost";
    case ResourceType::Work: break;
    }
    return "work";
}

std::string resourceNameKey(ProjectResource const& resource)
{
    std::string_view const name = trimWhiteSpace(resource.name);
    // A nameless resource can still be found by what its key spells: the one with uid 4 answers to
    // "Resource 4", and no other resource can be given that name.
    if (name.empty()) return lowerCaseText("Resource " + resource.uid.str());
    return lowerCaseText(name);
}

}  // namespace vx
