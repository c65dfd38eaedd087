/*
 * Reads addresses strictly into a Url, writes them back as text and resolves references against a
 * base. parse_url refuses ambiguous characters, then cuts off the scheme, the authority and the
 * rest in turn, with read_host checking host and port. resolve_reference hands a reference that
 * names its own scheme or host to parse_url, and otherwise copies the base and replaces path,
 * query and fragment. Scheme and host are stored in lower case, so callers can compare them
 * directly.
 */
#include "lib/url.h"

#include <vector>

namespace vendrix::shell {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// Characters a browser would strip, re-read or percent-encode before use:
// refusing them keeps the shell and the network layer reading the same URL.
bool has_ambiguous_character(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for 0x20 or
    // less; the cast keeps UTF-8 text from being refused.
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '\\') return true;
  }
  return false;
}

// The scheme at the start of text ("https" of "https://x"), when it has one.
std::optional<std::string_view> scheme_of(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') return text.substr(0, i);
    // A "/" ends the search, so "a/b:c" has no scheme and counts as a relative reference.
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

bool is_host_name_character(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.'; }

// Expects the authority with its user information already removed. The host may come out empty;
// parse_url decides for which schemes that is an error.
bool read_host(std::string_view text, Url& url) {
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    // The shortest content let through is two characters, as in "[::]", where close is 3.
    if (close == std::string_view::npos || close < 3) return false;
    for (char c : text.substr(1, close - 1)) {
      if (!is_digit(c) && !(lower(c) >= 'a' && lower(c) <= 'f') && c != ':' && c != '.') return false;
    }
    // The brackets stay part of the host, so it reads "[::1]" and not "::1".
    url.host = lowered(text.substr(0, close + 1));
    text.remove_prefix(close + 1);
  } else {
    std::size_t end = text.find(':');
    std::string_view host = text.substr(0, end);
    for (char c : host) {
      if (!is_host_name_character(c)) return false;
    }
    url.host = lowered(host);
    text.remove_prefix(host.size());
  }
  if (text.empty()) return true;
  if (text.front() != ':') return false;
  text.remove_prefix(1);
  if (text.empty()) return true;  // "host:" means the default port
  // Five digits at most keep value at 99999 or below, so it cannot overflow before the range
  // check.
  if (text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  url.port = static_cast<std::uint16_t>(value);
  return true;
}

// Splits "path?query#fragment" into the url's parts.
void read_path_query_fragment(std::string_view rest, Url& url) {
  // The fragment is cut off first because a "?" after "#" belongs to it: "a#b?c" has the path "a",
  // the fragment "b?c" and no query.
  auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  auto question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path = std::string(rest);
}

// RFC 3986 section 5.2.4.
std::string remove_dot_segments(std::string_view path) {
  // "/a/b/../c/." leaves a and c in out with trailing_slash set, which gives "/a/c/".
  std::vector<std::string_view> out;
  bool absolute = !path.empty() && path.front() == '/';
  bool trailing_slash = false;
  std::size_t start = absolute ? 1 : 0;
  // The equality matters for a path ending in "/": the last round adds an empty segment, which
  // keeps the final slash of "/a/".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    bool last = end == path.size();
    if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so "/../a" becomes "/a".
      if (!out.empty()) out.pop_back();
      trailing_slash = true;
    } else if (segment == ".") {
      trailing_slash = true;
    } else {
      out.push_back(segment);
      trailing_slash = false;
    }
    if (last) break;
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  if (trailing_slash && !out.empty()) result += '/';
  return result;
}

}  // namespace

std::optional<std::uint16_t> Url::effective_port() const {
  if (port) return port;
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

std::string Url::to_string() const {
  std::string out = scheme + ":";
  if (has_authority) {
    out += "//";
    if (userinfo) out += *userinfo + "@";
    out += host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  // A query that is present but empty still writes its "?", unlike one that is absent.
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<Url> parse_url(std::string_view text) {
  if (text.empty() || has_ambiguous_character(text)) return std::nullopt;
  auto scheme = scheme_of(text);
  if (!scheme) return std::nullopt;
  Url url;
  url.scheme = lowered(*scheme);
  std::string_view rest = text.substr(scheme->size() + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    url.has_authority = true;
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
      url.userinfo = std::string(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    if (!read_host(authority, url)) return std::nullopt;
    if ((url.scheme == "http" || url.scheme == "https") && url.host.empty()) return std::nullopt;
  }
  read_path_query_fragment(rest, url);
  return url;
}

std::optional<Url> resolve_reference(const Url& base, std::string_view reference) {
  if (has_ambiguous_character(reference)) return std::nullopt;
  if (scheme_of(reference)) return parse_url(reference);
  // A base without an authority, such as a mailto address, has no host for a relative reference to
  // use.
  if (!base.has_authority) return std::nullopt;
  if (reference.substr(0, 2) == "//") return parse_url(base.scheme + ":" + std::string(reference));

  Url reference_parts;
  read_path_query_fragment(reference, reference_parts);
  Url target = base;
  target.fragment = reference_parts.fragment;
  // An empty path keeps the base's path, and its query too unless the reference brings one; the
  // base's fragment is not kept in either case.
  if (reference_parts.path.empty()) {
    if (reference_parts.query) target.query = reference_parts.query;
    return target;
  }
  target.query = reference_parts.query;
  if (reference_parts.path.front() == '/') {
    target.path = remove_dot_segments(reference_parts.path);
  } else {
    // Everything after the base's last "/" is replaced: "../c" against "/a/b" merges to "/a/../c"
    // and ends as "/c".
    std::string merged = base.path.empty() ? "/" : base.path.substr(0, base.path.rfind('/') + 1);
    target.path = remove_dot_segments(merged + reference_parts.path);
  }
  return target;
}

}  // namespace vendrix::shell
