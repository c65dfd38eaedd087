#pragma once
// What the table's resources cell offers: the plan's resources in name order
// (case, accents and numbers in names read as a person reads them), those
// the cell names marked as assigned, narrowed by what is being typed, and an
// entry to create a resource of the typed name when none is called so.

#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct PickerOption {
    enum class Kind { resource, create };
    Kind kind = Kind::resource;
    std::string name;
    bool assigned = false;  // a resource the cell names
    bool operator==(PickerOption const&) const = default;
};

std::vector<PickerOption> resourcePickerOptions(
    std::vector<std::string> const& names, std::vector<std::string> const& chosenNames, std::string_view typed);

}  // namespace vx
