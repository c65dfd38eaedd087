/*
 * Checks the captcha bridge from its address rules up to the finished command. The first tests
 * call plain functions: which page may open, what a return address means and how an outcome is
 * written as JSON. The later ones run solve_captcha on a second thread while the test thread acts
 * as the UI thread by running the app's posted work. Fake windows hold senders on a check's
 * OutcomeChannel, one for navigation and one for destruction, and the first outcome sent is the
 * one the command answers. A test therefore has to pump the posted work before it looks at the
 * windows.
 */
#include "bridge/captcha.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/fake_app.h"

namespace vendrix::shell {
namespace {

using test::describe;
using namespace std::chrono_literals;

// Expected verdict for one address in each build kind; the development build accepts whatever
// release does, plus some loopback pages.
struct BridgeCase {
  const char* address;
  bool release;
  bool development;
};

TEST(CaptchaBridge, OnlyTheAllowedPageOpens) {
  const BridgeCase cases[] = {
      {"https://www.vendrix.example/captcha-bridge?return=x", true, true},
      {"https://www.vendrix.example:8443/any/path?q#f", true, true},
      {"https://user@www.vendrix.example/captcha-bridge", true, true},
      {"https://WWW.Vendrix.Example/captcha-bridge", true, true},
      {"https://evil.example/captcha-bridge", false, false},
      {"https://sub.www.vendrix.example/captcha-bridge", false, false},
      {"https://www.vendrix.example.evil.example/", false, false},
      {"http://www.vendrix.example/captcha-bridge", false, false},
      {"http://127.0.0.1:3001/captcha-bridge", false, true},
      {"http://localhost:49152/captcha-bridge", false, true},
      {"http://[::1]:3001/captcha-bridge", false, false},
      {"http://127.0.0.2/captcha-bridge", false, false},
      {"ftp://www.vendrix.example/", false, false},
      {"file:///etc/passwd", false, false},
      {"vendrix-schedule://captcha?token=a", false, false},
  };
  for (const BridgeCase& c : cases) {
    auto url = parse_url(c.address);
    // Every address has to parse, so a refusal below comes from the bridge rule and not from the
    // URL parser.
    ASSERT_TRUE(url) << c.address;
    EXPECT_EQ(is_allowed_bridge_url(*url, "www.vendrix.example", BuildKind::Release), c.release) << c.address;
    EXPECT_EQ(is_allowed_bridge_url(*url, "www.vendrix.example", BuildKind::Development), c.development) << c.address;
  }
}

// An empty outcome means the address is no return at all and the page may go there; a return that
// carries nothing usable is a failure with reason malformed_return.
struct ReturnCase {
  const char* address;
  std::optional<CaptchaOutcome> outcome;
};

TEST(CaptchaBridge, TheReturnAddressDecidesTheOutcome) {
  // Parameters are taken in order and the first usable one decides: an empty token is passed over,
  // so "token=&error=cancelled" is a cancel, while an empty error still counts. Values are
  // form-decoded, so "a%2Fb%2Bc+d" becomes "a/b+c d". The scheme matches in any letter case and
  // the host is not looked at, but a raw space spoils the address.
  const ReturnCase cases[] = {
      {"vendrix-schedule://captcha?token=abc", CaptchaOutcome::token("abc")},
      {"VENDRIX-SCHEDULE://other/path?token=abc", CaptchaOutcome::token("abc")},
      {"vendrix-schedule://captcha?token=&error=cancelled", CaptchaOutcome::cancelled()},
      {"vendrix-schedule://captcha?error=captcha_failed", CaptchaOutcome::failed("captcha_failed")},
      {"vendrix-schedule://captcha?error=", CaptchaOutcome::failed("")},
      {"vendrix-schedule://captcha?x=1&token=a%2Fb%2Bc+d", CaptchaOutcome::token("a/b+c d")},
      {"vendrix-schedule://captcha?error=config_unavailable&token=late", CaptchaOutcome::failed("config_unavailable")},
      {"vendrix-schedule://captcha", CaptchaOutcome::failed("malformed_return")},
      {"vendrix-schedule://captcha?state=1", CaptchaOutcome::failed("malformed_return")},
      {"vendrix-schedule://captcha?token=a b", CaptchaOutcome::failed("malformed_return")},
      {"https://www.vendrix.example/captcha-bridge?token=abc", std::nullopt},
      {"about:blank", std::nullopt},
      {"vendrix-scheduler://captcha?token=abc", std::nullopt},
  };
  for (const ReturnCase& c : cases) EXPECT_EQ(parse_bridge_return(c.address), c.outcome) << c.address;
}

TEST(CaptchaBridge, OutcomesAreTaggedOnOutcome) {
  EXPECT_EQ(captcha_outcome_json(CaptchaOutcome::token("t")).dump(), R"({"outcome":"token","token":"t"})");
  EXPECT_EQ(captcha_outcome_json(CaptchaOutcome::cancelled()).dump(), R"({"outcome":"cancelled"})");
  EXPECT_EQ(captcha_outcome_json(CaptchaOutcome::failed("r")).dump(), R"({"outcome":"failed","reason":"r"})");
}

// Windows that exist only as records: the test plays the page and the user.
class FakeCaptchaWindows : public CaptchaWindows {
 public:
  struct Opened {
    std::string address;
    std::shared_ptr<OutcomeChannel> channel;
    // Two senders because an answer has two sources, the page's navigation and the window going
    // away; erasing the record releases both.
    std::unique_ptr<OutcomeChannel::Sender> navigation, destruction;
  };

  void close_current() override {
    // Destroying the newest window sends a cancel on its channel, which is how a new check ends
    // the one before it.
    if (!windows.empty()) destroy(windows.size() - 1);
  }
  std::optional<std::string> open(const std::string& address, const std::shared_ptr<OutcomeChannel>& channel) override {
    // A failed open leaves no record, takes no sender and does not raise the opened count.
    if (open_failure) return open_failure;
    windows.push_back(std::make_unique<Opened>(Opened{address, channel, channel->sender(), channel->sender()}));
    ++opened;
    return std::nullopt;
  }
  void close(const std::shared_ptr<OutcomeChannel>& channel) override {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      // Windows are matched by channel, not by position, so a check's clean-up closes its own
      // window and does nothing if that one is already gone.
      if (windows[i]->channel == channel) destroy(i);
    }
  }

  // The page navigates: the hook's part.
  bool navigate(std::size_t i, const std::string& address) {
    auto outcome = parse_bridge_return(address);
    if (outcome) windows[i]->navigation->send(*outcome);
    // True lets the navigation go on. A return address gives false even when an earlier outcome
    // has already been sent.
    return !outcome;
  }
  void destroy(std::size_t i) {
    // Sent on every destruction, even after a token; the channel hands over the first outcome, so
    // this one counts only if the page gave none. It has to precede the erase, which destroys the
    // sender.
    windows[i]->destruction->send(CaptchaOutcome::cancelled());
    windows.erase(windows.begin() + static_cast<long>(i));
  }

  std::vector<std::unique_ptr<Opened>> windows;
  std::optional<std::string> open_failure;
  // Counts windows ever opened and does not fall on closing, so a test can wait for the second one
  // even though the first is gone by then.
  int opened = 0;
};

class CaptchaApp : public test::FakeApp {
 public:
  FakeCaptchaWindows fake_windows;
  CaptchaWindows* captcha_windows() override { return &fake_windows; }
};

class SolveCaptcha : public testing::Test {
 protected:
  // The address is copied into the task, which can outlive the caller's string. solve_captcha
  // waits for an outcome, so running it on the test thread would leave nobody to run the posted
  // work.
  std::future<Answer> solve(std::string address) {
    return std::async(std::launch::async, [this, address] {
      return solve_captcha(app, address, "www.vendrix.example", BuildKind::Release);
    });
  }
  // Runs the UI thread's turns until the condition holds.
  template <class Condition>
  void pump_until(Condition done) {
    // Gives up after 500 turns of at least 2 ms, about a second or more, so a condition that does
    // not come true ends in a failed check and not in an endless loop.
    for (int i = 0; i < 500 && !done(); ++i) {
      app.run_posted();
      std::this_thread::sleep_for(2ms);
    }
    // One more turn for work posted between the last run and the moment the condition held.
    app.run_posted();
  }
  std::string finish(std::future<Answer>& answer) {
    // Pumps while waiting, because a bare get() would block the thread that has to run the
    // command's posted work.
    pump_until([&] { return answer.wait_for(0ms) == std::future_status::ready; });
    std::string text = describe(answer.get());
    app.run_posted();  // the closing of the window
    return text;
  }

  CaptchaApp app;
  // Refers into app, so it must be declared after it.
  FakeCaptchaWindows& windows = app.fake_windows;
  const std::string bridge = "https://www.vendrix.example/captcha-bridge?return=vendrix-schedule%3A%2F%2Fcaptcha";
};

TEST_F(SolveCaptcha, RefusedAddressesOpenNothing) {
  // The first two fail to parse as absolute URLs, the last two parse but break the host rule;
  // loopback is refused because solve() asks for a release build.
  const std::pair<const char*, const char*> cases[] = {
      {"plain words", "error:The captcha bridge address is not a URL: relative URL without a base"},
      {"/captcha-bridge", "error:The captcha bridge address is not a URL: relative URL without a base"},
      {"https://evil.example/captcha-bridge", "error:The captcha bridge must be an www.vendrix.example page."},
      {"http://127.0.0.1:3001/captcha-bridge", "error:The captcha bridge must be an www.vendrix.example page."},
  };
  for (const auto& [address, error] : cases) {
    auto answer = solve(address);
    EXPECT_EQ(finish(answer), error);
  }
  EXPECT_EQ(windows.opened, 0);
}

TEST_F(SolveCaptcha, APassedCheckAnswersItsTokenAndClosesTheWindow) {
  auto answer = solve(bridge);
  pump_until([&] { return windows.opened == 1; });
  ASSERT_EQ(windows.windows.size(), 1u);
  EXPECT_EQ(windows.windows[0]->address, bridge);
  EXPECT_TRUE(windows.navigate(0, "https://www.vendrix.example/challenge/2"));
  // The escape %21 decodes to "!", as the answer below shows.
  EXPECT_FALSE(windows.navigate(0, "vendrix-schedule://captcha?token=abc%21"));
  EXPECT_FALSE(windows.navigate(0, "vendrix-schedule://captcha?error=cancelled")) << "blocked, though not read";
  EXPECT_EQ(finish(answer), R"(json:{"outcome":"token","token":"abc!"})");
  EXPECT_TRUE(windows.windows.empty());
}

TEST_F(SolveCaptcha, AWindowClosedByHandIsACancel) {
  auto answer = solve(bridge);
  pump_until([&] { return windows.opened == 1; });
  windows.destroy(0);
  EXPECT_EQ(finish(answer), R"(json:{"outcome":"cancelled"})");
}

TEST_F(SolveCaptcha, ASecondCheckCancelsTheFirstAndKeepsItsOwnWindow) {
  auto first = solve(bridge);
  pump_until([&] { return windows.opened == 1; });
  auto second = solve(bridge);
  pump_until([&] { return windows.opened == 2; });
  EXPECT_EQ(finish(first), R"(json:{"outcome":"cancelled"})");
  // The first check's clean-up must not close the second's window.
  ASSERT_EQ(windows.windows.size(), 1u);
  // Index 0 is the second check's window now, since the first record has been erased.
  EXPECT_FALSE(windows.navigate(0, "vendrix-schedule://captcha?error=captcha_failed"));
  EXPECT_EQ(finish(second), R"(json:{"outcome":"failed","reason":"captcha_failed"})");
}

TEST_F(SolveCaptcha, AWindowThatCannotOpenSaysWhy) {
  // Set before the check starts, because the command's attempt to open reads it.
  windows.open_failure = "no display";
  auto answer = solve(bridge);
  EXPECT_EQ(finish(answer), "error:The captcha window could not open: no display");
}

TEST(OutcomeChannelTest, EverySenderGoneWithoutAWordEndsTheWaitWithNothing) {
  auto channel = std::make_shared<OutcomeChannel>();
  auto a = channel->sender();
  auto b = channel->sender();
  auto received = std::async(std::launch::async, [channel] { return channel->receive(); });
  a.reset();
  // One sender is still alive, so the receiver has to go on waiting.
  EXPECT_EQ(received.wait_for(20ms), std::future_status::timeout);
  // With the last sender gone no outcome can come any more, and receive() returns empty instead of
  // blocking for good.
  b.reset();
  EXPECT_EQ(received.get(), std::nullopt);
}

}  // namespace
}  // namespace vendrix::shell
