/*
 * Reads JSON through checked look-ups: the keyed readers find a member first and then hand it to
 * the typed reader, which tests the type before taking the value. A missing key and a wrong type
 * thus give the same empty answer.
 */
#include "base/json_input.h"

#include <cmath>

namespace vx::json {

Value parse(std::string_view text)
{
    return Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

Value const* member(Value const& object, char const* key)
{
    if (!object.is_object()) return nullptr;
    auto const found = object.find(key);
    // Points into the object itself, so it is good only while the object lives and is not changed.
    return found == object.end() ? nullptr : &*found;
}

bool isNullAt(Value const& object, char const* key)
{
    Value const* v = member(object, key);
    return v && v->is_null();
}

std::optional<std::string> text(Value const& value)
{
    if (!value.is_string()) return std::nullopt;
    return value.get_ref<std::string const&>();
}

std::optional<double> number(Value const& value)
{
    if (!value.is_number()) return std::nullopt;
    // Integers are converted too; beyond 2^53 they may be rounded.
    double const x = value.get<double>();
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

std::optional<bool> boolean(Value const& value)
{
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<std::string> textAt(Value const& object, char const* key)
{
    Value const* v = member(object, key);
    return v ? text(*v) : std::nullopt;
}

std::optional<double> numberAt(Value const& object, char const* key)
{
    Value const* v = member(object, key);
    return v ? number(*v) : std::nullopt;
}

std::optional<bool> booleanAt(Value const& object, char const* key)
{
    Value const* v = member(object, key);
    return v ? boolean(*v) : std::nullopt;
}

std::optional<std::vector<std::string>> textsAt(Value const& object, char const* key)
{
    Value const* v = member(object, key);
    // An empty array gives an empty list, which callers can tell from no array at all. ["a", 1,
    // "b"] gives a and b.
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (Value const& item : *v)
        if (item.is_string()) out.push_back(item.get_ref<std::string const&>());
    return out;
}

}  // namespace vx::json
