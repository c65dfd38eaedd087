#pragma once
// JSON the page sends (edits, view queries, stored preferences), read without
// exceptions: a text that is not JSON reads as a discarded value, and every
// look-up answers nothing for a missing key or a value of another type, so
// no input can stop the core. Include only from .cpp files.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::json {

using Value = nlohmann::json;

// The value of a text; discarded (`isDiscarded`) when it is not JSON.
Value parse(std::string_view text);
inline bool isDiscarded(Value const& v)
{
    return v.is_discarded();
}

// A member of an object, or null when the value is no object or lacks it.
Value const* member(Value const& object, char const* key);
// Whether the object has the key with the value null.
bool isNullAt(Value const& object, char const* key);

// Typed values; nothing when absent or of another type. Numbers are finite.
std::optional<std::string> text(Value const& value);
std::optional<double> number(Value const& value);
std::optional<bool> boolean(Value const& value);
std::optional<std::string> textAt(Value const& object, char const* key);
std::optional<double> numberAt(Value const& object, char const* key);
std::optional<bool> booleanAt(Value const& object, char const* key);
// The texts of an array member (other entries skipped); nothing when the
// member is not an array.
std::optional<std::vector<std::string>> textsAt(Value const& object, char const* key);

}  // namespace vx::json
