// The addresses the page's HTTP client may reach and the URL opener may open.
// A check reads the address with the strict URL reader and compares scheme,
// host and port as values: never a text prefix, so "https://api.vendrix.example.evil.com"
// or "https://api.vendrix.example@evil.com" do not pass for the API origin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/url.h"

namespace vendrix::shell {

struct ScopeEntry {
  enum class Port {
    Default,  // the scheme's default port, written or not
    Exact,
    Any,
  };

  std::string scheme;
  std::string host;  // lower-case; for "mailto" the one address allowed
  Port port_rule = Port::Default;
  std::uint16_t port = 0;  // Exact only

  // Any path of an origin such as "https://api.vendrix.example".
  static ScopeEntry origin(std::string_view origin);
  static ScopeEntry origin_with_port(std::string_view scheme, std::string_view host, std::uint16_t port);
  static ScopeEntry any_port(std::string_view scheme, std::string_view host);
  // A mail address to exactly this recipient, with at most a subject and a
  // body filled in; never cc, bcc, to, an attachment or any other field.
  static ScopeEntry mailto(std::string_view address);

  bool matches(const Url& url) const;
};

class Scope {
 public:
  Scope() = default;
  explicit Scope(std::vector<ScopeEntry> entries) : entries_(std::move(entries)) {}

  bool allows(std::string_view address) const;
  bool allows(const Url& url) const;

  // A redirect from `from` to `location` (absolute or relative): the address
  // it leads to when that is in scope, none otherwise. Every hop of a
  // redirect chain is checked this way.
  std::optional<Url> follow_redirect(const Url& from, std::string_view location) const;

  const std::vector<ScopeEntry>& entries() const { return entries_; }

 private:
  std::vector<ScopeEntry> entries_;
};

// The HTTP client's scope: the API and sign-in origins over HTTPS (and, in a
// development build, the local API server).
Scope http_scope();

// The URL opener's scope: the web app, sign-in and public-site origins over
// HTTPS, the support mailbox (and, in a development build, any port of the
// loopback host over plain HTTP).
Scope opener_scope();

}  // namespace vendrix::shell
