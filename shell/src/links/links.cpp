/*
 * Checks project links, holds the newest accepted one and hands it to the page. The start-up link
 * and those of later launches both end in accept_project_link, which stores the link before it
 * emits the event. The event carries no link: take_pending_link hands it over and empties the
 * slot, so a newer link replaces one not yet taken.
 */
#include "links/links.h"

#include <algorithm>
#include <optional>

#include "files/paths.h"  // percent_decode
#include "window/window.h"

namespace vendrix::shell {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded, so prefix must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The characters a query or fragment may hold as they are; anything else
// must come escaped.
bool is_uri_text_char(char c) {
  return is_project_id_char(c) || std::string_view("._~!$&'()*+,;=:@/?%").find(c) != std::string_view::npos;
}

// A control character, C0, DEL or C1, in valid UTF-8 text.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // UTF-8 writes C1 controls as C2 followed by 80 to 9F: C2 85 is refused, while C2 A0, the
    // no-break space, passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// A query or fragment whose escapes decode to printable text.
bool reads_as_text(std::string_view part) {
  if (!std::all_of(part.begin(), part.end(), is_uri_text_char)) return false;
  const std::optional<std::string> decoded = percent_decode(part);
  return decoded && !has_control_character(*decoded);
}

}  // namespace

bool is_project_id_char(char c) { return c != '\0' && kProjectIdChars.find(c) != std::string_view::npos; }

bool is_project_link(std::string_view url) {
  // The prefix alone is refused here too, as no id could follow it.
  if (url.size() <= kProjectLinkPrefix.size() || url.size() > kMaxProjectLinkBytes) return false;
  if (!starts_with_ignoring_case(url, kProjectLinkPrefix)) return false;
  std::string_view rest = url.substr(kProjectLinkPrefix.size());
  // find_first_not_of answers npos when the id runs to the end; min turns that into the length,
  // which remove_prefix needs.
  const std::size_t id_end = std::min(rest.find_first_not_of(kProjectIdChars), rest.size());
  if (id_end == 0) return false;
  rest.remove_prefix(id_end);
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string_view query;
  std::string_view fragment;
  if (!rest.empty() && rest.front() == '?') {
    const std::size_t hash = rest.find('#');
    // For "?a=1#b" hash is 4, so the query is the 3 characters "a=1", and removing 3 + 1 leaves
    // "#b" for the next step.
    query = rest.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1);
    rest.remove_prefix(query.size() + 1);
  }
  if (!rest.empty() && rest.front() == '#') {
    fragment = rest.substr(1);
    rest = {};
  }
  return rest.empty() && reads_as_text(query) && reads_as_text(fragment);
}

void accept_project_link(App& app, std::string_view url) {
  if (!is_project_link(url)) return;
  {
    PendingLink& pending = app.state().pending_link;
    std::lock_guard lock(pending.mutex);
    pending.link = std::string(url);
  }
  // A page that is not listening yet takes the link when its first screen starts.
  (void)app.emit(kProjectLinkEvent, nullptr);
  show_main_window(app);
}

void on_deep_link_event(App& app, const std::string& payload) {
  // With exceptions off, unreadable text gives a discarded value, which is not an array.
  const nlohmann::json urls = nlohmann::json::parse(payload, nullptr, false);
  if (!urls.is_array()) return;
  // The whole list is checked before any link is accepted, so one element that is not a string
  // leaves the pending link as it was.
  for (const nlohmann::json& url : urls) {
    if (!url.is_string()) return;
  }
  for (const nlohmann::json& url : urls) accept_project_link(app, url.get<std::string>());
}

void register_deep_links(App& app) {
  if (auto links = app.deep_links().current()) {
    for (const std::string& link : *links) accept_project_link(app, link);
  }
  app.deep_links().listen([&app](const std::string& payload) { on_deep_link_event(app, payload); });
}

void register_link_commands(CommandTable& table) {
  table.add_ui("take_pending_link", [](App& app, const Request&) {
    PendingLink& pending = app.state().pending_link;
    std::optional<std::string> link;
    {
      std::lock_guard lock(pending.mutex);
      // The swap empties the slot under the lock, so a second call answers null until another link
      // arrives.
      link.swap(pending.link);
    }
    return link ? Answer::json(*link) : Answer::null();
  });
}

}  // namespace vendrix::shell
