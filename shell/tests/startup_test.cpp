// Start-up steps that need no display: the context thread's stack, the setup
// step and a second launch's hand-over, the deep-link plug-in.

#include "lib/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "links/deep_links.h"
#include "support/fake_app.h"

namespace vendrix::shell {
namespace {

// The body measures its own thread from inside and writes to a local of the test, which is read as
// soon as run_with_stack returns; the body must have ended by then.
TEST(Startup, TheContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  auto failed = run_with_stack(kContextStackBytes, [&stack] {
    pthread_attr_t attributes;
    // A failed ASSERT leaves only the lambda. The size then stays 0 and the check after the call
    // fails too.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  EXPECT_TRUE(failed.ok());
  // At least 8388608 bytes, not exactly, so a system that rounds the size up still passes.
  EXPECT_GE(stack, 8u * 1024 * 1024);

  Result<std::unique_ptr<AppContext>> build = build_app_context();
  ASSERT_TRUE(build.ok()) << build.text();
  EXPECT_TRUE(build.value()->assets.find("/index.html"));
  EXPECT_EQ(build.value()->permissions.size(), 110u);
}

TEST(Startup, AnImpossibleStackIsReportedNotRun) {
  bool ran = false;
  // Half the range of size_t, 2^63 - 1 bytes where it has 64 bits: no thread can be given that
  // much, so the failure has to come back as a result.
  auto failed = run_with_stack(~std::size_t{0} / 2, [&ran] { ran = true; });
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(ran);
}

TEST(Startup, SetupLoadsTheStoreThenShowsAndFocusesWithoutUnminimizing) {
  test::FakeApp app;
  // FakeApp is born with a store; dropping it proves that the one found below came from setup_app.
  app.shell_state.store.reset();
  setup_app(app, {"vendrix-schedule"}, std::string("/home/user"));
  EXPECT_TRUE(app.state().store);
  // The whole list is compared, so both the order and the lack of "unminimize" count.
  EXPECT_EQ(app.window->calls, (std::vector<std::string>{"show", "set_focus"}));
}

TEST(Startup, SetupWithoutWindowMainStillSucceeds) {
  test::FakeApp app;
  // From here main_window() answers null.
  app.window.reset();
  setup_app(app, {"vendrix-schedule"}, std::nullopt);
  EXPECT_TRUE(app.state().store);
}

TEST(Startup, ASecondLaunchBringsWindowMainToTheFront) {
  test::FakeApp app;
  on_second_instance(app, {"vendrix-schedule", "--verbose"}, "/elsewhere");
  EXPECT_EQ(app.window->calls, (std::vector<std::string>{"show", "unminimize", "set_focus"}));
}

// Only the program name plus exactly one link is recorded; a further argument on either side of
// the link spoils it.
TEST(DeepLinks, OnlyALoneLinkOfTheSchemeCounts) {
  struct Case {
    std::vector<std::string> args;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {{"prog", "vendrix-schedule://project/abc"}, true},
      {{"prog", "VENDRIX-SCHEDULE://project/abc"}, true},
      {{"prog", "vendrix-schedule://captcha?token=x"}, true},  // the plug-in records any link of its scheme
      {{"prog", "plan.xml", "vendrix-schedule://project/abc"}, false},
      {{"prog", "vendrix-schedule://project/abc", "plan.xml"}, false},
      {{"prog", "https://project/abc"}, false},
      {{"prog", "vendrix-schedules://project/abc"}, false},
      {{"prog", "vendrix-schedule:// project"}, false},
      {{"prog"}, false},
      {{"vendrix-schedule://project/abc"}, false},
  };
  for (const Case& c : cases) {
    // A new object for each row, so a link recorded by one cannot show up in the next.
    DeepLinks links({"vendrix-schedule"});
    links.take_start_arguments(c.args);
    EXPECT_EQ(links.current().has_value(), c.recorded) << c.args.back();
    if (c.recorded) {
      // The link is kept as written: the scheme matches in capitals, yet the recorded text stays
      // in capitals.
      EXPECT_EQ(*links.current(), std::vector<std::string>{c.args[1]});
    }
  }
}

TEST(DeepLinks, ASecondLaunchsLoneLinkReachesListenersAsAJsonList) {
  DeepLinks links({"vendrix-schedule"});
  std::vector<std::string> payloads;
  links.listen([&](const std::string& payload) { payloads.push_back(payload); });
  links.handle_second_launch({"prog", "plan.xml", "vendrix-schedule://project/a"});
  EXPECT_TRUE(payloads.empty());
  links.handle_second_launch({"prog", "vendrix-schedule://project/a?org=o\"1"});
  // The payload is JSON text, so the quote inside the link is escaped here, while current() below
  // holds it plain.
  EXPECT_EQ(payloads, std::vector<std::string>{R"(["vendrix-schedule://project/a?org=o\"1"])"});
  EXPECT_EQ(*links.current(), std::vector<std::string>{"vendrix-schedule://project/a?org=o\"1"});
}

}  // namespace
}  // namespace vendrix::shell
