// The Project XML the stand-in keeps for each workspace project: read for its
// tasks, written back when a change set is applied, and the samples it hands
// out for templates.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vendrix::standin {

struct PlanTask {
  std::string uid;
  std::string name;
  int outline_level = 1;
};

struct PlanRead {
  std::string name;             // the project's own name ("" when it has none)
  std::vector<PlanTask> tasks;  // in file order, without the project summary (uid 0)
};

// None when the text is not Project XML.
std::optional<PlanRead> read_plan(const std::string& xml);

// A small plan of five tasks and their links, starting on start (YYYY-MM-DD).
std::string sample_project_xml(const std::string& name, const std::string& start);

// What applying a change set did.
struct Applied {
  int created = 0, updated = 0, moved = 0, deleted = 0, linked = 0, unlinked = 0;
  int fields_created = 0, fields_renamed = 0, fields_removed = 0;
  std::vector<std::pair<std::string, std::string>> new_tasks;  // (uid in the plan, name) of each create
  std::vector<std::string> deleted_uids;
  std::vector<std::string> touched_uids;  // updated or moved
};

// Applies a change set to xml in place. Tasks named by workspace id are found
// through uid_of_task. Creates get a fresh uid when theirs is taken.
Applied apply_change_set(std::string& xml, const nlohmann::json& changes,
                         const std::function<std::optional<std::string>(const std::string&)>& uid_of_task);

}  // namespace vendrix::standin
