#include "lib/channel.h"

#include "lib/app_config.h"
#include "lib/url.h"

namespace vendrix::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The page sends names through encodeURIComponent. A malformed escape is
// left as written, so the name is simply not found.
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool is_app_address(std::string_view address) {
  auto url = parse_url(address);
  return url && url->scheme == config::kAssetScheme && url->has_authority && !url->userinfo &&
         url->host == config::kAssetHost && !url->port;
}

bool accepts_commands_from(bool from_main_view, std::string_view view_address,
                           std::optional<std::string_view> origin_header) {
  return from_main_view && is_app_address(view_address) && (!origin_header || *origin_header == config::kAppOrigin);
}

ChannelRead read_channel_request(std::string_view address,
                                 std::map<std::string, std::string, std::less<>> headers, Bytes body) {
  ChannelRead read;
  auto url = parse_url(address);
  if (!url || url->scheme != config::kCommandScheme) {
    read.error = "Commands are sent to " + std::string(config::kCommandScheme) + "://localhost/<name>.";
    return read;
  }
  std::string_view path = url->path;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);

  Request request;
  request.name = percent_decoded(path);
  request.headers = std::move(headers);
  auto content_type = request.header("content-type");
  if (content_type && content_type->substr(0, 24) == "application/octet-stream") {
    request.raw_body = std::move(body);
  } else if (!body.empty()) {
    request.args = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (request.args.is_discarded()) {
      read.error = "The command's arguments are not valid JSON.";
      return read;
    }
  }
  read.request = std::move(request);
  return read;
}

}  // namespace vendrix::shell
