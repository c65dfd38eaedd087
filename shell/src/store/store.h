// The settings file "schedule.json" and its `Store`: preferences and the
// Recent list, read once at start-up and written back whole, with the safe
// replace, on every change.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "lib/shell_state.h"

namespace vendrix::shell {

inline constexpr const char* kSettingsFileName = "schedule.json";

// Loads the settings file at start-up (the setup step). Never fails: a file
// that cannot be read or parsed gives an empty store, and anything at the
// settings path that is no settings file (bad JSON, a folder, a named pipe, a
// device, more than 4 MiB) is moved aside as "schedule.json.damaged-<time>"
// with a line on stderr, so no preference is lost unseen.
std::unique_ptr<Store> load_store();

// The same for the settings file in config_folder; without a folder the
// settings live in memory for the run. Creates nothing; renames only what is
// damaged.
std::unique_ptr<Store> load_store_from(const std::optional<std::string>& config_folder);

// The file's text: pretty-printed, two spaces per level, "prefs" before
// "recent", no line break after the closing brace. A failure holds the JSON
// writer's cause when the data cannot be written as JSON.
Result<std::string> encode_store(const StoreData& data);

// Anything but a well-formed settings object (bad syntax, one of its members
// given twice, a wrong type, an incomplete Recent entry) gives nothing.
// Members it does not know, at the top and in Recent entries, are kept.
std::optional<StoreData> decode_store(std::string_view text);

// The store's operations; each takes the lock for one read or one update with
// its save. Writers keep the change in memory even when saving fails, whose
// text is one of the store's short lower-case texts ("settings write: " and
// the cause).
std::optional<std::string> store_get(Store& store, const std::string& key);
Result<> store_set(Store& store, const std::string& key, const std::string& value);
Result<> store_add_recent(Store& store, RecentFile file);
// Removes every entry whose path is one of paths, compared byte for byte.
Result<> store_remove_recent(Store& store, const std::vector<std::string>& paths);
std::vector<RecentFile> recent_files(Store& store);

}  // namespace vendrix::shell
