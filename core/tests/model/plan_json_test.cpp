/*
 * Pins the JSON of a task and of a plan character for character, so key order, number format,
 * escapes and the choice between null and a missing key all count. The task is filled in by hand,
 * while the plan comes from XML run through the reader, so its expected text also depends on what
 * becomes of missing or coded elements. Both appenders write into a string that the caller owns.
 */
#include "model/plan_json.h"
#include "support/result_checks.h"

#include "xml/project_xml_reader.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(PlanJson, TaskKeysInModelOrderWithOptionalAndNullValues)
{
    ProjectTask t;
    t.uid = "1";
    t.id = "1";
    // The quote, the line break and the control character take three different escapes in the
    // output, the last one as a four-digit code.
    t.name = "Say \"hi\"\n\x01";
    t.start = "2025-03-03T08:00:00";
    t.estimatedHours = 7.5;
    t.constraintType = Constraint::SNET;
    t.extendedValues = List<ExtendedValue>({{"9", "x"}});
    // This link sets both lags and both are written; the plain one below leaves lagMinutes unset,
    // and there the key is absent, while lagDays still appears as 0.
    PredecessorLink link;
    link.predecessorUid = "2";
    link.type = LinkType::SS;
    link.lagDays = 0.5;
    link.lagMinutes = 240;
    PredecessorLink plain;
    plain.predecessorUid = "3";
    t.predecessorLinks = List<PredecessorLink>({link, plain});
    std::string json;
    appendTaskJson(t, json);
    // Unset costs and deadlines appear as null, but the finish, also unset, leaves no key at all.
    EXPECT_EQ(json,
        "{\"uid\":\"1\",\"id\":\"1\",\"name\":\"Say \\\"hi\\\"\\n\\u0001\",\"start\":\"2025-03-03T08:00:00\","
        "\"percentComplete\":0,\"priority\":500,\"outlineLevel\":1,\"isMilestone\":false,\"isSummary\":false,"
        "\"estimatedHours\":7.5,\"plannedCost\":null,\"fixedCost\":null,\"baselineCost\":null,"
        "\"constraintType\":\"SNET\",\"constraintDate\":null,\"deadline\":null,\"isCritical\":false,"
        "\"totalSlackMinutes\":null,\"isManual\":false,\"baselineStart\":null,\"baselineFinish\":null,"
        "\"extendedValues\":[{\"fieldId\":\"9\",\"value\":\"x\"}],\"predecessorLinks\":[{\"predecessorUid\":\"2\","
        "\"type\":\"SS\",\"lagDays\":0.5,\"lagMinutes\":240},{\"predecessorUid\":\"3\",\"type\":\"FS\",\"lagDays\":0}]"
        "}");
}

TEST(PlanJson, PlanFieldsWithoutTasks)
{
    // The calendar has no name and no week days, and the resource type is a code: they come out as
    // Standard, days 1 to 5 and material.
    ProjectXmlRead read = readProjectXml(
        "<Project><Name>P</Name><CurrencyCode>eur</CurrencyCode><Calendars><Calendar><UID>1</"
        "UID><Exceptions><Exception>"
        "<TimePeriod><FromDate>2025-01-01T00:00:00</FromDate><ToDate>2025-01-01T23:59:00</ToDate></TimePeriod>"
        "<DayWorking>1</DayWorking><WorkingTimes><WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime>"
        "</WorkingTime></WorkingTimes></Exception></Exceptions></Calendar></Calendars><Tasks><Task><UID>1</"
        "UID><Name>T</Name></Task>"
        "</Tasks><Resources><Resource><UID>4</UID><Name>M</Name><Type>0</Type><MaterialLabel>t</MaterialLabel></"
        "Resource>"
        "</Resources><Assignments><Assignment><TaskUID>1</TaskUID><ResourceUID>4</ResourceUID></Assignment></"
        "Assignments>"
        "</Project>");
    ASSERT_EQ(test::errorOf(read), "");
    std::string json;
    // With false the tasks are left out: the plan holds one, yet the JSON has no key for it.
    appendProjectJson(*test::planOf(read), json, false);
    EXPECT_EQ(json,
        "{\"name\":\"P\",\"calendar\":{\"uid\":\"1\",\"name\":\"Standard\",\"workDays\":[1,2,3,4,5],\"exceptions\":"
        "[{\"from\":\"2025-01-01\",\"to\":\"2025-01-01\",\"working\":true,\"fromDateTime\":\"2025-01-01T00:00:00\","
        "\"toDateTime\":\"2025-01-01T23:59:00\",\"workingTimes\":[[\"08:00:00\",\"12:00:00\"]]}]},\"startDate\":\"\","
        "\"endDate\":\"\",\"resources\":[{\"uid\":\"4\",\"name\":\"M\",\"type\":\"material\",\"materialLabel\":\"t\"}],"
        "\"assignments\":[{\"taskUid\":\"1\",\"resourceUid\":\"4\",\"unitsPct\":null}],\"extendedAttributes\":[],"
        "\"newTasksAreManual\":false,\"statusDate\":null,\"currency\":\"EUR\",\"projectCost\":null,"
        "\"minutesPerDay\":null}");
}

}  // namespace
}  // namespace vx
