// Project links "vendrix-schedule://project/<id>": the shell keeps the newest
// in `PendingLink` and tells the page, which checks the id and opens the
// project once the user is signed in.
#pragma once

#include <string>
#include <string_view>

#include "lib/command_table.h"
#include "lib/shell_state.h"

namespace vendrix::shell {

inline constexpr std::string_view kProjectLinkPrefix = "vendrix-schedule://project/";
inline constexpr std::size_t kMaxProjectLinkBytes = 512;
inline constexpr const char* kProjectLinkEvent = "schedule:project-link";

// The characters of a project id of the cloud workspace.
inline constexpr std::string_view kProjectIdChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
bool is_project_id_char(char c);

// Whether url is a project link, read strictly before anything else sees it,
// at most 512 bytes in all: the prefix (ASCII letters in any case), a project
// id, an optional "/", then an optional query and an optional fragment made of
// URI characters whose escapes decode to UTF-8 text without NUL or any other
// control character. The page checks the id's length and the query's values.
bool is_project_link(std::string_view url);

// Stores url in `PendingLink` when it is a project link, announces it
// ("schedule:project-link") and brings window `main` to the front. UI thread.
void accept_project_link(App& app, std::string_view url);

// The setup step's part: accepts the start-up link the deep-link plug-in
// recorded, then listens for later links. UI thread, once.
void register_deep_links(App& app);

// The deep-link plug-in's new-link event: payload is the text of a JSON list
// of URLs; anything else is ignored.
void on_deep_link_event(App& app, const std::string& payload);

// take_pending_link.
void register_link_commands(CommandTable& table);

}  // namespace vendrix::shell
