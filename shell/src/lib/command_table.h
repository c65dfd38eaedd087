// The shell's named commands: the request the page sends, the answer it gets,
// the argument readers with the channel's exact error texts, and the table the
// dispatcher looks names up in.
//
// Every area registers its own commands once at start-up with one
// `register_<area>_commands(CommandTable&)`. A "UI" command runs on the UI
// thread while the page waits; a "task" command runs on the worker pool so a
// blocking wait (a dialog, an accept loop) never stalls the window, and its
// answer travels back to the UI thread, possibly after later requests'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/result.h"

namespace vendrix::shell {

class App;

using Bytes = std::vector<std::uint8_t>;

// One call of the page.
struct Request {
  std::string name;
  // The JSON arguments: an object keyed by argument name (empty when the body
  // carried raw bytes).
  nlohmann::json args = nlohmann::json::object();
  // The JSON arguments exactly as sent (empty for a raw body), for the few
  // records whose rules a parsed value can no longer tell (a member given twice).
  std::string args_text;
  // The body exactly as sent when it carried raw bytes
  // (content-type application/octet-stream); absent for a JSON body.
  std::optional<Bytes> raw_body;
  // Request headers; names lower-cased.
  std::map<std::string, std::string, std::less<>> headers;

  std::optional<std::string_view> header(std::string_view lower_case_name) const;
};

// What the page receives: a JSON value, raw bytes, or an error text that its
// call rejects with. Extra headers travel beside a JSON or byte answer (the
// HTTP plug-in passes the remote status and headers that way).
class Answer {
 public:
  struct Error {
    std::string text;
  };

  static Answer json(nlohmann::json value) { return Answer(std::move(value)); }
  static Answer null() { return Answer(nlohmann::json()); }
  static Answer bytes(Bytes value) { return Answer(std::move(value)); }
  static Answer error(std::string text) { return Answer(Error{std::move(text)}); }
  static Answer failed(const Failure& failure) { return error(failure.text); }

  bool is_json() const { return std::holds_alternative<nlohmann::json>(value_); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(value_); }
  bool is_error() const { return std::holds_alternative<Error>(value_); }

  // Each reader is valid only for its kind.
  const nlohmann::json& json_value() const { return std::get<nlohmann::json>(value_); }
  const Bytes& bytes_value() const { return std::get<Bytes>(value_); }
  const std::string& error_text() const { return std::get<Error>(value_).text; }
  // Moves the bytes out of a byte answer (the transport sends them on without a copy).
  Bytes take_bytes() && { return std::move(std::get<Bytes>(value_)); }

  Answer& with_header(std::string name, std::string value) {
    headers_.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

 private:
  explicit Answer(nlohmann::json value) : value_(std::move(value)) {}
  explicit Answer(Bytes value) : value_(std::move(value)) {}
  explicit Answer(Error value) : value_(std::move(value)) {}

  std::variant<nlohmann::json, Bytes, Error> value_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

// null when the operation went through, else its failure's text.
inline Answer answer_of(const Result<>& result) {
  return result.ok() ? Answer::null() : Answer::failed(result.failure());
}

// "Command NAME not found".
std::string command_not_found(std::string_view name);

// "invalid args `KEY` for command `COMMAND`: CAUSE".
std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause);

// Reads a command's arguments in declaration order. The first failure is kept
// and every later read answers nothing, so a body reads all its arguments and
// then checks `failed()` once:
//
//   ArgReader args(request);
//   auto key = args.string("key");
//   if (args.failed()) return args.error();
class ArgReader {
 public:
  explicit ArgReader(const Request& request) : request_(request) {}

  std::optional<std::string> string(std::string_view key);
  // A key the page always sends, as null when unset: the outer optional tells
  // failure, the inner one null.
  std::optional<std::optional<std::string>> string_or_null(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  // The raw JSON value of a key, any type (for records read by their owner,
  // such as a `RecentFile` given as an object or an array).
  std::optional<nlohmann::json> value(std::string_view key);

  // Any type nlohmann can convert to; a mismatch reports the JSON reader's
  // own description of it.
  template <class T>
  std::optional<T> get(std::string_view key) {
    const nlohmann::json* found = find(key);
    if (found == nullptr) return std::nullopt;
    try {
      return found->get<T>();
    } catch (const nlohmann::json::exception& e) {
      fail_mismatch(key, e);
      return std::nullopt;
    }
  }

  // Records a failure found by a reader outside this class (for example a
  // record with a missing member), as the argument error of key.
  void fail(std::string_view key, std::string_view cause);

  bool failed() const { return error_.has_value(); }
  // The argument error of the first failed read.
  Answer error() const { return Answer::error(error_.value_or(std::string())); }

 private:
  // The value of key, or null (and the failure recorded) when it is missing or
  // an earlier read failed.
  const nlohmann::json* find(std::string_view key);
  void fail_mismatch(std::string_view key, const nlohmann::json::exception& e);

  const Request& request_;
  std::optional<std::string> error_;
};

// The description nlohmann gives of a failed conversion, without its
// "[json.exception.type_error.302] " tag.
std::string json_mismatch_cause(const nlohmann::json::exception& e);

enum class CommandThread { UI, Task };

using CommandBody = std::function<Answer(App&, const Request&)>;

struct Command {
  std::string name;
  CommandThread thread = CommandThread::UI;
  CommandBody body;
};

// Commands by name. Filled at start-up, read-only afterwards, so lookups need
// no lock.
class CommandTable {
 public:
  // A name registered twice is a programming error: the later one is refused
  // and the call answers false.
  bool add_ui(std::string name, CommandBody body);
  bool add_task(std::string name, CommandBody body);

  // Compares names of the same length only, byte for byte and case-sensitive.
  const Command* find(std::string_view name) const;

  std::size_t size() const;

 private:
  bool add(Command command);

  // Buckets by name length; a name is compared only with names as long as it.
  std::vector<std::vector<Command>> by_length_;
};

}  // namespace vendrix::shell
