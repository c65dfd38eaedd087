// What every route of the stand-in shares: its options, origin, database,
// control state and clock, and the answer helpers that keep shapes alike.
#pragma once

#include <httplib.h>

#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "standin.h"

namespace vendrix::standin {

using nlohmann::json;

// An answer queued by a test: the next requests that match get it instead of
// the stand-in's own.
struct QueuedAnswer {
  std::string method;  // empty: any
  std::string path;    // exact, or a prefix when it ends with "*"
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string content_type = "application/json";
  int times = 1;
};

struct RecordedRequest {
  std::string method, path, query, body;
  json headers;  // lower-cased names; a bearer token shows only as its digest
};

// Test-mode state; present in every run, reachable only with --control.
struct Control {
  std::mutex mutex;
  std::deque<QueuedAnswer> queued;
  std::vector<RecordedRequest> recorded;
  std::int64_t clock_offset_ms = 0;
  // The next bridge page answers at once with this ("token", "cancelled" or
  // "failed:<reason>") instead of waiting for a person.
  std::optional<std::string> next_captcha;
};

struct Context {
  Options options;
  std::string origin;  // http://127.0.0.1:<port>
  Database db;
  Control control;

  explicit Context(Options o) : options(std::move(o)), db(options.database) {}

  std::int64_t now_ms();
  std::int64_t now_s() { return now_ms() / 1000; }
  std::string now_iso();
  std::string iso(std::int64_t ms);
  std::string resource() const { return origin + "/mcp"; }
};

// Sets a JSON body (compact) with its status.
void send_json(httplib::Response& res, int status, const json& body);
// The service's error body: {"error": message, "code": code}.
void send_error(httplib::Response& res, int status, std::string_view code, std::string_view message);
// The OAuth error body of RFC 6749 §5.2.
void send_oauth_error(httplib::Response& res, int status, std::string_view error, std::string_view description);
// A small HTML page in the stand-in's look.
void send_page(httplib::Response& res, int status, std::string_view title, std::string_view body_html);
std::string html_escape(std::string_view text);
// The request body as JSON, none when it is not JSON.
std::optional<json> json_body(const httplib::Request& req);

// The signed-in caller of a workspace request.
struct Caller {
  std::string user_id, org_id, email, name, scope;
};
// Checks the bearer token; answers the caller, or sends 401/403 and none.
std::optional<Caller> require_caller(Context& ctx, const httplib::Request& req, httplib::Response& res);

void register_oauth_routes(httplib::Server& server, Context& ctx);
void register_workspace_routes(httplib::Server& server, Context& ctx);
void register_public_routes(httplib::Server& server, Context& ctx);
void register_page_routes(httplib::Server& server, Context& ctx);
void register_control_routes(httplib::Server& server, Context& ctx);
// Test mode: records each request and answers from the queue first.
httplib::Server::HandlerResponse control_before_routing(Context& ctx, const httplib::Request& req,
                                                        httplib::Response& res);
// Test mode: completes the record with the body, once it was read.
void control_after_routing(Context& ctx, const httplib::Request& req);
void seed(Context& ctx);

}  // namespace vendrix::standin
