#include "database.h"

#include <stdexcept>

namespace vendrix::standin {
namespace {

// Executed at every open. IF NOT EXISTS leaves present tables as they are, so a column added here
// does not reach a database file that already has the table. Some inserts, such as those into
// clients and consents, list values without column names and depend on the column order given
// here.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS orgs (id TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, email TEXT NOT NULL, name TEXT NOT NULL, org_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS clients (client_id TEXT PRIMARY KEY, client_name TEXT, redirect_uris TEXT NOT NULL,
  scope TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS consents (request_id TEXT PRIMARY KEY, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL,
  scope TEXT NOT NULL, state TEXT, code_challenge TEXT NOT NULL, resource TEXT, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS codes (code_hash TEXT PRIMARY KEY, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL,
  code_challenge TEXT NOT NULL, resource TEXT, scope TEXT NOT NULL, user_id TEXT NOT NULL, org_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tokens (token_hash TEXT PRIMARY KEY, client_id TEXT NOT NULL, user_id TEXT NOT NULL,
  org_id TEXT NOT NULL, scope TEXT NOT NULL, expires_at INTEGER NOT NULL, code_hash TEXT,
  revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS migrations (job_id TEXT PRIMARY KEY, org_id TEXT NOT NULL, file_name TEXT,
  bytes BLOB NOT NULL, created_at INTEGER NOT NULL, project_id TEXT);
CREATE TABLE IF NOT EXISTS projects (id TEXT PRIMARY KEY, org_id TEXT NOT NULL, name TEXT NOT NULL,
  status TEXT, xml TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS project_tasks (project_id TEXT NOT NULL, uid TEXT NOT NULL, task_id TEXT NOT NULL,
  revision INTEGER NOT NULL, epic_id TEXT, PRIMARY KEY (project_id, uid));
CREATE TABLE IF NOT EXISTS epics (id TEXT PRIMARY KEY, project_id TEXT NOT NULL, name TEXT NOT NULL, color TEXT);
CREATE TABLE IF NOT EXISTS baselines (id TEXT PRIMARY KEY, project_id TEXT NOT NULL, name TEXT NOT NULL,
  taken_at TEXT NOT NULL, taken_by TEXT, xml TEXT NOT NULL, links_recorded INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS templates (id TEXT PRIMARY KEY, org_id TEXT, name TEXT NOT NULL, description TEXT,
  category TEXT, usage_count INTEGER NOT NULL DEFAULT 0, xml TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS shares (id TEXT PRIMARY KEY, org_id TEXT NOT NULL, plan_name TEXT NOT NULL,
  xml TEXT NOT NULL, task_count INTEGER, include_quality INTEGER NOT NULL, expires_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS invites (project_id TEXT NOT NULL, email TEXT NOT NULL, role TEXT NOT NULL,
  PRIMARY KEY (project_id, email));
CREATE TABLE IF NOT EXISTS one_time (kind TEXT NOT NULL, token_hash TEXT NOT NULL, subject TEXT,
  expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (kind, token_hash));
CREATE TABLE IF NOT EXISTS analyses (id TEXT PRIMARY KEY, sha256 TEXT NOT NULL, file_name TEXT NOT NULL,
  source TEXT NOT NULL, snapshot_token_hash TEXT NOT NULL, ready_at INTEGER NOT NULL,
  converted INTEGER NOT NULL DEFAULT 0, kind TEXT NOT NULL DEFAULT 'upload', parent_id TEXT, project_json TEXT);
CREATE TABLE IF NOT EXISTS jobs (id TEXT PRIMARY KEY, analysis_id TEXT NOT NULL, focus TEXT NOT NULL,
  ready_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS feedback (id INTEGER PRIMARY KEY, user_id TEXT NOT NULL, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS analytics (id INTEGER PRIMARY KEY, body TEXT NOT NULL);
)sql";

// Owns one compiled statement for the length of a call. Copying is deleted because two owners
// would finalize the same handle.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // The length is passed, so the text need not end in a zero byte. Only the first statement of
    // the text is compiled. On failure SQLite leaves the handle null, so throwing from the
    // constructor leaks nothing.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("SQL: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Values are bound, never spliced into the text.
  void bind(const std::vector<Value>& parameters) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      // SQLite counts parameters from 1, so parameters[0] fills the first question mark.
      int at = static_cast<int>(i + 1);
      if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
        sqlite3_bind_int64(statement_, at, *number);
      } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement does not depend on the
        // caller's string. The explicit size keeps zero bytes inside the value.
        sqlite3_bind_text(statement_, at, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement_, at);
      }
    }
  }

  // True means a row is ready to read and false that the statement has finished. Everything else
  // throws, including a broken constraint or a lock still busy after the timeout.
  bool step() {
    int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("SQL: ") + sqlite3_errmsg(db_));
  }

  // Copies the current row, because SQLite's column pointers last only until the next step.
  // Columns are keyed by name, so of two with the same name the later one wins; joins need an
  // alias.
  Row row() const {
    Row row;
    for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
      std::string name = sqlite3_column_name(statement_, i);
      switch (sqlite3_column_type(statement_, i)) {
        case SQLITE_NULL:
          row.columns[name] = nullptr;
          break;
        case SQLITE_INTEGER:
          row.columns[name] = static_cast<std::int64_t>(sqlite3_column_int64(statement_, i));
          break;
        default: {
          // Text, blobs and reals all arrive here as bytes. The pointer is fetched before the
          // size, the order SQLite advises, and it is null for an empty blob.
          const void* bytes = sqlite3_column_blob(statement_, i);
          int size = sqlite3_column_bytes(statement_, i);
          row.columns[name] = bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
        }
      }
    }
    return row;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// A column absent from the result reads the same as a null one, so a misspelt name gives an empty
// string, not an error.
std::string Row::text(std::string_view column) const { return maybe_text(column).value_or(""); }

std::optional<std::string> Row::maybe_text(std::string_view column) const {
  auto found = columns.find(column);
  if (found == columns.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  // Integers are given as decimal text: 42 becomes "42".
  if (const auto* number = std::get_if<std::int64_t>(&found->second)) return std::to_string(*number);
  return std::nullopt;
}

// Does not parse text: a column holding the string "7" gives 0, as do null and absent columns.
std::int64_t Row::integer(std::string_view column) const {
  auto found = columns.find(column);
  if (found == columns.end()) return 0;
  if (const auto* number = std::get_if<std::int64_t>(&found->second)) return *number;
  return 0;
}

Database::Database(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message is read from it
    // before it is closed, and it must be closed here because the destructor does not run when the
    // constructor throws.
    std::string cause = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("the database " + path + " could not be opened: " + cause);
  }
  // Waits up to 5 seconds for a lock held by another connection to the same file before a
  // statement fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  create_tables();
}

Database::~Database() { sqlite3_close(db_); }

void Database::create_tables() {
  char* error = nullptr;
  // sqlite3_exec runs the whole list of statements, where run would compile just the first. It
  // needs text ending in a zero byte, hence the std::string.
  if (sqlite3_exec(db_, std::string(kSchema).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before being freed.
    std::string cause = error != nullptr ? error : "unknown";
    sqlite3_free(error);
    throw std::runtime_error("the database tables could not be made: " + cause);
  }
}

std::vector<Row> Database::query(std::string_view sql, const std::vector<Value>& parameters) {
  std::lock_guard lock(mutex_);
  // Declared after the lock and so destroyed before it: the statement is finalized while this
  // thread still has the connection.
  Statement statement(db_, sql);
  statement.bind(parameters);
  std::vector<Row> rows;
  while (statement.step()) rows.push_back(statement.row());
  return rows;
}

std::optional<Row> Database::one(std::string_view sql, const std::vector<Value>& parameters) {
  // Reads the full result and keeps the first row, so a query that can match several needs its own
  // ORDER BY to make the choice certain.
  auto rows = query(sql, parameters);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

int Database::run(std::string_view sql, const std::vector<Value>& parameters) {
  std::lock_guard lock(mutex_);
  Statement statement(db_, sql);
  statement.bind(parameters);
  while (statement.step()) {
  }
  // Read under the same lock, so another thread's statement cannot change the count first. It
  // covers INSERT, UPDATE and DELETE; after statements such as BEGIN it still holds the previous
  // count.
  return sqlite3_changes(db_);
}

void Database::transaction(const std::function<void()>& fn) {
  // Held until commit or rollback. Otherwise other threads, sharing this connection, would slip
  // their statements into the open transaction.
  std::lock_guard lock(mutex_);
  // IMMEDIATE takes the write lock at the start, so what fn reads cannot be changed by another
  // connection before it writes. SQLite refuses a BEGIN inside a transaction, so fn must not call
  // transaction itself.
  run("BEGIN IMMEDIATE");
  try {
    fn();
    run("COMMIT");
  } catch (...) {
    // Reached when fn throws and also when COMMIT fails; the original exception then goes on to
    // the caller.
    run("ROLLBACK");
    throw;
  }
}

}  // namespace vendrix::standin
