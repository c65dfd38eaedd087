// One entry of the Recent list and the list's rules: newest first, one entry
// per path as the page wrote it, at most 12.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace vendrix::shell {

struct RecentFile {
  std::string path;
  std::string name;
  std::string opened_at;                // ISO 8601 text made by the page
  std::optional<std::string> location;  // omitted from JSON when absent
  std::optional<std::string> bookmark;  // reserved for platform access tokens
};

inline constexpr std::size_t kRecentLimit = 12;

// Reads an entry from an object with the JSON keys, or from an array holding
// the five members in declaration order. path, name and openedAt must be text;
// location and bookmark text, null or missing. A failure (Invalid) names
// what is wrong.
Result<RecentFile> recent_from_json(const nlohmann::json& value);

// Members in the order path, name, openedAt, location, bookmark.
nlohmann::ordered_json to_json(const RecentFile& file);
nlohmann::ordered_json to_json(const std::vector<RecentFile>& files);

// Puts file at the front, dropping every entry with the same path (compared
// byte for byte) and whatever falls past the limit.
void recent_insert(std::vector<RecentFile>& list, RecentFile file);
void recent_erase(std::vector<RecentFile>& list, const std::string& path);

}  // namespace vendrix::shell
