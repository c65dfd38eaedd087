// The Project XML reader and writer compiled to WebAssembly, under node: bad
// input is refused with the same reasons as natively, never a trap, and every
// sample file reads and round-trips.

#include "support/plain_checks.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vx::test::check;

std::string readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The cap on what entities may expand to is ten times the text, at most 1 MiB.
// Ten times a text of 429,496,730 bytes is past 32 bits and wrapped round to
// 4 here, refusing an entity of ten bytes; the file fits in the module's
// memory and must read. (Read where it lies: a copy would double the memory.)
void entitiesOfAVeryLargeFileRead()
{
    std::size_t const size = 429'496'730;
    std::string text = "<!DOCTYPE Project [<!ENTITY e \"0123456789\">]><Project><Name>&e;</Name></Project><!--";
    text.reserve(size + vx::xmlReadPadding);
    text.append(size - text.size() - 3, ' ');
    text += "-->";
    check(text.size() == size, "the large text has its intended size");
    text.append(vx::xmlReadPadding, '\0');
    vx::ProjectXmlRead const read = vx::ProjectXmlReader().readBytesInPlace(text.data(), size);
    check(read.ok() && read.value()->name.view() == "0123456789",
        "a 429 MB file with a ten-byte entity reads: " + (read.ok() ? read.value()->name.str() : read.sentence()));
}

}  // namespace

int main()
{
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) % 256));
    std::string laughs = "<!DOCTYPE P [<!ENTITY a \"" + std::string(1000, 'x') + "\">";
    laughs += "<!ENTITY b \"";
    for (int i = 0; i < 100; ++i) laughs += "&a;";
    laughs += "\"><!ENTITY c \"";
    for (int i = 0; i < 100; ++i) laughs += "&b;";
    laughs += "\">]><P>&c;</P>";

    struct Case {
        std::string input;
        std::string reasonStart;
    };
    std::vector<Case> const refusals = {
        {"", "The file is empty."},
        {"<Project><Tasks><Task><UID>1</UI", "The XML "},
        {"<Project><Name>A</Title></Project>", "The XML is not well formed: an end tag does not match"},
        {binary, "It holds no XML element."},
        {deep, "Its elements are nested more than 100 deep."},
        {laughs, "Its declared entities expand to more text than is allowed"},
    };
    for (auto const& c : refusals) {
        vx::ProjectXmlRead const read = vx::readProjectXmlBytes(c.input);
        check(!read.ok() && read.code() == vx::RefusalCode::Unreadable && read.sentence().rfind(c.reasonStart, 0) == 0,
            "refusal: " + c.reasonStart + " got: " + (read.ok() ? std::string("a plan") : read.sentence()));
    }

    entitiesOfAVeryLargeFileRead();

    int files = 0;
    std::string const dir = VENDRIX_SAMPLES_DIR;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string const name = entry->d_name;
            if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
            ++files;
            vx::ProjectXmlRead const read = vx::readProjectXmlBytes(readFile(dir + "/" + name));
            check(read.ok(), "reads " + name + ": " + (read.ok() ? std::string() : read.sentence()));
            if (!read.ok()) continue;
            vx::ProjectRef const first = read.value();
            std::string const written = vx::writeProjectXml(*first);
            vx::ProjectXmlRead const reread = vx::readProjectXml(written);
            vx::ProjectRef const second = reread.ok() ? reread.value() : nullptr;
            bool same = second && second->tasks.size() == first->tasks.size() &&
                second->resources == first->resources && second->assignments == first->assignments;
            for (std::size_t i = 0; same && i < first->tasks.size(); ++i) {
                vx::ProjectTask const& a = first->tasks[i];
                vx::ProjectTask const& b = second->tasks[i];
                same = a.uid == b.uid && a.name == b.name && a.predecessorLinks == b.predecessorLinks &&
                    a.extendedValues == b.extendedValues;
            }
            check(same, "round trip keeps the tasks, resources and assignments of " + name);
        }
        closedir(d);
    }
    check(files >= 13, "found the sample files in " + dir);
    std::printf("xml_reader: %d sample files, %d failures\n", files, vx::test::checkFailures());
    return vx::test::exitCode();
}
