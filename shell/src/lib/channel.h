// The command channel's transport rules, apart from the web view: who may
// send commands, and how a request to ipc://localhost/<name> becomes a
// `Request`.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_table.h"
#include "lib/result.h"

namespace vendrix::shell {

// Whether an address belongs to the page's own origin, vendrix-app://localhost.
bool is_app_address(std::string_view address);

// Commands are taken only from window main's web view while it shows the
// page's own origin; a request that names its origin must name that one.
bool accepts_commands_from(bool from_main_view, std::string_view view_address,
                           std::optional<std::string_view> origin_header);

// address: ipc://localhost/<percent-encoded name>; headers with lower-cased
// names. A body sent as application/octet-stream stays raw bytes; any other
// body is the JSON arguments (none: no arguments). A request that cannot be
// read fails as Invalid, with why.
Result<Request> read_channel_request(std::string_view address, std::map<std::string, std::string, std::less<>> headers,
                                     Bytes body);

}  // namespace vendrix::shell
