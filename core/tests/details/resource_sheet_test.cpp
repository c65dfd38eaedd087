// The resource sheet: its rows, rates and money as parts, and what each cell
// sends.

#include "details/resource_sheet.h"

#include "edit/edit_json.h"
#include "support/edit_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::resourceOf;

// The rate is held per hour whatever the format says; the format picks the unit it is shown and
// typed in. In the cases below 1 is per minute, 2 per hour and 3 per day.
ProjectResource worker(std::optional<std::int64_t> format, double rate)
{
    ProjectResource r = resourceOf("1", "Ann");
    r.standardRate = rate;
    r.standardRateFormat = format;
    return r;
}

TEST(ResourceSheet, RatesShowInTheirOwnUnit)
{
    // A material's rate is a price with no time in it, so 3.5 must come through unconverted and
    // without a unit.
    ProjectResource material = resourceOf("2", "Bricks");
    material.type = ResourceType::Material;
    material.standardRate = 3.5;
    struct Case {
        char const* name;
        ProjectResource resource;
        double minutesPerDay;
        char const* text;
        std::optional<double> field;
        char const* unit;
    };
    // Worked from the hourly rate: 60 an hour is 60 / 60 = 1 a minute, and 50 an hour over 480
    // minutes is 50 x 8 = 400 a day. With 420 minutes a day it is 50 x 7 = 350, so the plan's day
    // length has to reach the conversion. A missing format reads as per hour.
    Case const cases[] = {
        {"per minute", worker(1, 60), 480, "1.00/min", 1, "/min"},
        {"per day", worker(3, 50), 480, "400.00/day", 400, "/day"},
        {"per day of a shorter plan", worker(3, 50), 420, "350.00/day", 350, "/day"},
        {"per hour", worker(2, 42.5), 480, "42.50/hr", 42.5, "/hr"},
        {"without a format", worker(std::nullopt, 42.5), 480, "42.50/hr", 42.5, "/hr"},
        {"a third per minute keeps four decimals", worker(1, 20), 480, "0.33/min", 0.3333, "/min"},
        {"material has no unit", material, 480, "3.50", 3.5, ""},
    };
    for (Case const& c : cases) {
        // The rate is dereferenced without a check, so a case added to the table must set
        // standardRate.
        EXPECT_EQ(rateText(*c.resource.standardRate, c.resource.standardRateFormat, c.resource.type, c.minutesPerDay)
                      .english(),
            c.text)
            << c.name;
        std::optional<RateField> const field = rateField(c.resource, c.minutesPerDay);
        ASSERT_TRUE(field) << c.name;
        // The text rounds to two decimals but the field keeps four: 20 / 60 shows as 0.33 and is
        // edited as 0.3333. The comparison is exact, so the value must already be rounded.
        EXPECT_EQ(field->value, c.field) << c.name;
        EXPECT_EQ(field->unit, c.unit) << c.name;
    }
    ProjectResource cost = resourceOf("3", "Fees");
    cost.type = ResourceType::Cost;
    // A cost resource has no rate to edit, so there is no field at all, as opposed to a field with
    // an empty value.
    EXPECT_FALSE(rateField(cost, 480));
}

TEST(ResourceSheet, MoneyCrossesAsAmounts)
{
    CoreText const text = rateText(50, 3, ResourceType::Work, 480);
    // The size is asserted because the lines below index both parts. The amount stays a number
    // with a money style, apart from the unit's text, so it can be formatted separately from the
    // words around it.
    ASSERT_EQ(text.parts().size(), 2u);
    EXPECT_EQ(text.parts()[0].amount, 400);
    EXPECT_EQ(text.parts()[0].amountStyle, AmountStyle::money);
    EXPECT_EQ(text.parts()[1].text, "/day");
}

TEST(ResourceSheet, RowsCountTasksAndTheirSpan)
{
    ProjectTask a = test::taskOf("10", "Dig");
    a.start = "2025-03-03T08:00:00";
    a.finish = "2025-03-05T17:00:00";
    ProjectTask b = test::taskOf("11", "Pour");
    b.start = "2025-03-10T08:00:00";
    b.finish = "2025-03-12T17:00:00";
    ProjectTask undated = test::taskOf("12", "Later");
    undated.start = "";
    undated.finish = "";
    // The plan is copied out of its reference so that resources and assignments can be added, and
    // makeProject wraps the finished copy again.
    Project p = *test::planOf({a, b, undated});
    ProjectResource ann = resourceOf("1", "Ann");
    ann.maxUnits = 1.5;
    ann.initials = "A";
    ProjectResource unnamed = resourceOf("7", "");
    ProjectResource fees = resourceOf("8", "Fees");
    fees.type = ResourceType::Cost;
    fees.costPerUse = 120;
    p.resources = List<ProjectResource>({ann, unnamed, fees});
    // An assignment names the task first and the resource second. Ann gets two dated tasks, the
    // unnamed resource gets the undated one, and Fees gets none.
    p.assignments = List<Assignment>({{"10", "1", 100}, {"11", "1", 100}, {"12", "7", 100}});
    ProjectRef const plan = makeProject(std::move(p));

    ResourceSheetModel const sheet = buildResourceSheet(plan->resources, *buildChartModel(*plan), 480);
    ASSERT_EQ(sheet.rows.size(), 3u);
    ResourceSheetRow const& first = sheet.rows[0];
    EXPECT_EQ(first.id, 1);
    // Ann's span joins her two tasks: the earliest start, March 3, and the latest finish, March
    // 12, even though the days between March 5 and 10 are idle.
    EXPECT_EQ(first.tasks, 2);
    EXPECT_EQ(englishDate(*first.start, DateStyle::label), "Mar 3, 2025");
    EXPECT_EQ(englishDate(*first.finish, DateStyle::label), "Mar 12, 2025");
    EXPECT_EQ(first.maxUnits.english(), "150%");
    ResourceSheetRow const& second = sheet.rows[1];
    EXPECT_EQ(second.name, "Resource 7");
    EXPECT_TRUE(second.unnamed);
    // An undated task still counts as a task but adds nothing to the span, so start and finish
    // stay absent.
    EXPECT_EQ(second.tasks, 1);
    EXPECT_FALSE(second.start);
    EXPECT_FALSE(second.finish);
    EXPECT_EQ(sheet.rows[2].costPerUse.english(), "120.00");
    EXPECT_EQ(resourceTypeLabel(sheet.rows[2].type), std::string("Cost"));
    // One resource with a value is enough to show an optional column: Ann brings initials and max
    // units, Fees brings cost per use.
    EXPECT_TRUE(sheet.showInitials && sheet.showMaxUnits && sheet.showCostPerUse);
    EXPECT_FALSE(sheet.showEmail || sheet.showGroup || sheet.showStandardRate || sheet.showOvertimeRate);
}

TEST(ResourceSheet, CellsSendPatchesOrNotes)
{
    ProjectResource ann = worker(1, 60);
    ann.maxUnits = 1.5;
    ProjectResource daily = worker(3, 50);
    struct Case {
        char const* name;
        ProjectResource resource;
        SheetColumn column;
        char const* typed;
        char const* edit;
        char const* notice;
    };
    char const* const patchOf = R"({"type":"updateResource","resourceUid":"1","patch":)";
    // Typed values are converted back to what is stored: 2 a minute x 60 = 120 an hour, 480 a day
    // / 8 hours = 60 an hour, and 75 percent is 0.75. An emptied cell sends null, which removes
    // the value, but a blank name is refused because a resource must have one. Names are trimmed
    // before they are sent.
    Case const cases[] = {
        {"a rate per minute goes back per hour", ann, SheetColumn::standardRate, "2", R"({"standardRate":120})", ""},
        {"a rate per day goes back per hour", daily, SheetColumn::standardRate, "480", R"({"standardRate":60})", ""},
        {"an emptied rate removes it", ann, SheetColumn::standardRate, "", R"({"standardRate":null})", ""},
        {"a negative rate", ann, SheetColumn::standardRate, "-1", "", "A rate is an amount, 0 or more."},
        {"max units as a percentage", ann, SheetColumn::maxUnits, "75", R"({"maxUnits":0.75})", ""},
        {"emptied max units", ann, SheetColumn::maxUnits, " ", R"({"maxUnits":null})", ""},
        {"max units not a number", ann, SheetColumn::maxUnits, "lots", "",
            "Max units are a percentage from 0 to 60000."},
        {"an empty name", ann, SheetColumn::name, "  ", "", "A resource needs a name."},
        {"a name", ann, SheetColumn::name, " Anne ", R"({"name":"Anne"})", ""},
        {"a kind", ann, SheetColumn::kind, "material", R"({"kind":"material"})", ""},
        {"an e-mail", ann, SheetColumn::email, "ann@example.org", R"({"email":"ann@example.org"})", ""},
    };
    for (Case const& c : cases) {
        SheetCommit const commit = resourceCellCommit(c.resource, c.column, c.typed, 480);
        // patchOf leaves the outer object open, so the closing brace is added here. An empty edit
        // in the table means that nothing may be sent, and such a case expects a notice instead.
        std::string const want = *c.edit ? std::string(patchOf) + c.edit + "}" : "";
        EXPECT_EQ(commit.edit ? editToJson(*commit.edit) : "", want) << c.name;
        EXPECT_EQ(commit.notice.value_or(""), c.notice) << c.name;
    }
}

TEST(ResourceSheet, MaxUnitsFieldShowsAPercentage)
{
    ProjectResource r = resourceOf("1", "Ann");
    // Absent max units stay absent, so the field can be shown empty without inventing a
    // percentage.
    EXPECT_FALSE(maxUnitsPercent(r));
    r.maxUnits = 1.5;
    EXPECT_EQ(maxUnitsPercent(r), 150);
    // 0.33333 is 33.333 percent, which the field rounds to two decimals.
    r.maxUnits = 0.33333;
    EXPECT_EQ(maxUnitsPercent(r), 33.33);
    EXPECT_EQ(resourceCountText(1), "1 resource");
    EXPECT_EQ(resourceCountText(0), "0 resources");
}

}  // namespace
}  // namespace vx
