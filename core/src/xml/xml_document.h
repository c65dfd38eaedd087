#pragma once

// The XML layer under the Project XML reader: parses UTF-8 text with pugixml
// and reads element text the way the reader's rules want it. Attributes,
// comments, processing instructions and the declaration play no part; CDATA
// counts as text; texts are trimmed; the five predefined entities, numeric
// character references and the internal entities the document type declares
// are decoded. Characters XML 1.0 does not allow in a text are removed,
// whether written as references or as they are (which a lenient parse lets
// through): a save could not write them back.
// External entities (SYSTEM or PUBLIC) are never loaded: a reference to one
// stays in the text as written. A document nested more than 100 elements deep
// is refused, and so is one whose references to entities expand past the cap
// (at most 1 MiB in all, and at most ten times the size of the text), counted
// over every reference in its text; declared entities it never refers to
// cost nothing.

#include "base/result.h"
#include "xml/xml_reading.h"

#include <pugixml.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vx {

inline constexpr std::size_t maxEntityExpansionBytes = std::size_t(1) << 20;
inline constexpr std::size_t maxEntityExpansionRatio = 10;

// An element name as up to three little-endian words and its length, so that
// names compare and hash a word at a time instead of byte by byte.
struct XmlNameKey {
    static constexpr std::size_t maxSize = 23;
    std::uint64_t words[3] = {0, 0, 0};
    std::uint32_t size = 0;

    // The key of a name given as text (at compile time too).
    static constexpr XmlNameKey of(std::string_view name)
    {
        XmlNameKey key;
        key.size = static_cast<std::uint32_t>(name.size());
        for (std::size_t i = 0; i < name.size() && i < 24; ++i)
            key.words[i / 8] |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * (i % 8));
        return key;
    }
    // Well mixed in its high bits (one multiply: this runs for every element).
    constexpr std::uint64_t hash() const
    {
        std::uint64_t const folded = words[0] ^ rotate(words[1], 21) ^ rotate(words[2], 42) ^ size;
        return folded * 0x9E3779B97F4A7C15ull;
    }
    static constexpr std::uint64_t rotate(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }
    // The high bit of each zero byte of a little-endian word; a byte above the
    // lowest zero byte may be marked wrongly, so only the lowest mark counts.
    static constexpr std::uint64_t zeroByteMarks(std::uint64_t w)
    {
        return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    }

    // Reads a NUL-terminated name a word at a time into `key`; false when it
    // is longer than a key holds. The last word may run past the NUL: only
    // for names in a text followed by readable padding.
    static bool readPadded(char const* name, XmlNameKey& key)
    {
        for (std::size_t word = 0; word < 3; ++word) {
            std::uint64_t w;
            std::memcpy(&w, name + word * 8, 8);
            std::uint64_t const zero = zeroByteMarks(w);
            if (zero) {
                auto const bytes = static_cast<unsigned>(std::countr_zero(zero) / 8);
                key.words[word] = bytes == 0 ? 0 : w & (~0ull >> (64 - 8 * bytes));
                for (std::size_t rest = word + 1; rest < 3; ++rest) key.words[rest] = 0;
                key.size = static_cast<std::uint32_t>(word * 8 + bytes);
                return true;
            }
            key.words[word] = w;
        }
        return false;
    }
    friend constexpr bool operator==(XmlNameKey const& a, XmlNameKey const& b)
    {
        return a.size == b.size && a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2];
    }
};

class XmlDocument;

// The checks after parsing that need every node (the depth limit and a
// visitor's walk), taken over by a caller that visits most of the tree
// anyway: it shows the survey each node it visits (see, child) and has the
// survey walk what it skips (below, walkExcept), so that the tree is not
// walked a second time after the parse and a name's key is read once. The
// visitor sees the nodes only at finish(), in document order whatever the
// order of the walks. A survey keeps its buffers between documents.
class XmlSurvey {
public:
    XmlSurvey();
    ~XmlSurvey();
    XmlSurvey(XmlSurvey const&) = delete;
    XmlSurvey& operator=(XmlSurvey const&) = delete;

    // Walks the whole document, except the children (and what lies below
    // them) of the elements named `group` that are children of `top`, a
    // top-level element: such children lie three deep. False when an element
    // lies too deep. Without `top`, walks everything.
    bool walkExcept(pugi::xml_node top, XmlNameKey const& group);
    // Sees a node the caller walks itself, `depth` deep, and walks what lies
    // below it; `key` is its name's key when it is an element whose name
    // fits one. False when it, or something below it, lies too deep.
    bool child(pugi::xml_node node, XmlNameKey const* key, int depth)
    {
        return see(node, key, depth) && below(node, depth);
    }
    // As child(), but what lies below the node is left to the caller.
    bool see(pugi::xml_node node, XmlNameKey const* key, int depth);
    // Walks the descendants of `node`, which lies `depth` deep; false when
    // one of them lies too deep.
    bool below(pugi::xml_node node, int depth) { return !pending_ || !node.first_child() || walkBelow(node, depth); }
    // Whether the walks still have names to see (a visitor waits for them).
    bool noting() const { return pending_ && noting_; }
    // Hands the visitor what the walks saw, in document order, and ends the
    // survey (later walks do nothing).
    void finish();

    // The refusal of a document nested too deep.
    static std::string tooDeepMessage();

private:
    friend class XmlDocument;
    struct State;
    // Arms the survey for a parsed document; `walked` when the parse walked
    // the tree already, and the survey then has nothing to do.
    void start(XmlDocument const& document, XmlNodeVisitor* visitor, bool walked);
    bool walkBelow(pugi::xml_node node, int depth);

    std::unique_ptr<State> state_;
    bool pending_ = false;
    bool noting_ = false;
};

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(XmlDocument const&) = delete;
    XmlDocument& operator=(XmlDocument const&) = delete;

    // Parses UTF-8 text. Refuses as Unreadable, with the reader's ParseError
    // message, text that cannot be read as XML; the text need not outlive the
    // call. A document may be parsed again: its buffers are reused. A visitor
    // sees the nodes of a document that parsed (also when it is then refused
    // as too deep).
    Result<> parse(std::string_view utf8Text, XmlNodeVisitor* visitor = nullptr);
    // As parse(), with the depth check and the visitor's walk left to
    // `survey` (which the document arms for this parse), unless the document
    // declares entities: their cap is checked after the depth.
    Result<> parse(std::string_view utf8Text, XmlNodeVisitor* visitor, XmlSurvey& survey)
    {
        return parseCopy(utf8Text, visitor, &survey);
    }

    // Parses UTF-8 text where it lies, without a copy: the parse writes into
    // the text, which must outlive the document, and `xmlReadPadding` bytes
    // after it must be readable. Refuses as parse() does, except that text
    // that is not well formed is refused as Spoiled, without a sentence (the
    // reason needs the untouched text for its line and column: parse a copy
    // to get it). With a survey, the walk is left to it as parse() leaves it.
    Result<> parseInPlace(
        char* utf8Text, std::size_t size, XmlNodeVisitor* visitor = nullptr, XmlSurvey* survey = nullptr);

    // The first top-level element with this exact name, or an empty node.
    pugi::xml_node topElement(std::string_view name) const;

    // The element's text: its character data and CDATA, decoded and trimmed.
    // The view points into the document or into `scratch`. Inline for the
    // usual element, one run of plain characters in the parsed text with no
    // reference, child node or white space around it: the reader asks this
    // of nearly every element of a file.
    std::string_view text(pugi::xml_node element, std::string& scratch) const
    {
        char const* const raw = element.value();
        if (inText(raw) && !element.first_child()) {
            auto const [size, reference, unusual] = scanValue(raw);
            if (!reference && !unusual) {
                if (size == 0) return {};
                auto const first = static_cast<unsigned char>(raw[0]);
                auto const last = static_cast<unsigned char>(raw[size - 1]);
                if (first > 0x20 && first < 0x80 && last > 0x20 && last < 0x80) return {raw, size};
            }
        }
        return decodedText(element, scratch);
    }

    // The size of the text last parsed.
    std::size_t textSize() const { return static_cast<std::size_t>(textEnd_ - textBegin_); }

    // The parsed tree, for walks of every node (the element inventory).
    pugi::xml_document const& tree() const { return document_; }

    // The text of the first child element with this name; none when absent.
    std::optional<std::string_view> childText(pugi::xml_node parent, char const* name, std::string& scratch) const;

    // The key of a parsed element's name; false when the name is longer than
    // a key holds. Reads the name a word at a time, which the padding after
    // the parsed text allows. Inline: the reader asks it of every child.
    bool nameKey(pugi::xml_node element, XmlNameKey& key) const
    {
        char const* const name = element.name();
        if (inText(name)) return XmlNameKey::readPadded(name, key);
        return nameKeyOfLoose(name, key);
    }

private:
    friend class XmlSurvey;

    // Everything after the document type: parses `text` (which `writable`
    // holds, padded) and checks the tree. Spoiled tells that the text was
    // not well formed and `original` is not the untouched text.
    Result<> parseBuffer(
        std::string_view original, char* writable, XmlNodeVisitor* visitor, XmlSurvey* survey, bool inPlace);
    Result<> parseCopy(std::string_view text, XmlNodeVisitor* visitor, XmlSurvey* survey);
    // Forgets the last document and refuses what is refused before parsing
    // (an empty text, a document type that is not taken).
    std::optional<std::string> prepare(std::string_view text);
    // A general entity the document type declares: its replacement text as
    // written, and the size of its expansion once sizeEntities() worked it out.
    struct DeclaredEntity {
        std::string value;
        std::size_t expandedSize = 0;
        enum State { Unsized, Sizing, Sized } state = Unsized;
    };
    std::optional<std::string> readDocumentType(std::string_view text);
    std::optional<std::string> sizeEntities();
    void appendExpansion(DeclaredEntity const& entity, std::string& out) const;
    std::optional<std::string> checkEntityExpansion() const;
    void decodeInto(std::string_view raw, std::string& out) const;

    // Whether a string of the tree lies in the parsed text (and so may be
    // read a word at a time); names and values always do, but the empty
    // value of an element without text is the parser's own constant.
    bool inText(char const* s) const { return s >= textBegin_ && s < textEnd_; }
    // The length of a value in the parsed text, whether it holds a reference
    // ('&'), and whether it holds a byte that may start a character XML
    // cannot carry (a control character, or 0xEF, the lead byte of U+FFFE and
    // U+FFFF), eight bytes at a time: the lowest marked byte of each test is
    // exact, and the padding after the text makes the reads safe.
    struct ScannedValue {
        std::size_t size;
        bool reference;
        bool unusual;
    };
    static ScannedValue scanValue(char const* raw)
    {
        bool reference = false;
        bool unusual = false;
        for (std::size_t size = 0;; size += 8) {
            std::uint64_t w;
            std::memcpy(&w, raw + size, 8);
            std::uint64_t const zero = XmlNameKey::zeroByteMarks(w);
            std::uint64_t const amp = XmlNameKey::zeroByteMarks(w ^ 0x2626262626262626ull);  // '&' bytes become zero
            std::uint64_t const odd = controlByteMarks(w) | XmlNameKey::zeroByteMarks(w ^ 0xEFEFEFEFEFEFEFEFull);
            if (zero) {
                int const end = std::countr_zero(zero);
                reference = reference || (amp != 0 && std::countr_zero(amp) < end);
                // The ending zero is a control byte too: only one before it counts.
                unusual = unusual || std::countr_zero(odd) < end;
                return {size + static_cast<std::size_t>(end / 8), reference, unusual};
            }
            reference = reference || amp != 0;
            unusual = unusual || odd != 0;
        }
    }
    // The high bit of each byte below 0x20 of a little-endian word; as with
    // zeroByteMarks, only the lowest mark is sure.
    static constexpr std::uint64_t controlByteMarks(std::uint64_t w)
    {
        return (w - 0x2020202020202020ull) & ~w & 0x8080808080808080ull;
    }
    // text() for every other element.
    std::string_view decodedText(pugi::xml_node element, std::string& scratch) const;
    static bool nameKeyOfLoose(char const* name, XmlNameKey& key);

    pugi::xml_document document_;
    std::string buffer_;
    char const* textBegin_ = nullptr;
    char const* textEnd_ = nullptr;
    std::unordered_map<std::string, DeclaredEntity> entities_;
    std::size_t expansionLimit_ = 0;
    XmlSurvey ownSurvey_;  // the walk when no caller takes it over
};

}  // namespace vx
