#include "security.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vendrix::standin {
namespace {

std::string sha256(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool is_loopback_literal(std::string_view host) { return host == "127.0.0.1" || host == "[::1]"; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::string random_token(std::size_t bytes) {
  std::string buffer(bytes, '\0');
  // Any result but 1 means the buffer was not filled, so it throws rather than encode the initial
  // zeros as a token. 32 bytes become 43 characters, the shortest length is_pkce_verifier accepts.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("the system's random source failed");
  }
  return base64url(buffer);
}

std::string base64url(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // Three bytes form 24 bits, read as four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5, 46
  // and so "TWFu". Writing the bound as i + 2 avoids the unsigned wrap of size() - 2 on short
  // input.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One leftover byte gives two characters and two give three, with the missing low bits zero: "M"
  // becomes "TQ".
  if (bytes.size() - i == 1) {
    unsigned v = byte(i) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63]};
  } else if (bytes.size() - i == 2) {
    unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63]};
  }
  return out;
}

std::string sha256_hex(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : sha256(text)) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string pkce_challenge(std::string_view verifier) { return base64url(sha256(verifier)); }

bool is_pkce_verifier(std::string_view text) {
  return text.size() >= 43 && text.size() <= 128 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
         });
}

bool equal_secrets(std::string_view a, std::string_view b) {
  // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both sides and
  // would run past a shorter b.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // A space becomes %20, not "+"; form_decode reads both as a space.
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits are checked before stoi, which would throw on "zz" and accept a sign as in
      // "+1". An escape cut off by the end of the text, such as "%4", is refused too.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return std::nullopt;
      }
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<FormPairs> parse_form(std::string_view text) {
  FormPairs pairs;
  // Splitting comes before decoding, so %26 or %3D inside a value cannot act as a separator.
  // "a=1&&b" gives (a, 1) and (b, empty), "a=b=c" gives a the value "b=c", and one broken escape
  // rejects the whole text.
  while (!text.empty()) {
    std::size_t end = text.find('&');
    std::string_view pair = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (pair.empty()) continue;
    std::size_t equals = pair.find('=');
    auto name = form_decode(pair.substr(0, equals));
    auto value = form_decode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    pairs.emplace_back(std::move(*name), std::move(*value));
  }
  return pairs;
}

std::optional<std::string> form_value(const FormPairs& pairs, std::string_view name, bool* repeated) {
  std::optional<std::string> found;
  for (const auto& [key, value] : pairs) {
    if (key != name) continue;
    // The flag is set but never cleared, so the caller must start it at false and may share it
    // between lookups. The first value is the one returned.
    if (found && repeated != nullptr) *repeated = true;
    if (!found) found = value;
  }
  return found;
}

std::optional<SplitUri> split_uri(std::string_view uri) {
  std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  SplitUri split;
  split.scheme = lowered(uri.substr(0, colon));
  if (!std::isalpha(static_cast<unsigned char>(split.scheme[0])) ||
      split.scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") != std::string::npos) {
    return std::nullopt;
  }
  std::string_view rest = uri.substr(colon + 1);
  // Without "//" there is no host or port: "app:/done" leaves "/done" in rest and an empty host.
  if (rest.substr(0, 2) != "//") {
    split.rest = std::string(rest);
    return split;
  }
  rest.remove_prefix(2);
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  split.rest = end == std::string_view::npos ? "" : std::string(rest.substr(end));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // credentials only disguise a host
  std::size_t port_colon = authority.rfind(':');
  // A last colon with "]" after it belongs to an IPv6 literal: "[::1]" has no port, "[::1]:8080"
  // has port 8080.
  if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
    std::string_view digits = authority.substr(port_colon + 1);
    // Five digits at most keep stoi from overflowing; 70000 passes here and fails the range check
    // below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    int port = std::stoi(std::string(digits));
    if (port > 65535) return std::nullopt;
    split.port = static_cast<std::uint16_t>(port);
    authority = authority.substr(0, port_colon);
  }
  split.host = lowered(authority);
  return split;
}

bool redirect_matches(std::string_view registered, std::string_view requested) {
  if (registered == requested) return true;
  auto a = split_uri(registered);
  auto b = split_uri(requested);
  return a && b && a->scheme == "http" && b->scheme == "http" && is_loopback_literal(a->host) && a->host == b->host &&
         a->rest == b->rest;
}

bool is_native_redirect(std::string_view uri) {
  auto split = split_uri(uri);
  if (!split) return false;
  if (split->scheme == "http") return is_loopback_literal(split->host) && split->rest.find('#') == std::string::npos;
  // split_uri has lower-cased the scheme, so "HTTPS:" is refused like "https:".
  static constexpr std::string_view kRefused[] = {"https", "javascript", "data", "file", "blob",
                                                  "about", "ftp",        "ws",   "wss"};
  return std::find(std::begin(kRefused), std::end(kRefused), split->scheme) == std::end(kRefused);
}

}  // namespace vendrix::standin
