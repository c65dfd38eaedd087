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
Result<> save_locked(const Store& store) {
  if (store.path.empty()) return {};
  // The store's own texts lead with what failed, then the cause alone.
  const auto failed = [](const char* what, Failure failure) {
    failure.text = what + failure.cause;
    return failure;
  };
  const std::size_t slash = store.path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    Result<> made = make_folders(store.path.substr(0, slash));
    if (!made.ok()) return failed("settings folder: ", std::move(made).failure());
  }
  Result<std::string> encoded = encode_store(store.data);
  if (!encoded.ok()) return failed("settings encode: ", std::move(encoded).failure());
  // The safe replace: a crash half-way must not cost every preference and the
  // whole Recent list.
  // A settings file that is a link (kept with the user's other settings, say)
  // is followed here, once: the writer itself follows nothing.
  Result<> written = write_atomically(normalize_path(store.path), encoded.value());
  if (!written.ok()) return failed("settings write: ", std::move(written).failure());
  return {};
}

// Settings are a few kilobytes; anything this large is not a settings file.
constexpr std::size_t kMaxSettingsBytes = 4 << 20;
constexpr const char* kTooLarge = "larger than 4 MiB";

// Reads a regular file of at most kMaxSettingsBytes into memory of its own
// size. A failure's text says why what is there cannot be the settings.
Result<std::string> read_bounded(int fd, const struct stat& st) {
  if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsBytes) return Failure{FailureCode::Invalid, kTooLarge};
  // One byte more than the size shows whether the file grew meanwhile.
  std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t used = 0;
  while (true) {
    if (used == text.size()) {
      if (text.size() > kMaxSettingsBytes) return Failure{FailureCode::Invalid, kTooLarge};
      text.resize(std::min(text.size() * 2, kMaxSettingsBytes + 1));
    }
    const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure("", errno);
    used += static_cast<std::size_t>(n);
  }
  text.resize(used);
  return text;
}

// Reads the settings file only when it is a regular file of a sensible size,
// and never waits: a named pipe or a device at its path must not hold up the
// start. None when nothing is there; a failure's text says why what is there
// cannot be the settings.
Result<std::optional<std::string>> read_settings_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    // Nothing there is a first start (or a folder that cannot be made, which
    // the first save reports); something there that cannot be opened, such
    // as a dangling link, is no settings file.
    if (::lstat(path.c_str(), &st) != 0) return std::optional<std::string>();
    return os_failure("", err);
  }
  struct stat st {};
  Result<std::string> read = Failure{FailureCode::Invalid, "not a regular file"};
  if (::fstat(fd, &st) != 0) {
    read = os_failure("", errno);
  } else if (S_ISREG(st.st_mode)) {
    read = read_bounded(fd, st);
  }
  ::close(fd);
  if (!read.ok()) return std::move(read).failure();
  return std::optional<std::string>(std::move(read).value());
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
  Result<std::optional<std::string>> read = read_settings_text(store->path);
  if (read.ok() && !read.value()) return store;
  if (read.ok()) {
    if (auto decoded = decode_store(*read.value())) {
      store->data = std::move(*decoded);
      return store;
    }
  }
  keep_damaged_aside(*store, read.ok() ? "not a settings file" : read.text());
  return store;
}

Result<std::string> encode_store(const StoreData& data) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["prefs"] = nlohmann::ordered_json(data.prefs.is_object() ? data.prefs : json::object());
  root["recent"] = to_json(data.recent);
  for (const auto& [key, value] : data.others.items()) root[key] = value;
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
      Result<RecentFile> read = recent_from_json(entry);
      if (!read.ok()) return std::nullopt;
      keep_other_members(read.value(), entry);
      data.recent.push_back(std::move(read).value());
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

Result<> store_set(Store& store, const std::string& key, const std::string& value) {
  std::lock_guard lock(store.mutex);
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

Result<> store_remove_recent(Store& store, const std::vector<std::string>& paths) {
  std::lock_guard lock(store.mutex);
  for (const std::string& path : paths) recent_erase(store.data.recent, path);
  return save_locked(store);
}

std::vector<RecentFile> recent_files(Store& store) {
  std::lock_guard lock(store.mutex);
  return store.data.recent;
}

}  // namespace vendrix::shell
