#include "links/links.h"

#include "window/window.h"

namespace vendrix::shell {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_project_link(std::string_view url) {
  if (url.size() <= kProjectLinkPrefix.size() || url.size() > kMaxProjectLinkBytes) return false;
  for (std::size_t i = 0; i < kProjectLinkPrefix.size(); ++i) {
    if (ascii_lower(url[i]) != kProjectLinkPrefix[i]) return false;
  }
  return true;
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
  const nlohmann::json urls = nlohmann::json::parse(payload, nullptr, false);
  if (!urls.is_array()) return;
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
      link.swap(pending.link);
    }
    return link ? Answer::json(*link) : Answer::null();
  });
}

}  // namespace vendrix::shell
