// The reader's limits in the WebAssembly module, under node, with the
// module's memory held to 256 MiB (see core/CMakeLists.txt): crafted files
// that cost far more than their size if a limit did not hold are refused or
// read within that ceiling, with the sentences the page shows.

#include "support/crafted_xml.h"
#include "support/plain_checks.h"
#include "xml/project_xml_reader.h"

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

}  // namespace

int main()
{
    entitiesAreBoundedInTotal();
    std::printf("xml_limits: %d failures\n", vx::test::checkFailures());
    return vx::test::exitCode();
}
