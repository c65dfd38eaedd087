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

void entitiesAreBoundedInTotal()
{
    vx::ProjectXmlRead const unreferenced = vx::readProjectXml(crafted::entityFlood(6000, 0));
    check(unreferenced.project != nullptr, "unreferenced entities cost nothing: " + unreferenced.error);
    vx::ProjectXmlRead const one = vx::readProjectXml(crafted::entityFlood(6000, 1));
    check(one.project && one.project->name.view().size() == 1000000, "one reference expands: " + one.error);
    vx::ProjectXmlRead const two = vx::readProjectXml(crafted::entityFlood(6000, 2));
    check(!two.project && two.error.rfind(entityCap, 0) == 0, "two references pass the cap: " + two.error);
}

// An outline as deep as it has tasks is refused; tasks at one level far
// below the first are its children, and the text written stays linear.
void outlinesAreBoundedInDepth()
{
    vx::ProjectXmlRead const staircase = vx::readProjectXml(crafted::outlineStaircase(100000));
    check(!staircase.project &&
            staircase.error == "Its tasks are nested more than 100 levels below the top level of its outline.",
        "a staircase of levels is refused: " + staircase.error);

    vx::ProjectXmlRead const wide = vx::readProjectXml(crafted::outlineWideUnder(60000, 101));
    check(wide.project != nullptr, "tasks 100 levels below the first are read: " + wide.error);
    if (!wide.project) return;
    std::string const written = vx::writeProjectXml(*wide.project);
    check(written.find("<OutlineNumber>1.60000</OutlineNumber>") != std::string::npos,
        "equal levels are numbered as siblings");
    vx::ProjectXmlRead const flat = vx::readProjectXml(crafted::outlineWideUnder(60000, 1));
    check(flat.project && written.size() <= vx::writeProjectXml(*flat.project).size() + 8 * 60001,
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
