// The workspace family under /api: publishing (upload and import), projects
// and their snapshots, epics, baselines, templates, change sets with
// optimistic revisions, invitations, read-only links and feedback. Every
// request carries the bearer token of an organization and sees only its
// projects.
#include "context.h"
#include "plan_xml.h"
#include "security.h"

namespace vendrix::standin {
namespace {

using Handler = std::function<void(const httplib::Request&, httplib::Response&, const Caller&)>;

// Wraps a handler with the bearer check.
httplib::Server::Handler signed_in(Context& ctx, Handler handler) {
  // The lambda holds ctx by reference, so the Context must outlive the server. The handler runs
  // only when require_caller yields a caller, so the handlers below can use caller.org_id without
  // a check of their own.
  return [&ctx, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    if (auto caller = require_caller(ctx, req, res)) handler(req, res, *caller);
  };
}

// The org_id condition is what keeps workspaces apart: an unknown id and another organization's id
// both give an empty result, and the caller cannot tell them apart. Values are bound to the
// placeholders, not joined into the SQL.
std::optional<Row> project_of(Context& ctx, const std::string& id, const Caller& caller) {
  return ctx.db.one("SELECT * FROM projects WHERE id = ? AND org_id = ?", {id, caller.org_id});
}

// Shared by requested_project and by the POST routes that take the project id from the JSON body
// and look it up with project_of.
void not_found(httplib::Response& res) { send_error(res, 404, "NOT_FOUND", "That project is not in this workspace."); }

// The caller's project the request names (in its path, else as projectId in
// its query); a project of another workspace is answered as not there.
std::optional<Row> requested_project(Context& ctx, const httplib::Request& req, httplib::Response& res,
                                     const Caller& caller) {
  // matches[0] is the whole path, so a size above 1 means the route pattern has a capture group.
  // /api/projects/prj-x/mspdi gives prj-x from the path, while /api/epics?projectId=prj-x has no
  // group and reads the query. An absent parameter gives an empty id, which goes through the same
  // lookup.
  std::string id = req.matches.size() > 1 ? req.matches[1].str() : req.get_param_value("projectId");
  auto project = project_of(ctx, id, caller);
  // The 404 is already written when the result comes back empty, so a handler must simply return
  // and not send a second answer.
  if (!project) not_found(res);
  return project;
}

// Creates a project from Project XML: its tasks get workspace ids at
// revision 1.
std::string create_project(Context& ctx, const std::string& org_id, const std::string& name, const std::string& xml) {
  std::string id = "prj-" + random_token(9);
  // Parsing happens before the transaction opens. Text that read_plan refuses still makes a
  // project, with its two epics but no task rows, so callers that need a readable plan must check
  // it first, as the import route does.
  auto plan = read_plan(xml);
  ctx.db.transaction([&] {
    // The INSERTs here give values by position, so a column added to or moved in the table means
    // changing these statements too. Both timestamps start at the present time.
    ctx.db.run("INSERT INTO projects VALUES (?, ?, ?, 'PLANNING', ?, ?, ?)",
               {id, org_id, name, xml, ctx.now_ms(), ctx.now_ms()});
    // The two branches of the conditional yield one temporary vector, which the range-for keeps
    // alive for the whole loop. Without a plan it is empty and the loop does nothing.
    for (const PlanTask& task : plan ? plan->tasks : std::vector<PlanTask>{}) {
      // The row ties the uid used inside the XML to a random workspace id. The snapshot hands out
      // that id, and change sets name tasks by it. The closing NULL means the task has no epic
      // yet.
      ctx.db.run("INSERT INTO project_tasks VALUES (?, ?, ?, 1, NULL)", {id, task.uid, "tsk-" + random_token(9)});
    }
    // The four parameters are two pairs of epic id and project id, one for each row. Build has no
    // colour, so the epics route reports its color as null.
    ctx.db.run(
        "INSERT INTO epics VALUES (?, ?, 'Design', '#2563eb'), (?, ?, "
        "'Build', NULL)",
        {"epc-" + random_token(6), id, "epc-" + random_token(6), id});
  });
  return id;
}

// COUNT(*) without grouping returns one row even for a project with no tasks, which is why count
// is read without a check. The query runs once per project in the list.
json project_entry(Context& ctx, const Row& project) {
  auto count = ctx.db.one("SELECT COUNT(*) AS n FROM project_tasks WHERE project_id = ?", {project.text("id")});
  return {{"id", project.text("id")},
          {"name", project.text("name")},
          {"status", project.text("status")},
          {"_count", {{"tasks", count->integer("n")}}},
          {"updatedAt", ctx.iso(project.integer("updated_at"))}};
}

// Cuts at the last dot: "yard.v2.xml" becomes "yard.v2". A name without a dot, or with its only
// dot in front such as ".xml", is kept whole so the result does not become empty.
std::string file_stem(std::string name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Publishing takes two calls. The upload stores the raw bytes under a job id without parsing them;
// the import then reads them by that id and makes the project. A file that is not Project XML is
// therefore refused at the second call.
void register_publishing(httplib::Server& server, Context& ctx) {
  server.Post("/api/migrations/upload",
              signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
                if (!req.has_file("file"))
                  return send_error(res, 400, "NO_FILE", "Send the schedule as the part file.");
                const auto file = req.get_file_value("file");
                // The size is cast to a signed 64-bit value to match the limit's comparison. A
                // file exactly as large as the limit is accepted; one byte more gives 413.
                if (static_cast<std::int64_t>(file.content.size()) > ctx.options.upload_limit_bytes) {
                  return send_error(res, 413, "FILE_TOO_LARGE", "That file is larger than the upload limit.");
                }
                std::string job = "job-" + random_token(9);
                // The closing NULL is the job's project_id. It stays empty until an import
                // succeeds and is how the import route tells a first run from a repeat.
                ctx.db.run("INSERT INTO migrations VALUES (?, ?, ?, ?, ?, NULL)",
                           {job, caller.org_id, file.filename, file.content, ctx.now_ms()});
                send_json(res, 200, {{"jobId", job}, {"fileName", file.filename}});
              }));
  server.Post(R"(/api/migrations/([^/]+)/import)",
              signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
                // The job is looked up together with the organization, so a job id from another
                // workspace gets the same 404 as one that does not exist.
                auto job = ctx.db.one("SELECT * FROM migrations WHERE job_id = ? AND org_id = ?",
                                      {req.matches[1].str(), caller.org_id});
                if (!job) return send_error(res, 404, "JOB_NOT_FOUND", "Import failed: the upload is gone.");
                // The parse comes before the check for an earlier import because both answers
                // report the number of tasks in the plan.
                auto plan = read_plan(job->text("bytes"));
                if (!plan) return send_error(res, 422, "NOT_PROJECT_XML", "This file is not Project XML.");
                // A repeated import, such as a retry after a lost answer, returns the project made
                // the first time and does not create a second one.
                if (auto done = job->maybe_text("project_id")) {
                  return send_json(res, 200, {{"projectId", *done}, {"created", plan->tasks.size()}});
                }
                // The name inside the plan wins. The file name without its extension is used only
                // when the plan has none.
                std::string name = !plan->name.empty() ? plan->name : file_stem(job->text("file_name"));
                std::string id = create_project(ctx, caller.org_id, name, job->text("bytes"));
                // Recording the project on the job is what lets the check above recognise the next
                // import of the same job.
                ctx.db.run("UPDATE migrations SET project_id = ? WHERE job_id = ?", {id, job->text("job_id")});
                send_json(res, 200, {{"projectId", id}, {"created", plan->tasks.size()}});
              }));
}

void register_projects(httplib::Server& server, Context& ctx) {
  server.Get("/api/projects",
             signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
               // A sort direction cannot be a bound parameter, so it is joined into the SQL. Only
               // these two fixed words can get there: sortDir is compared and never copied, and
               // anything other than exactly "desc" sorts ascending.
               std::string order = req.get_param_value("sortDir") == "desc" ? "DESC" : "ASC";
               json data = json::array();
               for (const Row& project : ctx.db.query("SELECT * FROM projects WHERE org_id = ? "
                                                      "ORDER BY name COLLATE NOCASE " +
                                                          order,
                                                      {caller.org_id})) {
                 data.push_back(project_entry(ctx, project));
               }
               send_json(res, 200, {{"data", data}});
             }));
  server.Get(R"(/api/projects/([^/]+)/schedule-snapshot)",
             signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
               auto project = requested_project(ctx, req, res, caller);
               if (!project) return;
               json tasks = json::array();
               auto plan = read_plan(project->text("xml"));
               // The XML sets the order and the set of tasks, and project_tasks adds the workspace
               // id, revision and epic by uid. An unreadable plan gives an empty task list, though
               // the XML is still sent.
               for (const PlanTask& task : plan ? plan->tasks : std::vector<PlanTask>{}) {
                 auto entry = ctx.db.one("SELECT * FROM project_tasks WHERE project_id = ? AND uid = ?",
                                         {project->text("id"), task.uid});
                 // A task in the XML without a row has no workspace id that a change set could
                 // name, so it is left out of the list.
                 if (!entry) continue;
                 // A client sends taskId and updateRevision back in its change set, the latter as
                 // expectedUpdateRevision, and conflicts_of compares it with the row. A missing
                 // epic becomes JSON null, not an empty string.
                 tasks.push_back({{"uid", task.uid},
                                  {"taskId", entry->text("task_id")},
                                  {"updateRevision", entry->integer("revision")},
                                  {"epicId", entry->maybe_text("epic_id") ? json(entry->text("epic_id")) : json()}});
               }
               send_json(res, 200,
                         {{"projectId", project->text("id")},
                          {"projectName", project->text("name")},
                          {"capturedAt", ctx.now_iso()},
                          {"xml", project->text("xml")},
                          {"tasks", tasks},
                          {"fieldRights", {{"project", true}, {"shared", false}, {"sharedFieldIds", json::array()}}},
                          {"fields", json::array()}});
             }));
  server.Get(R"(/api/projects/([^/]+)/mspdi)",
             signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
               auto project = requested_project(ctx, req, res, caller);
               if (!project) return;
               // Sends the stored XML as it stands, without parsing it. Accepted change sets
               // rewrite that same column, so the download reflects them.
               res.set_content(project->text("xml"), "application/xml; charset=utf-8");
             }));
  server.Get("/api/epics",
             signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
               // This route has no capture group, so the project comes from the projectId query
               // parameter.
               auto project = requested_project(ctx, req, res, caller);
               if (!project) return;
               json list = json::array();
               for (const Row& epic :
                    ctx.db.query("SELECT * FROM epics WHERE project_id = ? ORDER BY name", {project->text("id")})) {
                 list.push_back({{"id", epic.text("id")},
                                 {"name", epic.text("name")},
                                 {"color", epic.maybe_text("color") ? json(epic.text("color")) : json()}});
               }
               send_json(res, 200, list);
             }));
}

// A baseline holds its own full copy of the project's XML. Later change sets rewrite only the
// project's column, so a baseline keeps the plan as it was when taken.
void register_baselines(httplib::Server& server, Context& ctx) {
  server.Get("/api/baselines",
             signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
               auto project = requested_project(ctx, req, res, caller);
               if (!project) return;
               json list = json::array();
               // The newest baseline comes first. The sort is on the taken_at text written from
               // now_iso, so it depends on those strings sorting in time order.
               for (const Row& b : ctx.db.query("SELECT * FROM baselines WHERE project_id = ? ORDER "
                                                "BY taken_at DESC",
                                                {project->text("id")})) {
                 list.push_back({{"id", b.text("id")},
                                 {"name", b.text("name")},
                                 {"takenAt", b.text("taken_at")},
                                 {"takenBy", {{"name", b.text("taken_by")}}}});
               }
               send_json(res, 200, list);
             }));
  server.Get(R"(/api/baselines/([^/]+)/mspdi)",
             signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
               // The captured id here is a baseline's, so requested_project does not fit. Baseline
               // rows are tied to a project, not an organization, and the join reaches the owner
               // through the project.
               auto baseline = ctx.db.one(
                   "SELECT b.* FROM baselines b JOIN projects p ON p.id = "
                   "b.project_id WHERE b.id = ? AND "
                   "p.org_id = ?",
                   {req.matches[1].str(), caller.org_id});
               if (!baseline) return send_error(res, 404, "NOT_FOUND", "That baseline is not in this workspace.");
               // The header tells the client whether the baseline's links were recorded, so that a
               // plan with no links can be told from one whose links were not kept.
               res.set_header("X-Vendrix-Baseline-Links",
                              baseline->integer("links_recorded") != 0 ? "recorded" : "not-recorded");
               res.set_content(baseline->text("xml"), "application/xml; charset=utf-8");
             }));
  server.Post(
      "/api/baselines",
      signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
        // A request without a usable body is treated as an empty object. Its projectId is then
        // empty and goes through the ordinary lookup, so this route needs no separate answer for a
        // bad body.
        auto body = json_body(req).value_or(json::object());
        auto project = project_of(ctx, body.value("projectId", ""), caller);
        if (!project) return not_found(res);
        auto plan = read_plan(project->text("xml"));
        // An unreadable plan and a plan without tasks get the same 422, since neither gives a
        // baseline anything to record.
        if (!plan || plan->tasks.empty()) {
          return send_error(res, 422, "BASELINE_EMPTY", "That baseline would record no tasks.");
        }
        std::string name = body.value("name", "");
        if (name.empty()) name = "Baseline";
        std::string id = "bsl-" + random_token(9);
        std::string taken_at = ctx.now_iso();
        // The closing 1 fills links_recorded, so the download route reports "recorded" for
        // baselines made here. The XML is copied from the project row read above.
        ctx.db.run("INSERT INTO baselines VALUES (?, ?, ?, ?, ?, ?, 1)",
                   {id, project->text("id"), name, taken_at, caller.name, project->text("xml")});
        send_json(res, 201, {{"id", id}, {"name", name}, {"takenAt", taken_at}, {"takenBy", {{"name", caller.name}}}});
      }));
}

void register_templates(httplib::Server& server, Context& ctx) {
  server.Get("/api/templates",
             signed_in(ctx, [&ctx](const httplib::Request&, httplib::Response& res, const Caller& caller) {
               json list = json::array();
               // A template with a NULL org_id belongs to no single organization and is listed for
               // all of them. The others are listed only for their owner.
               for (const Row& t : ctx.db.query("SELECT * FROM templates WHERE org_id "
                                                "IS NULL OR org_id = ? ORDER BY name",
                                                {caller.org_id})) {
                 list.push_back({{"id", t.text("id")},
                                 {"name", t.text("name")},
                                 {"description", t.text("description")},
                                 {"category", t.text("category")},
                                 {"usageCount", t.integer("usage_count")},
                                 {"organizationId", t.maybe_text("org_id") ? json(t.text("org_id")) : json()}});
               }
               send_json(res, 200, list);
             }));
  server.Post(R"(/api/templates/([^/]+)/instantiate)",
              signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
                // Uses the same visibility rule as the list. The brackets around the OR matter:
                // without them AND would bind first, and the second half would match templates of
                // the organization whatever their id.
                auto t = ctx.db.one(
                    "SELECT * FROM templates WHERE id = ? AND (org_id "
                    "IS NULL OR org_id = ?)",
                    {req.matches[1].str(), caller.org_id});
                if (!t) return send_error(res, 404, "NOT_FOUND", "That template is gone.");
                auto body = json_body(req).value_or(json::object());
                std::string name = body.value("name", "");
                if (name.empty()) name = t->text("name");
                // Keeps just the date part: "2026-03-02T08:00:00Z" becomes "2026-03-02". A shorter
                // string passes through unchanged, because substr stops at the end.
                std::string start = body.value("startDate", "2026-01-05").substr(0, 10);
                std::string id = create_project(ctx, caller.org_id, name, sample_project_xml(name, start));
                // The addition is done inside the SQL statement, so no count read earlier is
                // written back over a newer one. For a template without an owner, the count covers
                // the organizations together.
                ctx.db.run("UPDATE templates SET usage_count = usage_count + 1 WHERE id = ?", {t->text("id")});
                // The status is written out here and must match the 'PLANNING' that create_project
                // inserts.
                send_json(res, 201, {{"id", id}, {"name", name}, {"status", "PLANNING"}});
              }));
  server.Post("/api/templates",
              signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
                auto body = json_body(req).value_or(json::object());
                auto project = project_of(ctx, body.value("projectId", ""), caller);
                if (!project) return not_found(res);
                std::string name = body.value("name", "");
                if (name.empty()) return send_error(res, 422, "NAME_REQUIRED", "Give the template a name.");
                std::string id = "tpl-" + random_token(9);
                // The template takes a copy of the project's XML, so later edits to the project do
                // not reach it. The empty string is its category and the 0 its usage count.
                ctx.db.run("INSERT INTO templates VALUES (?, ?, ?, ?, '', 0, ?)",
                           {id, caller.org_id, name, body.value("description", ""), project->text("xml")});
                send_json(res, 201, {{"id", id}, {"name", name}});
              }));
}

// A missing list counts as zero. The three lists under fields are added into one number: two
// creates, one link and one field rename give creates 2, links 1, fields 1 and the rest 0, which
// the dry run adds up to 4 operations.
json counts_of(const json& changes) {
  auto size = [&](const char* key) { return static_cast<int>(changes.value(key, json::array()).size()); };
  const json fields = changes.value("fields", json::object());
  int field_count =
      static_cast<int>(fields.value("creates", json::array()).size() + fields.value("renames", json::array()).size() +
                       fields.value("removes", json::array()).size());
  return {{"creates", size("creates")}, {"updates", size("updates")}, {"moves", size("moves")},
          {"deletes", size("deletes")}, {"links", size("links")},     {"fields", field_count}};
}

// The tasks whose revision moved on since the set was made: somebody else's
// edits.
json conflicts_of(Context& ctx, const std::string& project_id, const json& changes) {
  json conflicts = json::array();
  // Creates have no earlier revision to compare, and links are not checked here. A task named in
  // two of these lists can appear twice in the result.
  for (const char* kind : {"updates", "moves", "deletes"}) {
    for (const json& entry : changes.value(kind, json::array())) {
      std::string task_id = entry.value("taskId", "");
      auto row = ctx.db.one(
          "SELECT revision FROM project_tasks WHERE "
          "project_id = ? AND task_id = ?",
          {project_id, task_id});
      // A task without a row, deleted since the client's snapshot or never in this project, is
      // "gone". The name comes from the request, as there is no row to ask.
      if (!row) {
        conflicts.push_back({{"taskId", task_id}, {"name", entry.value("name", "")}, {"kind", "gone"}});
      } else if (entry.contains("expectedUpdateRevision") && entry["expectedUpdateRevision"].is_number() &&
                 entry["expectedUpdateRevision"].get<std::int64_t>() != row->integer("revision")) {
        // With expectedUpdateRevision 1 and a stored revision of 2, the task is "changed". An
        // entry without a numeric expected revision is not compared, so it conflicts only when its
        // task is gone.
        conflicts.push_back({{"taskId", task_id}, {"name", entry.value("name", "")}, {"kind", "changed"}});
      }
    }
  }
  return conflicts;
}

void register_changes(httplib::Server& server, Context& ctx) {
  server.Post(
      R"(/api/projects/([^/]+)/schedule-changes)",
      signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
        auto project = requested_project(ctx, req, res, caller);
        if (!project) return;
        auto body = json_body(req);
        // The order of the tests matters: indexing with a string key throws on a JSON array, so
        // is_object comes first. On an object without "changes", the index adds a null, which then
        // fails the last test.
        if (!body || !body->is_object() || !(*body)["changes"].is_object()) {
          return send_error(res, 400, "INVALID_CHANGES", "This plan could not be sent.");
        }
        const json& changes = (*body)["changes"];
        json counts = counts_of(changes);
        // The dry run answers before the conflict check and before any write, so it reports the
        // size of the change set, not whether it would be accepted.
        if (body->value("dryRun", false)) {
          int operations = 0;
          for (const auto& [key, value] : counts.items()) operations += value.get<int>();
          return send_json(res, 200, {{"mode", "full"}, {"counts", counts}, {"operations", operations}});
        }
        json conflicts = conflicts_of(ctx, project->text("id"), changes);
        // One conflict refuses the whole change set. Nothing has been written by then, so the
        // client can fetch a new snapshot and send again.
        if (!conflicts.empty()) {
          return send_json(res, 409,
                           {{"error",
                             "Some tasks have changed in Vendrix "
                             "since you opened this plan."},
                            {"conflicts", conflicts}});
        }
        // This copy is rewritten in place by apply_change_set. The database keeps the old text
        // until the transaction below.
        std::string xml = project->text("xml");
        const std::string id = project->text("id");
        // Change sets name tasks by workspace id and the XML by uid. This callback translates
        // between them within the project and returns nothing for an id it does not know.
        Applied applied = apply_change_set(xml, changes, [&](const std::string& task_id) {
          auto row = ctx.db.one(
              "SELECT uid FROM project_tasks WHERE "
              "project_id = ? AND task_id = ?",
              {id, task_id});
          return row ? std::optional<std::string>(row->text("uid")) : std::nullopt;
        });
        // The new XML and the task rows are written in one transaction, because the snapshot
        // matches them by uid and would drop tasks if only the XML were saved.
        ctx.db.transaction([&] {
          ctx.db.run("UPDATE projects SET xml = ?, updated_at = ? WHERE id = ?", {xml, ctx.now_ms(), id});
          for (const auto& [uid, name] : applied.new_tasks) {
            ctx.db.run("INSERT INTO project_tasks VALUES (?, ?, ?, 1, NULL)", {id, uid, "tsk-" + random_token(9)});
          }
          // Raising the revision is what makes the optimistic check work: a task at 1 goes to 2,
          // so another client still holding 1 gets a 409 for it.
          for (const std::string& uid : applied.touched_uids) {
            ctx.db.run(
                "UPDATE project_tasks SET revision = revision + 1 WHERE "
                "project_id = ? AND uid = ?",
                {id, uid});
          }
          // Deletes run last, so a uid that was also touched has its revision raised and then
          // loses its row.
          for (const std::string& uid : applied.deleted_uids) {
            ctx.db.run("DELETE FROM project_tasks WHERE project_id = ? AND uid = ?", {id, uid});
          }
        });
        send_json(res, 200,
                  {{"applied", true},
                   {"created", applied.created},
                   {"updated", applied.updated},
                   {"moved", applied.moved},
                   {"deleted", applied.deleted},
                   {"linked", applied.linked},
                   {"unlinked", applied.unlinked},
                   {"fieldsCreated", applied.fields_created},
                   {"fieldsRenamed", applied.fields_renamed},
                   {"fieldsRemoved", applied.fields_removed},
                   {"rescheduled", json::array()},
                   {"notes",
                    {"The development stand-in applies changes as sent and "
                     "does not work dates "
                     "out again."}}});
      }));
}

void register_sharing(httplib::Server& server, Context& ctx) {
  server.Post(
      R"(/api/projects/([^/]+)/share-invite)",
      signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
        auto project = requested_project(ctx, req, res, caller);
        if (!project) return;
        auto body = json_body(req).value_or(json::object());
        // A missing role means MEMBER, while any value outside the three names is refused before
        // an invitation is written.
        std::string role = body.value("role", "MEMBER");
        if (role != "MEMBER" && role != "CONTRIBUTOR" && role != "VIEWER") {
          return send_error(res, 400, "INVALID_ROLE", "Choose a role.");
        }
        json results = json::array();
        int invited = 0, added = 0;
        for (const json& email : body.value("emails", json::array())) {
          // An entry that is not a string is skipped and gets no line in the results, so that list
          // can be shorter than the one sent.
          if (!email.is_string()) continue;
          std::string address = email.get<std::string>();
          bool member =
              ctx.db.one("SELECT 1 FROM users WHERE email = ? AND org_id = ?", {address, caller.org_id}).has_value();
          // A repeated invitation is ignored by the insert and counts as no row written, which
          // makes fresh false. This depends on the invites table having a uniqueness rule.
          bool fresh =
              ctx.db.run("INSERT OR IGNORE INTO invites VALUES (?, ?, ?)", {project->text("id"), address, role}) > 0;
          // Membership is tested first and hides the invitation's state. For a colleague and one
          // new address sent twice, the statuses are "already a member", "invited" and "already
          // invited", with added 1 and invited 1.
          std::string status = member ? "already a member" : fresh ? "invited" : "already invited";
          invited += !member && fresh ? 1 : 0;
          added += member ? 1 : 0;
          results.push_back({{"email", address}, {"status", status}});
        }
        send_json(res, 200, {{"invited", invited}, {"added", added}, {"rateLimited", 0}, {"results", results}});
      }));
  server.Post(
      "/api/schedule-shares",
      signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
        auto body = json_body(req).value_or(json::object());
        std::string xml = body.value("snapshotXml", "");
        // The parsed plan is used only as a check and then dropped; the text is stored as
        // received. The plan comes from the request, so it need not belong to a stored project.
        if (!read_plan(xml)) return send_error(res, 422, "INVALID_PLAN", "The plan could not be read.");
        std::string id = random_token(12);
        // Thirty days are 2,592,000,000 milliseconds, more than a 32-bit int can hold. The LL on
        // the first factor makes the whole product 64-bit.
        std::string expires = ctx.iso(ctx.now_ms() + 30LL * 24 * 3600 * 1000);
        std::string plan_name = body.value("planName", "Plan");
        ctx.db.run("INSERT INTO shares VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {id, caller.org_id, plan_name, xml, body.value("taskCount", 0),
                    body.value("includeQuality", false) ? 1 : 0, expires});
        send_json(res, 201, {{"url", ctx.origin + "/s/" + id}, {"planName", plan_name}, {"expiresAt", expires}});
      }));
  server.Post("/api/feedback/companion",
              signed_in(ctx, [&ctx](const httplib::Request& req, httplib::Response& res, const Caller& caller) {
                auto body = json_body(req);
                // The object test must come before value(), which throws on JSON that is not an
                // object.
                if (!body || !body->is_object() || body->value("title", "").empty()) {
                  return send_error(res, 400, "INVALID_FEEDBACK", "Give it a title.");
                }
                // The columns are named here, so any others take their defaults. The whole body is
                // kept as JSON text, including fields this route does not look at.
                ctx.db.run("INSERT INTO feedback (user_id, body) VALUES (?, ?)", {caller.user_id, body->dump()});
                send_json(res, 201, {{"received", true}});
              }));
}

}  // namespace

// The groups can be registered in any order, since no two routes share both a method and a
// matching path. The handlers keep a reference to ctx, which must stay alive while the server
// runs.
void register_workspace_routes(httplib::Server& server, Context& ctx) {
  register_publishing(server, ctx);
  register_projects(server, ctx);
  register_baselines(server, ctx);
  register_templates(server, ctx);
  register_changes(server, ctx);
  register_sharing(server, ctx);
}

}  // namespace vendrix::standin
