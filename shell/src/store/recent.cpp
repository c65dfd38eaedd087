/*
 * Converts Recent entries between JSON and RecentFile, and keeps the list ordered and bounded.
 * Both accepted JSON shapes pass through assign, which goes by member position, so kKeys and the
 * cases in assign must keep one order. The list functions take no lock; a shared list has to be
 * guarded by the caller.
 */
#include "store/recent.h"

#include <algorithm>
#include <array>

namespace vendrix::shell {
namespace {

// Positions 0 to 2 are required and 3 to 4 optional; assign and recent_from_json test for 3
// directly.
constexpr std::array<const char*, 5> kKeys = {"path", "name", "openedAt", "location", "bookmark"};

// Writes member i of the entry from value; false when the type is wrong.
bool assign(RecentFile& file, std::size_t i, const nlohmann::json& value) {
  if (i >= 3 && value.is_null()) return true;  // optional members: null is absent
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  switch (i) {
    case 0:
      file.path = text;
      break;
    case 1:
      file.name = text;
      break;
    case 2:
      file.opened_at = text;
      break;
    case 3:
      file.location = text;
      break;
    default:
      file.bookmark = text;
      break;
  }
  return true;
}

Failure invalid(std::string cause) { return Failure{FailureCode::Invalid, std::move(cause)}; }

std::string type_error(std::size_t i, const nlohmann::json& value) {
  // A number given as the name reads "invalid type: number for `name`, expected a string".
  return std::string("invalid type: ") + value.type_name() + " for `" + kKeys[i] + "`, expected a string";
}

}  // namespace

Result<RecentFile> recent_from_json(const nlohmann::json& value) {
  RecentFile file;
  if (value.is_array()) {
    // Three members leave location and bookmark absent. A sixth is refused here, whereas an
    // object's unknown keys are ignored.
    if (value.size() < 3 || value.size() > kKeys.size()) {
      return invalid("invalid length " + std::to_string(value.size()) + ", expected 3 to 5 members of a recent file");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!assign(file, i, value[i])) return invalid(type_error(i, value[i]));
    }
    return file;
  }
  if (!value.is_object()) {
    return invalid(std::string("invalid type: ") + value.type_name() + ", expected a recent file");
  }
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    auto it = value.find(kKeys[i]);
    if (it == value.end()) {
      if (i < 3) return invalid(std::string("missing field `") + kKeys[i] + "`");
      continue;
    }
    if (!assign(file, i, *it)) return invalid(type_error(i, *it));
  }
  return file;
}

nlohmann::ordered_json to_json(const RecentFile& file) {
  // An ordered object keeps the order of insertion; the plain json type would sort the keys.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["path"] = file.path;
  out["name"] = file.name;
  out["openedAt"] = file.opened_at;
  if (file.location) out["location"] = *file.location;
  if (file.bookmark) out["bookmark"] = *file.bookmark;
  return out;
}

nlohmann::ordered_json to_json(const std::vector<RecentFile>& files) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const RecentFile& file : files) out.push_back(to_json(file));
  return out;
}

void recent_insert(std::vector<RecentFile>& list, RecentFile file) {
  // Erasing first makes a known path move to the front instead of appearing twice. With 12 other
  // entries the insert makes 13, and the resize drops the last, oldest one.
  recent_erase(list, file.path);
  list.insert(list.begin(), std::move(file));
  if (list.size() > kRecentLimit) list.resize(kRecentLimit);
}

// path must not refer to an entry of list, because remove_if moves entries while it still compares
// with path.
void recent_erase(std::vector<RecentFile>& list, const std::string& path) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const RecentFile& f) { return f.path == path; }), list.end());
}

}  // namespace vendrix::shell
