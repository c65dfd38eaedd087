// The page's HTTP client against a real loopback server: scope checks on the
// request and on every redirect, timeouts, cancellation, and bodies and
// headers carried unchanged both ways.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "files/paths.h"
#include "plugins/curl_transport.h"
#include "plugins/http_client.h"
#include "support/loopback_http_server.h"

namespace vendrix::shell {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::ReceivedRequest;
using test::Reply;

// The connect limit comes first, then the idle limit. The idle test expects the text "300 ms", so
// a change here has to be made there too.
constexpr HttpTimeouts kShortTimeouts{300ms, 300ms};
// The length is given because the first byte is NUL: built from the literal alone, the string
// would be empty. The seven bytes also hold a line break and values that are not valid UTF-8,
// which show up any handling of a body as text.
const std::string kBinary("\0\xff\x00\x7f\r\n\xfe", 7);

// The view carries its own length, so NUL bytes in kBinary survive the conversion.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Scope scope_of(std::initializer_list<const LoopbackHttpServer*> servers) {
  std::vector<ScopeEntry> entries;
  for (const auto* server : servers)
    entries.push_back(ScopeEntry::origin_with_port("http", "127.0.0.1", server->port()));
  return Scope(std::move(entries));
}

// Runs one request through a new curl transport with a cancel flag that stays unset, so an outcome
// here never stems from cancellation or from an earlier request.
HttpOutcome fetch(const Scope& scope, HttpRequest request, HttpTimeouts timeouts = kShortTimeouts) {
  CurlTransport transport(timeouts);
  CancelFlag cancelled{false};
  return fetch_within_scope(transport, scope, std::move(request), cancelled);
}

// Reports a failed request with its text at the point of use. Callers that read the response keep
// the outcome in a variable, since the reference is good only while the outcome lives; callers
// that pass a temporary want just the check.
const HttpResponse& response_of(const HttpOutcome& outcome) {
  if (!outcome.ok()) ADD_FAILURE() << "request failed: " << outcome.text();
  return outcome.value();
}

// A success yields a text that matches none of the expected messages, so the comparison fails
// readably.
std::string failure_of(const HttpOutcome& outcome) { return outcome.ok() ? "(it succeeded)" : outcome.text(); }

// Compares names exactly, case included, and returns the first match. Looking up "Retry-After"
// thus also checks that the server's spelling came through.
std::optional<std::string> header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST(HttpClient, PassesStatusHeadersAndBinaryBodyBack) {
  // An HTTP error status is still a successful outcome: 429 reaches the caller as a response with
  // its headers and body, and only transport or scope trouble counts as a failure.
  LoopbackHttpServer server([](const ReceivedRequest&) {
    return Reply{429, "Too Many Requests", {{"Retry-After", "3"}, {"X-Thing", "a b"}}, kBinary};
  });
  auto outcome = fetch(scope_of({&server}), {"GET", server.origin() + "/api/public/job?id=1", {}, {}});
  const HttpResponse& response = response_of(outcome);
  EXPECT_EQ(response.status, 429);
  EXPECT_EQ(response.status_text, "Too Many Requests");
  EXPECT_EQ(header(response.headers, "Retry-After"), "3");
  EXPECT_EQ(header(response.headers, "X-Thing"), "a b");
  EXPECT_EQ(text_of(response.body), kBinary);
  EXPECT_EQ(response.url, server.origin() + "/api/public/job?id=1");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/api/public/job?id=1");
}

TEST(HttpClient, SendsBodiesAndHeadersUnchanged) {
  struct Case {
    std::string method;
    std::string content_type;  // empty: none given
    std::string body;
  };
  // The binary bytes sit inside the multipart text, so the body has to travel as it is, with its
  // length taken from the string and not from a NUL.
  const std::string multipart =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"plan.mpp\"\r\n\r\n" + kBinary +
      "\r\n--XyZ--\r\n";
  for (const Case& c :
       {Case{"POST", "application/octet-stream", kBinary}, Case{"POST", "multipart/form-data; boundary=XyZ", multipart},
        Case{"PUT", "", "plain"}, Case{"POST", "", ""}}) {
    SCOPED_TRACE(c.method + " " + c.content_type);
    LoopbackHttpServer server([](const ReceivedRequest&) { return Reply{}; });
    HttpHeaders headers = {{"Authorization", "Bearer t"}};
    // The header is left out altogether when the case has no type, so an empty result in the check
    // below means that the transport added none.
    if (!c.content_type.empty()) headers.emplace_back("Content-Type", c.content_type);
    response_of(fetch(scope_of({&server}), {c.method, server.origin() + "/in", headers, bytes_of(c.body)}));
    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest received = server.requests()[0];
    EXPECT_EQ(received.method, c.method);
    EXPECT_EQ(received.body, c.body);
    // The server's header map is read with lower-case names, although the request spelled this one
    // "Authorization".
    EXPECT_EQ(received.headers.at("authorization"), "Bearer t");
    // Nothing of the transport's own choosing: no form type, no 100-continue.
    EXPECT_EQ(received.headers.count("content-type") ? received.headers.at("content-type") : "", c.content_type);
    EXPECT_EQ(received.headers.count("expect"), 0u);
  }
}

TEST(HttpClient, RefusesAddressesOutsideTheScopeWithoutConnecting) {
  LoopbackHttpServer allowed([](const ReceivedRequest&) { return Reply{}; });
  LoopbackHttpServer other([](const ReceivedRequest&) { return Reply{}; });
  std::string port = std::to_string(allowed.port());
  for (const std::string& address :
       {other.origin() + "/x", "http://localhost:" + port + "/x", "https://127.0.0.1:" + port + "/x",
        "ftp://127.0.0.1:" + port + "/x", "http://127.0.0.1:" + port + "@127.0.0.2:" + std::to_string(other.port()),
        std::string("not an address")}) {
    SCOPED_TRACE(address);
    HttpOutcome outcome = fetch(scope_of({&allowed}), {"GET", address, {}, {}});
    std::string text = failure_of(outcome);
    // A find from the end limited to position 0 is a test for a prefix; what follows it depends on
    // the address.
    EXPECT_EQ(text.rfind("The address is outside the HTTP client's scope: ", 0), 0u) << text;
    if (!outcome.ok()) {
      EXPECT_EQ(outcome.code(), FailureCode::NotGranted);
    }
    EXPECT_EQ(text.find("/x"), std::string::npos) << "the path stays out of the text";
  }
  // Both servers are checked, as a refusal that came after connecting would give the same text.
  EXPECT_TRUE(allowed.requests().empty());
  EXPECT_TRUE(other.requests().empty());
}

TEST(HttpClient, FollowsRedirectsWithinTheScope) {
  // The first Location is relative: "next?step=2" resolved against /start gives /next?step=2. The
  // second is a path from the root, so it replaces path and query alike.
  LoopbackHttpServer server([](const ReceivedRequest& request) {
    if (request.target == "/start") return Reply{302, "Found", {{"Location", "next?step=2"}}, ""};
    if (request.target == "/next?step=2") return Reply{307, "Temporary Redirect", {{"Location", "/final"}}, ""};
    return Reply{200, "OK", {}, "arrived"};
  });
  auto outcome = fetch(scope_of({&server}),
                       {"POST", server.origin() + "/start", {{"Content-Type", "text/plain"}}, bytes_of("payload")});
  const HttpResponse& response = response_of(outcome);
  EXPECT_EQ(text_of(response.body), "arrived");
  EXPECT_EQ(response.url, server.origin() + "/final");
  // Three requests are expected: /start, /next?step=2 and /final. The second redirect is a 307,
  // which keeps the method it finds, and by then that is GET.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // 302 after POST continues as GET without the body; 307 keeps whatever it has.
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].headers.count("content-type"), 0u);
  EXPECT_EQ(requests[2].method, "GET");
  EXPECT_EQ(requests[2].target, "/final");
}

TEST(HttpClient, RefusesARedirectToAnAddressOutsideTheScope) {
  LoopbackHttpServer elsewhere([](const ReceivedRequest&) { return Reply{}; });
  // The handler holds a reference to elsewhere, which is declared first and so is destroyed after
  // this server.
  LoopbackHttpServer server([&elsewhere](const ReceivedRequest&) {
    return Reply{302, "Found", {{"Location", elsewhere.origin() + "/steal?token=abc"}}, ""};
  });
  HttpOutcome outcome = fetch(scope_of({&server}), {"GET", server.origin() + "/", {}, {}});
  // The text names the origin alone; the path and the token in the query stay out of it.
  EXPECT_EQ(failure_of(outcome), "The redirect to " + elsewhere.origin() + " is outside the HTTP client's scope.");
  if (!outcome.ok()) {
    EXPECT_EQ(outcome.code(), FailureCode::NotGranted);
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(HttpClient, KeepsCredentialsToTheirOwnOrigin) {
  LoopbackHttpServer second([](const ReceivedRequest&) { return Reply{}; });
  // The chain is /same to /other on the first server, then /landing on the second, so one request
  // crosses both a hop within its origin and a hop to another.
  LoopbackHttpServer first([&second](const ReceivedRequest& request) {
    if (request.target == "/same") return Reply{307, "Temporary Redirect", {{"Location", "/other"}}, ""};
    return Reply{307, "Temporary Redirect", {{"Location", second.origin() + "/landing"}}, ""};
  });
  response_of(fetch(scope_of({&first, &second}),
                    {"GET", first.origin() + "/same", {{"Authorization", "Bearer secret"}, {"X-Keep", "1"}}, {}}));
  auto first_requests = first.requests();
  ASSERT_EQ(first_requests.size(), 2u);
  EXPECT_EQ(first_requests[1].headers.at("authorization"), "Bearer secret");
  ASSERT_EQ(second.requests().size(), 1u);
  // The second server shares the host and differs only in its port, which is enough to make it
  // another origin. It is in scope, so the redirect is followed, but without the Authorization
  // header, while ordinary headers such as X-Keep go along.
  EXPECT_EQ(second.requests()[0].headers.count("authorization"), 0u);
  EXPECT_EQ(second.requests()[0].headers.at("x-keep"), "1");
}

TEST(HttpClient, StopsAnEndlessRedirectChain) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reply{302, "Found", {{"Location", "/again"}}, ""}; });
  std::string text = failure_of(fetch(scope_of({&server}), {"GET", server.origin() + "/", {}, {}}));
  EXPECT_EQ(text, "Too many redirects from " + server.origin() + ".");
  // The first request is not a redirect, so a limit of 5 would mean 6 requests: the redirect that
  // answers the last of them is the one refused.
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kMaxRedirects) + 1);
}

TEST(HttpClient, ASilentServerEndsInAnIdleTimeout) {
  // One server never answers and the other stalls part-way through its ten-byte body, so the idle
  // limit has to hold before the first byte and again after data has begun to arrive.
  for (Reply reply : {Reply{200, "OK", {}, "", true}, Reply{200, "OK", {}, "0123456789", false, 4}}) {
    SCOPED_TRACE(reply.silent ? "silent" : "stalls mid-body");
    LoopbackHttpServer server([reply](const ReceivedRequest&) { return reply; });
    auto started = std::chrono::steady_clock::now();
    std::string text = failure_of(fetch(scope_of({&server}), {"GET", server.origin() + "/", {}, {}}));
    EXPECT_EQ(text, "The request to " + server.origin() + " timed out: the server sent nothing for 300 ms.");
    // Only a lower bound is checked, since a busy machine may take longer; it shows that the
    // request was not given up early.
    EXPECT_GE(std::chrono::steady_clock::now() - started, kShortTimeouts.idle);
  }
}

TEST(HttpClient, AnUnreachableServerEndsInAConnectTimeout) {
  test::UnreachablePort port;
  Scope scope({ScopeEntry::origin_with_port("http", "127.0.0.1", port.port())});
  // The connect limit of 200 ms is far below the idle limit of 5 s, so the two cannot be mixed up:
  // the message has to come from the connect phase.
  std::string text = failure_of(fetch(scope, {"GET", port.origin() + "/", {}, {}}, {200ms, 5s}));
  EXPECT_EQ(text, "The request to " + port.origin() + " timed out while connecting.");
}

TEST(HttpClient, AClosedPortFailsWithTheCause) {
  std::string origin;
  std::uint16_t port = 0;
  {
    // The server lives only inside this block. Its origin and port are copied out first, and the
    // request is sent once it is gone, to a port that was in use a moment ago.
    LoopbackHttpServer gone([](const ReceivedRequest&) { return Reply{}; });
    origin = gone.origin();
    port = gone.port();
  }
  Scope scope({ScopeEntry::origin_with_port("http", "127.0.0.1", port)});
  std::string text = failure_of(fetch(scope, {"GET", origin + "/", {}, {}}));
  // Only the start is compared, because the cause after it is worded by the layers below.
  EXPECT_EQ(text.rfind("The request to " + origin + " failed: ", 0), 0u) << text;
}

// A transport that answers from a script, for the redirect rules.
class ScriptedTransport final : public HttpTransport {
 public:
  explicit ScriptedTransport(std::vector<HttpResponse> answers) : answers_(std::move(answers)) {}
  // The request is recorded before the answer is picked, so the first call takes answer 0, the
  // second answer 1. One request more than the script foresees makes at() throw std::out_of_range,
  // which fails the test. The cancel flag is ignored.
  HttpOutcome send(const HttpRequest& request, const CancelFlag&) override {
    sent.push_back(request);
    HttpResponse next = answers_.at(sent.size() - 1);
    return next;
  }
  // Holds the requests in the order they were sent, as they stood after the redirect rules were
  // applied.
  std::vector<HttpRequest> sent;

 private:
  std::vector<HttpResponse> answers_;
};

TEST(HttpClient, RedirectsRewriteTheMethodAsBrowsersDo) {
  struct Case {
    int status;
    std::string method;
    std::string next_method;
    bool keeps_body;
  };
  // 301 and 302 turn only POST into GET, 303 turns everything but HEAD into GET, and 307 and 308
  // leave the method alone. The body goes exactly when the method changes.
  for (const Case& c :
       {Case{301, "POST", "GET", false}, Case{302, "POST", "GET", false}, Case{303, "POST", "GET", false},
        Case{303, "PUT", "GET", false}, Case{303, "HEAD", "HEAD", true}, Case{301, "PUT", "PUT", true},
        Case{302, "DELETE", "DELETE", true}, Case{307, "POST", "POST", true}, Case{308, "PATCH", "PATCH", true}}) {
    SCOPED_TRACE(std::to_string(c.status) + " after " + c.method);
    // The name is in lower case here, while the loopback servers above send "Location", so the
    // lookup has to ignore case. The second answer is a plain 200 that ends the chain.
    ScriptedTransport transport(
        {HttpResponse{c.status, "", "", {{"location", "/b"}}, {}}, HttpResponse{200, "", "", {}, {}}});
    CancelFlag cancelled{false};
    Scope scope({ScopeEntry::origin("https://api.vendrix.example")});
    auto outcome = fetch_within_scope(
        transport, scope,
        {c.method, "https://api.vendrix.example/a", {{"Content-Type", "text/plain"}}, bytes_of("body")}, cancelled);
    ASSERT_TRUE(outcome.ok());
    ASSERT_EQ(transport.sent.size(), 2u);
    EXPECT_EQ(transport.sent[1].method, c.next_method);
    EXPECT_EQ(transport.sent[1].url, "https://api.vendrix.example/b");
    EXPECT_EQ(text_of(transport.sent[1].body), c.keeps_body ? "body" : "");
    // Content-Type is the one header sent, so the count tells whether it left together with the
    // body it describes.
    EXPECT_EQ(transport.sent[1].headers.size(), c.keeps_body ? 1u : 0u);
  }
}

TEST(HttpClient, ARedirectWithoutLocationIsTheAnswer) {
  // The script holds a single answer, so an attempt to follow this 304 would throw in send.
  ScriptedTransport transport({HttpResponse{304, "", "", {}, {}}});
  CancelFlag cancelled{false};
  auto outcome = fetch_within_scope(transport, Scope({ScopeEntry::origin("https://api.vendrix.example")}),
                                    {"GET", "https://api.vendrix.example/a", {}, {}}, cancelled);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->status, 304);
}

// --- The plug-in's command, as the page calls it. ---

// [[name, value], …] as the page writes it (braces alone would read as an object).
nlohmann::json header_list(std::initializer_list<std::vector<std::string>> headers) {
  // Starting from an explicit array and pushing each vector keeps every header an array of its
  // own, whatever its length; a list with a single text is needed for the malformed case.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& header : headers) list.push_back(header);
  return list;
}

// Builds the call the way the plug-in reads it: the description is JSON, percent-encoded into one
// header so that it stays plain ASCII, and the raw body carries only the remote request's body. An
// empty body is still a body; nullopt stands for a call without raw bytes.
Request fetch_call(const nlohmann::json& description, std::optional<Bytes> body = Bytes{}) {
  Request request;
  request.name = "plugin:http|fetch";
  request.headers["x-http-request"] = percent_encode(description.dump());
  request.raw_body = std::move(body);
  return request;
}

// The request id travels in the ordinary JSON arguments here, not in the encoded header that a
// fetch uses.
Request cancel_call(std::uint64_t rid) {
  Request request;
  request.name = "plugin:http|fetch_cancel";
  request.args = {{"rid", rid}};
  return request;
}

TEST(HttpPlugin, AnswersTheRemoteBodyWithItsStatusInAHeader) {
  LoopbackHttpServer server([](const ReceivedRequest& request) {
    // Sends the page's header and body back, so a single call covers both directions.
    return Reply{201, "Created", {{"Retry-After", "2"}, {"X-Echo", request.headers.at("x-page")}}, request.body};
  });
  HttpPlugin plugin(std::make_shared<CurlTransport>(kShortTimeouts), scope_of({&server}));
  Answer answer = plugin.fetch(fetch_call(
      {{"rid", 1}, {"method", "POST"}, {"url", server.origin() + "/a"}, {"headers", header_list({{"x-page", "é"}})}},
      bytes_of(kBinary)));
  ASSERT_TRUE(answer.is_bytes()) << (answer.is_error() ? answer.error_text() : "");
  EXPECT_EQ(text_of(answer.bytes_value()), kBinary);
  ASSERT_EQ(answer.headers().size(), 1u);
  EXPECT_EQ(answer.headers()[0].first, "x-http-response");
  // Undoes the two layers in reverse order: percent-decoding first, then the JSON parse.
  auto described = nlohmann::json::parse(*percent_decode(answer.headers()[0].second));
  EXPECT_EQ(described["status"], 201);
  EXPECT_EQ(described["statusText"], "Created");
  EXPECT_EQ(described["url"], server.origin() + "/a");
  // The list is searched because the server may add headers of its own. Two plain strings in
  // braces build a JSON array, which is the [name, value] form of the entries.
  EXPECT_NE(std::find(described["headers"].begin(), described["headers"].end(), nlohmann::json({"Retry-After", "2"})),
            described["headers"].end());
  // The server sees the character itself, so the description was decoded before the header was
  // sent on.
  EXPECT_EQ(server.requests()[0].headers.at("x-page"), "é");
}

TEST(HttpPlugin, RefusesMalformedRequests) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reply{}; });
  HttpPlugin plugin(std::make_shared<CurlTransport>(kShortTimeouts), scope_of({&server}));
  std::string url = server.origin() + "/";
  struct Case {
    Request call;
    std::string cause;
  };
  Request no_header;
  // The body is set so that the missing header is the only thing wrong with this call.
  no_header.raw_body = Bytes{};
  Request not_json = fetch_call({});
  // Decodes to "{nope", which opens like an object but does not parse.
  not_json.headers["x-http-request"] = "%7Bnope";
  // Every call breaks one rule, so the cause in the answer can be matched to it. The line breaks
  // in the method and in the X-A value matter most: sent as they are, they would end the line and
  // let the page write further header lines into the request.
  std::vector<Case> cases = {
      {no_header, "the header x-http-request is missing"},
      {not_json, "the header x-http-request is not a JSON object"},
      {fetch_call({{"rid", 1}, {"method", "GET"}, {"url", url}}, std::nullopt), "the body is not raw bytes"},
      {fetch_call({{"rid", -1}, {"method", "GET"}, {"url", url}}), "rid is not a request id"},
      {fetch_call({{"rid", 1}, {"method", "GET /x HTTP/1.1\r\n"}, {"url", url}}), "method is not an HTTP method"},
      {fetch_call({{"rid", 1}, {"method", "GET"}, {"url", 7}}), "url is not a text"},
      {fetch_call(
           {{"rid", 1}, {"method", "GET"}, {"url", url}, {"headers", header_list({{"X-A", "1\r\nX-Injected: 1"}})}}),
       "the value of the header X-A holds a line break"},
      {fetch_call({{"rid", 1}, {"method", "GET"}, {"url", url}, {"headers", header_list({{"Bad Name", "1"}})}}),
       "the header name \"Bad Name\" is not valid"},
      {fetch_call({{"rid", 1}, {"method", "GET"}, {"url", url}, {"headers", header_list({{"X-A"}})}}),
       "a header is not a [name, value] pair of texts"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.cause);
    // The call built by hand has no name yet; the others already carry this one.
    c.call.name = "plugin:http|fetch";
    Answer answer = plugin.fetch(c.call);
    ASSERT_TRUE(answer.is_error());
    EXPECT_EQ(answer.error_text(), "The web request is malformed: " + c.cause);
  }
  // All the refusals happen before a connection is made.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpPlugin, LeavesTransportHeadersToTheTransport) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reply{}; });
  HttpPlugin plugin(std::make_shared<CurlTransport>(kShortTimeouts), scope_of({&server}));
  Answer answer = plugin.fetch(fetch_call(
      {{"rid", 1},
       {"method", "POST"},
       {"url", server.origin() + "/"},
       {"headers", header_list({{"Host", "evil.test"}, {"Content-Length", "1"}, {"Expect", "100-continue"}})}},
      bytes_of("abc")));
  ASSERT_TRUE(answer.is_bytes()) << (answer.is_error() ? answer.error_text() : "");
  // The page claimed a length of 1 for a body of 3 bytes. Had its header gone out, the server
  // would have taken only "a"; the length is counted from the body, and the host is taken from the
  // address.
  const ReceivedRequest received = server.requests().at(0);
  EXPECT_EQ(received.headers.at("host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(received.headers.at("content-length"), "3");
  EXPECT_EQ(received.body, "abc");
}

TEST(HttpPlugin, CancelEndsARunningRequest) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reply{200, "OK", {}, "", true}; });
  // The limits are long, so that neither can end the request before the cancel does.
  HttpPlugin plugin(std::make_shared<CurlTransport>(HttpTimeouts{5s, 30s}), scope_of({&server}));
  // fetch blocks until the request ends, so it runs on a thread of its own while this one cancels
  // it.
  auto running = std::async(std::launch::async, [&] {
    return plugin.fetch(fetch_call({{"rid", 7}, {"method", "GET"}, {"url", server.origin() + "/"}}));
  });
  while (server.requests().empty()) std::this_thread::sleep_for(5ms);
  // The loop above waited until the server had the request, so the cancel meets one that is under
  // way and not one still to start.
  EXPECT_TRUE(plugin.cancel(cancel_call(7)).is_json());
  Answer answer = running.get();
  ASSERT_TRUE(answer.is_error());
  EXPECT_EQ(answer.error_text(), "The request was cancelled.");
}

TEST(HttpPlugin, ACancelThatOvertakesItsRequestStillEndsIt) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reply{}; });
  HttpPlugin plugin(std::make_shared<CurlTransport>(kShortTimeouts), scope_of({&server}));
  // No request with this id exists yet, so the plug-in has to remember the cancel until the fetch
  // with the same id arrives.
  plugin.cancel(cancel_call(9));
  Answer answer = plugin.fetch(fetch_call({{"rid", 9}, {"method", "GET"}, {"url", server.origin() + "/"}}));
  ASSERT_TRUE(answer.is_error());
  EXPECT_EQ(answer.error_text(), "The request was cancelled.");
  // The remembered cancel takes effect before anything is sent.
  EXPECT_TRUE(server.requests().empty());
  // The id is spent: the next request with it runs.
  EXPECT_TRUE(plugin.fetch(fetch_call({{"rid", 9}, {"method", "GET"}, {"url", server.origin() + "/"}})).is_bytes());
}

TEST(HttpPlugin, CancelNeedsARequestId) {
  // The scope is empty and the transport has its default limits, as the call is turned down for
  // its arguments before either matters.
  HttpPlugin plugin(std::make_shared<CurlTransport>(), Scope());
  Request call;
  call.name = "plugin:http|fetch_cancel";
  Answer answer = plugin.cancel(call);
  ASSERT_TRUE(answer.is_error());
  EXPECT_EQ(answer.error_text(),
            "invalid args `rid` for command `plugin:http|fetch_cancel`: command plugin:http|fetch_cancel missing "
            "required key rid");
}

TEST(PercentEncoding, RoundTripsAsThePageEncodes) {
  std::string all = "é€😀";
  // Adds every ASCII character, the NUL included, to characters of two, three and four UTF-8
  // bytes, so each length of sequence is covered.
  for (int i = 0; i < 128; ++i) all += static_cast<char>(i);
  std::string encoded = percent_encode(all);
  // The set holds what encodeURIComponent leaves as it is, plus the percent sign of the escapes.
  // Any other character in the output would be one that the page escapes and this side does not.
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()%"),
            std::string::npos);
  EXPECT_EQ(percent_decode(encoded), all);
  // Escapes work on bytes, with capital hex digits: "é" is the two bytes C3 A9 in UTF-8 and
  // becomes %C3%A9, while the letter a stays as it is.
  EXPECT_EQ(percent_encode("{\"a\": \"é\"}"), "%7B%22a%22%3A%20%22%C3%A9%22%7D");
}

}  // namespace
}  // namespace vendrix::shell
