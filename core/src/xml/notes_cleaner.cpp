#include "xml/notes_cleaner.h"

#include "base/ascii.h"
#include "base/utf8_text.h"

#include <algorithm>
#include <cstdint>

namespace vx {

namespace {

// A "word" character as a regular-expression word boundary sees it.
bool isWordChar(char c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '_';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view word)
{
    if (text.size() - pos < word.size() || pos > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[pos + i]) != word[i]) return false;
    return true;
}

bool boundaryAt(std::string_view text, std::size_t pos)
{
    return pos >= text.size() || !isWordChar(text[pos]);
}

std::size_t utf8Length(char lead)
{
    auto const b = static_cast<unsigned char>(lead);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

int hexValue(char c)
{
    if (isAsciiDigit(c)) return c - '0';
    char const l = lower(c);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return -1;
}

constexpr std::size_t noMatch = std::string_view::npos;

// One pass over the text: at each occurrence of `trigger`, `match` either
// appends a replacement to `out` and answers where the text goes on, or
// answers noMatch (appending nothing) to keep the trigger's first character
// and look again just after it. Every step of the cleaner is such a pass.
template <class Match>
std::string rewrite(std::string_view text, std::string_view trigger, Match&& match)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t const at = text.find(trigger, pos);
        if (at == std::string_view::npos) break;
        out.append(text.substr(pos, at - pos));
        std::size_t const next = match(at, out);
        if (next == noMatch) {
            out.push_back(text[at]);
            pos = at + 1;
        } else {
            pos = next;
        }
    }
    out.append(text.substr(pos));
    return out;
}

std::string removeAll(std::string_view text, std::string_view what)
{
    return rewrite(text, what, [&](std::size_t at, std::string&) { return at + what.size(); });
}

std::string replaceAll(std::string_view text, std::string_view what, std::string_view with)
{
    return rewrite(text, what, [&](std::size_t at, std::string& out) {
        out.append(with);
        return at + what.size();
    });
}

// ---- RTF --------------------------------------------------------------------

bool isSkippedDestination(std::string_view word)
{
    return std::find(rtfSkippedDestinations.begin(), rtfSkippedDestinations.end(), word) !=
        rtfSkippedDestinations.end();
}

// "{\b" (or "{\i"), white space, a run without braces or backslashes and "}"
// becomes the run between the given marks.
std::string markSimpleGroups(std::string_view text, char letter, std::string_view mark)
{
    return rewrite(text, "{\\", [&](std::size_t open, std::string& out) {
        std::size_t const bodyStart = open + 3;
        if (bodyStart >= text.size() || text[open + 2] != letter) return noMatch;
        std::size_t const stop = text.find_first_of("{}\\", bodyStart);
        if (stop == std::string_view::npos || text[stop] != '}') return noMatch;
        std::string_view const body = text.substr(bodyStart, stop - bodyStart);
        std::size_t const space = leadingWhiteSpace(body);
        std::string_view run;
        if (space > 0 && space < body.size()) {
            run = body.substr(space);
        } else if (space > 0 && space == body.size()) {
            // All white space: the run is the last space, if the body has
            // room for one before it.
            std::size_t last = body.size() - 1;
            while (last > 0 && (static_cast<unsigned char>(body[last]) & 0xC0) == 0x80) --last;
            if (last > 0) run = body.substr(last);
        }
        if (run.empty()) return noMatch;
        out.append(mark).append(run).append(mark);
        return stop + 1;
    });
}

// "\par", "\line", "\sect" and "\tab" as whole words, each with one following
// space, become line breaks and tabs.
std::string replaceBreakWords(std::string_view text)
{
    struct Word {
        std::string_view name;
        std::string_view replacement;
    };
    static constexpr Word words[] = {{"par", "\n"}, {"line", "\n"}, {"sect", "\n\n"}, {"tab", "\t"}};
    return rewrite(text, "\\", [&](std::size_t slash, std::string& out) {
        for (auto const& word : words) {
            std::size_t const end = slash + 1 + word.name.size();
            if (text.substr(slash + 1, word.name.size()) == word.name && boundaryAt(text, end)) {
                out.append(word.replacement);
                return end < text.size() && text[end] == ' ' ? end + 1 : end;
            }
        }
        return noMatch;
    });
}

// "\'hh" escapes: printable ASCII is kept, a few typographic codes of the
// Windows code page become their plain look-alikes, everything else goes.
std::string replaceHexEscapes(std::string_view text)
{
    return rewrite(text, "\\'", [&](std::size_t slash, std::string& out) {
        int const high = slash + 2 < text.size() ? hexValue(text[slash + 2]) : -1;
        int const low = slash + 3 < text.size() ? hexValue(text[slash + 3]) : -1;
        if (high < 0 || low < 0) return noMatch;
        int const code = high * 16 + low;
        if (code >= 32 && code <= 126)
            out.push_back(static_cast<char>(code));
        else if (code == 133)
            out.append("...");
        else if (code == 145 || code == 146)
            out.push_back('\'');
        else if (code == 147 || code == 148)
            out.push_back('"');
        else if (code >= 149 && code <= 151)
            out.push_back('-');
        else if (code == 160)
            out.push_back(' ');
        return slash + 4;
    });
}

// A backslash, letters, an optional "-" and digits, and one optional space.
std::string removeControlWords(std::string_view text)
{
    return rewrite(text, "\\", [&](std::size_t slash, std::string&) {
        std::size_t end = slash + 1;
        if (end >= text.size() || !isAsciiLetter(text[end])) return noMatch;
        while (end < text.size() && isAsciiLetter(text[end])) ++end;
        if (end < text.size() && text[end] == '-') ++end;
        while (end < text.size() && isAsciiDigit(text[end])) ++end;
        if (end < text.size() && text[end] == ' ') ++end;
        return end;
    });
}

// A backslash and one character that is neither a letter nor white space.
std::string removeControlSymbols(std::string_view text)
{
    return rewrite(text, "\\", [&](std::size_t slash, std::string&) {
        if (slash + 1 >= text.size() || isAsciiLetter(text[slash + 1])) return noMatch;
        // A character cut short at the end of the notes is as long as what is left of it.
        std::size_t const length = std::min(utf8Length(text[slash + 1]), text.size() - (slash + 1));
        if (leadingWhiteSpace(text.substr(slash + 1, length)) > 0) return noMatch;
        return slash + 1 + length;
    });
}

// ---- HTML -------------------------------------------------------------------

// The tag at `pos` ("<" or "</" and a name up to a word boundary, then
// anything up to ">"). Answers its end, or npos when the text there is not
// such a tag; `name` is the lower-cased name.
std::size_t tagAt(std::string_view text, std::size_t pos, bool& closing, std::string& name)
{
    if (pos >= text.size() || text[pos] != '<') return std::string_view::npos;
    std::size_t p = pos + 1;
    closing = p < text.size() && text[p] == '/';
    if (closing) ++p;
    std::size_t const nameStart = p;
    while (p < text.size() && isWordChar(text[p])) ++p;
    if (p == nameStart) return std::string_view::npos;
    name.assign(text.substr(nameStart, p - nameStart));
    for (char& ch : name) ch = lower(ch);
    std::size_t const close = text.find('>', p);
    return close == std::string_view::npos ? close : close + 1;
}

// The end of the first closing tag `</name` (any case, then optional white
// space and ">") at or after `from`, or npos.
std::size_t closingTagEnd(std::string_view text, std::size_t from, std::string_view name)
{
    for (std::size_t p = text.find('<', from); p != std::string_view::npos; p = text.find('<', p + 1)) {
        if (!startsWithNoCase(text, p, "</") || !startsWithNoCase(text, p + 2, name)) continue;
        std::size_t q = p + 2 + name.size();
        while (q < text.size() && (text[q] == ' ' || text[q] == '\t' || text[q] == '\n' || text[q] == '\r')) ++q;
        if (q < text.size() && text[q] == '>') return q + 1;
    }
    return std::string_view::npos;
}

// Script and style elements with their content, and comments.
std::string removeHiddenContent(std::string_view text)
{
    return rewrite(text, "<", [&](std::size_t open, std::string&) {
        if (text.substr(open, 4) == "<!--") {
            std::size_t const close = text.find("-->", open + 4);
            return close == std::string_view::npos ? noMatch : close + 3;
        }
        for (std::string_view element : {std::string_view("script"), std::string_view("style")}) {
            if (startsWithNoCase(text, open + 1, element) && boundaryAt(text, open + 1 + element.size()))
                return closingTagEnd(text, open + 1 + element.size(), element);
        }
        return noMatch;
    });
}

// An element among `names` becomes its content between `mark`s; the content
// runs to the first closing tag of the same name.
std::string markElements(std::string_view text, std::initializer_list<std::string_view> names, std::string_view mark)
{
    std::string name;
    return rewrite(text, "<", [&](std::size_t open, std::string& out) {
        bool closing = false;
        std::size_t const tagEnd = tagAt(text, open, closing, name);
        if (closing || tagEnd == std::string_view::npos || std::find(names.begin(), names.end(), name) == names.end())
            return noMatch;
        std::string const closeTag = "</" + name + ">";
        for (std::size_t p = text.find('<', tagEnd); p != std::string_view::npos; p = text.find('<', p + 1)) {
            if (startsWithNoCase(text, p, closeTag)) {
                out.append(mark).append(text.substr(tagEnd, p - tagEnd)).append(mark);
                return p + closeTag.size();
            }
        }
        return noMatch;
    });
}

// List items, lists, breaks and blocks become line breaks.
std::string replaceBlockTags(std::string_view text)
{
    static constexpr std::string_view blocks[] = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre"};
    std::string name;
    return rewrite(text, "<", [&](std::size_t open, std::string& out) {
        bool closing = false;
        std::size_t const tagEnd = tagAt(text, open, closing, name);
        if (tagEnd == std::string_view::npos) return noMatch;
        if (name == "li")
            out.append(closing ? "\n" : "- ");
        else if (name == "ul" || name == "ol" || (name == "br" && !closing))
            out.append("\n");
        else if (std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks))
            out.append("\n\n");
        else
            return noMatch;
        return tagEnd;
    });
}

// "<", at least one character other than ">", and ">".
std::string removeTags(std::string_view text)
{
    return rewrite(text, "<", [&](std::size_t open, std::string&) {
        std::size_t const close = text.find('>', open + 1);
        return close == std::string_view::npos || close == open + 1 ? noMatch : close + 1;
    });
}

// "&#x…;" (hexadecimal) or "&#…;" (decimal) character references; a code
// point past U+10FFFF gives nothing.
std::string replaceCharacterReferences(std::string_view text, bool hexadecimal)
{
    return rewrite(text, "&#", [&](std::size_t amp, std::string& out) {
        std::size_t p = amp + 2;
        if (hexadecimal) {
            if (p >= text.size() || (text[p] != 'x' && text[p] != 'X')) return noMatch;
            ++p;
        }
        std::size_t const digits = p;
        std::uint64_t value = 0;
        while (p < text.size()) {
            int const digit = hexadecimal ? hexValue(text[p]) : (isAsciiDigit(text[p]) ? text[p] - '0' : -1);
            if (digit < 0) break;
            value = std::min<std::uint64_t>(value * (hexadecimal ? 16 : 10) + static_cast<unsigned>(digit), 0x110000);
            ++p;
        }
        if (p == digits || p >= text.size() || text[p] != ';') return noMatch;
        if (value <= 0x10FFFF) appendUtf8(out, static_cast<std::uint32_t>(value));
        return p + 1;
    });
}

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

bool isRtfText(std::string_view text)
{
    return trimLeadingWhiteSpace(text).substr(0, 5) == "{\\rtf";
}

bool looksLikeHtml(std::string_view text)
{
    std::string_view const head = prefixOfUtf16Units(text, 100);
    for (std::size_t open = head.find('<'); open != std::string_view::npos; open = head.find('<', open + 1)) {
        std::size_t p = open + 1;
        if (p < head.size() && head[p] == '/') ++p;
        if (p >= head.size() || !isAsciiLetter(head[p])) continue;
        while (p < head.size() && (isAsciiLetter(head[p]) || isAsciiDigit(head[p]))) ++p;
        if (p < head.size() && head[p] != '_' && head.find('>', p) != std::string_view::npos) return true;
    }
    return false;
}

std::string stripRtfGroups(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char const c = text[pos];
        if (c == '\\') {
            // An escaped brace is text, not a group.
            out.append(text.substr(pos, 2));
            pos += 2;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++pos;
            continue;
        }
        std::size_t p = pos + 1;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
        bool skip = false;
        if (p + 1 < text.size() && text[p] == '\\') {
            if (text[p + 1] == '*') {
                skip = true;
            } else {
                std::size_t end = p + 1;
                while (end < text.size() && isAsciiLetter(text[end])) ++end;
                skip = end > p + 1 && isSkippedDestination(text.substr(p + 1, end - p - 1));
            }
        }
        if (!skip) {
            out.push_back(c);
            ++pos;
            continue;
        }
        int depth = 0;
        while (pos < text.size()) {
            char const g = text[pos];
            if (g == '\\') {
                pos += 2;
                continue;
            }
            ++pos;
            if (g == '{')
                ++depth;
            else if (g == '}' && --depth == 0)
                break;
        }
        pos = std::min(pos, text.size());
        out.push_back(' ');
    }
    return out;
}

std::string rtfToText(std::string_view rtf)
{
    std::string text = stripRtfGroups(rtf);
    text = markSimpleGroups(text, 'b', "**");
    text = markSimpleGroups(text, 'i', "*");
    text = replaceBreakWords(text);
    text = replaceHexEscapes(text);
    text = removeAll(text, "\\*");
    text = removeControlWords(text);
    text = removeControlSymbols(text);
    text = removeAll(text, "{");
    text = removeAll(text, "}");
    return normalizeNoteText(text);
}

std::string htmlToText(std::string_view html)
{
    std::string text = removeHiddenContent(html);
    text = markElements(text, {"strong", "b"}, "**");
    text = markElements(text, {"em", "i"}, "*");
    text = replaceBlockTags(text);
    text = removeTags(text);
    // In this order, so that "&amp;lt;" ends as "<".
    text = replaceAll(text, "&nbsp;", " ");
    text = replaceAll(text, "&amp;", "&");
    text = replaceAll(text, "&lt;", "<");
    text = replaceAll(text, "&gt;", ">");
    text = replaceAll(text, "&quot;", "\"");
    text = replaceAll(text, "&#39;", "'");
    text = replaceAll(text, "&apos;", "'");
    text = replaceCharacterReferences(text, true);
    text = replaceCharacterReferences(text, false);
    return normalizeNoteText(text);
}

std::string normalizeNoteText(std::string_view rich)
{
    // A character reference or an RTF escape may give a character XML cannot
    // carry (&#0;, \'0b): the notes must be what a save writes and a reopen
    // reads, so those go before the spaces are settled.
    std::string writable(rich);
    eraseUnwritableXmlChars(writable);
    std::string_view const text = writable;
    // One pass: line ends become LF, spaces and tabs before a line feed go,
    // three or more line feeds become two, other space runs become one space.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char const c = text[pos];
        if (isSpaceOrTab(c)) {
            std::size_t end = pos;
            while (end < text.size() && isSpaceOrTab(text[end])) ++end;
            bool const beforeBreak = end < text.size() && (text[end] == '\n' || text[end] == '\r');
            if (!beforeBreak) out.append(end - pos >= 2 ? std::string_view(" ") : text.substr(pos, 1));
            pos = end;
            continue;
        }
        if (c == '\n' || c == '\r') {
            std::size_t breaks = 0;
            std::size_t end = pos;
            // Spaces between line feeds vanish too, so they do not keep
            // blank lines apart.
            while (end < text.size()) {
                if (text[end] == '\r') {
                    ++breaks;
                    end += end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
                } else if (text[end] == '\n') {
                    ++breaks;
                    ++end;
                } else {
                    std::size_t spaces = end;
                    while (spaces < text.size() && isSpaceOrTab(text[spaces])) ++spaces;
                    if (spaces < text.size() && (text[spaces] == '\n' || text[spaces] == '\r') && spaces > end) {
                        end = spaces;
                        continue;
                    }
                    break;
                }
            }
            out.append(std::min<std::size_t>(breaks, 2), '\n');
            pos = end;
            continue;
        }
        out.push_back(c);
        ++pos;
    }
    return std::string(trimWhiteSpace(out));
}

CleanedNotes cleanNotes(std::optional<std::string_view> notes)
{
    CleanedNotes result;
    if (!notes) return result;
    if (isRtfText(*notes)) {
        result.cleaned = rtfToText(*notes);
    } else if (looksLikeHtml(*notes)) {
        result.cleaned = htmlToText(*notes);
    } else {
        result.cleaned = std::string(*notes);
        return result;
    }
    result.wasCleaned = true;
    result.original = std::string(*notes);
    return result;
}

}  // namespace vx
