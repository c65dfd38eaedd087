// The page's HTTP client. The page never connects anywhere itself: each web
// request reaches the shell as the command "plugin:http|fetch" and is carried
// out here, within the HTTP scope. Redirects are followed here too, one hop at
// a time, so that every address a request reaches passes the scope first.
//
// The wire form between page and shell: the request body travels raw, its
// method, address and headers as percent-encoded JSON in the request header
// "x-http-request" ({rid, method, url, headers: [[name, value], …]}); the
// answer is the remote body as raw bytes, with {status, statusText, url,
// headers} as percent-encoded JSON in the answer header "x-http-response".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/command_table.h"
#include "lib/result.h"
#include "lib/scopes.h"

namespace vendrix::shell {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  Bytes body;
};

struct HttpResponse {
  int status = 0;
  std::string status_text;
  std::string url;  // where the answer finally came from, after redirects
  HttpHeaders headers;
  Bytes body;
};

// The response, or a failed exchange whose text the page's request rejects
// with: Cancelled, NotGranted for an address outside the scope, Invalid for a
// redirect that cannot be followed, Failed for the network's own failures.
using HttpOutcome = Result<HttpResponse>;

// Set from another thread to end a request early.
using CancelFlag = std::atomic<bool>;

struct HttpTimeouts {
  // Until the connection (TLS included) stands.
  std::chrono::milliseconds connect{15'000};
  // The longest stretch without a byte sent or received, so a hung server
  // ends the request with an error instead of hanging the flow behind it.
  std::chrono::milliseconds idle{30'000};
};

// One request-response exchange on the network, without following redirects.
// The platform's implementation is `CurlTransport`; tests may use doubles.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpOutcome send(const HttpRequest& request, const CancelFlag& cancelled) = 0;
};

inline constexpr int kMaxRedirects = 20;

// "The request was cancelled."
extern const std::string_view kRequestCancelled;

// The scheme, host and port of an address, for failure texts: the path and
// query may carry secrets and stay out of anything that could be shown or logged.
std::string origin_for_message(std::string_view address);

// Sends request within scope, following redirects (at most kMaxRedirects
// hops) and checking every address reached against the scope first. A 301 or
// 302 after POST, and a 303 after anything but HEAD, continue as GET without a
// body; a hop to another origin drops the Authorization header.
HttpOutcome fetch_within_scope(HttpTransport& transport, const Scope& scope, HttpRequest request,
                               const CancelFlag& cancelled);

// The plug-in behind "plugin:http|fetch" and "plugin:http|fetch_cancel".
class HttpPlugin {
 public:
  HttpPlugin(std::shared_ptr<HttpTransport> transport, Scope scope)
      : transport_(std::move(transport)), scope_(std::move(scope)) {}

  // A task command: runs on a worker thread for as long as the exchange takes.
  Answer fetch(const Request& request);
  // A UI command: {rid}. Ends the request with that id; a request not yet
  // started is remembered and ends as soon as it starts.
  Answer cancel(const Request& request);

 private:
  std::shared_ptr<CancelFlag> start(std::uint64_t rid);
  void finish(std::uint64_t rid);

  std::shared_ptr<HttpTransport> transport_;
  Scope scope_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<CancelFlag>> running_;
  std::deque<std::uint64_t> cancelled_early_;
};

void register_http_commands(CommandTable& table, std::shared_ptr<HttpPlugin> plugin);

// Percent-encoding of every byte outside the unreserved set, as the page's
// encodeURIComponent writes it (files/paths.h has the inverse).
std::string percent_encode(std::string_view text);

}  // namespace vendrix::shell
