// The shell's own figures, one `name: value` line each (scripts/bench.d/shell
// runs it in several fresh processes and takes the median of each):
//   shell_context_build_ms     the application context on its 8 MiB thread
//   shell_asset_serve_cold_ms  the largest embedded file, first time (fresh memory)
//   shell_asset_serve_warm_ms  the same file again (median)
//   shell_dispatch_ui_ns       one UI command through the dispatcher (mean)
//   shell_task_roundtrip_us    one task command there and back through the UI queue (mean)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "lib/app_commands.h"
#include "lib/dispatcher.h"
#include "lib/startup.h"

namespace {

using namespace vendrix::shell;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Just enough of an App for the dispatcher: a UI queue and no window.
class BenchApp final : public App {
 public:
  ShellState& state() override { return state_; }
  MainWindow* main_window() override { return nullptr; }
  bool emit(std::string_view, const nlohmann::json&) override { return false; }
  DeepLinks& deep_links() override { return links_; }
  void post_to_ui(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  void run_posted() {
    std::deque<std::function<void()>> ready;
    {
      std::lock_guard lock(mutex_);
      ready.swap(queue_);
    }
    for (auto& fn : ready) fn();
  }

 private:
  ShellState state_;
  DeepLinks links_{{"vendrix-schedule"}};
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

int main() {
  auto start = Clock::now();
  Result<std::unique_ptr<AppContext>> build = build_app_context();
  std::printf("shell_context_build_ms: %.3f\n", ms_since(start));
  if (!build.ok()) return 1;

  const AssetRecord* largest = nullptr;
  for (const AssetRecord& record : embedded_assets()) {
    if (largest == nullptr || record.original_size > largest->original_size) largest = &record;
  }
  if (largest != nullptr) {
    start = Clock::now();
    auto served = build.value()->assets.serve(largest->key);
    std::printf("shell_asset_serve_cold_ms: %.3f\n", ms_since(start));
    std::vector<double> warm;
    for (int i = 0; i < 21; ++i) {
      start = Clock::now();
      served = build.value()->assets.serve(largest->key);
      warm.push_back(ms_since(start));
    }
    std::nth_element(warm.begin(), warm.begin() + 10, warm.end());
    std::printf("shell_asset_serve_warm_ms: %.3f\n", warm[10]);
  }

  CommandTable table;
  register_app_commands(table);
  table.add_task("echo_task", [](App&, const Request& request) { return Answer::json(request.args); });
  WorkerPool pool;
  Dispatcher dispatcher(table, build.value()->permissions, pool);
  BenchApp app;

  constexpr int kUiCalls = 200000;
  int answered = 0;
  start = Clock::now();
  for (int i = 0; i < kUiCalls; ++i) {
    Request request;
    request.name = "app_version";
    dispatcher.dispatch(app, std::move(request), "main", [&answered](Answer) { ++answered; });
  }
  std::printf("shell_dispatch_ui_ns: %.1f\n", ms_since(start) * 1e6 / kUiCalls);

  constexpr int kTasks = 2000;
  answered = 0;
  start = Clock::now();
  for (int i = 0; i < kTasks; ++i) {
    Request request;
    request.name = "echo_task";
    dispatcher.dispatch(app, std::move(request), "main", [&answered](Answer) { ++answered; });
    while (answered <= i) app.run_posted();
  }
  std::printf("shell_task_roundtrip_us: %.2f\n", ms_since(start) * 1e3 / kTasks);
  return 0;
}
