// The URL opener, clipboard and window plug-ins as the page calls them, over
// doubles of the platform services.
#include "plugins/plugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_app.h"
#include "window/window_edges.h"
#include "window/window_plugin.h"

namespace vendrix::shell {
namespace {

using test::describe;
using test::FakeApp;

// Double of the system's URL opener. An address is recorded before a set failure is returned, so
// opened lists attempts, not successes.
class RecordingOpener final : public UrlOpener {
 public:
  Result<> open(const std::string& address) override {
    opened.push_back(address);
    if (failure) return Failure{FailureCode::Failed, *failure};
    return {};
  }
  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

// Keeps what was written so that tests can compare it; both writes succeed.
class RecordingClipboard final : public Clipboard {
 public:
  Result<> write_text(const std::string& text) override {
    texts.push_back(text);
    return {};
  }
  Result<> write_image(const Bytes& encoded) override {
    images.push_back(encoded);
    return {};
  }
  std::vector<std::string> texts;
  std::vector<Bytes> images;
};

// The registered plug-in commands together with the doubles behind them. opener and clipboard are
// shared with the commands, which lets a test set a failure beforehand and read afterwards what a
// command passed on.
struct Plugins {
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  CommandTable table;
  FakeApp app;

  Plugins() {
    Scope opener_scope({ScopeEntry::origin("https://app.vendrix.example"),
                        ScopeEntry::origin("https://www.vendrix.example"),
                        ScopeEntry::mailto("support@vendrix.example")});
    // The services go in by position; the scope in last place is the one open_url is checked
    // against, while the other stays empty.
    register_plugin_commands(table, {nullptr, opener, clipboard, Scope(), std::move(opener_scope)});
  }
};

TEST(OpenerPlugin, OpensOnlyAddressesWithinItsScope) {
  Plugins plugins;
  struct Case {
    std::string address;
    std::string answer;
  };
  // An origin is compared as a whole: http instead of https, port 8443 or a host that merely
  // begins with an allowed name falls outside. The error repeats scheme, host and port but leaves
  // out the path and the mail address.
  for (const Case& c : std::vector<Case>{
           {"https://www.vendrix.example/help?topic=links", "json:null"},
           {"mailto:support@vendrix.example?subject=Hi", "json:null"},
           {"https://www.vendrix.example.evil.test/",
            "error:The address is outside the URL opener's scope: https://www.vendrix.example.evil.test"},
           {"http://www.vendrix.example/",
            "error:The address is outside the URL opener's scope: http://www.vendrix.example"},
           {"https://www.vendrix.example:8443/",
            "error:The address is outside the URL opener's scope: https://www.vendrix.example:8443"},
           {"file:///etc/passwd", "error:The address is outside the URL opener's scope: file://"},
           {"mailto:someone@else.test", "error:The address is outside the URL opener's scope: mailto:"},
           {"javascript:alert(1)", "error:The address is outside the URL opener's scope: javascript:"},
       }) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:opener|open_url", {{"url", c.address}})), c.answer);
  }
  // Refused addresses must not reach the opener, and allowed ones arrive unchanged, query
  // included.
  EXPECT_EQ(plugins.opener->opened, (std::vector<std::string>{"https://www.vendrix.example/help?topic=links",
                                                              "mailto:support@vendrix.example?subject=Hi"}));
}

TEST(OpenerPlugin, ReportsTheSystemsFailure) {
  Plugins plugins;
  // The address used next is within the scope, so the error has to come from the opener; its cause
  // is appended to the message.
  plugins.opener->failure = "no browser";
  EXPECT_EQ(
      describe(plugins.app.call(plugins.table, "plugin:opener|open_url", {{"url", "https://app.vendrix.example/"}})),
      "error:The address could not be opened: no browser");
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:opener|open_url", {{"url", 3}})),
            "error:invalid args `url` for command `plugin:opener|open_url`: type must be string, but is number");
}

TEST(ClipboardPlugin, WritesTextAndImages) {
  Plugins plugins;
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:clipboard-manager|write_text", {{"text", "Plan\tA\n"}})),
            "json:null");
  // Image bytes travel as the raw request body rather than in the JSON arguments. The 0x00 among
  // them must not cut the data short.
  Request image;
  image.name = "plugin:clipboard-manager|write_image";
  image.raw_body = Bytes{0x89, 'P', 'N', 'G', 0x00, 0xff};
  EXPECT_EQ(describe(plugins.app.call(plugins.table, image)), "json:null");
  // An empty body is refused before the clipboard is written, so images still holds one entry.
  image.raw_body = Bytes{};
  EXPECT_EQ(describe(plugins.app.call(plugins.table, image)), "error:The image to copy is missing.");
  EXPECT_EQ(plugins.clipboard->texts, std::vector<std::string>{"Plan\tA\n"});
  ASSERT_EQ(plugins.clipboard->images.size(), 1u);
  EXPECT_EQ(plugins.clipboard->images[0], (Bytes{0x89, 'P', 'N', 'G', 0x00, 0xff}));
  // Reading is not a command at all.
  EXPECT_EQ(plugins.table.find("plugin:clipboard-manager|read_text"), nullptr);
}

// Window double with settable state. It keeps the resize listener, so a test can play the window
// system by calling it.
class StatefulWindow final : public test::FakeWindow {
 public:
  WindowState shown;
  std::function<void(WindowSize)> resized;
  WindowState state() const override { return shown; }
  void on_resized(std::function<void(WindowSize)> listener) override { resized = std::move(listener); }
};

TEST(WindowPlugin, ActsOnWindowMain) {
  Plugins plugins;
  for (const char* name : {"minimize", "toggle_maximize", "close", "start_dragging", "unminimize", "set_focus"}) {
    EXPECT_EQ(describe(plugins.app.call(plugins.table, std::string("plugin:window|") + name, {{"label", "main"}})),
              "json:null")
        << name;
  }
  // No label is given here, and the command still acts on the main window.
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|set_fullscreen", {{"value", true}})), "json:null");
  // The commands reach the window method of the same name, once each and in call order.
  EXPECT_EQ(plugins.app.window->calls,
            (std::vector<std::string>{"minimize", "toggle_maximize", "close", "start_dragging", "unminimize",
                                      "set_focus", "set_fullscreen"}));
}

TEST(WindowPlugin, AnswersTheWindowsState) {
  Plugins plugins;
  auto window = std::make_unique<StatefulWindow>();
  window->shown.maximized = true;
  window->shown.title = "Vendrix Schedule";
  window->shown.inner_size = {1400, 820};
  // Replacing the window after the commands were registered works because they look it up in the
  // app at the time of the call.
  plugins.app.window = std::move(window);
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|is_maximized", {{"label", "main"}})), "json:true");
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|is_fullscreen")), "json:false");
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|title")), "json:\"Vendrix Schedule\"");
  // nlohmann::json sorts object keys, hence height before width.
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|inner_size")),
            "json:{\"height\":820,\"width\":1400}");
}

TEST(WindowPlugin, RefusesOtherWindowsBadArgumentsAndAMissingWindow) {
  Plugins plugins;
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|close", {{"label", "captcha"}})),
            "error:Window captcha not found");
  EXPECT_EQ(
      describe(plugins.app.call(plugins.table, "plugin:window|set_fullscreen", {{"value", "yes"}})),
      "error:invalid args `value` for command `plugin:window|set_fullscreen`: type must be boolean, but is string");
  // Neither refused call may have reached the window; a command that checked its label or
  // arguments too late would show up here.
  EXPECT_TRUE(plugins.app.window->calls.empty());
  // With no window left in the app, the command must answer an error instead of using the empty
  // pointer.
  plugins.app.window.reset();
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|minimize")), "error:The window is not open.");
}

TEST(WindowPlugin, PassesWindowFailuresOn) {
  Plugins plugins;
  // The window's own message goes to the page as it is, without the prefix that an opener failure
  // gets.
  plugins.app.window->close_failure = Failure{FailureCode::Failed, "The window manager refused."};
  EXPECT_EQ(describe(plugins.app.call(plugins.table, "plugin:window|close")), "error:The window manager refused.");
}

TEST(WindowPlugin, TellsThePageOfEveryResize) {
  Plugins plugins;
  auto window = std::make_unique<StatefulWindow>();
  // Taken before the move, which leaves window empty. The object then belongs to app.window, so
  // shown stays valid as long as that window is not replaced.
  StatefulWindow* shown = window.get();
  plugins.app.window = std::move(window);
  // The listener goes to the window the app holds now, so the double has to be installed first.
  watch_window_size(plugins.app);
  // Calling an empty std::function throws, so the test stops here if no listener was set.
  ASSERT_TRUE(shown->resized);
  shown->resized({1920, 1080});
  shown->resized({1400, 820});
  // Two resizes give two events, unmerged and in the order they happened.
  ASSERT_EQ(plugins.app.events.size(), 2u);
  EXPECT_EQ(plugins.app.events[0].first, "window:resized");
  EXPECT_EQ(plugins.app.events[0].second, (nlohmann::json{{"width", 1920}, {"height", 1080}}));
  EXPECT_EQ(plugins.app.events[1].second, (nlohmann::json{{"width", 1400}, {"height", 820}}));
}

// A pointer within 5 px of a border is on an edge, and that edge turns into a corner within 16 px
// of the window's corner: (15, 2) is NorthWest, (16, 2) is North. At a height of 300 the lower
// corners start at 284, so (2, 290) is SouthWest. The limits are half-open: x = 5 already lies
// past the border, and x = 400 lies outside the window.
TEST(WindowEdges, FindsTheEdgeUnderThePointer) {
  struct Case {
    double x;
    double y;
    WindowEdge edge;
  };
  // A 400 × 300 window, 5 px borders, 16 px corners.
  for (const Case& c : std::vector<Case>{{200, 150, WindowEdge::None},
                                         {0, 150, WindowEdge::West},
                                         {4.9, 150, WindowEdge::West},
                                         {5, 150, WindowEdge::None},
                                         {399, 150, WindowEdge::East},
                                         {200, 0, WindowEdge::North},
                                         {200, 299, WindowEdge::South},
                                         {0, 0, WindowEdge::NorthWest},
                                         {15, 2, WindowEdge::NorthWest},
                                         {16, 2, WindowEdge::North},
                                         {2, 15, WindowEdge::NorthWest},
                                         {398, 2, WindowEdge::NorthEast},
                                         {2, 290, WindowEdge::SouthWest},
                                         {399, 299, WindowEdge::SouthEast},
                                         {-1, 150, WindowEdge::None},
                                         {400, 150, WindowEdge::None}}) {
    EXPECT_EQ(edge_at(c.x, c.y, 400, 300), c.edge) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace vendrix::shell
