// The control endpoint of test mode. Tests queue the next answers of any
// path (error statuses and codes, runs of 202, answers in an older shape),
// read back what reached the stand-in, move its clock and decide the next
// person check.
#include "context.h"
#include "security.h"

namespace vendrix::standin {
namespace {

bool path_matches(const QueuedAnswer& queued, const httplib::Request& req) {
  if (!queued.method.empty() && queued.method != req.method) return false;
  if (!queued.path.empty() && queued.path.back() == '*') {
    return req.path.compare(0, queued.path.size() - 1, queued.path, 0, queued.path.size() - 1) == 0;
  }
  return req.path == queued.path;
}

// Runs before the body is read, so control_after_routing fills in the body later.
RecordedRequest record_of(const httplib::Request& req) {
  RecordedRequest recorded{req.method, req.path, "", req.body, json::object()};
  std::string query;
  for (const auto& [name, value] : req.params) {
    // The query is rebuilt from the parsed parameters, which are kept sorted by name: "b=2&a=1" is
    // recorded as "a=1&b=2". Tests should compare against that order, not the one sent.
    query += (query.empty() ? "" : "&") + url_encode(name) + "=" + url_encode(value);
  }
  recorded.query = query;
  for (const auto& [name, value] : req.headers) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "authorization" && value.rfind("Bearer ", 0) == 0) {
      // Tests compare digests; the token itself is never kept.
      recorded.headers[lower] = "Bearer sha256:" + sha256_hex(value.substr(7));
    } else if (lower == "authorization") {
      recorded.headers[lower] = "(other)";
    } else {
      // Names are lower-cased first, so lookups do not depend on the client's spelling. When a
      // header is repeated, the last value visited replaces the earlier ones.
      recorded.headers[lower] = value;
    }
  }
  return recorded;
}

// The body is read only after the pre-routing step: the same request's
// post-routing step, on the same thread, completes its record.
thread_local std::optional<std::size_t> recording;

// For an upload, a JSON list describes each part by name, file name, type and size in bytes; the
// content itself is left out of the record.
std::string body_record(const httplib::Request& req) {
  if (!req.is_multipart_form_data()) return req.body;
  json parts = json::array();
  for (const auto& [name, file] : req.files) {
    parts.push_back({{"name", name},
                     {"filename", file.filename},
                     {"contentType", file.content_type},
                     {"size", file.content.size()}});
  }
  return parts.dump();
}

}  // namespace

httplib::Server::HandlerResponse control_before_routing(Context& ctx, const httplib::Request& req,
                                                        httplib::Response& res) {
  // Control requests are neither recorded nor answered from the queue, so a queued "*" cannot shut
  // a test out of the control endpoint.
  if (req.path.rfind("/__control/", 0) == 0) return httplib::Server::HandlerResponse::Unhandled;
  std::lock_guard lock(ctx.control.mutex);
  // The index is taken before the push, so it points at the record added on the next line.
  recording = ctx.control.recorded.size();
  ctx.control.recorded.push_back(record_of(req));
  // The oldest matching entry wins, so answers queued for the same path are given in the order
  // they were queued.
  for (auto it = ctx.control.queued.begin(); it != ctx.control.queued.end(); ++it) {
    if (!path_matches(*it, req)) continue;
    res.status = it->status;
    for (const auto& [name, value] : it->headers) res.set_header(name, value);
    res.set_content(it->body, it->content_type);
    // The entry goes once its count is used up: times 3 serves three requests, and 1 or less
    // serves one. Erasing ends the iterator's life, so the entry must not be read after this.
    if (--it->times <= 0) ctx.control.queued.erase(it);
    ctx.control.recorded.back().body = "(not read: answered from the queue)";
    // Clears the index so that control_after_routing leaves the note above in place.
    recording.reset();
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void control_after_routing(Context& ctx, const httplib::Request& req) {
  // Nothing is pending for control requests or for those answered from the queue.
  if (!recording) return;
  std::lock_guard lock(ctx.control.mutex);
  // A reset may have emptied the list while the request was being handled, so the index is checked
  // before use.
  if (*recording < ctx.control.recorded.size()) ctx.control.recorded[*recording].body = body_record(req);
  recording.reset();
}

void register_control_routes(httplib::Server& server, Context& ctx) {
  // {method?, path, status, body (JSON value, or text with contentType),
  // headers {name: value}, times}
  server.Post("/__control/queue", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req);
    if (!body || !body->is_object() || !body->contains("path")) {
      return send_error(res, 400, "BAD_CONTROL", "Give at least a path.");
    }
    QueuedAnswer queued;
    queued.method = body->value("method", "");
    queued.path = body->value("path", "");
    queued.status = body->value("status", 200);
    queued.times = body->value("times", 1);
    queued.content_type = body->value("contentType", "application/json");
    if (body->contains("body")) {
      const json& answer = (*body)["body"];
      // A text body is sent as it stands only under another content type. With "text/plain" the
      // string hi goes out as hi, while under JSON it goes out in quotes, as a valid JSON string.
      // The content type must therefore be read first.
      queued.body =
          answer.is_string() && queued.content_type != "application/json" ? answer.get<std::string>() : answer.dump();
    }
    if (body->contains("headers") && (*body)["headers"].is_object()) {
      for (const auto& [name, value] : (*body)["headers"].items()) {
        queued.headers.emplace_back(name, value.is_string() ? value.get<std::string>() : value.dump());
      }
    }
    // Taken only once the entry is complete, and held through the answer because that reads the
    // queue's size.
    std::lock_guard lock(ctx.control.mutex);
    ctx.control.queued.push_back(std::move(queued));
    send_json(res, 200, {{"queued", ctx.control.queued.size()}});
  });
  server.Get("/__control/requests", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // The optional path parameter is a plain prefix, without a star; when it is absent, all
    // records are listed.
    std::string prefix = req.get_param_value("path");
    json list = json::array();
    std::lock_guard lock(ctx.control.mutex);
    for (const RecordedRequest& r : ctx.control.recorded) {
      if (!prefix.empty() && r.path.rfind(prefix, 0) != 0) continue;
      list.push_back(
          {{"method", r.method}, {"path", r.path}, {"query", r.query}, {"headers", r.headers}, {"body", r.body}});
    }
    send_json(res, 200, list);
  });
  server.Post("/__control/reset", [&ctx](const httplib::Request&, httplib::Response& res) {
    // One lock covers all four fields, so no request sees a half-done reset. The database is not
    // touched: rows from earlier tests stay.
    std::lock_guard lock(ctx.control.mutex);
    ctx.control.queued.clear();
    ctx.control.recorded.clear();
    ctx.control.clock_offset_ms = 0;
    ctx.control.next_captcha.reset();
    send_json(res, 200, json::object());
  });
  // {advanceMs}: later checks of lifetimes see the clock moved on.
  server.Post("/__control/clock", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req);
    if (!body || !body->contains("advanceMs")) return send_error(res, 400, "BAD_CONTROL", "Give advanceMs.");
    std::lock_guard lock(ctx.control.mutex);
    // Steps add up: advancing by 60000 twice gives an offset of 120000. Only a reset sets it back
    // to zero.
    ctx.control.clock_offset_ms += (*body)["advanceMs"].get<std::int64_t>();
    send_json(res, 200, {{"offsetMs", ctx.control.clock_offset_ms}});
  });
  // {outcome: "token" | "cancelled" | "failed", reason?}
  server.Post("/__control/captcha", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req);
    // A body that is missing or not an object becomes an empty outcome, which the check below
    // refuses.
    std::string outcome = body && body->is_object() ? body->value("outcome", "") : "";
    if (outcome != "token" && outcome != "cancelled" && outcome != "failed") {
      return send_error(res, 400, "BAD_CONTROL", "outcome is token, cancelled or failed.");
    }
    // The reason travels in the same string: "failed" without a reason is stored as
    // "failed:captcha_failed".
    if (outcome == "failed") outcome += ":" + body->value("reason", "captcha_failed");
    std::lock_guard lock(ctx.control.mutex);
    // There is one slot, not a queue, so a later call replaces an outcome not yet used.
    ctx.control.next_captcha = outcome;
    send_json(res, 200, json::object());
  });
}

}  // namespace vendrix::standin
