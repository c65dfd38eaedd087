// What the resources cell offers while a name is typed.

#include "view/cell_editors.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using Kind = PickerOption::Kind;

TEST(ResourcePickerOptions, FiltersMarksAndOffersToCreate)
{
    // "bob " and "Bob" are one resource once outer spaces and case are set aside, and the empty
    // name must not show up as an option.
    std::vector<std::string> const plan {"bob ", "Ann", "Bo-Yang", "Crew 10", "Crew 2", "Bob", "Émile", ""};
    struct Case {
        char const* what;
        std::vector<std::string> chosen;
        char const* typed;
        std::vector<PickerOption> options;
    };
    // Options are compared whole and in order. Digits in names count by value, so Crew 2 precedes
    // Crew 10; the chosen " BOB" still marks Bob; a create option carries the typed name trimmed
    // and comes last.
    Case const cases[] = {
        {"nothing typed: every resource once, in name order", {"Ann", " BOB"}, "",
            {{Kind::resource, "Ann", true}, {Kind::resource, "Bo-Yang", false}, {Kind::resource, "Bob", true},
                {Kind::resource, "Crew 2", false}, {Kind::resource, "Crew 10", false},
                {Kind::resource, "Émile", false}}},
        {"'Ann, Bo' typed: the list filters on bo and offers to create Bo", {"Ann"}, " Bo ",
            {{Kind::resource, "Bo-Yang", false}, {Kind::resource, "Bob", false}, {Kind::create, "Bo", false}}},
        {"a name that exists is not offered anew", {}, "BOB", {{Kind::resource, "Bob", false}}},
        {"accents and case are ignored in the order, not in the filter", {}, "emi", {{Kind::create, "emi", false}}},
    };
    for (Case const& c : cases) EXPECT_EQ(resourcePickerOptions(plan, c.chosen, c.typed), c.options) << c.what;
    // With no resources in the plan a typed name can only be created.
    EXPECT_EQ(resourcePickerOptions({}, {}, "Crane"), (std::vector<PickerOption> {{Kind::create, "Crane", false}}));
    EXPECT_TRUE(resourcePickerOptions({}, {}, "").empty());
}

}  // namespace
}  // namespace vx
