// The platform plug-ins the page calls besides the shell's own commands: the
// HTTP client, the URL opener, the clipboard and window control. Each service
// sits behind a small interface; this build supplies the Linux ones.
#pragma once

#include <memory>

#include "lib/command_table.h"
#include "lib/scopes.h"
#include "plugins/clipboard.h"
#include "plugins/http_client.h"
#include "plugins/opener.h"

namespace vendrix::shell {

struct PluginServices {
  std::shared_ptr<HttpTransport> http;
  std::shared_ptr<UrlOpener> opener;
  std::shared_ptr<Clipboard> clipboard;
  Scope http_scope;
  Scope opener_scope;
};

// libcurl, GIO's URL handler and the GTK clipboard, with the build's scopes.
PluginServices linux_plugin_services();

void register_plugin_commands(CommandTable& table, PluginServices services);

}  // namespace vendrix::shell
