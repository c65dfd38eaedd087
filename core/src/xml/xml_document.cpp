#include "xml/xml_document.h"

#include "base/ascii.h"
#include "base/utf8_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vx {

namespace {

// Entities may refer to entities; a chain longer than this is refused rather
// than followed, so that a crafted file cannot exhaust the stack.
constexpr int maxEntityNesting = 64;

// Comments and the document type are kept as nodes only so that the element
// inventory can be taken from the tree (save_fidelity.h); the reader skips them.
constexpr unsigned parseOptions =
    pugi::parse_cdata | pugi::parse_eol | pugi::parse_embed_pcdata | pugi::parse_comments | pugi::parse_doctype;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
        static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || isAsciiDigit(c) || c == '-' || c == '.';
}

// Characters XML 1.0 allows in a document.
bool isXmlChar(std::uint32_t c)
{
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c <= 0xD7FF) return true;
    if (c < 0xE000) return false;
    if (c <= 0xFFFD) return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

std::size_t nameEnd(std::string_view text, std::size_t pos)
{
    if (pos >= text.size() || !isNameStart(text[pos])) return pos;
    ++pos;
    while (pos < text.size() && isNameChar(text[pos])) ++pos;
    return pos;
}

// A reference at text[pos] == '&'. Kind and extent of what was found.
struct Reference {
    enum Kind { None, Character, Predefined, Named } kind = None;
    std::size_t end = 0;  // one past the ';'
    std::uint32_t codePoint = 0;  // for Character and Predefined
    bool allowed = true;  // for Character: a character XML allows
    std::string_view name;  // for Named
};

Reference referenceAt(std::string_view text, std::size_t pos)
{
    Reference ref;
    std::size_t p = pos + 1;
    if (p < text.size() && text[p] == '#') {
        ++p;
        bool const hex = p < text.size() && text[p] == 'x';
        if (hex) ++p;
        std::size_t const digitsStart = p;
        std::uint64_t value = 0;
        while (p < text.size()) {
            char const c = text[p];
            int digit = -1;
            if (isAsciiDigit(c))
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0) break;
            value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit), 0x110000);
            ++p;
        }
        if (p == digitsStart || p >= text.size() || text[p] != ';') return ref;
        ref.kind = Reference::Character;
        ref.end = p + 1;
        ref.codePoint = static_cast<std::uint32_t>(value);
        ref.allowed = isXmlChar(ref.codePoint);
        return ref;
    }
    std::size_t const end = nameEnd(text, p);
    if (end == p || end >= text.size() || text[end] != ';') return ref;
    std::string_view const name = text.substr(p, end - p);
    ref.end = end + 1;
    static constexpr std::pair<std::string_view, char> predefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (auto const& [entity, character] : predefined) {
        if (name == entity) {
            ref.kind = Reference::Predefined;
            ref.codePoint = static_cast<unsigned char>(character);
            return ref;
        }
    }
    ref.kind = Reference::Named;
    ref.name = name;
    return ref;
}

// The text with each carriage return (alone or before a line feed) as one
// line feed: the parser does so for the document, and XML does so for the
// whole text, declarations included, before anything is read from it.
std::string lineEndsAsFeeds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// Skips to just past `terminator`, or answers npos.
std::size_t skipPast(std::string_view text, std::size_t pos, std::string_view terminator)
{
    std::size_t const at = text.find(terminator, pos);
    return at == std::string_view::npos ? at : at + terminator.size();
}

// Skips a markup declaration up to its closing '>', honouring quoted texts.
std::size_t skipDeclaration(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        char const c = text[pos];
        if (c == '"' || c == '\'') {
            std::size_t const close = text.find(c, pos + 1);
            if (close == std::string_view::npos) return close;
            pos = close + 1;
        } else if (c == '>') {
            return pos + 1;
        } else {
            ++pos;
        }
    }
    return std::string_view::npos;
}

std::size_t skipSpace(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isXmlSpace(text[pos])) ++pos;
    return pos;
}

std::string describeStatus(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_out_of_memory: return "there is not enough memory to read it";
    case pugi::status_unrecognized_tag: return "a tag is not valid XML";
    case pugi::status_bad_pi: return "the XML declaration or a processing instruction is malformed";
    case pugi::status_bad_comment: return "a comment is malformed";
    case pugi::status_bad_cdata: return "a CDATA section is malformed";
    case pugi::status_bad_doctype: return "the document type declaration is malformed";
    case pugi::status_bad_pcdata: return "the text of an element is malformed";
    case pugi::status_bad_start_element: return "a start tag is malformed";
    case pugi::status_bad_attribute: return "an attribute is malformed";
    case pugi::status_bad_end_element: return "an end tag is malformed";
    case pugi::status_end_element_mismatch: return "an end tag does not match the element it closes";
    default: return "the XML parser failed";
    }
}

std::string positionText(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Element names met so far, each with its first element in document order,
// so that the walk hands a visitor each name once. Names longer than a key
// holds are always handed on.
class SeenNames {
public:
    SeenNames()
        : slots_(initialSlots)
    {
    }

    // Notes an element whose name lies in the parsed text (and may be read a
    // word at a time); false when the name is too long for a key.
    bool note(char const* name, pugi::xml_node element)
    {
        XmlNameKey key;
        return XmlNameKey::readPadded(name, key) && note(name, key, element);
    }
    bool note(char const* name, XmlNameKey const& key, pugi::xml_node element)
    {
        // A file repeats the same run of names record after record: the name
        // that followed the last one the time before is the likely one now.
        if (last_ != none) {
            std::uint32_t const guess = slots_[last_].next;
            if (guess != none && slots_[guess].key == key) {
                last_ = guess;
                keepEarlier(slots_[guess], name, element);
                return true;
            }
        }
        Slot* slot = find(key);
        auto const at = static_cast<std::uint32_t>(slot - slots_.data());
        if (last_ != none) slots_[last_].next = at;
        last_ = at;
        if (slot->used) {
            keepEarlier(*slot, name, element);
            return true;
        }
        *slot = {key, true, none, name, element};
        if (++count_ * 2 > slots_.size()) grow();
        return true;
    }

    // Each name's first element, with where its name lies.
    template <class Each>
    void forEachFirst(Each&& each) const
    {
        for (Slot const& slot : slots_)
            if (slot.used) each(slot.first, slot.element);
    }

    void clear()
    {
        if (slots_.size() != initialSlots)
            slots_.assign(initialSlots, Slot {});
        else
            std::fill(slots_.begin(), slots_.end(), Slot {});
        count_ = 0;
        last_ = none;
    }

private:
    static constexpr std::size_t initialSlots = 256;
    static constexpr std::uint32_t none = ~std::uint32_t(0);
    struct Slot {
        XmlNameKey key;
        bool used = false;
        std::uint32_t next = none;  // the slot of the name seen after this one, last time
        char const* first = nullptr;  // where the earliest such name lies in the text
        pugi::xml_node element;
    };

    // The walks need not go in document order: the element whose name lies
    // earliest in the text is the first.
    static void keepEarlier(Slot& slot, char const* name, pugi::xml_node element)
    {
        if (name < slot.first) {
            slot.first = name;
            slot.element = element;
        }
    }

    // The key's slot, or the empty slot where it belongs.
    Slot* find(XmlNameKey const& key)
    {
        std::size_t const mask = slots_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(key.hash() >> 32) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (!slot.used || slot.key == key) return &slot;
        }
    }

    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (Slot const& slot : old)
            if (slot.used) *find(slot.key) = {slot.key, true, none, slot.first, slot.element};
        last_ = none;
    }

    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t count_ = 0;
    std::uint32_t last_ = none;  // the slot of the name last seen
};

// The pieces of an entity's replacement text as they expand: plain text
// (with references to characters and to the predefined entities decoded,
// and references to undeclared entities kept as written) and references to
// declared entities, which the caller follows.
template <class Entities, class OnText, class OnEntity>
void forEachPiece(Entities& entities, std::string_view value, OnText&& onText, OnEntity&& onEntity)
{
    for (std::size_t at = 0; at < value.size();) {
        std::size_t const amp = value.find('&', at);
        onText(value.substr(at, amp == std::string_view::npos ? amp : amp - at));
        if (amp == std::string_view::npos) return;
        Reference const ref = referenceAt(value, amp);
        if (ref.kind == Reference::None) {
            onText("&");
            at = amp + 1;
            continue;
        }
        if (ref.kind == Reference::Named) {
            auto const found = entities.find(std::string(ref.name));
            if (found != entities.end())
                onEntity(found->first, found->second);
            else
                onText(value.substr(amp, ref.end - amp));
        } else if (ref.allowed) {
            std::string character;
            appendUtf8(character, ref.codePoint);
            onText(character);
        }
        at = ref.end;
    }
}

std::string const entityCapMessage = "Its declared entities expand to more text than is allowed (at most 1 MiB, and at "
                                     "most 10 times the size of the file).";

}  // namespace

struct XmlSurvey::State {
    char const* begin = nullptr;  // the parsed text
    char const* end = nullptr;
    pugi::xml_node first;  // the document's first node
    XmlNodeVisitor* visitor = nullptr;
    SeenNames names;
    // The nodes handed on whatever came before (names too long for a key,
    // comments, CDATA, the document type), with where their text lies.
    std::vector<std::pair<char const*, pugi::xml_node>> others;

    bool inText(char const* s) const { return s >= begin && s < end; }

    void see(pugi::xml_node node)
    {
        pugi::xml_node_type const type = node.type();
        if (type == pugi::node_element) {
            char const* const name = node.name();
            if (inText(name) && names.note(name, node)) return;
            others.emplace_back(name, node);
        } else if (type == pugi::node_comment || type == pugi::node_cdata || type == pugi::node_doctype) {
            char const* const value = node.value();
            if (inText(value)) others.emplace_back(value, node);
        }
    }

    bool nameIs(pugi::xml_node node, XmlNameKey const& wanted) const
    {
        char const* const name = node.name();
        XmlNameKey key;
        bool const keyed = inText(name) ? XmlNameKey::readPadded(name, key) : XmlDocument::nameKeyOfLoose(name, key);
        return keyed && key == wanted;
    }

    // A plain walk over first children and next siblings: cheaper than a tree
    // walker's virtual call per node. Text and CDATA nodes are leaves, so only
    // a node past the limit needs its type looked at.
    bool walkExcept(pugi::xml_node top, XmlNameKey const& group)
    {
        pugi::xml_node node = first;
        int depth = 1;
        while (node) {
            if (depth > maxXmlDepth && node.type() == pugi::node_element) return false;
            if (visitor) see(node);
            pugi::xml_node const child = node.first_child();
            if (child && !(depth == 2 && top && node.parent() == top && nameIs(node, group))) {
                node = child;
                ++depth;
                continue;
            }
            while (node && !node.next_sibling()) {
                node = node.parent();
                --depth;
            }
            if (node) node = node.next_sibling();
        }
        return true;
    }

    bool below(pugi::xml_node element, int depth)
    {
        pugi::xml_node node = element.first_child();
        ++depth;
        while (node) {
            if (depth > maxXmlDepth && node.type() == pugi::node_element) return false;
            if (visitor) see(node);
            if (pugi::xml_node const child = node.first_child()) {
                node = child;
                ++depth;
                continue;
            }
            for (;;) {
                if (pugi::xml_node const next = node.next_sibling()) {
                    node = next;
                    break;
                }
                node = node.parent();
                --depth;
                if (node == element) return true;
            }
        }
        return true;
    }

    void finish()
    {
        if (visitor) {
            names.forEachFirst([&](char const* at, pugi::xml_node element) { others.emplace_back(at, element); });
            std::sort(others.begin(), others.end(),
                [](auto const& a, auto const& b) { return std::less<char const*>()(a.first, b.first); });
            for (auto const& entry : others) visitor->visit(entry.second);
        }
        others.clear();
    }
};

XmlSurvey::XmlSurvey() = default;
XmlSurvey::~XmlSurvey() = default;

void XmlSurvey::start(XmlDocument const& document, XmlNodeVisitor* visitor, bool walked)
{
    if (!state_) state_ = std::make_unique<State>();
    State& state = *state_;
    state.begin = document.textBegin_;
    state.end = document.textEnd_;
    state.first = document.document_.first_child();
    state.visitor = visitor;
    state.names.clear();
    state.others.clear();
    pending_ = !walked;
    noting_ = visitor != nullptr;
}

bool XmlSurvey::walkExcept(pugi::xml_node top, XmlNameKey const& group)
{
    return !pending_ || state_->walkExcept(top, group);
}

bool XmlSurvey::walkBelow(pugi::xml_node node, int depth)
{
    return state_->below(node, depth);
}

bool XmlSurvey::see(pugi::xml_node node, XmlNameKey const* key, int depth)
{
    if (!pending_) return true;
    State& state = *state_;
    if (depth > maxXmlDepth && node.type() == pugi::node_element) return false;
    if (state.visitor) {
        char const* const name = node.name();
        if (!(key && state.inText(name) && state.names.note(name, *key, node))) state.see(node);
    }
    return true;
}

void XmlSurvey::finish()
{
    if (!pending_) return;
    pending_ = false;
    state_->finish();
}

std::string XmlSurvey::tooDeepMessage()
{
    return "Its elements are nested more than " + std::to_string(maxXmlDepth) + " deep.";
}

Result<> XmlDocument::parse(std::string_view text, XmlNodeVisitor* visitor)
{
    return parseCopy(text, visitor, nullptr);
}

std::optional<std::string> XmlDocument::prepare(std::string_view text)
{
    document_.reset();
    textBegin_ = textEnd_ = nullptr;
    entities_.clear();
    // Compared before multiplying: ten times a large text passes 32 bits in
    // WebAssembly, and the product would wrap round to a tiny cap.
    expansionLimit_ = text.size() > maxEntityExpansionBytes / maxEntityExpansionRatio
        ? maxEntityExpansionBytes
        : maxEntityExpansionRatio * text.size();

    if (skipSpace(text, 0) == text.size()) return std::string("The file is empty.");
    return readDocumentType(text);
}

Result<> XmlDocument::parseCopy(std::string_view text, XmlNodeVisitor* visitor, XmlSurvey* survey)
{
    if (auto error = prepare(text)) return unreadable(std::move(*error));

    // pugixml parses in place; the buffer keeps its capacity between parses,
    // so a warm reader touches no fresh memory for the text.
    buffer_.reserve(text.size() + xmlReadPadding);
    buffer_.assign(text);
    buffer_.append(xmlReadPadding, '\0');
    return parseBuffer(text, buffer_.data(), visitor, survey, false);
}

Result<> XmlDocument::parseInPlace(char* text, std::size_t size, XmlNodeVisitor* visitor, XmlSurvey* survey)
{
    std::string_view const view(text, size);
    if (auto error = prepare(view)) return unreadable(std::move(*error));
    return parseBuffer(view, text, visitor, survey, true);
}

Result<> XmlDocument::parseBuffer(
    std::string_view text, char* writable, XmlNodeVisitor* visitor, XmlSurvey* survey, bool inPlace)
{
    textBegin_ = writable;
    textEnd_ = writable + text.size();
    pugi::xml_parse_result const result =
        document_.load_buffer_inplace(writable, text.size(), parseOptions, pugi::encoding_utf8);
    if (result.status == pugi::status_no_document_element) return unreadable("It holds no XML element.");
    if (result.status != pugi::status_ok) {
        // Running out of memory tells nothing about the text, which may read
        // another time; a copy of it would only need more.
        if (result.status == pugi::status_out_of_memory) {
            document_.reset();
            return Refusal {RefusalCode::NoRoom, "There is not enough memory left to read it."};
        }
        if (inPlace) {
            document_.reset();
            return Refusal {RefusalCode::Spoiled, {}};
        }
        auto const offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, result.offset));
        // The parser takes a NUL byte for the end of the text wherever it
        // lies, and so reports some other fault at or before it: a NUL before
        // the end of the markup that failed is named for what it is.
        std::size_t const failedMarkupEnd = text.find('>', offset);
        if (std::size_t const nul = text.find('\0'); nul != std::string_view::npos && nul <= failedMarkupEnd)
            return unreadable("The XML is not well formed: it holds a NUL character, which XML does not allow (" +
                positionText(text, nul) + ").");
        // Whatever the parser met, a text that ends there, or whose markup at
        // that point is never closed, was cut short.
        bool const cutShort = offset + 1 >= text.size() || text.find('>', offset) == std::string_view::npos;
        if (cutShort)
            return unreadable("The XML ends before its elements are closed (" + positionText(text, offset) +
                "); the file may be cut short.");
        return unreadable(
            "The XML is not well formed: " + describeStatus(result.status) + " (" + positionText(text, offset) + ").");
    }

    // Declared entities are checked after the depth, so then the walk cannot
    // wait for the caller's.
    if (survey && entities_.empty()) {
        survey->start(*this, visitor, false);
        return {};
    }
    if (survey) survey->start(*this, visitor, true);
    ownSurvey_.start(*this, visitor, false);
    bool const deep = !ownSurvey_.walkExcept({}, {});
    ownSurvey_.finish();
    if (deep) {
        document_.reset();
        return unreadable(XmlSurvey::tooDeepMessage());
    }
    if (!entities_.empty()) {
        if (auto error = checkEntityExpansion()) {
            document_.reset();
            return unreadable(std::move(*error));
        }
    }
    return {};
}

std::optional<std::string> XmlDocument::readDocumentType(std::string_view text)
{
    // The document type can only stand in the prolog, before the first element.
    std::size_t pos = 0;
    for (;;) {
        pos = skipSpace(text, pos);
        if (text.substr(pos, 2) == "<?")
            pos = skipPast(text, pos + 2, "?>");
        else if (text.substr(pos, 4) == "<!--")
            pos = skipPast(text, pos + 4, "-->");
        else
            break;
        if (pos == std::string_view::npos) return std::nullopt;
    }
    if (text.substr(pos, 9) != "<!DOCTYPE") return std::nullopt;
    pos += 9;
    // Up to the internal subset, if there is one.
    while (pos < text.size() && text[pos] != '[' && text[pos] != '>') {
        if (text[pos] == '"' || text[pos] == '\'') {
            pos = text.find(text[pos], pos + 1);
            if (pos == std::string_view::npos) return std::nullopt;
        }
        ++pos;
    }
    if (pos >= text.size() || text[pos] == '>') return std::nullopt;
    ++pos;

    std::unordered_map<std::string, DeclaredEntity> declared;
    while (pos < text.size()) {
        pos = skipSpace(text, pos);
        if (pos >= text.size() || text[pos] == ']') break;
        if (text.substr(pos, 4) == "<!--") {
            pos = skipPast(text, pos + 4, "-->");
        } else if (text.substr(pos, 2) == "<?") {
            pos = skipPast(text, pos + 2, "?>");
        } else if (text[pos] == '%') {
            pos = skipPast(text, pos, ";");
        } else if (text.substr(pos, 8) == "<!ENTITY") {
            std::size_t p = skipSpace(text, pos + 8);
            bool const parameter = p < text.size() && text[p] == '%';
            if (parameter) p = skipSpace(text, p + 1);
            std::size_t const end = nameEnd(text, p);
            std::string_view const name = text.substr(p, end - p);
            p = skipSpace(text, end);
            // Only internal general entities count; parameter entities and
            // external ones (SYSTEM or PUBLIC) are never loaded.
            if (!parameter && !name.empty() && p < text.size() && (text[p] == '"' || text[p] == '\'')) {
                std::size_t const close = text.find(text[p], p + 1);
                if (close == std::string_view::npos) return std::nullopt;
                declared.emplace(
                    std::string(name), DeclaredEntity {lineEndsAsFeeds(text.substr(p + 1, close - p - 1))});
                p = close + 1;
            }
            pos = skipDeclaration(text, p);
        } else if (text.substr(pos, 2) == "<!") {
            pos = skipDeclaration(text, pos + 2);
        } else {
            break;  // not a declaration: pugixml judges the markup
        }
        if (pos == std::string_view::npos) return std::nullopt;
    }
    if (declared.empty()) return std::nullopt;
    entities_ = std::move(declared);
    return sizeEntities();
}

std::optional<std::string> XmlDocument::sizeEntities()
{
    // Only sizes are worked out here, not texts: a file may declare thousands
    // of entities, and only those its text refers to are ever expanded
    // (decodeInto), within the cap that checkEntityExpansion sets on them all.
    // A size past the cap is kept as just past it.
    std::size_t const pastCap = expansionLimit_ + 1;
    std::optional<std::string> failure;
    auto size = [&](auto const& self, std::string const& name, DeclaredEntity& entity, int nesting) -> void {
        if (failure || entity.state == DeclaredEntity::Sized) return;
        if (nesting > maxEntityNesting) {
            failure = "Its declared entities refer to one another more than " + std::to_string(maxEntityNesting) +
                " levels deep.";
            return;
        }
        if (entity.state == DeclaredEntity::Sizing) {
            failure = "Its declared entity \"" + name + "\" refers to itself.";
            return;
        }
        entity.state = DeclaredEntity::Sizing;
        std::size_t total = 0;
        forEachPiece(
            entities_, entity.value, [&](std::string_view text) { total = std::min(pastCap, total + text.size()); },
            [&](std::string const& nestedName, DeclaredEntity& nested) {
                self(self, nestedName, nested, nesting + 1);
                total = std::min(pastCap, total + nested.expandedSize);
            });
        if (failure) return;
        entity.expandedSize = total;
        entity.state = DeclaredEntity::Sized;
    };
    for (auto& [name, entity] : entities_) {
        size(size, name, entity, 0);
        if (failure) return failure;
    }
    return std::nullopt;
}

void XmlDocument::appendExpansion(DeclaredEntity const& entity, std::string& out) const
{
    forEachPiece(
        entities_, entity.value, [&](std::string_view text) { out.append(text); },
        [&](std::string const&, DeclaredEntity const& nested) { appendExpansion(nested, out); });
}

std::optional<std::string> XmlDocument::checkEntityExpansion() const
{
    // Every reference in the document's character data counts, read or not,
    // so that the refusal does not depend on which fields the reader visits.
    std::size_t total = 0;
    auto count = [&](char const* raw) {
        std::string_view const text(raw);
        for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
            Reference const ref = referenceAt(text, amp);
            if (ref.kind != Reference::Named) continue;
            auto const found = entities_.find(std::string(ref.name));
            if (found != entities_.end()) total += found->second.expandedSize;
            if (total > expansionLimit_) return false;
        }
        return true;
    };
    struct Walker : pugi::xml_tree_walker {
        decltype(count)& visit;
        bool ok = true;
        explicit Walker(decltype(count)& v)
            : visit(v)
        {
        }
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_element || node.type() == pugi::node_pcdata) ok = visit(node.value());
            return ok;
        }
    } walker(count);
    const_cast<pugi::xml_document&>(document_).traverse(walker);
    if (!walker.ok) return entityCapMessage;
    return std::nullopt;
}

void XmlDocument::decodeInto(std::string_view raw, std::string& out) const
{
    std::size_t at = 0;
    while (at < raw.size()) {
        std::size_t const amp = raw.find('&', at);
        if (amp == std::string_view::npos) break;
        out.append(raw.substr(at, amp - at));
        Reference const ref = referenceAt(raw, amp);
        switch (ref.kind) {
        case Reference::None:
            out.push_back('&');
            at = amp + 1;
            continue;
        case Reference::Character:
            if (ref.allowed) appendUtf8(out, ref.codePoint);
            break;
        case Reference::Predefined: out.push_back(static_cast<char>(ref.codePoint)); break;
        case Reference::Named: {
            auto const found = entities_.empty() ? entities_.end() : entities_.find(std::string(ref.name));
            if (found != entities_.end())
                appendExpansion(found->second, out);
            else
                out.append(raw.substr(amp, ref.end - amp));
            break;
        }
        }
        at = ref.end;
    }
    out.append(raw.substr(at));
}

pugi::xml_node XmlDocument::topElement(std::string_view name) const
{
    for (pugi::xml_node node = document_.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && name == node.name()) return node;
    }
    return {};
}

std::string_view XmlDocument::decodedText(pugi::xml_node element, std::string& scratch) const
{
    char const* const raw = element.value();
    std::size_t size = 0;
    bool reference = false;
    if (inText(raw)) {
        auto const scanned = scanValue(raw);
        size = scanned.size;
        reference = scanned.reference;
    } else {
        size = std::strlen(raw);
        reference = std::memchr(raw, '&', size) != nullptr;
    }
    std::string_view const value(raw, size);
    pugi::xml_node child = element.first_child();
    // The usual case: one run of character data without references.
    bool hasTextChildren = false;
    for (pugi::xml_node node = child; node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            hasTextChildren = true;
            break;
        }
    }
    if (!hasTextChildren && !reference && !hasUnwritableXmlChars(value)) return trimWhiteSpace(value);

    scratch.clear();
    decodeInto(value, scratch);
    for (pugi::xml_node node = child; node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pcdata)
            decodeInto(node.value(), scratch);
        else if (node.type() == pugi::node_cdata)
            scratch.append(node.value());
    }
    eraseUnwritableXmlChars(scratch);
    return trimWhiteSpace(scratch);
}

bool XmlDocument::nameKeyOfLoose(char const* name, XmlNameKey& key)
{
    std::size_t const size = std::strlen(name);
    if (size > XmlNameKey::maxSize) return false;
    key = XmlNameKey::of(std::string_view(name, size));
    return true;
}

std::optional<std::string_view> XmlDocument::childText(
    pugi::xml_node parent, char const* name, std::string& scratch) const
{
    pugi::xml_node const element = parent.child(name);
    if (!element) return std::nullopt;
    return text(element, scratch);
}

}  // namespace vx
