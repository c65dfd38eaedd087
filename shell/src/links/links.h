// Project links "vendrix-schedule://project/<id>": the shell keeps the newest
// in `PendingLink` and tells the page.
#pragma once

#include <string_view>

#include "lib/shell_state.h"

namespace vendrix::shell {

// Stores url in `PendingLink` when it is a project link, announces it
// ("schedule:project-link") and brings window `main` to the front. UI thread.
void accept_project_link(App& app, std::string_view url);

// The setup step's part: accepts the start-up link the deep-link plug-in
// recorded, then listens for later links. UI thread, once.
void register_deep_links(App& app);

}  // namespace vendrix::shell
