// The stand-in's state in SQLite: a file for a developer's runs (published
// projects, shares and baselines survive a restart), ":memory:" for tests.
// One connection behind one lock; the server's threads take turns.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vendrix::standin {

using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct Row {
  std::map<std::string, Value, std::less<>> columns;

  std::string text(std::string_view column) const;  // "" for null
  std::optional<std::string> maybe_text(std::string_view column) const;
  std::int64_t integer(std::string_view column) const;  // 0 for null
};

class Database {
 public:
  // Opens (and creates when new) the database and its tables; throws on
  // failure.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  std::vector<Row> query(std::string_view sql, const std::vector<Value>& parameters = {});
  std::optional<Row> one(std::string_view sql, const std::vector<Value>& parameters = {});
  // Answers the number of rows changed.
  int run(std::string_view sql, const std::vector<Value>& parameters = {});
  // Runs fn inside one transaction, rolled back when fn throws.
  void transaction(const std::function<void()>& fn);

 private:
  void create_tables();

  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
};

}  // namespace vendrix::standin
