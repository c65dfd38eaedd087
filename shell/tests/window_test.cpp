/*
 * Checks how window events and the main window's commands share the unsaved-changes flag, and what
 * a file drop opens. Each test sends events straight to the handler or calls commands by name
 * through the table, then reads the fake app's emitted events, recorded window calls and state. No
 * real window is involved, and failures are injected through the fakes.
 */
#include "window/window.h"

#include <gtest/gtest.h>

#include "support/fake_app.h"
#include "support/fs_fixture.h"

namespace vendrix::shell {
namespace {

using test::describe;

WindowEvent close_request(const char* label) { return {WindowEvent::Kind::CloseRequested, label, {}}; }

// The test framework builds a new fixture for each test, so flags, events and recorded calls start
// afresh. Within one test they accumulate, which the expected lists rely on.
class WindowLifeCycle : public ::testing::Test {
 protected:
  void SetUp() override { register_main_window_commands(table); }
  test::FakeApp app;
  CommandTable table;
};

TEST_F(WindowLifeCycle, CloseIsHeldWhileThereAreUnsavedChanges) {
  EXPECT_EQ(handle_window_event(app, close_request("main")), WindowEventResponse::Proceed);
  EXPECT_TRUE(app.events.empty());

  EXPECT_EQ(describe(app.call(table, "set_document_dirty", {{"dirty", true}})), "json:null");
  EXPECT_EQ(handle_window_event(app, close_request("main")), WindowEventResponse::Prevent);
  EXPECT_EQ(handle_window_event(app, close_request("main")), WindowEventResponse::Prevent);
  // ASSERT rather than EXPECT, because the next line indexes into the list.
  ASSERT_EQ(app.events.size(), 2u);  // one per request
  EXPECT_EQ(app.events[0], std::make_pair(std::string("schedule:close-requested"), nlohmann::json()));
  // Another window closes whatever the document's state.
  EXPECT_EQ(handle_window_event(app, close_request("captcha")), WindowEventResponse::Proceed);
  // Labels are compared with case: "Main" is not the main window, so its close goes through
  // although the document is still dirty.
  EXPECT_EQ(handle_window_event(app, close_request("Main")), WindowEventResponse::Proceed);

  // A lost event keeps the window open; the user may try again.
  app.emit_fails = true;
  EXPECT_EQ(handle_window_event(app, close_request("main")), WindowEventResponse::Prevent);
}

// The flag has to be cleared for the close request that follows to proceed; left set, it would be
// held again.
TEST_F(WindowLifeCycle, CloseWindowClearsTheFlagThenCloses) {
  app.state().dirty.value = true;
  EXPECT_EQ(describe(app.call(table, "close_window")), "json:null");
  EXPECT_FALSE(app.state().dirty.value);
  EXPECT_EQ(app.window->calls, std::vector<std::string>{"close"});
  EXPECT_EQ(handle_window_event(app, close_request("main")), WindowEventResponse::Proceed);
  EXPECT_TRUE(app.events.empty());

  app.state().dirty.value = true;
  app.window->close_failure = Failure{FailureCode::Failed, "the window is gone"};
  EXPECT_EQ(describe(app.call(table, "close_window")), "error:The window could not be closed: the window is gone");
  // A failed close does not bring the flag back.
  EXPECT_FALSE(app.state().dirty.value);
}

TEST_F(WindowLifeCycle, CommandAnswers) {
  // An argument of the wrong type is refused before it touches the state.
  EXPECT_EQ(describe(app.call(table, "set_document_dirty", {{"dirty", "yes"}})),
            "error:invalid args `dirty` for command `set_document_dirty`: type must be boolean, but is string");
  EXPECT_FALSE(app.state().dirty.value);

  EXPECT_EQ(describe(app.call(table, "print_window")), "json:null");
  app.window->print_failure = Failure{FailureCode::Failed, "no printing here"};
  EXPECT_EQ(describe(app.call(table, "print_window")), "error:The print dialog could not be opened: no printing here");

  app.window->show_failure = Failure{FailureCode::Failed, "hidden for good"};  // dropped; the next steps still run
  EXPECT_EQ(describe(app.call(table, "show_main_window")), "json:null");
  // "print" appears twice because the fake records the failed call too, and the steps after the
  // failed show are there in order.
  EXPECT_EQ(app.window->calls, (std::vector<std::string>{"print", "print", "show", "unminimize", "set_focus"}));

  // With no window, printing reports an error, while closing and showing have nothing to do and
  // still succeed.
  app.window.reset();
  EXPECT_EQ(describe(app.call(table, "print_window")), "error:The window is not open.");
  EXPECT_EQ(describe(app.call(table, "close_window")), "json:null");
  EXPECT_EQ(describe(app.call(table, "show_main_window")), "json:null");
}

TEST_F(WindowLifeCycle, DroppedScheduleFilesOpenFromAnyWindow) {
  test::TempDir dir;
  test::write_file(dir / "plan.xml", "x");
  test::write_file(dir / "chart.png", "x");
  // A drop without a schedule file is not an error: it proceeds and emits nothing.
  const WindowEvent only_images{WindowEvent::Kind::FileDrop, "main", {dir / "chart.png"}};
  EXPECT_EQ(handle_window_event(app, only_images), WindowEventResponse::Proceed);
  EXPECT_TRUE(app.events.empty());

  // The image comes first in this drop, so the test shows that it is passed over and the schedule
  // behind it is found. Access is granted to the opened path alone, not to everything dropped.
  const WindowEvent on_captcha{WindowEvent::Kind::FileDrop, "captcha", {dir / "chart.png", dir / "plan.xml"}};
  handle_window_event(app, on_captcha);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "schedule:open-file");
  EXPECT_EQ(app.events[0].second["path"], dir / "plan.xml");
  EXPECT_TRUE(app.state().grants.contains(dir / "plan.xml"));
  EXPECT_FALSE(app.state().grants.contains(dir / "chart.png"));
}

}  // namespace
}  // namespace vendrix::shell
