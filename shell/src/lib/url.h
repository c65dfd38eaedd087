// A strict reader of absolute URLs for the shell's own checks (scopes, deep
// links). It accepts less than a browser does: anything it cannot read without
// guessing (spaces, control characters, backslashes, percent signs or other
// unusual characters in the host) is refused, so a check never
// compares against a host the network layer would read differently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::shell {

struct Url {
  std::string scheme;          // lower-cased, without ":"
  bool has_authority = false;  // "//" followed the scheme
  std::optional<std::string> userinfo;
  std::string host;                   // lower-cased; IPv6 addresses keep their brackets
  std::optional<std::uint16_t> port;  // only when written
  std::string path;                   // for "mailto:" the address list
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The port written, else the scheme's default (80 for http, 443 for https).
  std::optional<std::uint16_t> effective_port() const;
  std::string to_string() const;
};

std::optional<Url> parse_url(std::string_view text);

// Resolves a reference (a redirect's Location) against the address it came
// from, the way a browser does for http and https: absolute, scheme-relative
// ("//host/x"), absolute-path, relative-path and query-only references, with
// "." and ".." segments removed. Answers none when either cannot be read.
std::optional<Url> resolve_reference(const Url& base, std::string_view reference);

}  // namespace vendrix::shell
