/*
 * Drives the credential and sign-in commands through a command table, the way a page calls them,
 * and compares answers in the text form that describe() gives them. Before each test the fixture
 * registers the commands and installs an in-memory store, which is the state the commands share;
 * afterwards it uninstalls that store. Token tests write through save_token and read back through
 * load_token or straight from the store. Listener tests make a real HTTP request over loopback:
 * the command that waits for the redirect blocks on a second thread while the test thread plays
 * the browser or cancels.
 */
#include "auth/auth_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "memory_store.h"
#include "plugins/curl_transport.h"
#include "secure_store.h"
#include "support/fake_app.h"

namespace vendrix::shell {
namespace {

using test::describe;
using namespace std::chrono_literals;

// The negative expires_at must come back as it went in: an expiry in the past is no reason to
// refuse or drop the token.
const char* const kTokenArgs =
    R"({"token":{"access_token":"at","expires_at":-5,"org_id":"org-1","org_name":"Northwind","user_id":"u",)"
    R"("email":"a@example.test","client_id":"c","scope":"dropped"}})";
// The comparison is on the whole text, so member order counts: the keys stand in alphabetical
// order, not in the order kTokenArgs gives them.
const char* const kTokenAnswer =
    R"(json:{"access_token":"at","client_id":"c","email":"a@example.test","expires_at":-5,"org_id":"org-1",)"
    R"("org_name":"Northwind","user_id":"u"})";

class AuthCommands : public testing::Test {
 protected:
  // The store is installed by a free function and not owned by the fixture, so TearDown has to
  // take it out again.
  void SetUp() override {
    register_auth_commands(table);
    auth::install_secure_store(memory);
  }
  // Runs after a failed ASSERT too, so the next test does not start on this one's store.
  // WithoutAStoreEveryCredentialCommandSaysSo has uninstalled by then, so a second uninstall must
  // be harmless.
  void TearDown() override { auth::uninstall_secure_store("test over"); }

  // A request as the channel reads it: arguments as text and as a value.
  Answer call_text(const std::string& name, const std::string& args_text) {
    Request request;
    request.name = name;
    request.args_text = args_text;
    // Parsing keeps one of two equal members, so a repeated member shows only in args_text; both
    // forms are filled for that reason. The text must be valid JSON, since parse throws otherwise.
    request.args = nlohmann::json::parse(args_text);
    return app.call(table, request);
  }

  // Held here as well as by the installed store, so a test can inspect the entries directly, even
  // after uninstalling.
  std::shared_ptr<auth::MemoryStore> memory = std::make_shared<auth::MemoryStore>();
  test::FakeApp app;
  CommandTable table;
};

TEST_F(AuthCommands, ASignInStoresTheTokenAndSelectsItsOrganization) {
  EXPECT_EQ(describe(app.call(table, "get_active_org")), "json:null");
  EXPECT_EQ(describe(app.call(table, "load_token", {{"orgId", "org-1"}})), "json:null");
  EXPECT_EQ(describe(call_text("save_token", kTokenArgs)), "json:null");
  EXPECT_EQ(describe(app.call(table, "set_active_org", {{"orgId", "org-1"}})), "json:null");
  EXPECT_EQ(describe(app.call(table, "get_active_org")), "json:\"org-1\"");
  // The member the record does not know is not kept.
  EXPECT_EQ(describe(app.call(table, "load_token", {{"orgId", "org-1"}})), kTokenAnswer);
  // Looks at the stored text itself, because load_token alone could hide an extra member that had
  // been written. An absent entry makes value() throw, which also fails the test.
  EXPECT_EQ(memory->read("com.vendrix.schedule", "org-1").value.value().find("scope"), std::string::npos);

  // Signing out: the token of the active organization, then the selection.
  EXPECT_EQ(describe(app.call(table, "clear_token", {{"orgId", "org-1"}})), "json:null");
  EXPECT_EQ(describe(app.call(table, "clear_active_org")), "json:null");
  // Signing out a second time finds nothing to delete and still answers null, not an error.
  EXPECT_EQ(describe(app.call(table, "clear_token", {{"orgId", "org-1"}})), "json:null");
  EXPECT_EQ(describe(app.call(table, "clear_active_org")), "json:null");
  EXPECT_EQ(memory->size(), 0u);
}

// In the array form position stands for the name: access_token, expires_at, org_id, org_name,
// user_id, email, client_id. The values match kTokenArgs, so loading must give the same object.
TEST_F(AuthCommands, TheTokenArgumentTakesTheArrayForm) {
  EXPECT_EQ(describe(call_text("save_token", R"({"token":["at",-5,"org-1","Northwind","u","a@example.test","c"]})")),
            "json:null");
  EXPECT_EQ(describe(app.call(table, "load_token", {{"orgId", "org-1"}})), kTokenAnswer);
}

struct RefusedToken {
  const char* args;
  const char* error;
};

TEST_F(AuthCommands, AMalformedTokenIsRefusedBeforeTheStoreIsTouched) {
  // The tail of a token object, starting with a comma and closing the inner brace; each case
  // supplies the opening members and the last outer brace.
  const std::string rest = R"(,"org_id":"o","org_name":"N","user_id":"","email":"","client_id":"c"})";
  const std::string malformed =
      "error:invalid args `token` for command `save_token`: expected a StoredToken: an object or an array of "
      "access_token, expires_at (a 64-bit integer), org_id, org_name, user_id, email and client_id";
  // Each case breaks one rule: no token key, a repeated member, a fraction, 9223372036854775808
  // (one above the largest signed 64-bit integer), no expires_at, six array elements instead of
  // seven, and a bare string.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "error:invalid args `token` for command `save_token`: command save_token missing required key token"},
      {R"({"token":{"access_token":"a","access_token":"b","expires_at":1)" + rest + "}",
       "error:invalid args `token` for command `save_token`: a member is given twice"},
      {R"({"token":{"access_token":"a","expires_at":1.5)" + rest + "}", malformed},
      {R"({"token":{"access_token":"a","expires_at":9223372036854775808)" + rest + "}", malformed},
      {R"({"token":{"access_token":"a")" + rest + "}", malformed},
      {R"({"token":["a",1,"o","N","",""]})", malformed},
      {R"({"token":"a"})", malformed},
  };
  for (const auto& [args, error] : cases) EXPECT_EQ(describe(call_text("save_token", args)), error) << args;
  EXPECT_EQ(memory->size(), 0u);
}

TEST_F(AuthCommands, AStoredTextThatIsNoTokenAnswersNull) {
  // write() reports failure through a value that tests true, hence ASSERT_FALSE for success.
  ASSERT_FALSE(memory->write("com.vendrix.schedule", "org-1", R"({"access_token":"cut)"));
  EXPECT_EQ(describe(app.call(table, "load_token", {{"orgId", "org-1"}})), "json:null");
  // Loading leaves the unreadable entry in place, neither deleted nor rewritten.
  EXPECT_EQ(memory->read("com.vendrix.schedule", "org-1").value, R"({"access_token":"cut)");
}

TEST_F(AuthCommands, WithoutAStoreEveryCredentialCommandSaysSo) {
  // The reason given here is what follows the colon in each answer. The arguments below are all
  // well formed, so the missing store is the one thing left to complain about.
  auth::uninstall_secure_store("no Secret Service on the bus");
  const std::string expected = "error:Could not open the secure store: no Secret Service on the bus";
  EXPECT_EQ(describe(app.call(table, "get_active_org")), expected);
  EXPECT_EQ(describe(app.call(table, "set_active_org", {{"orgId", "o"}})), expected);
  EXPECT_EQ(describe(app.call(table, "clear_active_org")), expected);
  EXPECT_EQ(describe(app.call(table, "load_token", {{"orgId", "o"}})), expected);
  EXPECT_EQ(describe(call_text("save_token", kTokenArgs)), expected);
  EXPECT_EQ(describe(app.call(table, "clear_token", {{"orgId", "o"}})), expected);
}

TEST_F(AuthCommands, ArgumentsAreCheckedByType) {
  EXPECT_EQ(describe(app.call(table, "load_token", {{"orgId", 7}})),
            "error:invalid args `orgId` for command `load_token`: type must be string, but is number");
  EXPECT_EQ(describe(app.call(table, "set_active_org")),
            "error:invalid args `orgId` for command `set_active_org`: command set_active_org missing required key "
            "orgId");
}

// The browser's part, with the shell's own HTTP client: answers the status.
int get_callback(std::uint16_t port, const std::string& target) {
  CurlTransport browser;
  CancelFlag cancelled{false};
  auto outcome =
      browser.send(HttpRequest{"GET", "http://127.0.0.1:" + std::to_string(port) + target, {}, {}}, cancelled);
  // Zero is no HTTP status, so a request that fails in transport cannot pass for the expected 200.
  return outcome.ok() ? outcome.value().status : 0;
}

TEST_F(AuthCommands, TheListenerCommandsCarryARedirectToThePage) {
  Answer started = app.call(table, "start_oauth_listener");
  ASSERT_TRUE(started.is_json()) << describe(started);
  auto port = started.json_value()["port"].get<std::uint16_t>();
  EXPECT_EQ(started.json_value()["redirectUri"], "http://127.0.0.1:" + std::to_string(port) + "/oauth/callback");

  // The command blocks until the redirect arrives, so it needs its own thread. Nothing orders that
  // thread against the request below, so a callback that comes before the wait has begun must be
  // delivered too.
  auto awaited = std::async(std::launch::async, [this] { return app.call(table, "await_oauth_redirect"); });
  EXPECT_EQ(get_callback(port, "/oauth/callback?code=x&state=y"), 200);
  EXPECT_EQ(describe(awaited.get()),
            "json:\"http://127.0.0.1:" + std::to_string(port) + "/oauth/callback?code=x&state=y\"");
  // Delivering the redirect ends the sign-in, so a second wait has nothing to wait for.
  EXPECT_EQ(describe(app.call(table, "await_oauth_redirect")), "error:No sign-in is in progress.");
}

TEST_F(AuthCommands, ALateCleanUpNamingAnOldPortDoesNotEndTheNewSignIn) {
  auto old_port = app.call(table, "start_oauth_listener").json_value()["port"].get<int>();
  EXPECT_EQ(describe(app.call(table, "cancel_oauth_listener")), "json:null");
  EXPECT_EQ(describe(app.call(table, "await_oauth_redirect")), "error:No sign-in is in progress.");

  auto new_port = app.call(table, "start_oauth_listener").json_value()["port"].get<std::uint16_t>();
  EXPECT_EQ(describe(app.call(table, "cancel_oauth_listener", {{"port", old_port}})), "json:null");
  auto awaited = std::async(std::launch::async, [this] { return app.call(table, "await_oauth_redirect"); });
  // Gives the second thread time to enter the command, and a wrongly cancelled wait time to
  // return.
  std::this_thread::sleep_for(300ms);
  // The message is built only if the check fails, that is when the future is ready, so get() does
  // not block there.
  ASSERT_EQ(awaited.wait_for(0ms), std::future_status::timeout) << describe(awaited.get());
  // With the current port the same command does end the wait, which shows that the port made the
  // difference above.
  EXPECT_EQ(describe(app.call(table, "cancel_oauth_listener", {{"port", new_port}})), "json:null");
  EXPECT_EQ(describe(awaited.get()), "error:SIGN_IN_CANCELLED");
}

}  // namespace
}  // namespace vendrix::shell
