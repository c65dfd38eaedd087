/*
 * Appends JSON piece by piece to a string the caller owns, placing the commas itself. Each value
 * and key passes through comma(), which decides from two flags whether a separator is due. Nesting
 * is not recorded or checked, so the caller must balance each begin with its end and give each
 * object member a key followed by exactly one value.
 */
#pragma once
// JSON as the core writes it for the page: keys in the order they are given,
// strings escaped, numbers in their shortest form (not-a-number and infinities
// as null). Optional values are left out, nullable ones written as null, as
// the plan model's JSON shape asks.

#include "base/dates.h"
#include "base/values.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out)
        : out_(out)
    {
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(char const* name)
    {
        comma();
        quoted(name);
        out_.push_back(':');
        afterKey_ = true;
    }
    void string(std::string_view s)
    {
        comma();
        quoted(s);
    }
    // Writes no comma, so it suits a caller that has already dealt with the separator, as key and
    // string do.
    void quoted(std::string_view s)
    {
        out_.push_back('"');
        std::size_t start = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Unsigned, because UTF-8 bytes above 0x7f could be negative as char and would then be
            // taken for control characters.
            auto const c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            // Copies the untouched run before this character in one piece; start then moves past
            // the escaped character.
            out_.append(s.substr(start, i - start));
            switch (c) {
            case '"': out_.append("\\\""); break;
            case '\\': out_.append("\\\\"); break;
            case '\n': out_.append("\\n"); break;
            case '\r': out_.append("\\r"); break;
            case '\t': out_.append("\\t"); break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out_.append(escaped);
            }
            }
            start = i + 1;
        }
        out_.append(s.substr(start));
        out_.push_back('"');
    }
    void number(double x)
    {
        comma();
        if (!std::isfinite(x))
            out_.append("null");
        else
            out_.append(shortestNumberText(x));
    }
    // A value already written as JSON.
    void raw(std::string_view json)
    {
        // The text is not checked: it must be one complete JSON value, or the output breaks.
        comma();
        out_.append(json);
    }
    void boolean(bool b)
    {
        comma();
        out_.append(b ? "true" : "false");
    }
    void null()
    {
        comma();
        out_.append("null");
    }

    // Keyed values: required, optional (left out when empty) and nullable.
    void text(char const* name, Text const& t)
    {
        key(name);
        string(t.view());
    }
    void field(char const* name, std::string_view t)
    {
        key(name);
        string(t);
    }
    void optionalText(char const* name, Text const& t)
    {
        if (!t.empty()) text(name, t);
    }
    // A text, or null for nothing.
    void stringOrNull(std::optional<std::string> const& t)
    {
        // An empty string that is present is written as "", whereas nullableText turns an empty
        // text into null.
        if (t)
            string(*t);
        else
            null();
    }
    void nullableString(char const* name, std::optional<std::string> const& t)
    {
        key(name);
        stringOrNull(t);
    }
    // A day as YYYY-MM-DD, or null for nothing.
    void nullableDay(char const* name, std::optional<Day> day)
    {
        key(name);
        if (day)
            string(dayKey(*day));
        else
            null();
    }
    void nullableText(char const* name, std::string_view t)
    {
        key(name);
        if (t.empty())
            null();
        else
            string(t);
    }
    // An empty date is written as "" here, left out with its key by optionalDate, and written as
    // null by nullableDate.
    void date(char const* name, DateText const& d)
    {
        key(name);
        string(d.empty() ? std::string() : d.text());
    }
    void optionalDate(char const* name, DateText const& d)
    {
        if (!d.empty()) date(name, d);
    }
    void nullableDate(char const* name, DateText const& d)
    {
        key(name);
        if (d.empty())
            null();
        else
            string(d.text());
    }
    template <class N>
    void nullableNumber(char const* name, std::optional<N> const& n)
    {
        key(name);
        if (n)
            number(static_cast<double>(*n));
        else
            null();
    }
    template <class N>
    void optionalNumber(char const* name, std::optional<N> const& n)
    {
        // The key is written only once a value is known, since a key without a value would leave
        // the JSON broken.
        if (n) {
            key(name);
            number(static_cast<double>(*n));
        }
    }
    void flag(char const* name, bool b)
    {
        key(name);
        boolean(b);
    }
    void numberKey(char const* name, double x)
    {
        key(name);
        number(x);
    }

private:
    void open(char c)
    {
        comma();
        out_.push_back(c);
        // The first entry inside takes no comma.
        first_ = true;
    }
    void close(char c)
    {
        out_.push_back(c);
        // The closed container is itself an entry of the one around it, so whatever follows needs
        // a comma. This is why no stack of levels is needed, even after an empty container.
        first_ = false;
    }
    void comma()
    {
        // A value right after its key takes no comma. In {"a":1,"b":2} the 1 only clears this
        // flag, and the comma comes with key b, when first_ is already false.
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_) out_.push_back(',');
        first_ = false;
    }

    // Held by reference, so the string must outlive the writer; what it already contains stays in
    // front.
    std::string& out_;
    bool first_ = true;
    bool afterKey_ = false;
};

}  // namespace vx
