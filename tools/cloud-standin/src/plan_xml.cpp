/*
 * Reads and rewrites Project XML held as a string, parsing it into a pugixml tree for each call
 * and keeping nothing between calls. A change set runs in a fixed order: creates, updates, moves,
 * deletes, then links, so later steps can name tasks that earlier ones added. Tasks are flat
 * siblings under one element, and the hierarchy exists only in their order and outline levels; the
 * helpers that find, place and move tasks all depend on that. The caller's string is replaced
 * once, at the end.
 */
#include "plan_xml.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

namespace vendrix::standin {
namespace {

using nlohmann::json;

// pugixml answers a missing child with a null node, and asking that for children yields none, so a
// document without these elements gives an empty task list instead of a crash.
pugi::xml_node tasks_of(pugi::xml_document& doc) { return doc.child("Project").child("Tasks"); }

// A linear search that compares uids as text, so "07" does not match "7". The null node it returns
// on a miss tests as false.
pugi::xml_node task_by_uid(pugi::xml_node tasks, const std::string& uid) {
  for (pugi::xml_node task : tasks.children("Task")) {
    if (task.child_value("UID") == uid) return task;
  }
  return {};
}

// Overwrites the first child of that name or appends one, so repeated calls do not pile up
// duplicates. An empty value leaves the element in place with empty text.
void set_child(pugi::xml_node node, const char* name, const std::string& value) {
  pugi::xml_node child = node.child(name);
  if (!child) child = node.append_child(name);
  child.text().set(value.c_str());
}

// Gives the text form the XML uses: true becomes "1", 40 becomes "40", and null, arrays and
// objects become "".
std::string text_of(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_number()) return value.dump();
  return "";
}

// A missing or unreadable level counts as 1, and so does 0 or less, so callers can take 1 as the
// top.
int outline_level(pugi::xml_node task) { return std::max(1, task.child("OutlineLevel").text().as_int(1)); }

// The last task of node's subtree (node itself when it has no children).
pugi::xml_node subtree_end(pugi::xml_node node) {
  // Walks forward while rows are deeper than the starting one. With levels 1, 2, 3, 2, 1 the walk
  // from the first row ends at the fourth, since the fifth is back at level 1.
  int level = outline_level(node);
  pugi::xml_node last = node;
  for (pugi::xml_node next = node.next_sibling("Task"); next && outline_level(next) > level;
       next = next.next_sibling("Task")) {
    last = next;
  }
  return last;
}

// An unknown type falls through to finish-to-start, the same default the link step uses when the
// type is left out.
int link_type(const std::string& type) {
  if (type == "FF") return 0;
  if (type == "SF") return 2;
  if (type == "SS") return 3;
  return 1;  // FS
}

// One above the highest number in use, so 3, 9 and 5 give "10" and an empty plan gives "1". Text
// that is not a number reads as 0.
std::string fresh_uid(pugi::xml_node tasks) {
  long long highest = 0;
  for (pugi::xml_node task : tasks.children("Task")) highest = std::max(highest, task.child("UID").text().as_llong());
  return std::to_string(highest + 1);
}

// The uid a TaskRef names: by workspace id, else the plan's own uid.
std::optional<std::string> uid_of_ref(const json& ref,
                                      const std::function<std::optional<std::string>(const std::string&)>& lookup,
                                      const std::map<std::string, std::string>& created) {
  if (!ref.is_object()) return std::nullopt;
  // A workspace id takes precedence and its lookup result is final: when it finds nothing, the uid
  // in the same reference is not tried.
  if (ref.contains("taskId") && ref["taskId"].is_string()) return lookup(ref["taskId"].get<std::string>());
  std::string uid = text_of(ref.value("uid", json()));
  // A create may have been renumbered, so its old uid is translated first. Without this, a link to
  // the new task could land on the existing task that already held that number.
  auto renamed = created.find(uid);
  return renamed != created.end() ? renamed->second : uid;
}

// Sets one field of one task. The tests are independent and a field name that none of them knows
// leaves the task as it was.
void apply_update(pugi::xml_node task, const json& change) {
  const std::string field = change.value("field", "");
  const json after = change.value("after", json());
  if (field == "name") set_child(task, "Name", text_of(after));
  if (field == "notes") set_child(task, "Notes", text_of(after));
  if (field == "percentComplete") set_child(task, "PercentComplete", text_of(after));
  if (field == "isMilestone") set_child(task, "Milestone", text_of(after));
  // A deadline arrives as a bare date and gets the end of the working day: "2026-03-02" becomes
  // "2026-03-02T17:00:00". Any value that is not a string, such as null, clears it.
  if (field == "deadline") set_child(task, "Deadline", after.is_string() ? text_of(after) + "T17:00:00" : "");
  if (field == "estimatedHours" && after.is_number()) {
    set_child(task, "Work", "PT" + std::to_string(after.get<double>()) + "H0M0S");
  }
  if (field == "constraint" && after.is_object()) {
    static const std::map<std::string, std::string> kTypes = {{"ASAP", "0"}, {"ALAP", "1"}, {"MSO", "2"},
                                                              {"MFO", "3"},  {"SNET", "4"}, {"SNLT", "5"},
                                                              {"FNET", "6"}, {"FNLT", "7"}};
    auto type = kTypes.find(text_of(after.value("type", json())));
    // A type missing from the table is stored as "0", the code for ASAP. The date is rewritten as
    // well, so changing to a type without a date clears the old one.
    set_child(task, "ConstraintType", type != kTypes.end() ? type->second : "0");
    std::string date = text_of(after.value("date", json()));
    set_child(task, "ConstraintDate", date.empty() ? "" : date + "T08:00:00");
  }
}

void remove_links_to(pugi::xml_node tasks, const std::string& uid) {
  for (pugi::xml_node task : tasks.children("Task")) {
    for (pugi::xml_node link = task.child("PredecessorLink"); link;) {
      // The next link is fetched before the removal, because a removed node can no longer lead to
      // its sibling.
      pugi::xml_node next = link.next_sibling("PredecessorLink");
      if (link.child_value("PredecessorUID") == uid) task.remove_child(link);
      link = next;
    }
  }
}

}  // namespace

std::optional<PlanRead> read_plan(const std::string& xml) {
  pugi::xml_document doc;
  // Needs both well-formed XML and a Project root element. A Project without tasks still counts as
  // read and returns an empty list.
  if (!doc.load_buffer(xml.data(), xml.size()) || !doc.child("Project")) return std::nullopt;
  PlanRead plan;
  plan.name = doc.child("Project").child_value("Name");
  // Title stands in when Name is missing or empty.
  if (plan.name.empty()) plan.name = doc.child("Project").child_value("Title");
  for (pugi::xml_node task : tasks_of(doc).children("Task")) {
    std::string uid = task.child_value("UID");
    if (uid.empty() || uid == "0") continue;
    plan.tasks.push_back({uid, task.child_value("Name"), outline_level(task)});
  }
  return plan;
}

std::string sample_project_xml(const std::string& name, const std::string& start) {
  pugi::xml_document doc;
  pugi::xml_node project = doc.append_child("Project");
  project.append_attribute("xmlns") = "http://schemas.microsoft.com/project";
  set_child(project, "Name", name);
  set_child(project, "StartDate", start + "T08:00:00");
  // 480 minutes are the eight hours that the duration line multiplies by, so 3 days give
  // PT24H0M0S. Change the two together.
  set_child(project, "MinutesPerDay", "480");
  pugi::xml_node tasks = project.append_child("Tasks");
  struct Row {
    const char* name;
    int level, days;
    bool summary, milestone;
  };
  const Row rows[] = {{"Plan", 1, 0, true, false},
                      {"Agree scope", 2, 3, false, false},
                      {"Approve budget", 2, 2, false, false},
                      {"Deliver", 1, 0, true, false},
                      {"Carry out the work", 2, 10, false, false},
                      {"Hand over", 2, 0, false, true}};
  // Uids run from 1 in row order, and the link condition below relies on these positions.
  int uid = 1;
  for (const Row& row : rows) {
    pugi::xml_node task = tasks.append_child("Task");
    set_child(task, "UID", std::to_string(uid));
    set_child(task, "ID", std::to_string(uid));
    set_child(task, "Name", row.name);
    set_child(task, "OutlineLevel", std::to_string(row.level));
    set_child(task, "Summary", row.summary ? "1" : "0");
    set_child(task, "Milestone", row.milestone ? "1" : "0");
    set_child(task, "Duration", "PT" + std::to_string(row.days * 8) + "H0M0S");
    set_child(task, "Start", start + "T08:00:00");
    set_child(task, "Finish", start + "T17:00:00");
    if (uid == 3 || uid == 5 || uid == 6) {
      pugi::xml_node link = task.append_child("PredecessorLink");
      // Links join working rows and skip the summary: row 3 follows 2, row 6 follows 5, but row 5
      // follows 3, because row 4 is the summary "Deliver".
      set_child(link, "PredecessorUID", std::to_string(uid == 5 ? 3 : uid - 1));
      set_child(link, "Type", "1");
    }
    ++uid;
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

Applied apply_change_set(std::string& xml, const json& changes,
                         const std::function<std::optional<std::string>(const std::string&)>& uid_of_task) {
  Applied applied;
  pugi::xml_document doc;
  // Text that does not parse is left untouched and every count stays zero.
  if (!doc.load_buffer(xml.data(), xml.size())) return applied;
  pugi::xml_node tasks = tasks_of(doc);
  if (!tasks) tasks = doc.child("Project").append_child("Tasks");
  std::map<std::string, std::string> created_uids;  // the plan's uid → the uid it got here

  for (const json& create : changes.value("creates", json::array())) {
    std::string uid = text_of(create.value("uid", json()));
    // The incoming uid is kept when it is free. If "7" is taken and the highest is 12, the task
    // becomes "13".
    if (uid.empty() || task_by_uid(tasks, uid)) uid = fresh_uid(tasks);
    // Recorded under the incoming uid, so later creates and the move and link steps can still say
    // "7" and reach "13". A parent must therefore come before its children in the list.
    created_uids[text_of(create.value("uid", json()))] = uid;
    pugi::xml_node parent;
    if (auto parent_uid = uid_of_ref(create.value("parent", json()), uid_of_task, created_uids)) {
      parent = task_by_uid(tasks, *parent_uid);
    }
    // Inserting after the parent's last descendant makes the task its last child. Right after the
    // parent itself, it would come before the existing children. Without a parent it goes to the
    // end at level 1.
    pugi::xml_node task = parent ? tasks.insert_child_after("Task", subtree_end(parent)) : tasks.append_child("Task");
    set_child(task, "UID", uid);
    set_child(task, "Name", text_of(create.value("name", json())));
    set_child(task, "OutlineLevel", std::to_string(parent ? outline_level(parent) + 1 : 1));
    if (create.value("isMilestone", false)) set_child(task, "Milestone", "1");
    if (create.contains("percentComplete")) set_child(task, "PercentComplete", text_of(create["percentComplete"]));
    applied.new_tasks.emplace_back(uid, text_of(create.value("name", json())));
    ++applied.created;
  }
  // The task an update, move or delete names by its workspace id.
  auto named = [&](const json& entry, std::string& uid) {
    // Also hands the uid back through the argument, which the callers record; it becomes "" when
    // the id is unknown. Entries whose task is not found are skipped without being counted.
    auto found = uid_of_task(entry.value("taskId", ""));
    uid = found.value_or("");
    return found ? task_by_uid(tasks, *found) : pugi::xml_node();
  };
  std::string uid;
  for (const json& update : changes.value("updates", json::array())) {
    pugi::xml_node task = named(update, uid);
    if (!task) continue;
    for (const json& change : update.value("fields", json::array())) apply_update(task, change);
    applied.touched_uids.push_back(uid);
    ++applied.updated;
  }
  for (const json& move : changes.value("moves", json::array())) {
    pugi::xml_node task = named(move, uid);
    if (!task) continue;
    // The task and its subtree go under the new parent, after its last child.
    const json parent_ref = move.value("parent", json::object()).value("after", json());
    // A null parent, or one that cannot be found, sends the task to the top level.
    auto parent_uid = uid_of_ref(parent_ref, uid_of_task, created_uids);
    pugi::xml_node parent = parent_uid ? task_by_uid(tasks, *parent_uid) : pugi::xml_node();
    // One shift serves the whole subtree and keeps its inner shape. Moving a level 3 task under a
    // level 1 parent gives 1 + 1 - 3 = -1, so the task becomes 2 and its level 4 child becomes 3.
    int shift = (parent ? outline_level(parent) + 1 : 1) - outline_level(task);
    // The subtree is collected before any level changes, since the levels are what mark where it
    // ends.
    std::vector<pugi::xml_node> subtree = {task};
    for (pugi::xml_node next = task.next_sibling("Task"); next && outline_level(next) > outline_level(task);
         next = next.next_sibling("Task")) {
      subtree.push_back(next);
    }
    pugi::xml_node anchor = parent ? subtree_end(parent) : tasks.last_child();
    // A subtree that already ends where it would go keeps its place.
    bool in_place = std::find(subtree.begin(), subtree.end(), anchor) != subtree.end();
    for (pugi::xml_node node : subtree) {
      set_child(node, "OutlineLevel", std::to_string(outline_level(node) + shift));
      if (!in_place) tasks.insert_move_after(node, anchor);
      // Each moved row becomes the anchor for the next, which keeps the subtree in its original
      // order.
      anchor = node;
    }
    applied.touched_uids.push_back(uid);
    ++applied.moved;
  }
  for (const json& remove : changes.value("deletes", json::array())) {
    pugi::xml_node task = named(remove, uid);
    if (!task) continue;
    // Links that name the task as predecessor go with it, so no other task is left pointing at a
    // uid that is gone.
    remove_links_to(tasks, uid);
    tasks.remove_child(task);
    applied.deleted_uids.push_back(uid);
    ++applied.deleted;
  }
  for (const json& link : changes.value("links", json::array())) {
    auto from = uid_of_ref(link.value("predecessor", json()), uid_of_task, created_uids);
    auto to = uid_of_ref(link.value("successor", json()), uid_of_task, created_uids);
    pugi::xml_node successor = to ? task_by_uid(tasks, *to) : pugi::xml_node();
    if (!from || !successor) continue;
    const std::string kind = link.value("kind", "");
    const std::string type = std::to_string(link_type(link.value("type", "FS")));
    pugi::xml_node existing;
    for (pugi::xml_node p : successor.children("PredecessorLink")) {
      // Predecessor and type together identify a link, so an FS and an SS link between the same
      // two tasks can coexist. Sending the same pair again updates the lag instead of adding a
      // second link.
      if (p.child_value("PredecessorUID") == *from && p.child_value("Type") == type) existing = p;
    }
    if (kind == "removed") {
      if (existing) successor.remove_child(existing);
      ++applied.unlinked;
      continue;
    }
    if (!existing) existing = successor.append_child("PredecessorLink");
    set_child(existing, "PredecessorUID", *from);
    set_child(existing, "Type", type);
    // A lag of one 480-minute day is written as 4800.
    set_child(existing, "LinkLag", std::to_string(link.value("lagMinutes", 0) * 10));  // tenths of minutes
    set_child(existing, "LagFormat", "7");
    ++applied.linked;
  }
  const json fields = changes.value("fields", json::object());
  applied.fields_created = static_cast<int>(fields.value("creates", json::array()).size());
  applied.fields_renamed = static_cast<int>(fields.value("renames", json::array()).size());
  applied.fields_removed = static_cast<int>(fields.value("removes", json::array()).size());

  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  // This is the only write to the caller's text, so a JSON type error thrown in an earlier step
  // leaves it unchanged.
  xml = out.str();
  return applied;
}

}  // namespace vendrix::standin
