/*
 * Decides which plug-in commands a window's page may call and which address scope such a call is
 * checked against. The constructor copies the fixed list into a hash map keyed by command name and
 * builds both scopes; no method changes the table afterwards, so lookups need no lock. allows and
 * scope_of both rest on find. A caller needs the answer of allows first, since scope_of does not
 * look at the window and answers null for an unlisted command too.
 */
#include "lib/permissions.h"

#include <array>

#include "window/main_window.h"

namespace vendrix::shell {
namespace {

// The plug-ins' default sets plus the window controls the undecorated window
// needs. Not granted: clipboard reading, native dialogs (the shell's own
// commands show them) and deep links (the shell alone handles them). This
// build has no updater, so neither the update commands nor the relaunch after
// an update are granted. A grant only lets a name through to the command
// table; "plugin:image|from_path", the one granted name that would read a
// file, is not built, and must pass the file grant gate if it ever is.
constexpr std::array<AllowedCommand, 110> kAllowed = {{
    {"plugin:app|bundle_type"},
    {"plugin:app|identifier"},
    {"plugin:app|name"},
    {"plugin:app|register_listener"},
    {"plugin:app|remove_listener"},
    {"plugin:app|supports_multiple_windows"},
    {"plugin:app|framework_version"},
    {"plugin:app|version"},
    {"plugin:clipboard-manager|write_image"},
    {"plugin:clipboard-manager|write_text"},
    {"plugin:event|emit"},
    {"plugin:event|emit_to"},
    {"plugin:event|listen"},
    {"plugin:event|unlisten"},
    {"plugin:http|fetch", ScopeKind::Http},
    {"plugin:http|fetch_cancel", ScopeKind::Http},
    {"plugin:http|fetch_cancel_body", ScopeKind::Http},
    {"plugin:http|fetch_read_body", ScopeKind::Http},
    {"plugin:http|fetch_send", ScopeKind::Http},
    {"plugin:image|from_bytes"},
    {"plugin:image|from_path"},
    {"plugin:image|new"},
    {"plugin:image|rgba"},
    {"plugin:image|size"},
    {"plugin:menu|append"},
    {"plugin:menu|create_default"},
    {"plugin:menu|get"},
    {"plugin:menu|insert"},
    {"plugin:menu|is_checked"},
    {"plugin:menu|is_enabled"},
    {"plugin:menu|items"},
    {"plugin:menu|new"},
    {"plugin:menu|popup"},
    {"plugin:menu|prepend"},
    {"plugin:menu|remove"},
    {"plugin:menu|remove_at"},
    {"plugin:menu|set_accelerator"},
    {"plugin:menu|set_as_app_menu"},
    {"plugin:menu|set_as_help_menu_for_nsapp"},
    {"plugin:menu|set_as_window_menu"},
    {"plugin:menu|set_as_windows_menu_for_nsapp"},
    {"plugin:menu|set_checked"},
    {"plugin:menu|set_enabled"},
    {"plugin:menu|set_icon"},
    {"plugin:menu|set_text"},
    {"plugin:menu|text"},
    {"plugin:opener|open_url", ScopeKind::Opener},
    {"plugin:path|basename"},
    {"plugin:path|dirname"},
    {"plugin:path|extname"},
    {"plugin:path|is_absolute"},
    {"plugin:path|join"},
    {"plugin:path|normalize"},
    {"plugin:path|resolve"},
    {"plugin:path|resolve_directory"},
    {"plugin:resources|close"},
    {"plugin:tray|get_by_id"},
    {"plugin:tray|new"},
    {"plugin:tray|remove_by_id"},
    {"plugin:tray|set_icon"},
    {"plugin:tray|set_icon_as_template"},
    {"plugin:tray|set_icon_with_as_template"},
    {"plugin:tray|set_menu"},
    {"plugin:tray|set_show_menu_on_left_click"},
    {"plugin:tray|set_temp_dir_path"},
    {"plugin:tray|set_title"},
    {"plugin:tray|set_tooltip"},
    {"plugin:tray|set_visible"},
    {"plugin:webview|get_all_webviews"},
    {"plugin:webview|internal_toggle_devtools"},
    {"plugin:webview|webview_position"},
    {"plugin:webview|webview_size"},
    {"plugin:window|activity_name"},
    {"plugin:window|available_monitors"},
    {"plugin:window|close"},
    {"plugin:window|current_monitor"},
    {"plugin:window|cursor_position"},
    {"plugin:window|get_all_windows"},
    {"plugin:window|hide"},
    {"plugin:window|inner_position"},
    {"plugin:window|inner_size"},
    {"plugin:window|internal_toggle_maximize"},
    {"plugin:window|is_always_on_top"},
    {"plugin:window|is_closable"},
    {"plugin:window|is_decorated"},
    {"plugin:window|is_enabled"},
    {"plugin:window|is_focused"},
    {"plugin:window|is_fullscreen"},
    {"plugin:window|is_maximizable"},
    {"plugin:window|is_maximized"},
    {"plugin:window|is_minimizable"},
    {"plugin:window|is_minimized"},
    {"plugin:window|is_resizable"},
    {"plugin:window|is_visible"},
    {"plugin:window|minimize"},
    {"plugin:window|monitor_from_point"},
    {"plugin:window|outer_position"},
    {"plugin:window|outer_size"},
    {"plugin:window|primary_monitor"},
    {"plugin:window|scale_factor"},
    {"plugin:window|scene_identifier"},
    {"plugin:window|set_focus"},
    {"plugin:window|set_fullscreen"},
    {"plugin:window|set_title"},
    {"plugin:window|show"},
    {"plugin:window|start_dragging"},
    {"plugin:window|theme"},
    {"plugin:window|title"},
    {"plugin:window|toggle_maximize"},
    {"plugin:window|unminimize"},
}};

}  // namespace

// Only the prefix is tested, so a true answer does not mean that the command exists or is granted.
// substr stops at the end of a shorter name, so "plug" or an empty name gives false and does not
// throw.
bool is_plugin_command(std::string_view name) { return name.substr(0, 7) == "plugin:"; }

PermissionTable::PermissionTable() : http_(http_scope()), opener_(opener_scope()) {
  allowed_.reserve(kAllowed.size());
  // The keys are views of string literals, which live as long as the program; a name built at run
  // time would dangle here. emplace keeps the first of two rows with the same name, scope
  // included. The array's length is written out and must change with its rows: a length too large
  // adds an entry with an empty name, which find would then match.
  for (const AllowedCommand& command : kAllowed) allowed_.emplace(command.name, command);
}

// Names are compared exactly, case included. The pointer leads into the map, so it is good only
// while this table lives.
const AllowedCommand* PermissionTable::find(std::string_view command) const {
  auto it = allowed_.find(command);
  return it == allowed_.end() ? nullptr : &it->second;
}

// Also false for the shell's own commands, which are not in the list, so those have to be told
// apart with is_plugin_command before this is asked.
bool PermissionTable::allows(std::string_view command, std::string_view window_label) const {
  return window_label == kMainWindowLabel && find(command) != nullptr;
}

// Null has two meanings: the command is not listed, or it is listed without a scope.
// "plugin:opener|open_url" leads to opener_, while "plugin:path|join" gives null although it is
// granted. The pointer is to a member of this table and must not outlive it.
const Scope* PermissionTable::scope_of(std::string_view command) const {
  const AllowedCommand* found = find(command);
  if (found == nullptr) return nullptr;
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // added without a case.
  switch (found->scope) {
    case ScopeKind::Http:
      return &http_;
    case ScopeKind::Opener:
      return &opener_;
    case ScopeKind::None:
      return nullptr;
  }
  // Reached only by a value that has no case above; such a command would look like one without a
  // scope.
  return nullptr;
}

}  // namespace vendrix::shell
