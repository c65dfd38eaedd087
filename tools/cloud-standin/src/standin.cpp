#include "standin.h"

#include <ctime>
#include <stdexcept>
#include <thread>

#include "context.h"
#include "plan_xml.h"
#include "security.h"

namespace vendrix::standin {

std::int64_t Context::now_ms() {
  auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
  // The lock covers the clock offset, which is shared control state; the system clock is read
  // before taking it.
  std::lock_guard lock(control.mutex);
  return real + control.clock_offset_ms;
}

std::string Context::iso(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  // gmtime_r fills a local struct, where gmtime would share one static buffer between threads.
  // 1500 ms comes out as 1970-01-01T00:00:01.500Z.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms % 1000));
  return std::string(text) + millis;
}

std::string Context::now_iso() { return iso(now_ms()); }

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
  // default handler would throw while the answer is being written.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_error(httplib::Response& res, int status, std::string_view code, std::string_view message) {
  json body = {{"error", message}};
  // An empty code leaves the key out altogether, so clients see it as missing rather than as an
  // empty string.
  if (!code.empty()) body["code"] = code;
  send_json(res, status, body);
}

// Here "error" carries the machine-readable code and the text goes in "error_description", whereas
// send_error puts the text in "error".
void send_oauth_error(httplib::Response& res, int status, std::string_view error, std::string_view description) {
  res.set_header("Cache-Control", "no-store");
  send_json(res, status, {{"error", error}, {"error_description", description}});
}

std::string html_escape(std::string_view text) {
  std::string out;
  // One pass over the input means the ampersands of inserted entities are not escaped again. Both
  // quote marks are covered, so the result also fits inside a quoted attribute.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The title is escaped here but body_html is inserted as it stands, so callers must run
// html_escape over any outside text they put in it.
void send_page(httplib::Response& res, int status, std::string_view title, std::string_view body_html) {
  std::string page = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
                     "</title><meta name=\"viewport\" content=\"width=device-width\"><style>"
                     "body{margin:0;padding:0 "
                     "12px;font-family:system-ui,sans-serif;background:#f8fafc;color:#0f172a}"
                     "main{box-sizing:border-box;max-width:420px;margin:24px "
                     "auto;padding:24px 28px;background:#fff;border:1px solid "
                     "#e2e8f0;border-radius:14px}h1{font-size:20px;margin:0 0 "
                     "12px}p{line-height:1.45}"
                     ".note{font-size:12px;color:#64748b;border-top:1px solid "
                     "#e2e8f0;padding-top:10px;margin-top:20px}"
                     "button{font:inherit;padding:9px 16px;border-radius:8px;border:1px solid "
                     "#cbd5e1;background:#fff;"
                     "cursor:pointer;margin:4px 8px 4px "
                     "0}button.primary{background:#2563eb;border-color:#2563eb;"
                     "color:#fff}button:focus-visible{outline:3px solid "
                     "#93c5fd;outline-offset:2px}"
                     "label{display:block;margin:8px 0}</style></head><body><main><h1>" +
                     html_escape(title) + "</h1>" + std::string(body_html) +
                     "<p class=\"note\">Development stand-in of the Vendrix cloud service. "
                     "Nothing here reaches "
                     "the real service.</p></main></body></html>";
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Frame-Options", "DENY");
  // Everything is denied unless listed: the style block above needs 'unsafe-inline', and scripts
  // must be loaded from this origin, so an inline script in body_html would not run. Browsers may
  // apply form-action to the redirect after a form post too, so a form that ends at
  // vendrix-schedule: needs that scheme listed.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; script-src 'self'; "
                 "form-action 'self' vendrix-schedule:; frame-ancestors 'none'");
  res.set_content(page, "text/html; charset=utf-8");
}

std::optional<json> json_body(const httplib::Request& req) {
  // With exceptions off, a syntax error or an empty body yields a discarded value. Any valid JSON
  // passes, even null or a number, so callers must still check for an object.
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded()) return std::nullopt;
  return body;
}

// When this returns nothing, the 401 or 403 is already in res and the handler should return
// without writing another answer.
std::optional<Caller> require_caller(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  std::string header = req.get_header_value("Authorization");
  // "Bearer " is 7 characters long, so a header of that size or less carries no token.
  if (header.rfind("Bearer ", 0) != 0 || header.size() <= 7) {
    send_error(res, 401, "UNAUTHORIZED", "Sign in to continue.");
    return std::nullopt;
  }
  auto token = ctx.db.one(
      "SELECT t.user_id, t.org_id, t.scope, t.expires_at, "
      "t.revoked, u.email, u.name FROM tokens t "
      "JOIN users u ON u.id = t.user_id WHERE t.token_hash = ?",
      {sha256_hex(header.substr(7))});
  // Unknown, revoked and expired tokens get the same answer. A token whose expires_at equals the
  // current time has already expired.
  if (!token || token->integer("revoked") != 0 || token->integer("expires_at") <= ctx.now_s()) {
    send_error(res, 401, "UNAUTHORIZED", "Your sign-in has expired.");
    return std::nullopt;
  }
  Caller caller{token->text("user_id"), token->text("org_id"), token->text("email"), token->text("name"),
                token->text("scope")};
  // The added spaces make this a whole-word search: "profile schedule" matches, "schedule.read"
  // does not.
  bool has_scope = (" " + caller.scope + " ").find(" schedule ") != std::string::npos;
  if (!has_scope) {
    send_error(res, 403, "SCOPE_DENIED", "This connection was not granted the schedule scope.");
    return std::nullopt;
  }
  return caller;
}

void seed(Context& ctx) {
  // One transaction keeps a failed seed from leaving half the rows. OR IGNORE skips rows that
  // would break a uniqueness constraint, so seeding a database that already holds them does not
  // overwrite them.
  ctx.db.transaction([&] {
    ctx.db.run(
        "INSERT OR IGNORE INTO orgs VALUES ('org-northwind', 'Northwind "
        "Build'), "
        "('org-harbor', 'Harbor Works')");
    ctx.db.run(
        "INSERT OR IGNORE INTO users VALUES "
        "('user-dana', 'dana@northwind.test', 'Dana Reyes', 'org-northwind'), "
        "('user-sam', 'sam@harbor.test', 'Sam Okafor', 'org-harbor')");
    struct Template {
      const char *id, *name, *description, *category;
    };
    const Template templates[] = {
        {"tpl-office-fitout", "Office fit-out", "Strip-out, services, finishes and handover.", "Construction"},
        {"tpl-software-release", "Software release", "Plan, build, test and ship a release.", "Software"},
        {"tpl-event", "Company event", "", ""},
    };
    for (const Template& t : templates) {
      ctx.db.run(
          "INSERT OR IGNORE INTO templates (id, org_id, name, "
          "description, category, usage_count, xml) "
          "VALUES (?, NULL, ?, ?, ?, 0, ?)",
          {t.id, t.name, t.description, t.category, sample_project_xml(t.name, "2026-01-05")});
    }
  });
}

// Members are destroyed in reverse order, so ctx goes last, after the server whose handlers refer
// to it. Holding Impl through a pointer keeps those references at a fixed address.
struct Standin::Impl {
  explicit Impl(Options options) : ctx(std::move(options)) {}
  Context ctx;
  httplib::Server server;
  std::thread thread;
};

Standin::Standin(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Context& ctx = impl_->ctx;
  httplib::Server& server = impl_->server;
  seed(ctx);
  // The extra 1 MiB leaves room for the framing around a file of exactly the upload limit; the
  // default 50 MiB gives 51 MiB.
  server.set_payload_max_length(static_cast<std::size_t>(ctx.options.upload_limit_bytes) + 1024 * 1024);
  if (ctx.options.control) {
    server.set_pre_routing_handler(
        [&ctx](const httplib::Request& req, httplib::Response& res) { return control_before_routing(ctx, req, res); });
    server.set_post_routing_handler(
        [&ctx](const httplib::Request& req, httplib::Response&) { control_after_routing(ctx, req); });
    register_control_routes(server, ctx);
  }
  register_oauth_routes(server, ctx);
  register_workspace_routes(server, ctx);
  register_public_routes(server, ctx);
  register_page_routes(server, ctx);
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
    std::string what = "unknown";
    try {
      // Rethrowing is the way to reach the message inside an exception_ptr; anything not derived
      // from std::exception stays "unknown".
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    send_error(res, 500, "INTERNAL", "The stand-in failed: " + what);
  });
}

Standin::~Standin() { stop(); }

std::uint16_t Standin::start() {
  httplib::Server& server = impl_->server;
  int port = 0;
  // A failed bind leaves port at 0 or negative, and the check below turns either into the
  // exception.
  if (impl_->ctx.options.port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (server.bind_to_port("127.0.0.1", impl_->ctx.options.port)) {
    port = impl_->ctx.options.port;
  }
  if (port <= 0) throw std::runtime_error("127.0.0.1:" + std::to_string(impl_->ctx.options.port) + " is taken");
  // Set before the thread starts, since handlers can read the origin without a lock.
  impl_->ctx.origin = "http://127.0.0.1:" + std::to_string(port);
  // The socket is already bound, so bind errors reach the caller and not this thread. Waiting for
  // is_running keeps a prompt stop() from arriving before listening begins, which could leave the
  // join waiting.
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return static_cast<std::uint16_t>(port);
}

void Standin::stop() {
  // Stopping first makes listen_after_bind return so the join can finish. The joinable test allows
  // a second call, as from the destructor, or a stop() without a start().
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string Standin::origin() const { return impl_->ctx.origin; }

}  // namespace vendrix::standin
