// The HTTP client's and the URL opener's scopes: hosts, schemes and ports
// compared as parsed values, and redirects checked hop by hop.

#include "lib/scopes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/build_settings.h"
#include "lib/permissions.h"

namespace vendrix::shell {
namespace {

struct Case {
  std::string address;
  bool http;
  bool opener;
};

TEST(Scopes, AddressesAreComparedByParsedSchemeHostAndPort) {
  const Scope http = http_scope();
  const Scope opener = opener_scope();
  const std::vector<Case> cases = {
      {"https://api.vendrix.example/api/public/schedule/convert", true, false},
      {"https://api.vendrix.example", true, false},
      {"https://API.Vendrix.Example/x", true, false},
      {"https://api.vendrix.example:443/x", true, false},
      {"https://api.vendrix.example:/x", true, false},
      {"https://auth.vendrix.example/oauth/authorize?x=1", true, true},
      {"https://app.vendrix.example/projects/1", false, true},
      {"https://www.vendrix.example/tools/schedule-health-check?analysisId=1&t=2", false, true},
      {"mailto:support@vendrix.example", false, true},
      {"mailto:Support@Vendrix.Example?subject=Hello", false, true},
      // Look-alike hosts.
      {"https://api.vendrix.example.evil.com/x", false, false},
      {"https://evilvendrix.example/", false, false},
      {"https://api.vendrix.example./x", false, false},
      {"https://xapi.vendrix.example/x", false, false},
      {"https://vendrix.example/x", false, false},
      {"https://api-vendrix.example/x", false, false},
      // Credentials in front of the host.
      {"https://api.vendrix.example@evil.com/x", false, false},
      {"https://evil.com@api.vendrix.example/x", false, false},
      {"https://api.vendrix.example:443@evil.com/", false, false},
      {"https://user:pass@www.vendrix.example/", false, false},
      // Tricks a browser reads differently from a plain parser.
      {"https://api.vendrix.example\\@evil.com/", false, false},
      {"https://evil.com\\api.vendrix.example/", false, false},
      {"https://api.vendrix.example%2eevil.com/", false, false},
      {"https://api.vendrix.example%40evil.com/", false, false},
      {"https://api.vendrix.example /x", false, false},
      {" https://api.vendrix.example/x", false, false},
      {"https://api.vendrix.example\t/x", false, false},
      // Schemes and ports.
      {"http://api.vendrix.example/x", false, false},
      {"http://www.vendrix.example/", false, false},
      {"wss://api.vendrix.example/x", false, false},
      {"https://api.vendrix.example:8443/x", false, false},
      {"https://api.vendrix.example:80/x", false, false},
      {"https://api.vendrix.example:99999/x", false, false},
      {"https://api.vendrix.example:44a3/x", false, false},
      {"//api.vendrix.example/x", false, false},
      {"api.vendrix.example/x", false, false},
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", false, false},
      {"", false, false},
      // The support mailbox only, one recipient.
      {"mailto:support@vendrix.example,other@evil.com", false, false},
      {"mailto:other@evil.com", false, false},
      {"mailto:support@vendrix.example.evil.com", false, false},
      {"mailto://support@vendrix.example", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(http.allows(c.address), c.http) << "http " << c.address;
    EXPECT_EQ(opener.allows(c.address), c.opener) << "opener " << c.address;
  }
}

// A mail address may name the support mailbox and nothing else: a subject and
// a body may be filled in for the user to read before sending, but no further
// recipient and nothing the mail program would attach.
TEST(Scopes, MailAddressesNameOneRecipient) {
  const Scope opener = opener_scope();
  struct MailCase {
    std::string address;
    bool opens;
  };
  const std::string to = "mailto:support@vendrix.example";
  const MailCase cases[] = {
      {to, true},
      {to + "?subject=Vendrix%20Schedule%20feedback", true},
      {to + "?subject=Hi&body=%0A%0A---%0AVendrix%20Schedule%201.0%20on%20Linux", true},
      {to + "?BODY=text&Subject=x", true},
      {to + "?", true},
      {to + "?cc=other@evil.com", false},
      {to + "?subject=Hi&bcc=other@evil.com", false},
      {to + "?CC=other@evil.com", false},
      {to + "?%63c=other@evil.com", false},
      {to + "?to=other@evil.com", false},
      {to + "?attach=/home/ann/.ssh/id_rsa", false},
      {to + "?attachment=/etc/passwd", false},
      {to + "?in-reply-to=x", false},
      {to + "?subject=a&subject=b", false},
      {to + "?subject", false},
      {to + "?subject=Hi&", false},
      {to + "?&subject=Hi", false},
      {to + "?subject=%zz", false},
      {to + "#x", false},
      {"mailto:?to=support@vendrix.example", false},
      {"mailto:support@vendrix.example%2Cother@evil.com", false},
  };
  for (const MailCase& c : cases) EXPECT_EQ(opener.allows(c.address), c.opens) << c.address;
}

TEST(Scopes, LoopbackEntriesExistOnlyInDevelopmentBuilds) {
  const Scope http = http_scope();
  const Scope opener = opener_scope();
  const bool dev = settings::kDevelopmentBuild;
  EXPECT_EQ(http.allows("http://localhost:3001/api/projects"), dev);
  EXPECT_EQ(http.allows("http://127.0.0.1:3001/api/projects"), dev);
  EXPECT_FALSE(http.allows("http://localhost:3002/api/projects"));
  EXPECT_FALSE(http.allows("https://localhost:3001/api/projects"));
  EXPECT_FALSE(http.allows("http://localhost/api/projects"));
  EXPECT_EQ(opener.allows("http://localhost:5173/"), dev);
  EXPECT_FALSE(opener.allows("https://localhost:5173/"));
  EXPECT_FALSE(opener.allows("http://localhost.evil.com:5173/"));
}

TEST(Scopes, EntryKindsMatchAsDeclared) {
  const Scope scope({ScopeEntry::origin("https://a.example"), ScopeEntry::origin("https://b.example:8443"),
                     ScopeEntry::origin_with_port("http", "localhost", 3001), ScopeEntry::any_port("http", "[::1]")});
  EXPECT_TRUE(scope.allows("https://a.example/"));
  EXPECT_FALSE(scope.allows("https://a.example:8443/"));
  EXPECT_TRUE(scope.allows("https://b.example:8443/x"));
  EXPECT_FALSE(scope.allows("https://b.example/x"));
  EXPECT_TRUE(scope.allows("http://localhost:3001/x"));
  EXPECT_FALSE(scope.allows("http://localhost:3000/x"));
  EXPECT_TRUE(scope.allows("http://[::1]:1/x"));
  EXPECT_TRUE(scope.allows("http://[::1]/x"));
  EXPECT_FALSE(scope.allows("http://[::2]/x"));
}

TEST(Scopes, EveryRedirectHopIsChecked) {
  const Scope http = http_scope();
  auto from = parse_url("https://api.vendrix.example/api/public/schedule/jobs/7?x=1");
  ASSERT_TRUE(from);
  struct Redirect {
    std::string location;
    std::string followed;  // empty: refused
  };
  const std::vector<Redirect> cases = {
      {"/api/public/schedule/jobs/7/result", "https://api.vendrix.example/api/public/schedule/jobs/7/result"},
      {"result", "https://api.vendrix.example/api/public/schedule/jobs/result"},
      {"../../x", "https://api.vendrix.example/api/public/x"},
      {"/a/./b/../c", "https://api.vendrix.example/a/c"},
      {"?page=2", "https://api.vendrix.example/api/public/schedule/jobs/7?page=2"},
      {"https://auth.vendrix.example/login", "https://auth.vendrix.example/login"},
      {"//auth.vendrix.example/login", "https://auth.vendrix.example/login"},
      {"https://evil.com/", ""},
      {"//evil.com/x", ""},
      {"//api.vendrix.example.evil.com/x", ""},
      {"http://api.vendrix.example/x", ""},
      {"https://api.vendrix.example@evil.com/", ""},
      {"https://api.vendrix.example:8443/", ""},
      {"\\\\evil.com/x", ""},
      {"javascript:alert(1)", ""},
  };
  for (const Redirect& c : cases) {
    auto followed = http.follow_redirect(*from, c.location);
    EXPECT_EQ(followed ? followed->to_string() : "", c.followed) << c.location;
  }
  // A chain: in scope, out of scope, and the second hop is refused.
  auto hop = http.follow_redirect(*from, "https://auth.vendrix.example/a");
  ASSERT_TRUE(hop);
  EXPECT_FALSE(http.follow_redirect(*hop, "https://evil.com/b"));
}

TEST(Permissions, TheTableGrantsThePluginSetsOfThisBuildToWindowMainOnly) {
  const PermissionTable table;
  EXPECT_EQ(table.size(), 110u);
  for (const char* allowed : {"plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|close",
                              "plugin:window|start_dragging", "plugin:window|is_maximized", "plugin:event|listen",
                              "plugin:clipboard-manager|write_text", "plugin:clipboard-manager|write_image",
                              "plugin:http|fetch", "plugin:opener|open_url", "plugin:app|version"}) {
    EXPECT_TRUE(table.allows(allowed, "main")) << allowed;
    EXPECT_FALSE(table.allows(allowed, "captcha")) << allowed;
  }
  // No updater in this build; no clipboard reading, dialogs or deep links for the page.
  for (const char* refused : {"plugin:updater|check", "plugin:updater|download_and_install", "plugin:process|restart",
                              "plugin:clipboard-manager|read_text", "plugin:dialog|open", "plugin:dialog|save",
                              "plugin:deep-link|get_current", "plugin:window|set_always_on_top", "plugin:window|create",
                              "plugin:http|fetch ", "plugin:HTTP|fetch", "app_version"}) {
    EXPECT_FALSE(table.allows(refused, "main")) << refused;
  }
  EXPECT_EQ(table.scope_of("plugin:http|fetch_send"), table.scope_of("plugin:http|fetch"));
  ASSERT_NE(table.scope_of("plugin:http|fetch"), nullptr);
  EXPECT_TRUE(table.scope_of("plugin:http|fetch")->allows("https://api.vendrix.example/x"));
  EXPECT_FALSE(table.scope_of("plugin:http|fetch")->allows("https://www.vendrix.example/x"));
  ASSERT_NE(table.scope_of("plugin:opener|open_url"), nullptr);
  EXPECT_TRUE(table.scope_of("plugin:opener|open_url")->allows("https://www.vendrix.example/x"));
  EXPECT_EQ(table.scope_of("plugin:window|minimize"), nullptr);
}

}  // namespace
}  // namespace vendrix::shell
