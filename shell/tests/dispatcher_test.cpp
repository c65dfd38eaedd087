// The command channel as the page meets it: lookups by name, the argument
// errors' exact texts, raw bytes both ways, plug-in permissions, and task
// answers that come back through the UI queue in the order they finish.

#include "lib/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/app_commands.h"
#include "lib/worker_pool.h"
#include "support/fake_app.h"

namespace vendrix::shell {
namespace {

using test::describe;
using test::FakeApp;

// One-shot gate a task can wait on.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    // Set under the lock before notifying, so a waiter that arrives late finds the flag up and
    // does not block.
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The condition is tested again on each wake-up, so a spurious one does not let the task
    // through.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Feeds requests to a real Dispatcher and worker pool, with the test thread as the UI thread.
// Tests also add commands after the dispatcher is built and expect it to find them, so it has to
// work on this very table and not on a copy.
class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    register_app_commands(table);
    // Commands shaped like the table's, reading their arguments the way
    // the real bodies do.
    table.add_ui("store_get", [](App&, const Request& request) {
      ArgReader args(request);
      auto key = args.string("key");
      // A failed read leaves the value empty and is remembered by the reader, so this check must
      // come before the value is dereferenced.
      if (args.failed()) return args.error();
      return Answer::json("value of " + *key);
    });
    table.add_ui("set_document_dirty", [](App& target, const Request& request) {
      ArgReader args(request);
      auto dirty = args.boolean("dirty");
      if (args.failed()) return args.error();
      // Reached only with a valid argument, which is what ABadArgumentLeavesStateAlone relies on.
      target.state().dirty.value = *dirty;
      return Answer::null();
    });
    table.add_ui("pick_save_file", [](App&, const Request& request) {
      ArgReader args(request);
      auto name = args.string("suggestedName");
      // Two layers of optional: the outer one is empty if the read failed, the inner one if the
      // page sent null. The key itself must be present.
      auto format = args.string_or_null("format");
      if (args.failed()) return args.error();
      return Answer::json({*name, format->value_or("none")});
    });
    table.add_ui("write_schedule_bytes", [](App&, const Request& request) {
      // Tests whether a raw body was sent, not whether it has content: an empty one still goes on
      // and gives just the bar.
      if (!request.raw_body) return Answer::error("no bytes");
      Bytes echoed = *request.raw_body;
      // The bar parts the body from the header text, so one answer shows how both arrived.
      echoed.insert(echoed.end(), {'|'});
      auto path = request.header("x-schedule-path");
      if (path) echoed.insert(echoed.end(), path->begin(), path->end());
      return Answer::bytes(std::move(echoed));
    });
    // The return type is spelled out because a body that only throws would be deduced as void.
    table.add_ui("failing_body", [](App&, const Request&) -> Answer { throw std::runtime_error("boom"); });
  }

  // Dispatches and runs the UI queue until the answer is there.
  Answer dispatch(Request request, std::string_view window = "main") {
    // The callback writes to this local by reference, so the function must not return before the
    // answer is in. The loop below sees to that, and is skipped if the answer came during dispatch
    // itself.
    std::optional<Answer> answer;
    dispatcher.dispatch(app, std::move(request), window, [&](Answer a) { answer = std::move(a); });
    while (!answer) app.run_posted();
    return *answer;
  }

  // Takes the name as a std::string so that one with a NUL inside keeps its full length.
  Answer dispatch(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    Request request;
    request.name = name;
    request.args = std::move(args);
    return dispatch(std::move(request));
  }

  FakeApp app;
  CommandTable table;
  PermissionTable permissions;
  WorkerPool pool{std::chrono::milliseconds(200)};
  // Declared last because it is built from the three members above it. Destruction runs in
  // reverse, so the table and the app outlive the pool whose tasks use them.
  Dispatcher dispatcher{table, permissions, pool};
};

TEST_F(DispatcherTest, NamesAreMatchedExactly) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Differences in case, a character more or less and a trailing space all miss. The name is
  // echoed unchanged, so the empty one leaves two spaces in a row in the message.
  const std::vector<Case> cases = {
      {"app_version", "json:\"0.1.22\""},
      {"updater_available", "json:false"},
      {"App_version", "error:Command App_version not found"},
      {"app_versionx", "error:Command app_versionx not found"},
      {"app_versio", "error:Command app_versio not found"},
      {"app_vers", "error:Command app_vers not found"},                // 8 characters
      {"app_version_abc", "error:Command app_version_abc not found"},  // 15 characters
      {"", "error:Command  not found"},
      {"store_get ", "error:Command store_get  not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(dispatch(c.name)), c.expected) << c.name;
  }
  // A name with a NUL byte inside.
  std::string with_nul("app_version\0", 12);
  // The length 12 is the eleven characters of app_version plus the NUL. A lookup that stopped at
  // the NUL would find the real command and answer the version.
  EXPECT_EQ(describe(dispatch(with_nul)), "error:Command " + with_nul + " not found");
}

TEST_F(DispatcherTest, ArgumentErrorsNameKeyCommandAndCause) {
  struct Case {
    std::string name;
    nlohmann::json args;
    std::string expected;
  };
  // A wrong type and a missing key are told apart, and null counts as a wrong type for a plain
  // string. An array has no keys, so it reads as missing; keys are case-sensitive, and unknown
  // ones are ignored.
  const std::vector<Case> cases = {
      {"store_get", {{"key", "theme"}}, "json:\"value of theme\""},
      {"store_get", nlohmann::json::object(),
       "error:invalid args `key` for command `store_get`: command store_get missing required key key"},
      {"store_get",
       {{"key", 5}},
       "error:invalid args `key` for command `store_get`: type must be string, but is number"},
      {"store_get",
       {{"key", nullptr}},
       "error:invalid args `key` for command `store_get`: type must be string, but is null"},
      {"store_get", nlohmann::json::array({"theme"}),
       "error:invalid args `key` for command `store_get`: command store_get missing required key key"},
      {"store_get",
       {{"Key", "theme"}},
       "error:invalid args `key` for command `store_get`: command store_get missing required key key"},
      {"store_get", {{"key", "theme"}, {"ignored", 1}}, "json:\"value of theme\""},
      {"set_document_dirty",
       {{"dirty", "yes"}},
       "error:invalid args `dirty` for command `set_document_dirty`: type must be boolean, but is string"},
      {"pick_save_file", {{"suggestedName", "plan.xml"}, {"format", nullptr}}, "json:[\"plan.xml\",\"none\"]"},
      {"pick_save_file", {{"suggestedName", "plan.xml"}, {"format", "pdf"}}, "json:[\"plan.xml\",\"pdf\"]"},
      {"pick_save_file",
       {{"suggestedName", "plan.xml"}},
       "error:invalid args `format` for command `pick_save_file`: command pick_save_file missing required key "
       "format"},
      // The first failing argument is the one reported.
      {"pick_save_file",
       {{"suggestedName", 1}, {"format", 2}},
       "error:invalid args `suggestedName` for command `pick_save_file`: type must be string, but is number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(dispatch(c.name, c.args)), c.expected) << c.name << " " << c.args.dump();
  }
}

TEST_F(DispatcherTest, ABadArgumentLeavesStateAlone) {
  // Starts from true so that a refused "yes" which still cleared the flag would show. The valid
  // call afterwards proves that the command can change it.
  app.state().dirty.value = true;
  dispatch("set_document_dirty", {{"dirty", "yes"}});
  EXPECT_TRUE(app.state().dirty.value);
  dispatch("set_document_dirty", {{"dirty", false}});
  EXPECT_FALSE(app.state().dirty.value);
}

TEST_F(DispatcherTest, RawBytesTravelUntouchedBothWays) {
  Request request;
  request.name = "write_schedule_bytes";
  // NUL, 0xff and a newline would each come to grief if the body passed through text handling at
  // some point.
  request.raw_body = Bytes{0x00, 0xff, 0x3c, 0x00, 0xfe, 0x0a, 0xff};
  request.headers["x-schedule-path"] = "%2Ftmp%2Fplan.xml";
  Answer answer = dispatch(request);
  ASSERT_TRUE(answer.is_bytes());
  // Seven body bytes, the bar, then the 17 characters of the header, still percent-encoded: 25
  // bytes in all.
  const Bytes expected = {0x00, 0xff, 0x3c, 0x00, 0xfe, 0x0a, 0xff, '|', '%', '2', 'F', 't', 'm',
                          'p',  '%',  '2',  'F',  'p',  'l',  'a',  'n', '.', 'x', 'm', 'l'};
  EXPECT_EQ(answer.bytes_value(), expected);

  // The same command sent JSON has no raw body.
  EXPECT_EQ(describe(dispatch("write_schedule_bytes", {{"contents", "x"}})), "error:no bytes");

  Request empty;
  empty.name = "write_schedule_bytes";
  empty.raw_body = Bytes{};
  // An empty raw body is still a raw body, so the answer is the bar alone and not the "no bytes"
  // error.
  EXPECT_EQ(describe(dispatch(empty)), "bytes:|");
}

TEST_F(DispatcherTest, PluginCommandsNeedAPermissionForTheCallingWindow) {
  struct Case {
    std::string name;
    std::string window;
    std::string expected;
  };
  // The permission check comes before the lookup: none of these plug-in commands is registered
  // yet, but the permitted one answers "not found" and the others "not allowed". The same minimize
  // call is refused from the captcha window, so permission goes with the window as well as the
  // name.
  const std::vector<Case> cases = {
      // Allowed but not built here: not found.
      {"plugin:window|minimize", "main", "error:Command plugin:window|minimize not found"},
      {"plugin:dialog|open", "main", "error:Command plugin:dialog|open not allowed"},
      {"plugin:updater|check", "main", "error:Command plugin:updater|check not allowed"},
      {"plugin:clipboard-manager|read_text", "main", "error:Command plugin:clipboard-manager|read_text not allowed"},
      {"plugin:window|minimize", "captcha", "error:Command plugin:window|minimize not allowed"},
      // The shell's own commands need no entry.
      {"app_version", "captcha", "json:\"0.1.22\""},
  };
  for (const Case& c : cases) {
    Request request;
    request.name = c.name;
    EXPECT_EQ(describe(dispatch(request, c.window)), c.expected) << c.name << " from " << c.window;
  }
  // The name that was "not found" above is now registered, so the same call passes both the
  // permission check and the lookup.
  table.add_ui("plugin:window|minimize", [](App& a, const Request&) {
    (void)a.main_window()->minimize();
    return Answer::null();
  });
  EXPECT_EQ(describe(dispatch("plugin:window|minimize")), "json:null");
  // Exactly one call reached the window, so the dispatcher ran the body once.
  EXPECT_EQ(app.window->calls, std::vector<std::string>{"minimize"});
}

TEST_F(DispatcherTest, AnEscapingExceptionBecomesAnErrorAnswer) {
  // The exception's what() text ends the message, and the page gets an answer instead of waiting
  // for one.
  EXPECT_EQ(describe(dispatch("failing_body")), "error:Command failing_body failed: boom");
}

TEST_F(DispatcherTest, TaskAnswersArriveOnTheUiQueueInTheOrderTheyFinish) {
  // The task holds this by reference, so the test must not end before the slow answer has arrived.
  Gate slow_may_finish;
  table.add_task("slow_task", [&](App&, const Request&) {
    slow_may_finish.wait();
    return Answer::json("slow");
  });
  table.add_task("fast_task", [](App&, const Request& request) {
    ArgReader args(request);
    auto n = args.get<int>("n");
    if (args.failed()) return args.error();
    return Answer::json(*n * 2);
  });

  std::vector<std::string> answers;
  // Unlike the fixture's dispatch(), this does not run the UI queue, so several requests can be
  // under way at once.
  auto send = [&](const std::string& name, nlohmann::json args) {
    Request request;
    request.name = name;
    request.args = std::move(args);
    // Answers are delivered by run_posted() on the test thread, so the vector needs no lock.
    dispatcher.dispatch(app, std::move(request), "main", [&](Answer a) { answers.push_back(describe(a)); });
  };
  send("slow_task", nlohmann::json::object());
  send("fast_task", {{"n", 21}});
  send("fast_task", {{"n", "x"}});
  // Nothing answers before the UI queue runs, even a finished task.
  EXPECT_TRUE(answers.empty());

  while (answers.size() < 2) app.run_posted();
  // Opened once two answers are in. The slow task cannot have finished before, so those two are
  // the fast ones, although it was sent first.
  slow_may_finish.open();
  while (answers.size() < 3) app.run_posted();

  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers.back(), "json:\"slow\"");
  std::vector<std::string> fast(answers.begin(), answers.begin() + 2);
  // The two fast tasks may finish in either order on the workers, so they are sorted before
  // comparing; "error" sorts ahead of "json".
  std::sort(fast.begin(), fast.end());
  EXPECT_EQ(fast,
            (std::vector<std::string>{
                "error:invalid args `n` for command `fast_task`: type must be number, but is string", "json:42"}));
}

TEST_F(DispatcherTest, ABlockedTaskDoesNotHoldUpTheNext) {
  // Two tasks that each wait for the other to have started: they finish
  // only when they run at the same time.
  Gate first_started;
  // With a single worker the first task would wait here for good, since the second could not start
  // to open this gate, and the loop below would not end.
  Gate second_started;
  table.add_task("first_task", [&](App&, const Request&) {
    first_started.open();
    second_started.wait();
    return Answer::json(1);
  });
  table.add_task("second_task", [&](App&, const Request&) {
    second_started.open();
    first_started.wait();
    return Answer::json(2);
  });
  // A plain int is enough because the callbacks run on this thread, inside run_posted().
  int answered = 0;
  for (std::string name : {"first_task", "second_task"}) {
    Request request;
    request.name = name;
    dispatcher.dispatch(app, std::move(request), "main", [&](Answer) { ++answered; });
  }
  while (answered < 2) app.run_posted();
  EXPECT_EQ(answered, 2);
}

TEST(UpdaterAvailable, OnlyABuildWithAnUpdaterOutsideAnAppPackageOffersUpdates) {
  // Stands in for the question whether the process runs from an app package, so both answers can
  // be tried on any machine.
  struct Query final : AppPackageQuery {
    bool package = false;
    bool runs_from_app_package() const override { return package; }
  };
  struct Case {
    bool has_updater;
    bool package;
    bool expected;
  };
  // All four combinations: an update is offered only with an updater and no package, the third
  // case.
  for (Case c :
       {Case{false, false, false}, Case{false, true, false}, Case{true, false, true}, Case{true, true, false}}) {
    Query query;
    // Set before the commands are registered, so it makes no difference whether the query is asked
    // then or at the call. The query is declared before the table and so outlives it.
    query.package = c.package;
    CommandTable table;
    register_app_commands(table, query, c.has_updater);
    test::FakeApp app;
    EXPECT_EQ(describe(app.call(table, "updater_available")), c.expected ? "json:true" : "json:false")
        << "updater " << c.has_updater << ", package " << c.package;
  }
}

}  // namespace
}  // namespace vendrix::shell
