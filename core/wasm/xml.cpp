// Project XML across the boundary: reading a file into a plan (in the page,
// or in the parse worker as a snapshot the page adopts), writing a plan, and
// the field-loss sentence of a save.

#include "boundary.h"

#include "base/input_room.h"
#include "model/plan_snapshot.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"
#include "xml/save_fidelity.h"
#include "xml/text_decoding.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using namespace vx;
using namespace vx::wasm;

// Kept between calls so that a second file reuses the first one's memory.
struct Reading {
    ProjectXmlReader reader;
    std::string decoded;
    // A file's bytes, placed by the page (vx_xml_input) to be read where they
    // lie; the room is kept for the next file.
    InputRoom input;
    // How much of the placed bytes the page had checked as it copied them.
    Utf8Check inputCheck;
    bool inputSpoiled = false;
    std::vector<std::string> names;  // the inventory of the last file read
    // In the parse worker, the plan whose snapshot was last answered: freeing
    // it waits until the snapshot is on its way (vx_xml_drop_read), so that
    // the page does not wait for it.
    ProjectRef snapshotted;
};

Reading& reading()
{
    static Reading r;
    return r;
}

// In the page, a plan's snapshot written a step at a time, so that the parse
// worker can write the plan's Project XML while the page stays responsive.
// The writing keeps its plan, whatever the page releases meanwhile.
struct SnapshotWriting {
    explicit SnapshotWriting(ProjectRef p)
        : plan(std::move(p))
    {
        stream.onPart(
            [](void* self, std::string_view part) { static_cast<SnapshotWriting*>(self)->step.append(part); }, this, 1);
        stream.begin(*plan, plan->tasks.size());
    }
    ProjectRef plan;
    std::string tail;  // what the stream has not handed on: at the end, the snapshot's last bytes
    PlanSnapshotStream stream {tail};
    std::string step;  // the bytes of the step under way
    std::size_t next = 0;
};

struct SnapshotWritings {
    std::unordered_map<std::uint32_t, std::unique_ptr<SnapshotWriting>> running;
    std::uint32_t next = 1;
};

SnapshotWritings& snapshotWritings()
{
    static SnapshotWritings w;
    return w;
}

// In the page, the snapshots being adopted part by part.
struct Adoptions {
    std::unordered_map<std::uint32_t, std::unique_ptr<PlanSnapshotAdoption>> running;
    std::uint32_t next = 1;
};

Adoptions& adoptions()
{
    static Adoptions a;
    return a;
}

std::string joinLines(std::vector<std::string> const& names)
{
    std::string out;
    for (auto const& name : names) {
        if (!out.empty()) out.push_back('\n');
        out.append(name);
    }
    return out;
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> out;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// Parts of a snapshot cross to the page while the worker reads on, so that
// the page adopts the plan meanwhile: a few dozen kilobytes of tasks each,
// a few hundred tasks.
constexpr std::size_t snapshotPartSize = 128 * 1024;

// Hands a part of a snapshot to the worker's script, which sends it on.
EM_JS(void, vx_hand_snapshot_part, (char const* bytes, std::uint32_t size), {
    if (Module["onSnapshotPart"]) Module["onSnapshotPart"](bytes, size);
});

// Whether the page placed the bytes in the room vx_xml_input made: they are
// then read where they lie, which spoils them.
bool placed(char const* bytes, std::uint32_t size)
{
    InputRoom const& in = reading().input;
    return in.data() && bytes == in.data() && std::size_t(size) + xmlReadPadding <= in.size();
}

// The worker's answer: a 4-byte little-endian snapshot size, the snapshot
// (which `out` holds after 4 bytes of room), then the inventory of the file's
// element names, one per line.
char const* answerSnapshot(std::string out, ElementInventory& inventory)
{
    auto const snapshotSize = static_cast<std::uint32_t>(out.size() - 4);
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(snapshotSize >> (8 * i));
    out.append(joinLines(inventory.take()));
    return answer(std::move(out));
}

}  // namespace

extern "C" {

// Room for a file of `size` bytes in the core's memory, kept for the next
// file. vx_xml_read and vx_xml_read_snapshot read bytes placed there without
// copying them again. Refused (null, NoRoom) when the memory cannot hold the
// file: the page then places nothing.
EMSCRIPTEN_KEEPALIVE char* vx_xml_input(std::uint32_t size)
{
    Reading& r = reading();
    r.inputCheck = {};
    Result<char*> room = r.input.make(size, xmlReadPadding);
    if (!room.ok()) {
        refuse(std::move(room).refusal());
        return nullptr;
    }
    return room.value();
}

// Gives the room's memory back: after a spoiled read its bytes are of no use,
// and the copy the page reads instead may need the memory.
EMSCRIPTEN_KEEPALIVE void vx_xml_input_release()
{
    reading().input.release();
}

// The page placed the first `arrived` bytes of the file in the room: they are
// checked for valid UTF-8 while they are still in the cache, so the read need
// not fetch the whole file from memory once more only to check it.
EMSCRIPTEN_KEEPALIVE void vx_xml_input_arrived(std::uint32_t arrived)
{
    Reading& r = reading();
    if (r.input.size() < xmlReadPadding) return;  // no room was made
    std::size_t const total = r.input.size() - xmlReadPadding;
    r.inputCheck.extend(std::string_view(r.input.data(), std::min<std::size_t>(arrived, total)), total);
}

// After a refused read of bytes in the room of vx_xml_input: 1 when the file
// is not well formed and the reason, with its line and column, needs the file
// as it was. The page then reads the file again from bytes of its own.
EMSCRIPTEN_KEEPALIVE int vx_xml_input_spoiled()
{
    return reading().inputSpoiled ? 1 : 0;
}

// The bytes of a file (any byte-order mark) to a plan the page holds.
EMSCRIPTEN_KEEPALIVE Handle vx_xml_read(char const* bytes, std::uint32_t size)
{
    Reading& r = reading();
    ElementInventory inventory;
    ProjectXmlRead read = placed(bytes, size)
        ? r.reader.readBytesInPlace(r.input.data(), size, &inventory, r.inputCheck.checked())
        : r.reader.read(decodeScheduleBytes(input(bytes, size), r.decoded), &inventory);
    r.inputSpoiled = !read.ok() && read.code() == RefusalCode::Spoiled;
    r.names = inventory.take();
    if (!read.ok()) return refuse(std::move(read).refusal());
    return hold(ProjectRef(read.value()));
}

// In the parse worker: the bytes of a file to the snapshot of its plan and
// the inventory of its element names (answerSnapshot). Bytes read in place
// go straight to the snapshot, without the plan being built in the worker,
// and the snapshot's parts go to the page as they are written (the module's
// onSnapshotPart); the answer then holds the snapshot's last part.
EMSCRIPTEN_KEEPALIVE char const* vx_xml_read_snapshot(char const* bytes, std::uint32_t size)
{
    Reading& r = reading();
    ElementInventory inventory;
    std::string out(4, '\0');
    if (placed(bytes, size)) {
        PlanSnapshotStream stream(out);
        stream.onPart(
            [](void*, std::string_view part) {
                vx_hand_snapshot_part(part.data(), static_cast<std::uint32_t>(part.size()));
            },
            nullptr, snapshotPartSize);
        Result<> read = r.reader.snapshotBytesInPlace(r.input.data(), size, stream, &inventory, r.inputCheck.checked());
        r.inputSpoiled = !read.ok() && read.code() == RefusalCode::Spoiled;
        if (!read.ok()) {
            refuse(std::move(read).refusal());
            return nullptr;
        }
        return answerSnapshot(std::move(out), inventory);
    }
    r.inputSpoiled = false;
    ProjectXmlRead read = r.reader.read(decodeScheduleBytes(input(bytes, size), r.decoded), &inventory);
    if (!read.ok()) {
        refuse(std::move(read).refusal());
        return nullptr;
    }
    writePlanSnapshot(*read.value(), out);
    r.snapshotted = std::move(read).value();
    return answerSnapshot(std::move(out), inventory);
}

// In the parse worker, once the last snapshot was sent: frees the plan it was
// taken from.
EMSCRIPTEN_KEEPALIVE void vx_xml_drop_read()
{
    reading().snapshotted.reset();
}

// In the page: a snapshot from the worker to a plan the page holds.
EMSCRIPTEN_KEEPALIVE Handle vx_plan_adopt_snapshot(char const* bytes, std::uint32_t size)
{
    PlanSnapshotRead read = readPlanSnapshot(input(bytes, size));
    if (!read.ok()) return refuse(std::move(read).refusal());
    return hold(ProjectRef(read.value()));
}

// In the page: adopting a snapshot whose parts arrive while the worker reads
// on. Answers the number of the adoption for the calls below.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_plan_adoption_start()
{
    Adoptions& a = adoptions();
    std::uint32_t const id = a.next++;
    a.running.emplace(id, std::make_unique<PlanSnapshotAdoption>());
    return id;
}

// A part before the last; 0 (with the reason) when the adoption is unknown
// or the bytes are damaged.
EMSCRIPTEN_KEEPALIVE int vx_plan_adoption_add(std::uint32_t id, char const* bytes, std::uint32_t size)
{
    auto const found = adoptions().running.find(id);
    if (found == adoptions().running.end()) return static_cast<int>(refuse("The plan snapshot is damaged."));
    if (found->second->add(input(bytes, size))) return 1;
    return static_cast<int>(refuse("The plan snapshot is damaged."));
}

// The last part: the plan, held by the page; the adoption ends either way.
EMSCRIPTEN_KEEPALIVE Handle vx_plan_adoption_finish(std::uint32_t id, char const* bytes, std::uint32_t size)
{
    auto const found = adoptions().running.find(id);
    if (found == adoptions().running.end()) return refuse("The plan snapshot is damaged.");
    std::unique_ptr<PlanSnapshotAdoption> const adoption = std::move(found->second);
    adoptions().running.erase(found);
    PlanSnapshotRead read = adoption->finish(input(bytes, size));
    if (!read.ok()) return refuse(std::move(read).refusal());
    return hold(ProjectRef(read.value()));
}

// Ends an adoption that will not finish (its parse failed).
EMSCRIPTEN_KEEPALIVE void vx_plan_adoption_cancel(std::uint32_t id)
{
    adoptions().running.erase(id);
}

// How many adoptions are under way: none once every parse has settled, since
// a refused parse gives up the parts it had sent.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_plan_adoptions_running()
{
    return static_cast<std::uint32_t>(adoptions().running.size());
}

// In the page: starts writing the snapshot of a plan in steps (for the parse
// worker to adopt); answers the number of the writing, 0 when the plan is gone.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_plan_snapshot_start(Handle plan)
{
    auto const project = held<Project>(plan);
    if (!project) return refuse(kPlanNoLongerOpen);
    SnapshotWritings& w = snapshotWritings();
    std::uint32_t const id = w.next++;
    w.running.emplace(id, std::make_unique<SnapshotWriting>(project));
    return id;
}

// The next part of a snapshot: up to `count` more tasks; the part that takes
// the last task (or the first, for a plan without tasks) also ends the
// snapshot, and the writing with it.
EMSCRIPTEN_KEEPALIVE char const* vx_plan_snapshot_step(std::uint32_t id, std::uint32_t count)
{
    auto const found = snapshotWritings().running.find(id);
    if (found == snapshotWritings().running.end()) return refusedText("The plan snapshot is damaged.");
    SnapshotWriting& w = *found->second;
    w.step.clear();
    TaskList const& tasks = w.plan->tasks;
    std::size_t const end = std::min(tasks.size(), w.next + count);
    auto row = tasks.at(w.next);
    for (; w.next < end; ++w.next, ++row) w.stream.task(*row);
    if (w.next < tasks.size()) return answer(std::string_view(w.step));
    w.stream.finish(w.plan->warnings);
    w.step.append(w.tail);
    char const* const out = answer(std::string_view(w.step));
    snapshotWritings().running.erase(found);
    return out;
}

// Ends a snapshot that will not be finished.
EMSCRIPTEN_KEEPALIVE void vx_plan_snapshot_cancel(std::uint32_t id)
{
    snapshotWritings().running.erase(id);
}

// How many snapshots are being written: none once every write has settled.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_plan_snapshots_running()
{
    return static_cast<std::uint32_t>(snapshotWritings().running.size());
}

// The Project XML text of a plan, as UTF-8.
EMSCRIPTEN_KEEPALIVE char const* vx_xml_write(Handle plan)
{
    auto const project = held<Project>(plan);
    if (!project) {
        refuse(kPlanNoLongerOpen);
        return nullptr;
    }
    std::string out;
    writeProjectXml(*project, out);
    return answer(std::move(out));
}

// The Project XML of a plan as a save writes it, with what the save needs to
// know of it, in one answer: a 4-byte little-endian size and the UTF-8 text;
// then, when `withInventory`, a 4-byte size and the text's element names one
// per line, and last the field-loss sentence against the source inventory
// given (one name per line) and the plan's finishes written as starts, empty
// when nothing is lost. The text is scanned once for both.
EMSCRIPTEN_KEEPALIVE char const* vx_xml_write_checked(
    Handle plan, char const* names, std::uint32_t namesSize, int withInventory)
{
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    std::string out(4, '\0');
    writeProjectXml(*project, out);
    auto const putSize = [&out](std::size_t at, std::size_t size) {
        for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>(size >> (8 * i));
    };
    std::size_t const xmlSize = out.size() - 4;
    putSize(0, xmlSize);
    if (!withInventory) return answer(std::move(out));
    std::vector<std::string> const written = elementNamesOf(std::string_view(out).substr(4, xmlSize));
    std::vector<std::string> const dropped = elementsDroppedBySave(splitLines(input(names, namesSize)), written);
    std::string const lines = joinLines(written);
    std::size_t const at = out.size();
    out.append(4, '\0');
    putSize(at, lines.size());
    out.append(lines);
    DroppedGroups groups = groupDroppedElements(dropped);
    groups.finishesWrittenAsStarts = finishesWrittenAsStarts(*project);
    out.append(fieldLossSentence(groups).value_or(std::string()));
    return answer(std::move(out));
}

// The element names of a UTF-8 XML text, one per line.
EMSCRIPTEN_KEEPALIVE char const* vx_xml_element_names(char const* text, std::uint32_t size)
{
    return answer(joinLines(elementNamesOf(input(text, size))));
}

// The element names of the file the last vx_xml_read read, one per line.
EMSCRIPTEN_KEEPALIVE char const* vx_xml_read_element_names()
{
    return answer(joinLines(reading().names));
}

// The sentence a save asks with, given the source inventory (one name per
// line), the UTF-8 text about to be written and the plan it was written from
// (0 for none): null when nothing is lost.
EMSCRIPTEN_KEEPALIVE char const* vx_xml_field_loss(
    char const* names, std::uint32_t namesSize, char const* written, std::uint32_t writtenSize, Handle plan)
{
    std::vector<std::string> const dropped =
        elementsDroppedBySave(splitLines(input(names, namesSize)), input(written, writtenSize));
    DroppedGroups groups = groupDroppedElements(dropped);
    if (auto const project = plan ? held<Project>(plan) : nullptr)
        groups.finishesWrittenAsStarts = finishesWrittenAsStarts(*project);
    std::optional<std::string> sentence = fieldLossSentence(groups);
    if (!sentence) return nullptr;
    return answer(std::move(*sentence));
}
}
