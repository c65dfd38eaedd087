/*
 * Matches names by a trimmed, lower-case key, so spacing and case never split a resource in two.
 * The names are sorted first, then one pass drops blanks and repeats, applies the typed filter and
 * marks the chosen ones.
 */
#include "view/cell_editors.h"

#include "base/unicode_text.h"
#include "base/utf8_text.h"

#include <algorithm>
#include <set>

namespace vx {
namespace {

std::string keyOf(std::string_view name)
{
    return lowerCaseText(trimWhiteSpace(name));
}

}  // namespace

std::vector<PickerOption> resourcePickerOptions(
    std::vector<std::string> const& names, std::vector<std::string> const& chosenNames, std::string_view typed)
{
    std::string const filter = keyOf(typed);
    std::set<std::string, std::less<>> chosen;
    for (std::string const& name : chosenNames) chosen.insert(keyOf(name));
    std::vector<std::string> sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](std::string const& a, std::string const& b) { return compareCollated(a, b) < 0; });

    std::vector<PickerOption> out;
    std::set<std::string, std::less<>> taken;
    bool named = false;  // some resource is called what is typed
    for (std::string const& name : sorted) {
        std::string const key = keyOf(name);
        named = named || (!filter.empty() && key == filter);
        // Of names with equal keys the first in collated order stays.
        if (key.empty() || !taken.insert(key).second) continue;
        if (!filter.empty() && key.find(filter) == std::string::npos) continue;
        out.push_back({PickerOption::Kind::resource, name, chosen.contains(key)});
    }
    // With "Ann" in the plan, typing "an" lists Ann and offers to create "an"; typing " ann "
    // offers no new entry.
    if (!filter.empty() && !named)
        out.push_back({PickerOption::Kind::create, std::string(trimWhiteSpace(typed)), false});
    return out;
}

}  // namespace vx
