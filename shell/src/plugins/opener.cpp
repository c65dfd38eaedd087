/*
 * Hands an address from the page to the desktop's default handler once it has passed a scope
 * check. The command parses the address, tests it against the scope and then calls the opener,
 * turning a failure at any of these steps into an error text for the page.
 */
#include "plugins/opener.h"

#include <gio/gio.h>

#include "plugins/http_client.h"

namespace vendrix::shell {

Result<> GioUrlOpener::open(const std::string& address) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return {};
  std::string cause = error != nullptr ? error->message : "no program handles it";
  g_clear_error(&error);
  return Failure{FailureCode::Failed, cause, cause};
}

void register_opener_commands(CommandTable& table, std::shared_ptr<UrlOpener> opener, Scope scope) {
  table.add_ui("plugin:opener|open_url", [opener, scope = std::move(scope)](App&, const Request& request) {
    ArgReader args(request);
    auto address = args.string("url");
    if (args.failed()) return args.error();
    // "mailto:" has no origin to show; the address itself is what the user chose to write to.
    auto url = parse_url(*address);
    // A "mailto:" address shows as its scheme alone; text that cannot be parsed shows as
    // origin_for_message()'s placeholder.
    std::string shown = url && !url->has_authority ? url->scheme + ":" : origin_for_message(*address);
    if (!url || !scope.allows(*url)) return Answer::error("The address is outside the URL opener's scope: " + shown);
    if (Result<> opened = opener->open(*address); !opened.ok()) {
      return Answer::error("The address could not be opened: " + opened.text());
    }
    return Answer::null();
  });
}

}  // namespace vendrix::shell
