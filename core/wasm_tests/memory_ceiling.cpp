// Running out of memory in the WebAssembly module, under node, with the
// module's memory held to 64 MiB (see core/CMakeLists.txt): room for a file
// the memory cannot hold is refused as NoRoom rather than answered as no
// memory at all, and a file whose reading needs more than the memory holds is
// refused as NoRoom (it may read another time), not as a text that is no plan.

#include "base/input_room.h"
#include "support/plain_checks.h"
#include "xml/project_xml_reader.h"
#include "xml/xml_reading.h"

#include <string>

namespace {

using vx::test::check;

std::string codeOf(vx::RefusalCode code)
{
    switch (code) {
    case vx::RefusalCode::Refused: return "Refused";
    case vx::RefusalCode::Unreadable: return "Unreadable";
    case vx::RefusalCode::Spoiled: return "Spoiled";
    case vx::RefusalCode::NoRoom: return "NoRoom";
    }
    return "?";
}

template <class T>
std::string outcomeOf(vx::Result<T> const& r)
{
    return r.ok() ? std::string("ok") : codeOf(r.code()) + ": " + r.sentence();
}

void roomBeyondTheCeilingIsRefused()
{
    vx::InputRoom room;
    vx::Result<char*> const large = room.make(100u << 20, 64);
    check(outcomeOf(large) == "NoRoom: " + vx::noRoomSentence(100u << 20), "100 MiB of room: " + outcomeOf(large));
    check(room.data() == nullptr && room.size() == 0, "no room is left after a refusal");
    vx::Result<char*> const small = room.make(1u << 20, 64);
    check(small.ok() && small.value() != nullptr, "a file that fits gets room afterwards");
}

// A file of many small elements: 12 MiB of text whose tree needs many times
// that, written where it is kept, so that the text itself fits.
std::string manyElements()
{
    std::size_t const size = 12u << 20;
    std::string text;
    text.reserve(size + 64);
    text += "<Project><Tasks>";
    while (text.size() < size) text += "<a/><b/><c/><d/><e/><f/><g/><h/>";
    text += "</Tasks></Project>";
    return text;
}

void aTreeBeyondTheCeilingIsNoRoom()
{
    std::string const expected = "NoRoom: There is not enough memory left to read it.";
    std::string text = manyElements();
    std::size_t const size = text.size();
    {
        vx::ProjectXmlReader reader;
        vx::ProjectXmlRead const read = reader.read(text);
        check(outcomeOf(read) == expected, "read: " + outcomeOf(read));
    }
    {
        // Read where it lies, not as Spoiled: a copy to read for the reason
        // would only need more memory.
        text.append(vx::xmlReadPadding, '\0');
        vx::ProjectXmlReader reader;
        vx::ProjectXmlRead const read = reader.readBytesInPlace(text.data(), size);
        check(outcomeOf(read) == expected, "read in place: " + outcomeOf(read));
    }
}

}  // namespace

int main()
{
    roomBeyondTheCeilingIsRefused();
    aTreeBeyondTheCeilingIsNoRoom();
    if (vx::test::exitCode() == 0) std::printf("memory ceiling: all checks passed\n");
    return vx::test::exitCode();
}
