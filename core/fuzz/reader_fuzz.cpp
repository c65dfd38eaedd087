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
    // Every refusal of a read names its reason; only a read in place may
    // refuse as Spoiled, without one.
    std::string const reason = read.ok() ? std::string() : read.sentence();
    if (!read.ok() && (read.code() != vx::RefusalCode::Unreadable || reason.empty())) std::abort();
    {
        std::string decoded;
        vx::XmlDocument plain;
        vx::ElementInventory walkedNames;
        vx::Result<> const parsed = plain.parse(vx::decodeScheduleBytes(bytes, decoded), &walkedNames);
        if ((parsed.ok() ? std::string() : parsed.sentence()) != reason) std::abort();
        if (read.ok() && walkedNames.take() != names) std::abort();
    }
    {
        // A block of exactly the bytes and their padding, so that the address
        // sanitizer sees any read beyond it.
        std::unique_ptr<char[]> const placed(new char[size + vx::xmlReadPadding]);
        std::memcpy(placed.get(), bytes.data(), size);
        std::memset(placed.get() + size, 0, vx::xmlReadPadding);
        vx::ElementInventory placedNames;
        vx::ProjectXmlRead const inPlace = vx::ProjectXmlReader().readBytesInPlace(placed.get(), size, &placedNames);
        bool const spoiled = !inPlace.ok() && inPlace.code() == vx::RefusalCode::Spoiled;
        if (spoiled) {
            if (read.ok() || !inPlace.sentence().empty()) std::abort();
        } else {
            if (inPlace.ok() != read.ok()) std::abort();
            if (!read.ok() && inPlace.sentence() != reason) std::abort();
            if (read.ok() && !(*inPlace.value() == *read.value())) std::abort();
            if (read.ok() && placedNames.take() != names) std::abort();
        }
        // Straight to a snapshot, which adopts as the very plan.
        std::memcpy(placed.get(), bytes.data(), size);
        std::string streamed;
        vx::PlanSnapshotStream stream(streamed);
        vx::Result<> const direct = vx::ProjectXmlReader().snapshotBytesInPlace(placed.get(), size, stream);
        if (direct.ok() != inPlace.ok()) std::abort();
        if (!direct.ok() && !(direct.refusal() == inPlace.refusal())) std::abort();
        if (read.ok()) {
            vx::PlanSnapshotRead const adopted = vx::readPlanSnapshot(streamed);
            if (!adopted.ok() || !(*adopted.value() == *read.value())) std::abort();
        }
    }
    if (!read.ok()) return 0;
    vx::Project const& plan = *read.value();
    std::string const written = vx::writeProjectXml(plan);
    if (vx::writeProjectXml(plan) != written) std::abort();
    vx::ProjectXmlRead const again = vx::readProjectXml(written);
    if (!again.ok()) std::abort();
    std::string snapshot;
    vx::writePlanSnapshot(plan, snapshot);
    vx::PlanSnapshotRead const adopted = vx::readPlanSnapshot(snapshot);
    if (!adopted.ok() || !(*adopted.value() == plan)) std::abort();
    vx::fieldLossSentence(vx::groupDroppedElements(vx::elementsDroppedBySave(vx::elementNamesOf(bytes), written)));
    return 0;
}
