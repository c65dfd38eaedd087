/*
 * Turns the page's fetch command into HTTP exchanges and its cancel command into a flag those
 * exchanges watch. fetch() decodes and validates the description, registers a flag under the
 * request's rid, runs the redirect loop, unregisters the flag and packs the last response into an
 * Answer. fetch() runs on a worker and cancel() on the UI thread; mutex_ guards the running_ map
 * and the cancelled_early_ queue they share, while the flags themselves are atomic and are read
 * without it.
 */
#include "plugins/http_client.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "files/paths.h"  // percent_decode

namespace vendrix::shell {

const std::string_view kRequestCancelled = "The request was cancelled.";

namespace {

constexpr std::string_view kRequestHeader = "x-http-request";
constexpr std::string_view kResponseHeader = "x-http-response";
// Bounds the queue of early cancels: a 65th entry pushes out the oldest.
constexpr std::size_t kRememberedCancels = 64;

bool is_token_char(unsigned char c) {
  return std::isalnum(c) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

// A value with a line break or NUL would let the page write headers of its
// own choosing into the request line by line.
bool is_safe_header_value(std::string_view value) {
  // The explicit length of 3 keeps the NUL in the search set; a view made from the bare literal
  // would end before it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Headers the transport sets itself from the request's own facts; a page
// that names them is ignored, as a browser ignores them.
bool is_transport_header(std::string_view lower_name) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "host",    "content-length", "transfer-encoding", "connection", "keep-alive", "upgrade", "te",
      "trailer", "expect",         "proxy-connection"};
  return std::find(kNames.begin(), kNames.end(), lower_name) != kNames.end() || lower_name.substr(0, 6) == "proxy-";
}

bool is_web_scheme(const Url& url) { return url.scheme == "http" || url.scheme == "https"; }

bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.effective_port() == b.effective_port();
}

std::optional<std::string> header_value(const HttpHeaders& headers, std::string_view lower_name) {
  for (const auto& [name, value] : headers) {
    if (lowered(name) == lower_name) return value;
  }
  return std::nullopt;
}

void drop_headers(HttpHeaders& headers, std::initializer_list<std::string_view> lower_names) {
  std::erase_if(headers, [&](const auto& header) {
    std::string name = lowered(header.first);
    return std::find(lower_names.begin(), lower_names.end(), name) != lower_names.end();
  });
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Failure outside_scope(std::string_view address) {
  return {FailureCode::NotGranted, "The address is outside the HTTP client's scope: " + origin_for_message(address)};
}

struct Described {
  std::uint64_t rid = 0;
  HttpRequest request;
};

// Why a description cannot be used fails as Invalid, naming the part at fault.
Result<Described> read_description(const Request& call) {
  const auto malformed = [](std::string cause) { return Failure{FailureCode::Invalid, cause, cause}; };
  auto header = call.header(kRequestHeader);
  if (!header) return malformed("the header x-http-request is missing");
  auto text = percent_decode(*header);
  if (!text) return malformed("the header x-http-request is not percent-encoded");
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
  // catches.
  nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return malformed("the header x-http-request is not a JSON object");
  if (!call.raw_body) return malformed("the body is not raw bytes");

  Described described;
  auto rid = json.find("rid");
  // Turns away -1, 1.5 and "7" alike, so the conversion below cannot wrap or throw.
  if (rid == json.end() || !rid->is_number_unsigned()) return malformed("rid is not a request id");
  described.rid = rid->get<std::uint64_t>();
  auto method = json.find("method");
  if (method == json.end() || !method->is_string() || !is_token(method->get_ref<const std::string&>())) {
    return malformed("method is not an HTTP method");
  }
  described.request.method = method->get<std::string>();
  auto url = json.find("url");
  if (url == json.end() || !url->is_string()) return malformed("url is not a text");
  described.request.url = url->get<std::string>();
  auto headers = json.find("headers");
  if (headers != json.end()) {
    if (!headers->is_array()) return malformed("headers is not a list");
    for (const auto& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return malformed("a header is not a [name, value] pair of texts");
      }
      const auto& name = pair[0].get_ref<const std::string&>();
      const auto& value = pair[1].get_ref<const std::string&>();
      if (!is_token(name)) return malformed("the header name \"" + name + "\" is not valid");
      if (!is_safe_header_value(value)) return malformed("the value of the header " + name + " holds a line break");
      // Comes after the two checks, so a malformed header fails the request even if its name would
      // be ignored.
      if (is_transport_header(lowered(name))) continue;
      described.request.headers.emplace_back(name, value);
    }
  }
  described.request.body = *call.raw_body;
  return described;
}

std::string response_description(const HttpResponse& response) {
  nlohmann::json headers = nlohmann::json::array();
  // A list of pairs rather than an object keeps repeated names, such as two Set-Cookie headers,
  // and their order.
  for (const auto& [name, value] : response.headers) headers.push_back({name, value});
  nlohmann::json json = {{"status", response.status},
                         {"statusText", response.status_text},
                         {"url", response.url},
                         {"headers", std::move(headers)}};
  // Remote header text need not be UTF-8: replace what is not rather than fail.
  return percent_encode(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::string origin_for_message(std::string_view address) {
  auto url = parse_url(address);
  if (!url || !url->has_authority) return "(an address that cannot be read)";
  std::string origin = url->scheme + "://" + url->host;
  if (url->port) origin += ":" + std::to_string(*url->port);
  return origin;
}

HttpOutcome fetch_within_scope(HttpTransport& transport, const Scope& scope, HttpRequest request,
                               const CancelFlag& cancelled) {
  auto current = parse_url(request.url);
  if (!current || !is_web_scheme(*current) || !scope.allows(*current)) return outside_scope(request.url);

  // hops counts the redirects already followed. With a limit of 20 there can be 21 sends: the
  // response at hops == 20 is still returned if it is final, and fails if it redirects again.
  for (int hops = 0;; ++hops) {
    // Catches a cancel that came before the first send or between two hops, so no new exchange
    // starts.
    if (cancelled.load()) return Failure{FailureCode::Cancelled, std::string(kRequestCancelled)};
    HttpOutcome outcome = transport.send(request, cancelled);
    if (!outcome.ok()) return outcome;
    HttpResponse* response = &outcome.value();
    response->url = request.url;
    // A redirect status without a Location header counts as a final answer and goes back to the
    // page.
    auto location = is_redirect(response->status) ? header_value(response->headers, "location") : std::nullopt;
    if (!location) return outcome;
    if (hops == kMaxRedirects) {
      return Failure{FailureCode::Invalid, "Too many redirects from " + origin_for_message(request.url) + "."};
    }

    // The location may be relative, so it is resolved against the address that sent it, not the
    // first one requested.
    auto target = resolve_reference(*current, *location);
    if (!target)
      return Failure{FailureCode::Invalid, "The redirect from " + origin_for_message(request.url) +
                                               " leads to an address that cannot be read."};
    if (!is_web_scheme(*target) || !scope.allows(*target)) {
      return Failure{FailureCode::NotGranted, "The redirect to " + origin_for_message(target->to_string()) +
                                                  " is outside the HTTP client's scope."};
    }
    int status = response->status;
    // A POST answered 302 becomes a GET, and so does a PUT answered 303; with 307 or 308 the
    // method and body are sent again unchanged. The headers dropped describe the body that is no
    // longer there.
    if (((status == 301 || status == 302) && request.method == "POST") || (status == 303 && request.method != "HEAD")) {
      request.method = "GET";
      request.body.clear();
      drop_headers(request.headers, {"content-type", "content-encoding", "content-language", "content-location"});
    }
    // Credentials meant for one origin never travel on to another.
    if (!same_origin(*current, *target)) drop_headers(request.headers, {"authorization"});
    request.url = target->to_string();
    current = std::move(target);
  }
}

// Creates the flag the worker polls and files it so cancel() can find it. A remembered early
// cancel is used up here and sets the flag at once, so fetch_within_scope() returns before its
// first send. The map holds one flag per rid, so ids must be distinct among running requests.
std::shared_ptr<CancelFlag> HttpPlugin::start(std::uint64_t rid) {
  auto flag = std::make_shared<CancelFlag>(false);
  std::lock_guard lock(mutex_);
  auto early = std::find(cancelled_early_.begin(), cancelled_early_.end(), rid);
  if (early != cancelled_early_.end()) {
    cancelled_early_.erase(early);
    flag->store(true);
  }
  running_[rid] = flag;
  return flag;
}

void HttpPlugin::finish(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  running_.erase(rid);
}

Answer HttpPlugin::fetch(const Request& call) {
  Result<Described> described = read_description(call);
  if (!described.ok()) return Answer::error("The web request is malformed: " + described.failure().cause);
  auto& [rid, request] = described.value();
  auto flag = start(rid);
  HttpOutcome outcome = fetch_within_scope(*transport_, scope_, std::move(request), *flag);
  // Runs before the outcome is looked at, so a failed request leaves running_ as well.
  finish(rid);
  if (!outcome.ok()) return Answer::failed(outcome.failure());
  HttpResponse& response = outcome.value();
  std::string description = response_description(response);
  return std::move(Answer::bytes(std::move(response.body)).with_header(std::string(kResponseHeader), description));
}

Answer HttpPlugin::cancel(const Request& call) {
  ArgReader args(call);
  auto rid = args.get<std::uint64_t>("rid");
  if (args.failed()) return args.error();
  // Held across both the lookup and the push; if start() could run between them, the cancel would
  // be queued after its request had looked, and be lost.
  std::lock_guard lock(mutex_);
  if (auto it = running_.find(*rid); it != running_.end()) {
    it->second->store(true);
  } else {
    // The abort overtook its request, which has not reached a worker yet.
    cancelled_early_.push_back(*rid);
    if (cancelled_early_.size() > kRememberedCancels) cancelled_early_.pop_front();
  }
  return Answer::null();
}

void register_http_commands(CommandTable& table, std::shared_ptr<HttpPlugin> plugin) {
  // A fetch blocks its thread for the whole exchange, hence a task; a cancel just sets a flag or
  // queues an id, so it can run on the UI thread. Both handlers share one plugin, and with it the
  // table of running requests.
  table.add_task("plugin:http|fetch", [plugin](App&, const Request& request) { return plugin->fetch(request); });
  table.add_ui("plugin:http|fetch_cancel", [plugin](App&, const Request& request) { return plugin->cancel(request); });
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that a byte of 0x80 or more cannot give a negative table index. A space, 0x20,
    // splits into 2 and 0 and becomes "%20"; a line feed becomes "%0A", which keeps the text on
    // one header line.
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace vendrix::shell
