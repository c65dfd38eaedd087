// Fuzzes a save of a file just read: whatever plan the reader takes from the
// bytes is written, and the text written must read back as a plan whose own
// save gives the very same text (a second save of a file changes nothing),
// with the same tasks, outline, links, resources and assignments, and the
// text must stay within a small multiple of the bytes it came from.

#include "xml/notes_cleaner.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A task of a few bytes is written as some twenty elements (about 400 bytes),
// and entity references may expand to ten times the file: what is written
// stays within this multiple of the bytes read, and a fixed part besides
// (the declaration, the project's fields and a calendar of seven weekdays).
constexpr std::size_t kSizeMultiple = 40;
constexpr std::size_t kFixedPart = 16 * 1024;

[[noreturn]] void fail(char const* what)
{
    std::fprintf(stderr, "round trip: %s\n", what);
    __builtin_trap();
}

// A link as a save keeps it: the lag goes in whole tenths of a minute, so the
// lag in days of a file's odd lag comes back rounded; a link read from a file
// holds its lag in minutes (an unreadable one reads as none).
bool sameLinks(vx::List<vx::PredecessorLink> const& a, vx::List<vx::PredecessorLink> const& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].predecessorUid == b[i].predecessorUid) || a[i].type != b[i].type ||
            a[i].lagMinutes.value_or(0) != b[i].lagMinutes.value_or(0))
            return false;
    }
    return true;
}

// What a save keeps of a task whatever its texts: where it stands in the
// outline and what it is linked to.
bool sameStructure(vx::Project const& a, vx::Project const& b)
{
    if (a.tasks.size() != b.tasks.size()) return false;
    for (std::size_t row = 0; row < a.tasks.size(); ++row) {
        vx::ProjectTask const& x = a.tasks[row];
        vx::ProjectTask const& y = b.tasks[row];
        if (!(x.uid == y.uid) || x.outlineLevel != y.outlineLevel || x.isMilestone != y.isMilestone ||
            x.isSummary != y.isSummary || !sameLinks(x.predecessorLinks, y.predecessorLinks))
            return false;
    }
    return a.resources == b.resources && a.assignments == b.assignments;
}

// Notes are told apart (plain, HTML or RTF) by how they begin, so notes that
// still look like markup once cleaned are cleaned again when read back: a
// limit of telling notes apart, not of the save. Such notes are left out of
// the plan that is saved, so that everything else is held to the round trip.
vx::ProjectRef withoutNotesReadAsMarkup(vx::ProjectRef const& plan)
{
    vx::TaskList::Editor editor(plan->tasks);
    bool changed = false;
    for (std::size_t row = 0; row < plan->tasks.size(); ++row) {
        vx::ProjectTask const& task = plan->tasks[row];
        if (task.notes.empty() || !vx::cleanNotes(task.notes.view()).wasCleaned) continue;
        vx::ProjectTask copy = task;
        copy.notes = vx::Text();
        editor.set(row, vx::makeTask(std::move(copy)));
        changed = true;
    }
    if (!changed) return plan;
    vx::Project copy = *plan;
    copy.tasks = editor.finish();
    return vx::makeProject(std::move(copy));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    vx::ProjectXmlRead const read = vx::readProjectXmlBytes(bytes);
    if (!read.ok()) return 0;
    vx::ProjectRef const plan = withoutNotesReadAsMarkup(read.value());

    std::string const saved = vx::writeProjectXml(*plan);
    if (saved.size() > kSizeMultiple * size + kFixedPart) fail("the text written outgrows the file");

    vx::ProjectXmlRead const second = vx::readProjectXml(saved);
    if (!second.ok()) fail("the text written does not read");
    if (!sameStructure(*plan, *second.value())) fail("the second read lost tasks, links or resources");

    std::string const savedAgain = vx::writeProjectXml(*second.value());
    if (savedAgain != saved) fail("a save of the file just saved writes other bytes");
    vx::ProjectXmlRead const third = vx::readProjectXml(savedAgain);
    if (!third.ok() || !(*third.value() == *second.value())) fail("the third read differs from the second");
    return 0;
}
