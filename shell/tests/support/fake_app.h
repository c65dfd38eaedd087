// An App without a display: its own shared state, a window double that records
// what it was asked, the events sent to the page, and a UI queue the test runs.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/command_table.h"
#include "lib/shell_state.h"
#include "links/deep_links.h"
#include "window/main_window.h"

namespace vendrix::shell::test {

class FakeWindow : public MainWindow {
 public:
  std::vector<std::string> calls;
  WindowResult close_failure;
  WindowResult print_failure;
  WindowResult show_failure;

  WindowResult show() override { return record("show", show_failure); }
  WindowResult hide() override { return record("hide"); }
  WindowResult unminimize() override { return record("unminimize"); }
  WindowResult minimize() override { return record("minimize"); }
  WindowResult set_focus() override { return record("set_focus"); }
  WindowResult toggle_maximize() override { return record("toggle_maximize"); }
  WindowResult set_fullscreen(bool) override { return record("set_fullscreen"); }
  WindowResult set_title(const std::string&) override { return record("set_title"); }
  WindowResult set_size(WindowSize) override { return record("set_size"); }
  WindowResult start_dragging() override { return record("start_dragging"); }
  WindowResult close() override { return record("close", close_failure); }
  WindowResult print() override { return record("print", print_failure); }
  WindowState state() const override { return {}; }
  void on_resized(std::function<void(WindowSize)>) override {}

 private:
  WindowResult record(const char* call, WindowResult result = {}) {
    calls.emplace_back(call);
    return result;
  }
};

class FakeApp : public App {
 public:
  ShellState shell_state;
  std::unique_ptr<FakeWindow> window = std::make_unique<FakeWindow>();
  DeepLinks links{{"vendrix-schedule"}};
  std::vector<std::pair<std::string, nlohmann::json>> events;
  bool emit_fails = false;

  FakeApp() { shell_state.store = std::make_unique<Store>(); }

  ShellState& state() override { return shell_state; }
  MainWindow* main_window() override { return window.get(); }
  DeepLinks& deep_links() override { return links; }

  bool emit(std::string_view event, const nlohmann::json& payload) override {
    if (emit_fails) return false;
    events.emplace_back(std::string(event), payload);
    return true;
  }

  void post_to_ui(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }

  // Runs what was posted so far; answers how many ran.
  int run_posted() {
    int ran = 0;
    while (true) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return ran;
        fn = std::move(posted_.front());
        posted_.pop_front();
      }
      fn();
      ++ran;
    }
  }

  // Runs a registered command's body on this thread.
  Answer call(const CommandTable& table, const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    Request request;
    request.name = name;
    request.args = std::move(args);
    return call(table, request);
  }
  Answer call(const CommandTable& table, const Request& request) {
    const Command* command = table.find(request.name);
    if (command == nullptr) return Answer::error(command_not_found(request.name));
    return command->body(*this, request);
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
};

// The answer as one comparable text: "json:<dump>", "bytes:<content>" or "error:<text>".
inline std::string describe(const Answer& answer) {
  if (answer.is_error()) return "error:" + answer.error_text();
  if (answer.is_bytes()) return "bytes:" + std::string(answer.bytes_value().begin(), answer.bytes_value().end());
  return "json:" + answer.json_value().dump();
}

// A raw write as the page sends it: the target in "x-schedule-path" (as
// given, so a test can send a malformed one), the body as raw bytes, and for a
// body sent in parts its "x-schedule-part" ("<upload> <index> <count>").
inline Request raw_write(std::string command, std::optional<std::string> target, std::optional<std::string> body,
                         std::string part = "") {
  Request request;
  request.name = std::move(command);
  if (target) request.headers["x-schedule-path"] = *target;
  if (!part.empty()) request.headers["x-schedule-part"] = part;
  if (body) request.raw_body = Bytes(body->begin(), body->end());
  return request;
}

}  // namespace vendrix::shell::test
