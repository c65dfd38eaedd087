// `StoredToken`: the sign-in record both halves share, and its one JSON form.
//
// The reader is stricter than a plain JSON parse on purpose: a record whose
// meaning depends on which of two copies of a member wins, or whose expiry
// was rounded through a floating-point number, is refused rather than guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::auth {

struct StoredToken {
  std::string access_token;
  std::int64_t expires_at = 0;  // ms since 1970-01-01 UTC
  std::string org_id;
  std::string org_name;
  std::string user_id;
  std::string email;
  std::string client_id;

  bool operator==(const StoredToken&) const = default;
};

// Compact JSON, members in declaration order: the stored secret and the answer
// of `load_token` alike.
std::string write_token_json(const StoredToken& token);

// Reads a token from JSON text: an object with all seven members (unknown
// members are dropped) or an array of the seven values in declaration order.
// Refused (none): a member missing or given twice anywhere in the text, a
// value of the wrong type, an expires_at that is not an integer within the
// signed 64-bit range, anything but white space after the value.
std::optional<StoredToken> read_token_json(std::string_view text);

// Reads the token that is the member `key` of a JSON object text (the
// arguments of `save_token`), with the same rules; duplicates anywhere in the
// text are refused, since the channel's own parse would keep just one of them.
// Answers the cause when the member is missing or not a token.
struct TokenArgument {
  std::optional<StoredToken> token;
  std::string cause;
};
TokenArgument read_token_member(std::string_view object_text, std::string_view key);

}  // namespace vendrix::auth
