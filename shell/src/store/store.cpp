/*
 * Holds the settings in memory and mirrors them to one JSON file. Loading decodes the file once;
 * after that reads are answered from memory, and each writer changes the memory and calls
 * save_locked under the same lock, so saves follow the order of the changes. Decoding is all or
 * nothing, so one bad Recent entry also discards the preferences. A store with an empty path works
 * the same way but never touches the disk.
 */
#include "store/store.h"

#include <fstream>
#include <iterator>
#include <set>

#include "files/atomic_write.h"
#include "lib/command_table.h"
#include "store/app_folders.h"

namespace vendrix::shell {
namespace {

using json = nlohmann::json;

// nlohmann keeps the last of two equal keys; the settings format refuses the
// file instead when one of its own members is given twice. Members it does not
// know are skipped anyway, twice or not.
class DuplicateWatch {
 public:
  // Called by the parser for each event. It follows the nesting with a stack of frames, and it
  // returns true throughout because it only watches and must not drop a value from the result.
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    using E = json::parse_event_t;
    switch (event) {
      case E::object_start: {
        Kind kind = Kind::Other;
        if (stack_.empty())
          kind = Kind::Top;
        else if (stack_.back().kind == Kind::RecentList)
          kind = Kind::Entry;
        // Every start pushes a frame, even for content of no interest, so that each end pops its
        // own. In {"recent": [{"path": "a", "path": "b"}]} the frames are Top, RecentList and
        // Entry, and the second "path" sets duplicate_.
        stack_.push_back({kind, {}, {}});
        break;
      }
      case E::array_start: {
        // Only an array directly under the top-level key "recent" counts; one with that name
        // deeper down is Other.
        const bool recent = !stack_.empty() && stack_.back().kind == Kind::Top && stack_.back().last_key == "recent";
        stack_.push_back({recent ? Kind::RecentList : Kind::Other, {}, {}});
        break;
      }
      case E::object_end:
      case E::array_end:
        if (!stack_.empty()) stack_.pop_back();
        break;
      case E::key: {
        Frame& frame = stack_.back();
        frame.last_key = parsed.get<std::string>();
        // known is tested first, so unknown keys are never stored. insert reports false in second
        // when the key is already in this frame's set.
        if (known(frame.kind, frame.last_key) && !frame.seen.insert(frame.last_key).second) {
          duplicate_ = true;
        }
        break;
      }
      case E::value:
        break;
    }
    return true;
  }

  bool duplicate() const { return duplicate_; }

 private:
  // Other covers whatever lies inside "prefs" as well, so a preference given twice does not refuse
  // the file.
  enum class Kind { Top, RecentList, Entry, Other };
  struct Frame {
    Kind kind;
    std::string last_key;
    std::set<std::string> seen;
  };

  static bool known(Kind kind, const std::string& key) {
    if (kind == Kind::Top) return key == "prefs" || key == "recent";
    if (kind == Kind::Entry) {
      return key == "path" || key == "name" || key == "openedAt" || key == "location" || key == "bookmark";
    }
    return false;
  }

  std::vector<Frame> stack_;
  bool duplicate_ = false;
};

// Under the store lock.
Result<> save_locked(const Store& store) {
  // No path means no configuration folder was found; the change stays in memory and counts as
  // saved.
  if (store.path.empty()) return {};
  // The store's own texts lead with what failed, then the cause alone.
  const auto failed = [](const char* what, Failure failure) {
    failure.text = what + failure.cause;
    return failure;
  };
  const std::size_t slash = store.path.rfind('/');
  // A slash at position 0 means the file sits in the root folder, which needs no making.
  if (slash != std::string::npos && slash > 0) {
    Result<> made = make_folders(store.path.substr(0, slash));
    if (!made.ok()) return failed("settings folder: ", std::move(made).failure());
  }
  // Encoding comes before the write, so data that cannot be encoded leaves the existing file as it
  // was.
  Result<std::string> encoded = encode_store(store.data);
  if (!encoded.ok()) return failed("settings encode: ", std::move(encoded).failure());
  // The safe replace: a crash half-way must not cost every preference and the
  // whole Recent list.
  Result<> written = write_atomically(store.path, encoded.value());
  if (!written.ok()) return failed("settings write: ", std::move(written).failure());
  return {};
}

}  // namespace

std::unique_ptr<Store> load_store() { return load_store_from(app_folders_from_environment().config); }

std::unique_ptr<Store> load_store_from(const std::optional<std::string>& config_folder) {
  auto store = std::make_unique<Store>();
  if (!config_folder) return store;
  store->path = *config_folder + "/" + kSettingsFileName;
  std::ifstream in(store->path, std::ios::binary);
  if (in) {
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that does not decode leaves the default data in place. Loading does not alter the
    // file; the next save replaces it whole.
    if (auto decoded = decode_store(text)) store->data = std::move(*decoded);
  }
  return store;
}

Result<std::string> encode_store(const StoreData& data) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  // Preferences that are not an object are written as {}, because decode_store would refuse the
  // whole file otherwise.
  root["prefs"] = nlohmann::ordered_json(data.prefs.is_object() ? data.prefs : json::object());
  root["recent"] = to_json(data.recent);
  try {
    return root.dump(2);
  } catch (const json::exception& e) {
    // Text that is not UTF-8 cannot be written as JSON.
    std::string cause = json_mismatch_cause(e);
    return Failure{FailureCode::Invalid, cause, cause};
  }
}

std::optional<StoreData> decode_store(std::string_view text) {
  DuplicateWatch watch;
  json root;
  try {
    // The parser takes its callback by value. Without std::ref a copy would do the watching, and
    // duplicate() below would stay false.
    root = json::parse(text.begin(), text.end(), std::ref(watch));
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (watch.duplicate() || !root.is_object()) return std::nullopt;

  StoreData data;
  // Both members may be missing, so "{}" decodes to the default data; a member that is present
  // must have the right type.
  if (auto prefs = root.find("prefs"); prefs != root.end()) {
    if (!prefs->is_object()) return std::nullopt;
    data.prefs = std::move(*prefs);
  }
  if (auto recent = root.find("recent"); recent != root.end()) {
    if (!recent->is_array()) return std::nullopt;
    for (const json& entry : *recent) {
      Result<RecentFile> read = recent_from_json(entry);
      if (!read.ok()) return std::nullopt;
      data.recent.push_back(std::move(read).value());
    }
  }
  return data;
}

std::optional<std::string> store_get(Store& store, const std::string& key) {
  std::lock_guard lock(store.mutex);
  auto it = store.data.prefs.find(key);
  // A preference that is not text is reported as missing, not converted.
  if (it == store.data.prefs.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Result<> store_set(Store& store, const std::string& key, const std::string& value) {
  std::lock_guard lock(store.mutex);
  // Replaces a value of another type too. If the save fails, store_get already answers with the
  // new value, and the next successful save writes it.
  store.data.prefs[key] = value;
  return save_locked(store);
}

Result<> store_add_recent(Store& store, RecentFile file) {
  // Entries written by this shell never carry an access token.
  file.bookmark.reset();
  std::lock_guard lock(store.mutex);
  recent_insert(store.data.recent, std::move(file));
  return save_locked(store);
}

Result<> store_remove_recent(Store& store, const std::string& path) {
  std::lock_guard lock(store.mutex);
  recent_erase(store.data.recent, path);
  // Saves even when no entry had this path, so a write error can be returned although the list did
  // not change.
  return save_locked(store);
}

std::vector<RecentFile> recent_files(Store& store) {
  std::lock_guard lock(store.mutex);
  // The copy is made before the lock is released, so callers can go through it while other threads
  // change the list.
  return store.data.recent;
}

}  // namespace vendrix::shell
