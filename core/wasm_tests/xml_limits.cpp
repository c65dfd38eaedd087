// The reader's limits in the WebAssembly module, under node, with the
// module's memory held to 256 MiB (see core/CMakeLists.txt): crafted files
// that cost far more than their size if a limit did not hold are refused or
// read within that ceiling, with the sentences the page shows.

#include "support/crafted_xml.h"
#include "support/plain_checks.h"
#include "xml/project_xml_reader.h"
#include "xml/project_xml_writer.h"

#include <cstdio>
#include <string>

namespace {

using vx::test::check;
namespace crafted = vx::testing_support;

std::string const entityCap = "Its declared entities expand to more text than is allowed";

// The plan of a read, or null; `why` takes the refusal's sentence.
vx::ProjectRef planOf(vx::ProjectXmlRead const& read, std::string& why)
{
    why = read.ok() ? std::string() : read.sentence();
    return read.ok() ? read.value() : nullptr;
}

void entitiesAreBoundedInTotal()
{
    std::string why;
    vx::ProjectRef const unreferenced = planOf(vx::readProjectXml(crafted::entityFlood(6000, 0)), why);
    check(unreferenced != nullptr, "unreferenced entities cost nothing: " + why);
    vx::ProjectRef const one = planOf(vx::readProjectXml(crafted::entityFlood(6000, 1)), why);
    check(one && one->name.view().size() == 1000000, "one reference expands: " + why);
    vx::ProjectRef const two = planOf(vx::readProjectXml(crafted::entityFlood(6000, 2)), why);
    check(!two && why.rfind(entityCap, 0) == 0, "two references pass the cap: " + why);
}

// An outline as deep as it has tasks is refused; tasks at one level far
// below the first are its children, and the text written stays linear.
void outlinesAreBoundedInDepth()
{
    std::string why;
    vx::ProjectRef const staircase = planOf(vx::readProjectXml(crafted::outlineStaircase(100000)), why);
    check(!staircase && why == "Its tasks are nested more than 100 levels below the top level of its outline.",
        "a staircase of levels is refused: " + why);

    vx::ProjectRef const wide = planOf(vx::readProjectXml(crafted::outlineWideUnder(60000, 101)), why);
    check(wide != nullptr, "tasks 100 levels below the first are read: " + why);
    if (!wide) return;
    std::string const written = vx::writeProjectXml(*wide);
    check(written.find("<OutlineNumber>1.60000</OutlineNumber>") != std::string::npos,
        "equal levels are numbered as siblings");
    vx::ProjectRef const flat = planOf(vx::readProjectXml(crafted::outlineWideUnder(60000, 1)), why);
    check(flat && written.size() <= vx::writeProjectXml(*flat).size() + 8 * 60001,
        "the text grows with the tasks: " + std::to_string(written.size()));
}

}  // namespace

int main()
{
    entitiesAreBoundedInTotal();
    outlinesAreBoundedInDepth();
    std::printf("xml_limits: %d failures\n", vx::test::checkFailures());
    return vx::test::exitCode();
}
