// Edits under WebAssembly: the Unicode rules, 64-bit uid arithmetic on a
// 32-bit target, and an edit session with undo, as the page runs them.
// Exits non-zero on the first failed check.

#include "base/unicode_text.h"
#include "edit/edit_session.h"
#include "edit/resources.h"
#include "edit/task_links.h"
#include "support/plain_checks.h"
#include "view/task_query.h"

#include <cstdio>
#include <string>

namespace {

using vx::test::check;

// Unlike a full plan task, this one has no baseline; only the fields the edit checks rely on are
// filled.
vx::ProjectTask task(char const* uid, char const* name, char const* start, char const* finish)
{
    vx::ProjectTask t;
    t.uid = uid;
    t.id = uid;
    t.name = name;
    t.start = start;
    t.finish = finish;
    t.estimatedHours = 8;
    return t;
}

}  // namespace

int main()
{
    using namespace vx;
    check(
        lowerCaseText("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xC4\xB0") == "οδος i\xCC\x87", "lower case with final sigma");
    check(compareCollated("Task 2", "Task 10") < 0, "numbers in text by value");
    check(compareCollated("Émile", "EMILE") == 0, "accents and case ignored");

    Project p;
    p.name = "Wasm";
    p.startDate = "2024-03-04T08:00:00";
    // Twenty nines exceed the largest unsigned 64-bit number, 18446744073709551615, so this uid
    // can only be handled as text.
    ProjectTask second = task("99999999999999999999", "Pour", "2024-03-05T08:00:00", "2024-03-05T17:00:00");
    // The link names its predecessor by uid: Pour waits for Dig to finish.
    second.predecessorLinks = List<PredecessorLink>({PredecessorLink {Text("12"), LinkType::FS, 0, 0}});
    std::vector<TaskRef> refs {
        makeTask(task("12", "Dig", "2024-03-04T08:00:00", "2024-03-04T17:00:00")), makeTask(second)};
    p.tasks = renumberTasks(TaskList(std::move(refs)));
    ProjectRef const plan = makeProject(std::move(p));

    // The next uid comes from 12 alone, giving 13; the long uid must neither raise the result nor
    // wrap round into it.
    check(nextTaskUid(plan->tasks, nullptr) == "13", "a 20-digit uid is not a number");

    EditSessionRef s = createEditSession(plan, nullptr, std::nullopt, dateOnlyDay("2024-03-04"));
    // Three days from Monday 4 March fill the 4th to the 6th, so Pour, which follows Dig, moves to
    // the 7th.
    s = applySessionEdit(s, SetDurationEdit {"12", 3});
    check(s->moved.size() == 1 && s->moved[0].toStart == "2024-03-07", "the successor moves");
    // Three names are given but two resources are expected, because Ann and ANN count as one.
    s = applySessionEdit(s, SetTaskResourcesEdit {"12", {"Ann", "ANN", "Bob"}});
    check(s->project->resources.size() == 2, "names match ignoring case");
    // The first uid is the predecessor, so this link would make Dig wait on Pour, the reverse of
    // the link the plan already has.
    s = applySessionEdit(s, AddLinkEdit {"99999999999999999999", "12", "FS", std::nullopt});
    check(s->refusal == "That would create a loop: \"Pour\" already waits on \"Dig\".", "loop refused");
    // Two undos take back the duration and the resources. The refused link left no step of its
    // own; otherwise a third would be needed.
    s = undoSession(undoSession(s));
    check(s->project == plan && !isSessionDirty(*s), "undo back to the opened plan reads clean");

    // Predecessor text names tasks by row number, so row 1 must be mapped to uid 12. Four hours of
    // lag come out as 240 minutes.
    RowNumberToUid const rows {{"1", "12"}};
    auto const parsed = parsePredecessorText("1SS+4h", rows, 480);
    check(parsed.ok() && parsed->size() == 1 && parsed.value()[0].lagMinutes == 240, "predecessor text");

    OutlineRows const outline = outlineRowsOf(*s->model);
    // Rows count from 0, so Pour, the second task, is row 1; the search ignores case.
    check(findTasks(outline, "POUR").rows == std::vector<std::size_t> {1}, "search");

    // The loop check walks a long chain without recursion: the WebAssembly
    // stack is small.
    std::vector<TaskRef> chain;
    // Each task waits on the one before it, so 99999 depends on 0 through every task between.
    for (int i = 0; i < 100000; ++i) {
        ProjectTask t = task(std::to_string(i).c_str(), "Step", "2024-03-04", "2024-03-04");
        if (i > 0)
            t.predecessorLinks =
                List<PredecessorLink>({PredecessorLink {Text(std::to_string(i - 1)), LinkType::FS, 0, 0}});
        chain.push_back(makeTask(std::move(t)));
    }
    // Asks for 99999 as predecessor of 0, which closes the ring. The check has to follow the whole
    // chain to find that out.
    check(!linkRefusal(TaskList(std::move(chain)), "99999", "0").ok(), "a loop at the end of a long chain");

    if (vx::test::checkFailures() == 0) std::printf("edits: all checks passed\n");
    return vx::test::exitCode();
}
