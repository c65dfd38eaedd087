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
// that cannot be read or parsed gives an empty store.
std::unique_ptr<Store> load_store();

// The same for the settings file in config_folder; without a folder the
// settings live in memory for the run. Creates nothing.
std::unique_ptr<Store> load_store_from(const std::optional<std::string>& config_folder);

// The file's text: pretty-printed, two spaces per level, "prefs" before
// "recent", no line break after the closing brace. A failure holds the JSON
// writer's cause when the data cannot be written as JSON.
Result<std::string> encode_store(const StoreData& data);

// Anything but a well-formed settings object (bad syntax, one of its members
// given twice, a wrong type, an incomplete Recent entry) gives nothing.
std::optional<StoreData> decode_store(std::string_view text);

// The store's operations; each takes the lock for one read or one update with
// its save. Writers keep the change in memory even when saving fails, whose
// text is one of the store's short lower-case texts ("settings write: " and
// the cause).
std::optional<std::string> store_get(Store& store, const std::string& key);
Result<> store_set(Store& store, const std::string& key, const std::string& value);
Result<> store_add_recent(Store& store, RecentFile file);
Result<> store_remove_recent(Store& store, const std::string& path);
std::vector<RecentFile> recent_files(Store& store);

}  // namespace vendrix::shell
