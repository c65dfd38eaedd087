// Which plug-in commands the page may call: the resolved permission table.
// Every allowed command is granted to window `main` only, for the app's own
// origin (the transport refuses every other origin before a lookup). The HTTP
// client's commands carry the HTTP scope, the URL opener's the opener scope.
//
// The shell's own commands stand outside this table: the page may always call
// them.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "lib/scopes.h"

namespace vendrix::shell {

// "plugin:<plug-in>|<command>".
bool is_plugin_command(std::string_view name);

enum class ScopeKind { None, Http, Opener };

struct AllowedCommand {
  std::string_view name;
  ScopeKind scope = ScopeKind::None;
};

class PermissionTable {
 public:
  PermissionTable();

  // Whether the page of window window_label may call the plug-in command.
  bool allows(std::string_view command, std::string_view window_label) const;
  const AllowedCommand* find(std::string_view command) const;
  // The scope a command is checked against; null for a command without one.
  const Scope* scope_of(std::string_view command) const;

  std::size_t size() const { return allowed_.size(); }

 private:
  std::unordered_map<std::string_view, AllowedCommand> allowed_;
  Scope http_;
  Scope opener_;
};

}  // namespace vendrix::shell
