/*
 * Checks how project links are judged, stored and handed to the page. Two tables run
 * is_project_link over single strings; the other tests use a FakeApp and a CommandTable to follow
 * a link from accept_project_link, or from the deep-link plug-in, into a single pending slot.
 * Accepting a link emits an event without the link in it and raises the window; the page then
 * collects the link with take_pending_link, which empties the slot. register_link_commands has to
 * run before that command can be called.
 */
#include "links/links.h"

#include <gtest/gtest.h>

#include "support/fake_app.h"

namespace vendrix::shell {
namespace {

using test::describe;

// 27 characters long, which the length rows below subtract to reach an exact total.
const std::string kPrefix = "vendrix-schedule://project/";

TEST(ProjectLinks, WhichLinksTheShellKeeps) {
  struct Case {
    std::string url;
    bool kept;
  };
  // The length limit covers the whole link: 512 - 27 = 485 letters after the prefix make 512 and
  // pass, one more is refused. A 65-letter id passes, so the id's own length is not judged here.
  const Case cases[] = {
      {kPrefix, false},  // the bare prefix
      {kPrefix + "abc", true},
      {"VENDRIX-SCHEDULE://PROJECT/abc", true},
      {kPrefix + "abc/?org=o1#top", true},
      {kPrefix + std::string(65, 'a'), true},  // the page checks the id
      {kPrefix + std::string(512 - kPrefix.size(), 'a'), true},
      {kPrefix + std::string(513 - kPrefix.size(), 'a'), false},
      {"vendrix-schedule://captcha?token=t", false},
      {"vendrix-schedule:/project/abc", false},
      {"/home/ann/plan.xml", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_project_link(c.url), c.kept) << c.url;
}

// A link is read strictly where it enters: the shape the page expects, and
// escapes that decode to printable text only.
TEST(ProjectLinks, TheShellReadsALinkStrictly) {
  struct Case {
    std::string url;
    bool kept;
  };
  // Escapes are judged by what they decode to: %C3%A9 is one printable character, while %C2%85 is
  // valid UTF-8 for a control character and is refused. In the path even a plain letter may not be
  // escaped, so a%62c fails although it would decode to abc.
  const Case cases[] = {
      {kPrefix + "abc", true},
      {kPrefix + "A_z-9", true},
      {kPrefix + "abc/", true},
      {kPrefix + "abc?org=o1", true},
      {kPrefix + "abc/?org=o1&x=a%20b+c#top", true},
      {kPrefix + "abc#", true},
      {kPrefix + "abc?org=%C3%A9", true},
      {"Vendrix-Schedule://Project/abc", true},
      // Path shape.
      {kPrefix + "/abc", false},
      {kPrefix + "abc//", false},
      {kPrefix + "abc/def", false},
      {kPrefix + "a.b", false},
      {kPrefix + "a%62c", false},
      {kPrefix + "?org=o1", false},
      {kPrefix + "abc/../x", false},
      {"vendrix-schedule://project:80/abc", false},
      {"vendrix-schedule://user@project/abc", false},
      {"vendrix-schedule:project/abc", false},
      {"vendrix-schedulex://project/abc", false},
      // Query and fragment.
      {kPrefix + "abc?org=o1#a#b", false},
      {kPrefix + "abc?org=%00", false},
      {kPrefix + "abc?org=%0A", false},
      {kPrefix + "abc?org=%1f", false},
      {kPrefix + "abc?org=%7F", false},
      {kPrefix + "abc?org=%C2%85", false},
      {kPrefix + "abc?org=%zz", false},
      {kPrefix + "abc?org=%4", false},
      {kPrefix + "abc?org=%FF", false},
      {kPrefix + "abc#%00", false},
      // Raw bytes a link never holds.
      {kPrefix + "abc?org=a b", false},
      {kPrefix + "abc\n", false},
      {kPrefix + std::string("abc\0", 4), false},
      {kPrefix + "abc?org=\xC3\xA9", false},
      {" " + kPrefix + "abc", false},
      {kPrefix + "abc\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_project_link(c.url), c.kept) << c.url;
}

TEST(ProjectLinks, AcceptedLinkWaitsForThePageAndBringsTheWindowForward) {
  test::FakeApp app;
  CommandTable table;
  register_link_commands(table);

  // A refused link leaves no trace: no event and no window call.
  accept_project_link(app, "vendrix-schedule://captcha?x=1");
  EXPECT_TRUE(app.events.empty());
  EXPECT_TRUE(app.window->calls.empty());

  accept_project_link(app, kPrefix + "first");
  accept_project_link(app, kPrefix + "second");  // the newer one replaces it
  ASSERT_EQ(app.events.size(), 2u);
  EXPECT_EQ(app.events[0], std::make_pair(std::string("schedule:project-link"), nlohmann::json()));
  EXPECT_EQ(app.window->calls,
            (std::vector<std::string>{"show", "unminimize", "set_focus", "show", "unminimize", "set_focus"}));
  EXPECT_EQ(describe(app.call(table, "take_pending_link")), "json:\"" + kPrefix + "second\"");
  EXPECT_EQ(describe(app.call(table, "take_pending_link")), "json:null");
}

TEST(ProjectLinks, StartLinkAndLaterLinksThroughThePlugIn) {
  test::FakeApp app;
  CommandTable table;
  register_link_commands(table);
  // The start arguments are handed over before register_deep_links, so that the link among them is
  // already pending for the first take.
  app.links.take_start_arguments({"vendrix-schedule", kPrefix + "start"});
  register_deep_links(app);
  EXPECT_EQ(describe(app.call(table, "take_pending_link")), "json:\"" + kPrefix + "start\"");

  // A second launch with a lone link hands it over twice: once through the
  // plug-in, once with every argument. The page still gets it once.
  const std::vector<std::string> args = {"vendrix-schedule", kPrefix + "again"};
  app.links.handle_second_launch(args);
  for (const std::string& arg : args) accept_project_link(app, arg);
  // One event for the start link and two for the repeated one. The program name in args is no link
  // and adds none.
  EXPECT_EQ(app.events.size(), 3u);
  EXPECT_EQ(describe(app.call(table, "take_pending_link")), "json:\"" + kPrefix + "again\"");
  EXPECT_EQ(describe(app.call(table, "take_pending_link")), "json:null");

  // Payloads that are not a list of texts are ignored whole.
  for (const char* payload : {"not json", "{\"a\":1}", "[\"vendrix-schedule://project/x\", 5]"}) {
    // The last payload starts with a valid link, yet the number after it spoils the list, so the
    // slot stays empty.
    on_deep_link_event(app, payload);
  }
  EXPECT_EQ(describe(app.call(table, "take_pending_link")), "json:null");
}

}  // namespace
}  // namespace vendrix::shell
