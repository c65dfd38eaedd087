/*
 * Converts a StoredToken to JSON text and back, strictly on the way in. Reading starts with
 * parse_strict, which flags repeated member names; token_from_value then collects pointers to the
 * seven values, from an object by name or from an array by position, and token_from checks their
 * types and copies them out. Malformed text becomes nullopt or a cause, not an exception. Writing
 * builds the object form that reading accepts.
 */
#include "stored_token.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace vendrix::auth {
namespace {

using nlohmann::json;

// Parses text, noting whether any object anywhere names a member twice
// (nlohmann keeps only the last copy, silently).
struct StrictParse {
  json value;
  bool duplicate = false;
};

StrictParse parse_strict(std::string_view text) {
  StrictParse result;
  // One set of names per open object, innermost last, so a name may recur at different levels:
  // {"a":1,"b":{"a":2}} passes, while {"a":1,"a":2} sets duplicate.
  std::vector<std::set<std::string>> open_objects;
  json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) {
          result.duplicate = true;
        }
        break;
      default:
        break;
    }
    // True keeps every parsed value; the callback only observes.
    return true;
  };
  // Without exceptions a syntax error yields a discarded value, which callers must test for before
  // using it.
  result.value = json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  return result;
}

bool read_text(const json& value, std::string& out) {
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

// Only integers written as integers: nlohmann reads fractions, exponents and
// integers beyond 64 bits as floating-point numbers.
bool read_expiry(const json& value, std::int64_t& out) {
  // nlohmann parses a non-negative integer as unsigned and a negative one as signed, and
  // is_number_integer holds for both. So -5 is taken here, 1700000000 in the branch below, and
  // 9223372036854775808, one above the int64 maximum, is refused there.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return true;
  }
  if (value.is_number_unsigned()) {
    auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(unsigned_value);
    return true;
  }
  return false;
}

// The order doubles as the position in the array form and as the index token_from uses, so the two
// must change together.
constexpr const char* kMembers[] = {"access_token", "expires_at", "org_id",   "org_name",
                                    "user_id",      "email",      "client_id"};

// values[i] is the value of kMembers[i].
std::optional<StoredToken> token_from(const json* const (&values)[7]) {
  StoredToken token;
  // Evaluation stops at the first value of the wrong type; the half-filled token is then dropped.
  bool ok = read_text(*values[0], token.access_token) && read_expiry(*values[1], token.expires_at) &&
            read_text(*values[2], token.org_id) && read_text(*values[3], token.org_name) &&
            read_text(*values[4], token.user_id) && read_text(*values[5], token.email) &&
            read_text(*values[6], token.client_id);
  if (!ok) return std::nullopt;
  return token;
}

std::optional<StoredToken> token_from_value(const json& value) {
  const json* values[7] = {};
  if (value.is_array()) {
    // An array must have exactly seven elements, while an object may carry further members, which
    // are ignored.
    if (value.size() != 7) return std::nullopt;
    for (std::size_t i = 0; i < 7; ++i) values[i] = &value[i];
    return token_from(values);
  }
  if (!value.is_object()) return std::nullopt;
  for (std::size_t i = 0; i < 7; ++i) {
    auto found = value.find(kMembers[i]);
    if (found == value.end()) return std::nullopt;
    values[i] = &*found;
  }
  return token_from(values);
}

}  // namespace

// Bytes that are not valid UTF-8 are replaced by U+FFFD, where the default error handler would
// throw.
std::string write_token_json(const StoredToken& token) {
  // dump() escapes exactly what JSON requires: the quote, the backslash, the
  // short escapes and other control characters as \u00XX; the rest stays UTF-8.
  auto text = [](const std::string& value) { return json(value).dump(-1, ' ', false, json::error_handler_t::replace); };
  std::string out = "{\"access_token\":" + text(token.access_token);
  out += ",\"expires_at\":" + std::to_string(token.expires_at);
  out += ",\"org_id\":" + text(token.org_id);
  out += ",\"org_name\":" + text(token.org_name);
  out += ",\"user_id\":" + text(token.user_id);
  out += ",\"email\":" + text(token.email);
  out += ",\"client_id\":" + text(token.client_id);
  out += "}";
  return out;
}

std::optional<StoredToken> read_token_json(std::string_view text) {
  StrictParse parsed = parse_strict(text);
  if (parsed.value.is_discarded() || parsed.duplicate) return std::nullopt;
  return token_from_value(parsed.value);
}

TokenArgument read_token_member(std::string_view object_text, std::string_view key) {
  TokenArgument argument;
  StrictParse parsed = parse_strict(object_text);
  if (parsed.value.is_discarded() || !parsed.value.is_object()) {
    argument.cause = "the arguments are not a JSON object";
    return argument;
  }
  // parse_strict watches the whole text, so a name repeated inside an unrelated member also
  // refuses the arguments.
  if (parsed.duplicate) {
    argument.cause = "a member is given twice";
    return argument;
  }
  auto found = parsed.value.find(key);
  if (found == parsed.value.end()) {
    argument.cause = "missing";
    return argument;
  }
  argument.token = token_from_value(*found);
  if (!argument.token) {
    argument.cause =
        "expected a StoredToken: an object or an array of access_token, expires_at (a 64-bit integer), org_id, "
        "org_name, user_id, email and client_id";
  }
  return argument;
}

}  // namespace vendrix::auth
