#include "lib/scopes.h"

#include "files/paths.h"  // percent_decode
#include "lib/build_settings.h"

namespace vendrix::shell {
namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

constexpr std::string_view kLoopbackHosts[] = {"localhost", "127.0.0.1", "[::1]"};

// The fields of a mail address the user reads before sending: a subject and a
// body, each once. Any other field would add a recipient the user may never
// see (cc, bcc, to) or something of the user's own (an attachment).
bool only_fields_the_user_reads(std::string_view query) {
  bool subject = false;
  bool body = false;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view field = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (amp != std::string_view::npos && query.empty()) return false;  // a trailing "&"
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos || !percent_decode(field.substr(equals + 1))) return false;
    // Field names may be escaped and are compared without regard to case.
    std::optional<std::string> name = percent_decode(field.substr(0, equals));
    if (!name) return false;
    bool* seen = equal_ignoring_ascii_case(*name, "subject") ? &subject
                 : equal_ignoring_ascii_case(*name, "body")  ? &body
                                                             : nullptr;
    if (seen == nullptr || *seen) return false;
    *seen = true;
  }
  return true;
}

}  // namespace

ScopeEntry ScopeEntry::origin(std::string_view origin) {
  // The origins are compile-time settings; one that does not read is a
  // build mistake and matches nothing.
  auto url = parse_url(origin);
  if (!url) return ScopeEntry{};
  ScopeEntry entry{url->scheme, url->host, Port::Default, 0};
  if (url->port) {
    entry.port_rule = Port::Exact;
    entry.port = *url->port;
  }
  return entry;
}

ScopeEntry ScopeEntry::origin_with_port(std::string_view scheme, std::string_view host, std::uint16_t port) {
  return ScopeEntry{std::string(scheme), std::string(host), Port::Exact, port};
}

ScopeEntry ScopeEntry::any_port(std::string_view scheme, std::string_view host) {
  return ScopeEntry{std::string(scheme), std::string(host), Port::Any, 0};
}

ScopeEntry ScopeEntry::mailto(std::string_view address) {
  return ScopeEntry{"mailto", std::string(address), Port::Default, 0};
}

bool ScopeEntry::matches(const Url& url) const {
  if (scheme.empty() || url.scheme != scheme) return false;
  if (scheme == "mailto") {
    // One recipient exactly; a subject and a body may follow.
    return !url.has_authority && !url.fragment && equal_ignoring_ascii_case(url.path, host) &&
           (!url.query || only_fields_the_user_reads(*url.query));
  }
  // Credentials in an address only serve to disguise its host.
  if (!url.has_authority || url.userinfo || url.host != host) return false;
  switch (port_rule) {
    case Port::Any:
      return true;
    case Port::Exact:
      return url.effective_port() == port;
    case Port::Default: {
      Url bare;
      bare.scheme = url.scheme;
      return url.effective_port().has_value() && url.effective_port() == bare.effective_port();
    }
  }
  return false;
}

bool Scope::allows(const Url& url) const {
  for (const ScopeEntry& entry : entries_) {
    if (entry.matches(url)) return true;
  }
  return false;
}

bool Scope::allows(std::string_view address) const {
  auto url = parse_url(address);
  return url && allows(*url);
}

std::optional<Url> Scope::follow_redirect(const Url& from, std::string_view location) const {
  auto target = resolve_reference(from, location);
  if (!target || !allows(*target)) return std::nullopt;
  return target;
}

Scope http_scope() {
  std::vector<ScopeEntry> entries = {ScopeEntry::origin(settings::kApiOrigin),
                                     ScopeEntry::origin(settings::kSignInOrigin)};
  if constexpr (settings::kDevelopmentBuild) {
    for (std::string_view host : kLoopbackHosts) {
      entries.push_back(ScopeEntry::origin_with_port("http", host, settings::kDevelopmentApiPort));
    }
  }
  return Scope(std::move(entries));
}

Scope opener_scope() {
  std::vector<ScopeEntry> entries = {
      ScopeEntry::origin(settings::kWebAppOrigin), ScopeEntry::origin(settings::kSignInOrigin),
      ScopeEntry::origin(settings::kPublicSiteOrigin), ScopeEntry::mailto(settings::kSupportMailbox)};
  if constexpr (settings::kDevelopmentBuild) {
    for (std::string_view host : kLoopbackHosts) entries.push_back(ScopeEntry::any_port("http", host));
  }
  return Scope(std::move(entries));
}

}  // namespace vendrix::shell
