/*
 * Holds the command lookup, the argument readers and the error texts they share. Readers of
 * ArgReader reach the request's JSON through find(), which records a missing key in error_; once
 * that is set, later reads give nothing. CommandTable keeps commands in buckets indexed by name
 * length, and add() uses the same find() as callers do to refuse duplicates.
 */
#include "lib/command_table.h"

namespace vendrix::shell {

std::optional<std::string_view> Request::header(std::string_view lower_case_name) const {
  auto it = headers.find(lower_case_name);
  if (it == headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::string command_not_found(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not found";
  return text;
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += cause;
  return text;
}

std::string json_mismatch_cause(const nlohmann::json::exception& e) {
  // nlohmann prefixes every message with "[json.exception.<kind>.<id>] ".
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    auto close = what.find("] ");
    // The 2 skips "] " itself, so "[json.exception.type_error.302] type must be string" becomes
    // "type must be string". Text without the tag stays whole.
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

const nlohmann::json* ArgReader::find(std::string_view key) {
  if (error_) return nullptr;
  const nlohmann::json& args = request_.args;
  // Arguments that are valid JSON but no object, such as an array, end up as a missing key.
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end()) return &*it;
  }
  std::string cause = "command ";
  cause += request_.name;
  cause += " missing required key ";
  cause += key;
  fail(key, cause);
  return nullptr;
}

void ArgReader::fail(std::string_view key, std::string_view cause) {
  // Only the first failure is stored, so the page hears of the earliest bad argument.
  if (!error_) error_ = invalid_args(request_.name, key, cause);
}

void ArgReader::fail_mismatch(std::string_view key, const nlohmann::json::exception& e) {
  fail(key, json_mismatch_cause(e));
}

std::optional<std::string> ArgReader::string(std::string_view key) { return get<std::string>(key); }

std::optional<bool> ArgReader::boolean(std::string_view key) { return get<bool>(key); }

std::optional<std::optional<std::string>> ArgReader::string_or_null(std::string_view key) {
  const nlohmann::json* found = find(key);
  if (found == nullptr) return std::nullopt;
  // Null is a successful read: the outer optional is set and the inner one empty. Returning
  // nullopt here would look like a failure.
  if (found->is_null()) return std::optional<std::string>();
  auto text = get<std::string>(key);
  if (!text) return std::nullopt;
  return std::optional<std::string>(std::move(*text));
}

std::optional<nlohmann::json> ArgReader::value(std::string_view key) {
  const nlohmann::json* found = find(key);
  if (found == nullptr) return std::nullopt;
  return *found;
}

bool CommandTable::add_ui(std::string name, CommandBody body) {
  return add(Command{std::move(name), CommandThread::UI, std::move(body)});
}

bool CommandTable::add_task(std::string name, CommandBody body) {
  return add(Command{std::move(name), CommandThread::Task, std::move(body)});
}

bool CommandTable::add(Command command) {
  // The duplicate check must come before the insertion, as the new command would otherwise find
  // itself.
  if (command.name.empty() || !command.body || find(command.name) != nullptr) return false;
  std::size_t length = command.name.size();
  // The length is used as an index, so "app_version" with 11 characters needs 12 buckets.
  if (by_length_.size() <= length) by_length_.resize(length + 1);
  // Growing a bucket can move its commands, so pointers from find() should be kept only once
  // registration is over.
  by_length_[length].push_back(std::move(command));
  return true;
}

const Command* CommandTable::find(std::string_view name) const {
  // Covers names longer than any registered one, and the table while it is still empty.
  if (name.size() >= by_length_.size()) return nullptr;
  for (const Command& command : by_length_[name.size()]) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::size_t CommandTable::size() const {
  std::size_t count = 0;
  for (const auto& bucket : by_length_) count += bucket.size();
  return count;
}

}  // namespace vendrix::shell
