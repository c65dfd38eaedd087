/*
 * Decides whose commands are accepted and turns a command address, its headers and its body into a
 * Request. Both jobs start from parse_url(), so the checks work on the parts of an address, not on
 * its text. Unreadable requests come back as a Failure, not an exception.
 */
#include "lib/channel.h"

#include "files/paths.h"  // percent_decode
#include "lib/app_config.h"
#include "lib/url.h"

namespace vendrix::shell {

bool is_app_address(std::string_view address) {
  auto url = parse_url(address);
  return url && url->scheme == config::kAssetScheme && url->has_authority && !url->userinfo &&
         url->host == config::kAssetHost && !url->port;
}

bool accepts_commands_from(bool from_main_view, std::string_view view_address,
                           std::optional<std::string_view> origin_header) {
  // A missing origin header is accepted; the other two conditions still have to hold.
  return from_main_view && is_app_address(view_address) && (!origin_header || *origin_header == config::kAppOrigin);
}

Result<Request> read_channel_request(std::string_view address, std::map<std::string, std::string, std::less<>> headers,
                                     Bytes body) {
  auto url = parse_url(address);
  if (!url || url->scheme != config::kCommandScheme) {
    return Failure{FailureCode::Invalid,
                   "Commands are sent to " + std::string(config::kCommandScheme) + "://localhost/<name>."};
  }
  std::string_view path = url->path;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);

  Request request;
  // The page sends names through encodeURIComponent. A name that does not
  // decode is kept as written, so it is simply not found.
  request.name = percent_decode(path).value_or(std::string(path));
  request.headers = std::move(headers);
  auto content_type = request.header("content-type");
  // 24 is the length of "application/octet-stream", so parameters after it are ignored.
  if (content_type && content_type->substr(0, 24) == "application/octet-stream") {
    request.raw_body = std::move(body);
  } else if (!body.empty()) {
    request.args_text.assign(body.begin(), body.end());
    // With exceptions turned off, a parse error gives a discarded value, tested next. An empty
    // body never gets here and leaves args an empty object.
    request.args = nlohmann::json::parse(request.args_text, nullptr, false);
    if (request.args.is_discarded())
      return Failure{FailureCode::Invalid, "The command's arguments are not valid JSON."};
  }
  return request;
}

}  // namespace vendrix::shell
