// The public schedule family under /api/public (no sign-in; the install id in
// "X-Vendrix-Install-Id"): the person-check token buys one upload token, an
// upload names an analysis and a snapshot token, and the work behind it is
// "still running" (202 with Retry-After) for the configured delay. Plans,
// health reports, levelling suggestions and optimizations are samples built
// from the uploaded plan's tasks where it can be read.
#include "context.h"
#include "plan_xml.h"
#include "security.h"
#include "xlsx.h"

namespace vendrix::standin {
namespace {

// Both prefixes are joined with + to route patterns, some of them regular expressions, so
// characters special to a regular expression would need escaping here.
const std::string kS = "/api/public/schedule";
const std::string kP = "/api/public";

// A one-time token of kind for subject, kept as its digest.
std::string issue(Context& ctx, const std::string& kind, const std::string& subject, std::int64_t lifetime_ms) {
  // The plain token leaves only through the return value. The table holds its digest, which is why
  // redeem hashes what a client presents before looking it up.
  std::string token = random_token(32);
  ctx.db.run(
      "INSERT INTO one_time (kind, token_hash, subject, expires_at) "
      "VALUES (?, ?, ?, ?)",
      {kind, sha256_hex(token), subject, ctx.now_ms() + lifetime_ms});
  return token;
}

// Takes the token once; answers its subject. Reusable tokens stay unused.
std::optional<std::string> redeem(Context& ctx, const std::string& kind, const std::string& token, bool once) {
  std::optional<std::string> subject;
  ctx.db.transaction([&] {
    // The kind is part of the lookup, so a token issued for one step does not open another: an
    // upload token is not accepted as a snapshot token.
    auto row = ctx.db.one("SELECT * FROM one_time WHERE kind = ? AND token_hash = ?", {kind, sha256_hex(token)});
    // Unknown, used and expired tokens all give the same empty result. A token is already expired
    // in the very millisecond of expires_at.
    if (!row || row->integer("used") != 0 || row->integer("expires_at") <= ctx.now_ms()) return;
    // Marking happens in the same transaction as the check, so that two requests with one token
    // cannot both find it unused.
    if (once) ctx.db.run("UPDATE one_time SET used = 1 WHERE kind = ? AND token_hash = ?", {kind, sha256_hex(token)});
    // The subject can be an empty string, as for captcha and upload tokens. Callers must test
    // whether a value came back, not whether it has text.
    subject = row->text("subject");
  });
  return subject;
}

// The scheme is matched exactly, with its capital letter and one space: "Bearer abc" gives "abc".
// A missing header or another scheme gives "", and the callers let redeem decide on that.
std::string bearer(const httplib::Request& req) {
  std::string header = req.get_header_value("Authorization");
  return header.rfind("Bearer ", 0) == 0 ? header.substr(7) : "";
}

// The shared answer for an analysis whose ready_at still lies ahead. The header asks the client to
// come back in one second, so snapshot, teaser and report can all be polled the same way.
void still_working(httplib::Response& res) {
  res.set_header("Retry-After", "1");
  send_json(res, 202, {{"status", "processing"}});
}

std::string extension_of(const std::string& name) {
  // The last dot counts, so "plan.v2.XML" gives "xml". A name without a dot, or ending in one,
  // gives "".
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of UTF-8 names can be where char is signed.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Judges by the file name alone and does not look at the contents. An extension missing from the
// table is shown as it is: "site.pod" gives "Schedule file (.pod)".
std::string source_of(const std::string& file_name) {
  static const std::map<std::string, std::string> kSources = {{"mpp", "Microsoft Project (.mpp)"},
                                                              {"xer", "Primavera P6 (.xer)"},
                                                              {"xml", "Project XML"},
                                                              {"xlsx", "Excel workbook (.xlsx)"},
                                                              {"csv", "CSV"},
                                                              {"gan", "GanttProject (.gan)"}};
  auto found = kSources.find(extension_of(file_name));
  return found != kSources.end() ? found->second : "Schedule file (." + extension_of(file_name) + ")";
}

std::string stem_of(const std::string& name) {
  // Both separators count, so paths from Windows and from other systems lose their folders:
  // "C:\work\plan.v2.mpp" gives "plan.v2". A name whose only dot comes first, such as ".gan", is
  // kept whole.
  auto slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  auto dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

json task_json(const std::string& uid, int id, const std::string& name, int level, const std::string& start,
               const std::string& finish, double hours) {
  // Zero hours is what makes a task a milestone here; there is no separate flag to pass. Fields
  // without sample data are sent as null or as an empty array, so every task has the same set of
  // keys.
  return {{"uid", uid},
          {"id", std::to_string(id)},
          {"name", name},
          {"start", start},
          {"finish", finish},
          {"percentComplete", 0},
          {"priority", 500},
          {"outlineLevel", level},
          {"isMilestone", hours == 0},
          {"isSummary", false},
          {"estimatedHours", hours},
          {"plannedCost", nullptr},
          {"fixedCost", nullptr},
          {"baselineCost", nullptr},
          {"constraintType", nullptr},
          {"constraintDate", nullptr},
          {"deadline", nullptr},
          {"isCritical", false},
          {"totalSlackMinutes", nullptr},
          {"isManual", false},
          {"baselineStart", nullptr},
          {"baselineFinish", nullptr},
          {"extendedValues", json::array()},
          {"predecessorLinks", json::array()}};
}

// A plan-model plan: the file's own task names and outline when it is
// Project XML, else a sample of five tasks, one working week apart.
json plan_json(const std::string& name, const std::string& bytes, const std::string& suffix = "") {
  std::vector<PlanTask> tasks;
  if (auto plan = read_plan(bytes)) tasks = plan->tasks;
  // Covers two cases: bytes that are not Project XML, and Project XML without a usable task. After
  // this the list has at least one entry, which the assignment at the end needs when it takes the
  // first task.
  if (tasks.empty()) {
    tasks = {{"1", "Kick-off", 1}, {"2", "Design", 1}, {"3", "Build", 1}, {"4", "Test", 1}, {"5", "Launch", 1}};
  }
  json list = json::array();
  int day = 5;
  for (std::size_t i = 0; i < tasks.size(); ++i, day += 7) {
    char start[32], finish[32];
    // The week index wraps after four, which keeps every date between the plan's startDate and
    // endDate: i = 2 gives 19 to 23 January, and i = 5 gives 12 to 16 January, as i = 1 does.
    std::snprintf(start, sizeof start, "2026-01-%02dT08:00:00", 5 + static_cast<int>(i % 4) * 7);
    std::snprintf(finish, sizeof finish, "2026-01-%02dT17:00:00", 9 + static_cast<int>(i % 4) * 7);
    bool last = i + 1 == tasks.size();
    // The last task gets zero hours and a finish equal to its start, so task_json marks it as a
    // milestone. The others get 40 hours, five days of the 480 minutes stated below.
    json task = task_json(tasks[i].uid, static_cast<int>(i + 1), tasks[i].name + suffix, tasks[i].outline_level, start,
                          last ? start : finish, last ? 0 : 40);
    // Each task follows the one before it in file order, whatever their outline levels; the first
    // has no predecessor. Links from the uploaded file are not carried over, because read_plan
    // does not return them.
    if (i > 0) {
      task["predecessorLinks"].push_back(
          {{"predecessorUid", tasks[i - 1].uid}, {"type", "FS"}, {"lagDays", 0}, {"lagMinutes", 0}});
    }
    list.push_back(task);
  }
  return {
      {"name", name},
      {"calendar", {{"uid", "1"}, {"name", "Standard"}, {"workDays", {1, 2, 3, 4, 5}}, {"exceptions", json::array()}}},
      {"startDate", "2026-01-05T08:00:00"},
      {"endDate", "2026-01-30T17:00:00"},
      {"tasks", list},
      {"resources", {{{"uid", "1"}, {"name", "Dana Reyes"}, {"initials", "DR"}, {"maxUnits", 1}}}},
      {"assignments", {{{"taskUid", tasks.front().uid}, {"resourceUid", "1"}, {"unitsPct", 100}}}},
      {"extendedAttributes", json::array()},
      {"newTasksAreManual", false},
      {"statusDate", nullptr},
      {"currency", "USD"},
      {"projectCost", nullptr},
      {"minutesPerDay", 480},
      {"warnings", json::array()}};
}

// Looks a row up by id alone, without regard to its kind or to ready_at. Routes that must wait for
// the work compare ready_at themselves.
std::optional<Row> analysis(Context& ctx, const std::string& id) {
  return ctx.db.one("SELECT * FROM analyses WHERE id = ?", {id});
}

// Builds the findings from a plan in the shape plan_json produces; it needs a tasks array whose
// entries carry a text uid. Scores, messages and severities are fixed, and only the task count and
// the named uids come from the plan.
json teaser_of(const json& plan) {
  std::vector<std::string> uids;
  for (const json& task : plan["tasks"]) uids.push_back(task["uid"].get<std::string>());
  auto first = [&](std::size_t n) {
    // The minimum keeps the range inside the list: first(3) on a plan of two tasks names both.
    return json(std::vector<std::string>(uids.begin(), uids.begin() + std::min(n, uids.size())));
  };
  return {{"overallScore", 72},
          {"taskCount", uids.size()},
          {"topFindings",
           {{{"severity", "critical"},
             {"analyzerName", "criticalPath"},
             {"type", "long_critical_chain"},
             {"message",
              "Most of the plan sits on one critical chain; any "
              "slip moves the finish."},
             {"affectedTaskUids", first(3)}},
            {{"severity", "warning"},
             {"analyzerName", "dependencyHealth"},
             {"type", "missing_successor"},
             {"message", "Some tasks have no successor, so their delays go unnoticed."},
             {"affectedTaskUids", first(1)}},
            {{"severity", "info"},
             {"analyzerName", "dateAnomalies"},
             {"type", "weekend_start"},
             {"message", "Sample finding from the development stand-in."},
             {"affectedTaskUids", json::array()}}}},
          {"hiddenCount", 2}};
}

// The finished optimization of a job: the plan rewritten (here: renamed).
std::optional<json> optimized(Context& ctx, const std::string& job_id) {
  // The plan is stored with the analysis and not with the job, so the join fetches it. No row
  // comes back when either is missing. Whether the job is due is not checked here; the polling
  // route does that before it calls.
  auto job = ctx.db.one(
      "SELECT j.*, a.project_json FROM jobs j JOIN analyses "
      "a ON a.id = j.analysis_id WHERE j.id = ?",
      {job_id});
  if (!job) return std::nullopt;
  json plan = json::parse(job->text("project_json"));
  // Changes a parsed copy, so the stored plan keeps its name: "Tower" is returned as "Tower
  // (optimized)".
  plan["name"] = plan["name"].get<std::string>() + " (optimized)";
  return json{{"generationId", "gen-" + job->text("id")},
              {"focus", job->text("focus")},
              {"appProject", plan},
              {"reasoning",
               "Sample reasoning from the development stand-in: "
               "the tasks were kept as they were."},
              {"warnings", json::array()}};
}

void register_uploads(httplib::Server& server, Context& ctx) {
  server.Post(kS + "/init", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // A body that is not JSON, or not an object, is treated like one without a token and gets the
    // same 403.
    auto body = json_body(req).value_or(json::object());
    std::string captcha = body.is_object() ? body.value("captchaToken", "") : "";
    // The captcha token is spent here even if the client then never uploads. A new upload token
    // needs a new person check.
    if (captcha.empty() || !redeem(ctx, "captcha", captcha, true)) {
      return send_json(res, 403, {{"error", "captcha_failed"}});
    }
    // Valid for ten minutes. The subject is empty because no analysis exists yet to tie it to.
    send_json(res, 200, {{"uploadToken", issue(ctx, "upload", "", 10 * 60'000)}});
  });

  server.Post(kS + "/desktop/upload", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // The token is used up before the size is checked, so a client refused with 413 must start
    // again at init. Reordering the two would let one token serve several attempts.
    if (!redeem(ctx, "upload", bearer(req), true)) {
      return send_json(res, 401, {{"error", "upload_token_invalid"}});
    }
    // A body of exactly the limit is accepted.
    if (static_cast<std::int64_t>(req.body.size()) > ctx.options.upload_limit_bytes) {
      return send_json(res, 413, {{"error", "file_too_large"}, {"limitBytes", ctx.options.upload_limit_bytes}});
    }
    std::string file_name = req.has_param("filename") ? req.get_param_value("filename") : "schedule";
    std::string digest = sha256_hex(req.body);
    // Sameness is judged by the bytes, not by the name: uploading the same content under another
    // name returns the first analysis, with the name and source it was stored under. Leveller rows
    // have an empty digest and their own kind, so they do not match.
    if (auto known = ctx.db.one("SELECT id FROM analyses WHERE sha256 = ? AND kind = 'upload'", {digest})) {
      std::string token = issue(ctx, "snapshot", known->text("id"), 24LL * 3600 * 1000);
      // This answer carries no project, unlike the one for a new upload. The client fetches the
      // plan from the snapshot route with the fresh token.
      return send_json(res, 200, {{"status", "existing"}, {"analysisId", known->text("id")}, {"snapshotToken", token}});
    }
    std::string id = "ana-" + random_token(9);
    json plan = plan_json(stem_of(file_name), req.body);
    std::string source = source_of(file_name);
    // The plan is built and stored at once; ready_at only delays when the other routes hand it
    // out. The hash column stays empty because snapshot tokens live in one_time, where several can
    // be valid for one analysis.
    ctx.db.run(
        "INSERT INTO analyses (id, sha256, file_name, source, "
        "snapshot_token_hash, ready_at, project_json) "
        "VALUES (?, ?, ?, ?, '', ?, ?)",
        {id, digest, file_name, source, ctx.now_ms() + ctx.options.work_delay.count(), plan.dump()});
    // Good for 24 hours and tied to this analysis through its subject, which the snapshot and
    // report routes compare with the id in the address.
    std::string token = issue(ctx, "snapshot", id, 24LL * 3600 * 1000);
    json warnings = json::array();
    if (!read_plan(req.body)) {
      warnings.push_back(
          "The development stand-in does not read this format; "
          "the plan is a sample.");
    }
    send_json(res, 200,
              {{"status", "created"},
               {"analysisId", id},
               {"snapshotToken", token},
               {"project", plan},
               {"source", source},
               {"warnings", warnings}});
  });

  server.Post(kS + "/desktop/convert", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req).value_or(json::object());
    std::string id = body.is_object() ? body.value("analysisId", "") : "";
    auto row = analysis(ctx, id);
    if (!row) return send_json(res, 404, {{"error", "analysis_not_found"}});
    // The condition in the UPDATE makes test and mark one statement, so of two requests only the
    // first changes a row. Zero changed rows can then only mean the analysis was converted before,
    // as its existence was checked above.
    if (ctx.db.run("UPDATE analyses SET converted = 1 WHERE id = ? AND converted = 0", {id}) == 0) {
      return send_json(res, 409, {{"error", "already_converted"}});
    }
    // Points at the import page that the page routes serve, which takes the id as its last path
    // segment.
    send_json(res, 200, {{"redirectUrl", ctx.origin + "/import/" + url_encode(id)}});
  });

  server.Get(kS + "/template.xlsx", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Disposition", "attachment; filename=\"vendrix-import-template.xlsx\"");
    res.set_content(import_template_xlsx(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  });
}

void register_analysis(httplib::Server& server, Context& ctx) {
  server.Get(kS + R"(/snapshot/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto row = analysis(ctx, req.matches[1].str());
    // The token is not marked as used, so the client can poll with it through several 202 answers
    // and still fetch the report afterwards.
    auto subject = redeem(ctx, "snapshot", bearer(req), false);
    // An empty result from redeem does not equal any id, so one comparison covers a bad token and
    // a token for another analysis. Both get the same 404 as an unknown id, and this comes before
    // the wait so that no progress is shown to them.
    if (!row || subject != row->text("id")) return send_json(res, 404, {{"error", "snapshot_unavailable"}});
    if (row->integer("ready_at") > ctx.now_ms()) return still_working(res);
    send_json(res, 200, {{"project", json::parse(row->text("project_json"))}, {"source", row->text("source")}});
  });
  server.Get(kS + R"(/teaser/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // Needs no snapshot token: the id alone is enough for the teaser, while the full report asks
    // for both.
    auto row = analysis(ctx, req.matches[1].str());
    if (!row) return send_json(res, 404, {{"error", "analysis_not_found"}});
    if (row->integer("ready_at") > ctx.now_ms()) return still_working(res);
    send_json(res, 200, {{"teaser", teaser_of(json::parse(row->text("project_json")))}});
  });
  // The full report: GET …/report/<analysisId> with the snapshot token as
  // bearer.
  server.Get(kS + R"(/report/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto row = analysis(ctx, req.matches[1].str());
    auto subject = redeem(ctx, "snapshot", bearer(req), false);
    if (!row || subject != row->text("id")) return send_json(res, 404, {{"error", "analysis_not_found"}});
    if (row->integer("ready_at") > ctx.now_ms()) return still_working(res);
    // The report is derived from the teaser, so score, task count and findings agree between the
    // two.
    json teaser = teaser_of(json::parse(row->text("project_json")));
    json analyzers = json::array();
    // Each finding becomes an analyzer entry of its own with a fixed score of 70. Two findings
    // from the same analyzer would give two entries.
    for (const json& finding : teaser["topFindings"]) {
      analyzers.push_back({{"name", finding["analyzerName"]}, {"score", 70}, {"findings", {finding}}});
    }
    send_json(res, 200,
              {{"report",
                {{"analysisId", row->text("id")},
                 {"overallScore", teaser["overallScore"]},
                 {"taskCount", teaser["taskCount"]},
                 {"analyzers", analyzers}}}});
  });
}

void register_tools(httplib::Server& server, Context& ctx) {
  server.Post(kS + "/handoff/resource-leveler", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req).value_or(json::object());
    std::string id = body.is_object() ? body.value("analysisId", "") : "";
    if (!analysis(ctx, id)) return send_json(res, 404, {{"error", "source_analysis_not_found"}});
    // The handoff token carries the source analysis as its subject, so the next route learns the
    // id from the token and not from the client. It lasts ten minutes.
    send_json(res, 200, {{"handoffToken", issue(ctx, "handoff", id, 10 * 60'000)}});
  });
  server.Post(kP + "/resource-leveler/from-handoff", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req).value_or(json::object());
    std::string token = body.is_object() ? body.value("handoffToken", "") : "";
    // Taken once, so repeating the call with the same token gets a 400 and does not create a
    // second leveller row.
    auto source = redeem(ctx, "handoff", token, true);
    if (!source) return send_json(res, 400, {{"error", "invalid_or_consumed_handoff"}});
    std::string id = "lvl-" + random_token(9);
    // This row stores no plan of its own. It points to the source through parent_id, and the
    // report reads the plan there. A ready_at of 0 lies in the past, so it counts as finished at
    // once.
    ctx.db.run(
        "INSERT INTO analyses (id, sha256, file_name, source, "
        "snapshot_token_hash, ready_at, kind, parent_id) "
        "VALUES (?, '', '', '', '', 0, 'leveler', ?)",
        {id, *source});
    send_json(res, 200, {{"analysisId", id}});
  });
  server.Get(kP + R"(/resource-leveler/report/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // Goes from the leveller row (l) to its source (a). An id whose row has no parent analysis
    // matches nothing and gets the 404.
    auto row = ctx.db.one(
        "SELECT a.project_json FROM analyses l JOIN "
        "analyses a ON a.id = l.parent_id WHERE l.id = ?",
        {req.matches[1].str()});
    if (!row) return send_json(res, 404, {{"error", "analysis_not_found"}});
    json plan = json::parse(row->text("project_json"));
    json suggestions = json::array();
    // Guards the access to the first element. An empty plan gets an empty list of suggestions.
    if (!plan["tasks"].empty()) {
      const json& task = plan["tasks"][0];
      // The sample moves the first task by one week, from Monday 5 to Monday 12 January.
      // daysShifted counts working days, hence 5 and not 7.
      suggestions.push_back({{"taskId", task["uid"]},
                             {"taskTitle", task["name"]},
                             {"assigneeName", "Dana Reyes"},
                             {"currentStart", "2026-01-05"},
                             {"currentEnd", "2026-01-09"},
                             {"suggestedStart", "2026-01-12"},
                             {"suggestedEnd", "2026-01-16"},
                             {"daysShifted", 5},
                             {"reason", "Dana Reyes is booked twice that week."}});
    }
    // The figures must agree with each other: 56 allocated less 40 capacity is 16 over.
    json overallocations = {{{"userName", "Dana Reyes"},
                             {"weekStart", "2026-01-05"},
                             {"allocatedHours", 56},
                             {"capacityHours", 40},
                             {"overageHours", 16}}};
    send_json(res, 200, {{"report", {{"suggestions", suggestions}, {"overallocations", overallocations}}}});
  });

  server.Post(kP + "/ai-gantt/optimize-from-analysis", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req).value_or(json::object());
    // The input may come as the body itself or wrapped in "input".
    json input = body.is_object() && body.contains("input") && body["input"].is_object() ? body["input"] : body;
    std::string id = input.is_object() ? input.value("analysisId", "") : "";
    std::string focus = input.is_object() ? input.value("focus", "") : "";
    // The analysis is checked before the focus, so a request with both wrong gets the 404.
    if (!analysis(ctx, id)) return send_json(res, 404, {{"error", "source_analysis_not_found"}});
    if (focus.empty()) return send_json(res, 400, {{"error", "invalid_focus"}, {"message", "Choose a focus."}});
    std::string job = "opt-" + random_token(9);
    // The values go in by position, so their order must match the columns of the jobs table, with
    // the due time last. A job takes twice the configured delay: 1500 ms makes it due after 3000
    // ms.
    ctx.db.run("INSERT INTO jobs VALUES (?, ?, ?, ?)",
               {job, id, focus, ctx.now_ms() + 2 * ctx.options.work_delay.count()});
    // The flag is read from the outer body even when the rest came wrapped in "input". With it the
    // client gets only the job id and polls for the result.
    if (body.value("asyncJob", false)) return send_json(res, 202, {{"jobId", job}});
    // The caller gets its result right away, so the job is made due as well. Otherwise polling the
    // same job would still answer "running".
    ctx.db.run("UPDATE jobs SET ready_at = 0 WHERE id = ?", {job});
    send_json(res, 200, optimized(ctx, job).value_or(json::object()));
  });
  server.Get(kP + R"(/ai-gantt/optimize-job/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto job = ctx.db.one("SELECT ready_at FROM jobs WHERE id = ?", {req.matches[1].str()});
    if (!job) return send_json(res, 404, {{"error", "job_not_found"}});
    // Answers 202 until the due time, with a longer pause than the analysis routes ask for. The
    // status word here is "running", not "processing".
    if (job->integer("ready_at") > ctx.now_ms()) {
      res.set_header("Retry-After", "3");
      return send_json(res, 202, {{"status", "running"}});
    }
    send_json(res, 200, optimized(ctx, req.matches[1].str()).value_or(json::object()));
  });
}

}  // namespace

// The handlers of all three groups keep a reference to ctx, so it must stay alive for as long as
// the server can answer.
void register_public_routes(httplib::Server& server, Context& ctx) {
  register_uploads(server, ctx);
  register_analysis(server, ctx);
  register_tools(server, ctx);
  server.Post("/api/analytics/events", [&ctx](const httplib::Request& req, httplib::Response& res) {
    auto body = json_body(req);
    // The order of the tests matters: indexing by key is valid only once the body is known to be
    // an object. A missing "events" reads as null and is refused like one of the wrong type.
    if (!body || !body->is_object() || !(*body)["events"].is_array()) {
      return send_json(res, 400, {{"error", "invalid_events"}});
    }
    // The whole body is stored as one row of text, however many events it holds. The answer counts
    // the events, so a batch of three reports 3 for one row.
    ctx.db.run("INSERT INTO analytics (body) VALUES (?)", {body->dump()});
    send_json(res, 202, {{"accepted", (*body)["events"].size()}});
  });
}

}  // namespace vendrix::standin
