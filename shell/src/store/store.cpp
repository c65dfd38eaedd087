#include "store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <set>

#include "files/atomic_write.h"
#include "files/os_error.h"
#include "files/paths.h"
#include "lib/command_table.h"
#include "store/app_folders.h"

namespace vendrix::shell {
namespace {

using json = nlohmann::json;

// nlohmann keeps the last of two equal keys; the settings format refuses the
// file instead when one of its own members is given twice. Members it does not
// know are kept as they come, the last of two equal ones.
class DuplicateWatch {
 public:
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    using E = json::parse_event_t;
    switch (event) {
      case E::object_start: {
        Kind kind = Kind::Other;
        if (stack_.empty())
          kind = Kind::Top;
        else if (stack_.back().kind == Kind::RecentList)
          kind = Kind::Entry;
        stack_.push_back({kind, {}, {}});
        break;
      }
      case E::array_start: {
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
std::string save_locked(const Store& store) {
  if (store.path.empty()) return {};
  const std::size_t slash = store.path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string cause = make_folders(store.path.substr(0, slash));
    if (!cause.empty()) return "settings folder: " + cause;
  }
  const EncodedStore encoded = encode_store(store.data);
  if (!encoded.error.empty()) return "settings encode: " + encoded.error;
  // The safe replace: a crash half-way must not cost every preference and the
  // whole Recent list.
  // A settings file that is a link (kept with the user's other settings, say)
  // is followed here, once: the writer itself follows nothing.
  if (auto failure = write_atomically(normalize_path(store.path), encoded.text)) {
    return "settings write: " + failure->cause;
  }
  return {};
}

// Settings are a few kilobytes; anything this large is not a settings file.
constexpr std::size_t kMaxSettingsBytes = 4 << 20;
constexpr const char* kTooLarge = "larger than 4 MiB";

struct SettingsText {
  std::optional<std::string> text;
  std::string damage;  // why what is there cannot be the settings; empty when nothing is there
};

// Reads a regular file of at most kMaxSettingsBytes into memory of its own
// size; damage says why not.
SettingsText read_bounded(int fd, const struct stat& st) {
  if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsBytes) return {std::nullopt, kTooLarge};
  // One byte more than the size shows whether the file grew meanwhile.
  std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t used = 0;
  while (true) {
    if (used == text.size()) {
      if (text.size() > kMaxSettingsBytes) return {std::nullopt, kTooLarge};
      text.resize(std::min(text.size() * 2, kMaxSettingsBytes + 1));
    }
    const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, os_cause(errno)};
    used += static_cast<std::size_t>(n);
  }
  text.resize(used);
  return {std::move(text), {}};
}

// Reads the settings file only when it is a regular file of a sensible size,
// and never waits: a named pipe or a device at its path must not hold up the
// start.
SettingsText read_settings_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    // Nothing there is a first start (or a folder that cannot be made, which
    // the first save reports); something there that cannot be opened, such
    // as a dangling link, is no settings file.
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {std::nullopt, os_cause(err)};
  }
  struct stat st {};
  SettingsText out;
  if (::fstat(fd, &st) != 0) {
    out.damage = os_cause(errno);
  } else if (!S_ISREG(st.st_mode)) {
    out.damage = "not a regular file";
  } else {
    out = read_bounded(fd, st);
  }
  ::close(fd);
  return out;
}

// Moves whatever is at the settings path aside, under a name that says it is
// damaged, so that nothing of it is lost and the next save writes a fresh
// file. The entry itself is moved: a link stays a link, pointing where it did.
void keep_damaged_aside(Store& store, const std::string& damage) {
  const std::string stem = store.path + ".damaged-" + utc_stamp_now();
  std::string kept = stem;
  int err = 0;
  for (int n = 2; ::renameat2(AT_FDCWD, store.path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0; ++n) {
    err = errno;
    if (err != EEXIST || n > 100) break;
    kept = stem + "-" + std::to_string(n);
    err = 0;
  }
  if (err == 0) {
    std::cerr << "[vendrix-schedule] The settings file " << store.path << " is damaged (" << damage
              << "); it was kept as " << kept << " and the settings start empty.\n";
    return;
  }
  // Saving over it would lose it: this run keeps its settings in memory.
  std::cerr << "[vendrix-schedule] The settings file " << store.path << " is damaged (" << damage
            << ") and could not be kept aside (" << os_cause(err)
            << "); the settings start empty and are not saved in this run.\n";
  store.path.clear();
}

}  // namespace

std::unique_ptr<Store> load_store() { return load_store_from(app_folders_from_environment().config); }

std::unique_ptr<Store> load_store_from(const std::optional<std::string>& config_folder) {
  auto store = std::make_unique<Store>();
  if (!config_folder) return store;
  store->path = *config_folder + "/" + kSettingsFileName;
  SettingsText read = read_settings_text(store->path);
  if (read.text) {
    if (auto decoded = decode_store(*read.text)) {
      store->data = std::move(*decoded);
      return store;
    }
    read.damage = "not a settings file";
  }
  if (!read.damage.empty()) keep_damaged_aside(*store, read.damage);
  return store;
}

EncodedStore encode_store(const StoreData& data) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["prefs"] = nlohmann::ordered_json(data.prefs.is_object() ? data.prefs : json::object());
  root["recent"] = to_json(data.recent);
  for (const auto& [key, value] : data.others.items()) root[key] = value;
  try {
    return {root.dump(2), {}};
  } catch (const json::exception& e) {
    // Text that is not UTF-8 cannot be written as JSON.
    return {{}, json_mismatch_cause(e)};
  }
}

std::optional<StoreData> decode_store(std::string_view text) {
  DuplicateWatch watch;
  json root;
  try {
    root = json::parse(text.begin(), text.end(), std::ref(watch));
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (watch.duplicate() || !root.is_object()) return std::nullopt;

  StoreData data;
  if (auto prefs = root.find("prefs"); prefs != root.end()) {
    if (!prefs->is_object()) return std::nullopt;
    data.prefs = std::move(*prefs);
  }
  if (auto recent = root.find("recent"); recent != root.end()) {
    if (!recent->is_array()) return std::nullopt;
    for (const json& entry : *recent) {
      RecentRead read = recent_from_json(entry);
      if (!read.file) return std::nullopt;
      keep_other_members(*read.file, entry);
      data.recent.push_back(std::move(*read.file));
    }
  }
  // Members a later version (or another tool) wrote stay for the next save.
  for (const auto& [key, value] : root.items()) {
    if (key != "prefs" && key != "recent") data.others[key] = value;
  }
  return data;
}

std::optional<std::string> store_get(Store& store, const std::string& key) {
  std::lock_guard lock(store.mutex);
  auto it = store.data.prefs.find(key);
  if (it == store.data.prefs.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string store_set(Store& store, const std::string& key, const std::string& value) {
  std::lock_guard lock(store.mutex);
  store.data.prefs[key] = value;
  return save_locked(store);
}

std::string store_add_recent(Store& store, RecentFile file) {
  // Entries written by this shell never carry an access token.
  file.bookmark.reset();
  std::lock_guard lock(store.mutex);
  recent_insert(store.data.recent, std::move(file));
  return save_locked(store);
}

std::string store_remove_recent(Store& store, const std::vector<std::string>& paths) {
  std::lock_guard lock(store.mutex);
  for (const std::string& path : paths) recent_erase(store.data.recent, path);
  return save_locked(store);
}

std::vector<RecentFile> recent_files(Store& store) {
  std::lock_guard lock(store.mutex);
  return store.data.recent;
}

}  // namespace vendrix::shell
