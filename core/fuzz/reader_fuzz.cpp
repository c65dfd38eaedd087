// Fuzzes the Project XML reader with arbitrary bytes. Besides never crashing,
// whatever it reads must write back as XML it can read again, the writer must
// give the same bytes twice, and the plan's snapshot must give the same plan.
// Reading the bytes where they lie must give what reading a copy gives (the
// same plan and inventory, or the same refusal), reading nothing past the
// padding it is promised. The reader, which checks the tree while it reads,
// refuses what a plain parse refuses, and its inventory is the plain parse's.

#include "model/plan_snapshot.h"
#include "xml/notes_cleaner.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"
#include "xml/save_fidelity.h"
#include "xml/text_decoding.h"
#include "xml/xml_document.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    // The notes cleaner and the inventory see raw text of every shape too.
    vx::cleanNotes(bytes.substr(0, 4096));
    vx::elementNamesOf(bytes);

    vx::ElementInventory copiedNames;
    vx::ProjectXmlRead const read = vx::ProjectXmlReader().readBytes(bytes, &copiedNames);
    std::vector<std::string> const names = copiedNames.take();
    {
        std::string decoded;
        vx::XmlDocument plain;
        vx::ElementInventory walkedNames;
        std::optional<std::string> const refusal = plain.parse(vx::decodeScheduleBytes(bytes, decoded), &walkedNames);
        if (refusal.value_or("") != read.error) std::abort();
        if (read.project && walkedNames.take() != names) std::abort();
    }
    {
        // A block of exactly the bytes and their padding, so that the address
        // sanitizer sees any read beyond it.
        std::unique_ptr<char[]> const placed(new char[size + vx::xmlReadPadding]);
        std::memcpy(placed.get(), bytes.data(), size);
        std::memset(placed.get() + size, 0, vx::xmlReadPadding);
        vx::ElementInventory placedNames;
        vx::ProjectXmlRead const inPlace = vx::ProjectXmlReader().readBytesInPlace(placed.get(), size, &placedNames);
        if (inPlace.spoiled) {
            if (read.project || read.error.empty() || !inPlace.error.empty() || inPlace.project) std::abort();
        } else {
            if (inPlace.error != read.error || (inPlace.project == nullptr) != (read.project == nullptr)) std::abort();
            if (read.project && !(*inPlace.project == *read.project)) std::abort();
            if (read.project && placedNames.take() != names) std::abort();
        }
        // Straight to a snapshot, which adopts as the very plan.
        std::memcpy(placed.get(), bytes.data(), size);
        std::string streamed;
        vx::PlanSnapshotStream stream(streamed);
        vx::ProjectXmlRead const direct = vx::ProjectXmlReader().snapshotBytesInPlace(placed.get(), size, stream);
        if (direct.spoiled != inPlace.spoiled || direct.error != inPlace.error || direct.project) std::abort();
        if (read.project) {
            vx::PlanSnapshotRead const adopted = vx::readPlanSnapshot(streamed);
            if (!adopted.project || !(*adopted.project == *read.project)) std::abort();
        }
    }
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
