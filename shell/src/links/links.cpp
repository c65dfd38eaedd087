#include "links/links.h"

namespace vendrix::shell {

// Project links are not handled yet: every link is ignored.

void accept_project_link(App& /*app*/, std::string_view /*url*/) {}

void register_deep_links(App& /*app*/) {}

}  // namespace vendrix::shell
