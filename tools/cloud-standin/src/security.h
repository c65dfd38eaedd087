// Secrets and the small text forms around them: random tokens, their digests
// (only digests are stored), PKCE, form bodies and redirect addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendrix::standin {

// base64url (no padding) of n bytes from the system's cryptographic source.
std::string random_token(std::size_t bytes);
std::string base64url(std::string_view bytes);
// Lower-case hex of the SHA-256 digest.
std::string sha256_hex(std::string_view text);
// The S256 challenge of a PKCE verifier: base64url(SHA-256(verifier)).
std::string pkce_challenge(std::string_view verifier);
// RFC 7636 §4.1: 43 to 128 characters of [A-Z a-z 0-9 - . _ ~].
bool is_pkce_verifier(std::string_view text);
// Compares without leaking where two secrets differ.
bool equal_secrets(std::string_view a, std::string_view b);

// Percent-encoding of every byte outside the unreserved set.
std::string url_encode(std::string_view text);
// Form decoding: "+" is a space, then percent escapes; none when an escape is
// broken.
std::optional<std::string> form_decode(std::string_view text);

// The pairs of a query or an application/x-www-form-urlencoded body, in order.
using FormPairs = std::vector<std::pair<std::string, std::string>>;
std::optional<FormPairs> parse_form(std::string_view text);
// The single value of name; none when it is missing. `repeated` is set when
// it is given more than once (OAuth requests must not repeat a parameter).
std::optional<std::string> form_value(const FormPairs& pairs, std::string_view name, bool* repeated = nullptr);

// An address split the way redirect matching needs it.
struct SplitUri {
  std::string scheme;  // lower-cased
  std::string host;    // lower-cased, IPv6 with brackets
  std::optional<std::uint16_t> port;
  std::string rest;  // path, query and fragment
};
std::optional<SplitUri> split_uri(std::string_view uri);

// RFC 8252 §7.3: a loopback IP literal over http matches a registered one
// whatever the port; every other address must match exactly.
bool redirect_matches(std::string_view registered, std::string_view requested);
// What a native client may register: http on a loopback IP literal, or a
// private-use scheme (not a web scheme, not one that runs or reads things).
bool is_native_redirect(std::string_view uri);

}  // namespace vendrix::standin
