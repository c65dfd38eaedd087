/*
 * Chooses the Linux implementations and their scopes, and registers the plug-ins' commands with a
 * command table. The services are passed by value and moved on, so the registered commands keep
 * them alive.
 */
#include "plugins/plugins.h"

#include <string>

#include "lib/app_config.h"
#include "plugins/curl_transport.h"
#include "window/window_plugin.h"

namespace vendrix::shell {

PluginServices linux_plugin_services() {
  std::string agent = std::string(config::kProductName) + "/" + VENDRIX_APP_VERSION + " (Linux)";
  // The default timeouts apply: 15 s to connect and 30 s idle.
  return PluginServices{std::make_shared<CurlTransport>(HttpTimeouts{}, agent), std::make_shared<GioUrlOpener>(),
                        std::make_shared<SystemClipboard>(), http_scope(), opener_scope()};
}

void register_plugin_commands(CommandTable& table, PluginServices services) {
  register_http_commands(table, std::make_shared<HttpPlugin>(std::move(services.http), std::move(services.http_scope)));
  register_opener_commands(table, std::move(services.opener), std::move(services.opener_scope));
  register_clipboard_commands(table, std::move(services.clipboard));
  register_window_commands(table);
}

}  // namespace vendrix::shell
