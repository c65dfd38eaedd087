// Fuzzes the Project XML reader with arbitrary bytes. Besides never crashing,
// whatever it reads must write back as XML it can read again, the writer must
// give the same bytes twice, and the plan's snapshot must give the same plan.

#include "notes_cleaner.h"
#include "plan_snapshot.h"
#include "project_xml_reader.h"
#include "project_xml_writer.h"
#include "save_fidelity.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    // The notes cleaner and the inventory see raw text of every shape too.
    vx::cleanNotes(bytes.substr(0, 4096));
    vx::elementNamesOf(bytes);

    vx::ProjectXmlRead const read = vx::readProjectXmlBytes(bytes);
    if (!read.project) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    std::string const written = vx::writeProjectXml(*read.project);
    if (vx::writeProjectXml(*read.project) != written) std::abort();
    vx::ProjectXmlRead const again = vx::readProjectXml(written);
    if (!again.project) std::abort();
    std::string snapshot;
    vx::writePlanSnapshot(*read.project, snapshot);
    vx::PlanSnapshotRead const adopted = vx::readPlanSnapshot(snapshot);
    if (!adopted.project || !(*adopted.project == *read.project)) std::abort();
    vx::fieldLossSentence(vx::groupDroppedElements(vx::elementsDroppedBySave(vx::elementNamesOf(bytes), written)));
    return 0;
}
