#include "xml/project_xml_reader.h"

#include "base/ascii.h"
#include "base/lenient_number.h"
#include "base/utf8_text.h"
#include "model/plan_snapshot.h"
#include "model/task_texts.h"
#include "schedule/calendar.h"
#include "xml/notes_cleaner.h"
#include "xml/text_decoding.h"
#include "xml/xml_document.h"

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vx {

namespace {

using Node = pugi::xml_node;

constexpr std::string_view untitledTask = "Untitled Task";

// Children of one element by name: a single pass over the children files the
// first element of each wanted name in its slot, and hands every element of a
// repeated name to a callback. Element names are matched literally.
//
// A task has some thirty fields and a file holds tens of thousands of tasks,
// so each child's name is found by a small open-addressed hash of its key
// (the name read a word at a time, XmlNameKey) rather than by comparing it
// with every wanted name in turn.
template <std::size_t N>
class NameTable {
public:
    explicit constexpr NameTable(std::array<std::string_view, N> names)
    {
        for (auto& slot : slots_) slot = -1;
        for (std::size_t i = 0; i < N; ++i) {
            keys_[i] = XmlNameKey::of(names[i]);
            std::size_t at = slotOf(keys_[i]);
            while (slots_[at] >= 0) at = (at + 1) & (kSlots - 1);
            slots_[at] = static_cast<signed char>(i);
        }
    }

    int find(XmlDocument const& document, Node element) const
    {
        XmlNameKey key;
        if (!document.nameKey(element, key)) return -1;
        return find(key);
    }
    int find(XmlNameKey const& key) const
    {
        for (std::size_t at = slotOf(key);; at = (at + 1) & (kSlots - 1)) {
            int const i = slots_[at];
            if (i < 0) return -1;
            if (keys_[static_cast<std::size_t>(i)] == key) return i;
        }
    }

private:
    // At most a quarter full, so that a name that is not wanted (most files
    // carry many fields the reader ignores) meets an empty slot quickly.
    static constexpr std::size_t kSlots = 128;  // the hash's top seven bits
    static_assert(N * 4 <= kSlots);

    static constexpr std::size_t slotOf(XmlNameKey const& key) { return static_cast<std::size_t>(key.hash() >> 57); }

    std::array<XmlNameKey, N> keys_ {};
    std::array<signed char, kSlots> slots_ {};
};

template <std::size_t N>
struct Slots {
    std::array<Node, N> nodes {};

    template <class OnRepeated>
    void fill(XmlDocument const& document, Node parent, NameTable<N> const& table, OnRepeated&& onRepeated)
    {
        for (Node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            int const at = table.find(document, child);
            if (at < 0) continue;
            if (onRepeated(at, child)) continue;
            if (!nodes[static_cast<std::size_t>(at)]) nodes[static_cast<std::size_t>(at)] = child;
        }
    }
    // As fill, with every child shown to the survey on the way, its name's
    // key read once for both. A wanted name is shown only the first time
    // (`noted`): the survey keeps the first element of each name, and the
    // caller fills its elements in document order. What lies below a child
    // is walked too, unless `readsBelow` its slot: the caller then fills
    // those children itself. False when something below the parent, which
    // lies `depth` deep, lies too deep.
    template <class ReadsBelow, class OnRepeated>
    bool fill(XmlDocument const& document, Node parent, int depth, NameTable<N> const& table, XmlSurvey& survey,
        std::array<bool, N>& noted, ReadsBelow&& readsBelow, OnRepeated&& onRepeated)
    {
        bool fine = true;
        bool const noting = survey.noting();
        for (Node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                fine = survey.child(child, nullptr, depth + 1) && fine;
                continue;
            }
            XmlNameKey key;
            bool const keyed = document.nameKey(child, key);
            int const at = keyed ? table.find(key) : -1;
            if (depth + 1 > maxXmlDepth) fine = false;
            if (noting && (at < 0 || !noted[static_cast<std::size_t>(at)])) {
                if (at >= 0) noted[static_cast<std::size_t>(at)] = true;
                survey.see(child, keyed ? &key : nullptr, depth + 1);
            }
            if (at < 0 || !readsBelow(at)) fine = survey.below(child, depth + 1) && fine;
            if (at < 0) continue;
            if (onRepeated(at, child)) continue;
            if (!nodes[static_cast<std::size_t>(at)]) nodes[static_cast<std::size_t>(at)] = child;
        }
        return fine;
    }
    void fill(XmlDocument const& document, Node parent, NameTable<N> const& table)
    {
        fill(document, parent, table, [](int, Node) { return false; });
    }
    Node operator[](std::size_t i) const { return nodes[i]; }
};

// The rules for an element's text, absent or not: the reading of the file
// applies them to the elements it meets, the task converter to the texts it
// was given.
using OptionalText = TaskTexts::OptionalText;

std::string_view textOr(OptionalText const& text, std::string_view fallback)
{
    return text && !text->empty() ? *text : fallback;
}
double integerOf(OptionalText const& text)
{
    return text ? readLenientInteger(*text) : std::numeric_limits<double>::quiet_NaN();
}
double decimalOf(OptionalText const& text)
{
    return text ? readLenientDecimal(*text) : std::numeric_limits<double>::quiet_NaN();
}
// Costs are stored in hundredths of the currency unit.
std::optional<double> hundredthsOf(OptionalText const& text)
{
    double const x = decimalOf(text);
    if (x > 0) return x / 100;
    return std::nullopt;
}

int clampToInt(double x, int fallback)
{
    if (std::isnan(x)) return fallback;
    return static_cast<int>(
        std::max<double>(std::numeric_limits<int>::min(), std::min<double>(std::numeric_limits<int>::max(), x)));
}

// A task's outline level: 1 when missing or unreadable.
int outlineLevelOf(OptionalText const& text)
{
    return text ? clampToInt(integerOf(text), 1) : 1;
}

// The smallest and largest outline level of the tasks read so far.
class OutlineSpan {
public:
    void add(int level)
    {
        smallest_ = std::min(smallest_, level);
        largest_ = std::max(largest_, level);
    }
    bool tooDeep() const { return smallest_ <= largest_ && std::int64_t(largest_) - smallest_ > kMaxOutlineDepth; }
    static std::string tooDeepMessage()
    {
        return "Its tasks are nested more than " + std::to_string(kMaxOutlineDepth) +
            " levels below the top level of its outline.";
    }

private:
    int smallest_ = std::numeric_limits<int>::max();
    int largest_ = std::numeric_limits<int>::min();
};

// Reading context: the document, scratch space and the number readers.
class Reading {
public:
    explicit Reading(XmlDocument const& document)
        : document_(document)
    {
    }

    // The element's text; none when the element is absent.
    std::optional<std::string_view> value(Node element)
    {
        if (!element) return std::nullopt;
        return document_.text(element, scratch_);
    }
    std::string_view valueOr(Node element, std::string_view fallback) { return textOr(value(element), fallback); }
    // The first non-empty text of two elements, or the fallback.
    Text firstOf(Node first, Node second, std::string_view fallback)
    {
        if (auto const text = value(first); text && !text->empty()) return Text(*text);
        return Text(valueOr(second, fallback));
    }
    bool isOne(Node element) { return value(element) == std::string_view("1"); }
    double integer(Node element) { return integerOf(value(element)); }
    double decimal(Node element) { return decimalOf(value(element)); }
    std::optional<double> hundredths(Node element) { return hundredthsOf(value(element)); }
    std::optional<std::int64_t> positiveInteger(Node element)
    {
        double const x = integer(element);
        if (x > 0) return clampToInt64(x);
        return std::nullopt;
    }
    std::optional<double> nonNegativeDecimal(Node element)
    {
        double const x = decimal(element);
        if (x >= 0) return x;
        return std::nullopt;
    }

    // As value(), in storage that lasts until forgetKept() when the text had
    // to be decoded: a task's texts are all taken before any is converted.
    std::optional<std::string_view> keptValue(Node element)
    {
        auto const text = value(element);
        if (!text || text->empty()) return text;
        std::less<char const*> const before;
        if (before(text->data(), scratch_.data()) || before(scratch_.data() + scratch_.size(), text->data()))
            return text;
        return std::string_view(kept_.emplace_back(*text));
    }
    void forgetKept() { kept_.clear(); }
    // A text made while reading a task, kept as keptValue() keeps texts.
    std::string_view keep(std::string text) { return kept_.emplace_back(std::move(text)); }

    XmlDocument const& document() const { return document_; }

private:
    XmlDocument const& document_;
    std::string scratch_;
    std::deque<std::string> kept_;
};

// YYYY-MM-DD at the start of the trimmed text (the shape, not the calendar).
std::optional<std::string_view> leadingDate(std::string_view text)
{
    text = trimWhiteSpace(text);
    if (text.size() < 10) return std::nullopt;
    for (std::size_t i = 0; i < 10; ++i) {
        bool const dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !isAsciiDigit(text[i])) return std::nullopt;
    }
    return text.substr(0, 10);
}

// ISO 8601 durations of hours, minutes and seconds only ("PT8H30M0S").
std::optional<double> durationHours(std::string_view text)
{
    text = trimWhiteSpace(text);
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == 'P') ++pos;
    if (pos < text.size() && text[pos] == 'T') ++pos;
    double total = 0;
    auto digitsThen = [&](char unit, double perHour) {
        std::size_t end = pos;
        while (end < text.size() && isAsciiDigit(text[end])) ++end;
        if (end == pos || end >= text.size() || text[end] != unit) return;
        total += readLenientDecimal(text.substr(pos, end - pos)) / perHour;
        pos = end + 1;
    };
    digitsThen('H', 1);
    digitsThen('M', 60);
    // Seconds may carry a fraction.
    std::size_t end = pos;
    while (end < text.size() && isAsciiDigit(text[end])) ++end;
    if (end > pos && end < text.size() && text[end] == '.') {
        std::size_t fraction = end + 1;
        while (fraction < text.size() && isAsciiDigit(text[fraction])) ++fraction;
        if (fraction > end + 1) end = fraction;
    }
    if (end > pos && end < text.size() && text[end] == 'S') {
        total += readLenientDecimal(text.substr(pos, end - pos)) / 3600;
        pos = end + 1;
    }
    if (pos != text.size() || !std::isfinite(total)) return std::nullopt;
    return total;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsNoCase(std::string_view a, std::string_view lowerB)
{
    if (a.size() != lowerB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char const c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != lowerB[i]) return false;
    }
    return true;
}

// A field's type from its Project field name, such as Number3 or Flag12.
FieldType typeFromFieldName(std::string_view fieldName)
{
    std::string_view const name = trimWhiteSpace(fieldName);
    std::size_t digits = name.size();
    while (digits > 0 && isAsciiDigit(name[digits - 1])) --digits;
    if (digits == name.size()) return FieldType::TEXT;
    std::string_view const family = name.substr(0, digits);
    for (std::string_view word : {"number", "cost"})
        if (equalsNoCase(family, word)) return FieldType::NUMBER;
    for (std::string_view word : {"date", "start", "finish"})
        if (equalsNoCase(family, word)) return FieldType::DATE;
    if (equalsNoCase(family, "flag")) return FieldType::CHECKBOX;
    return FieldType::TEXT;
}

FieldType typeFromCode(double code)
{
    if (code == 4 || code == 6 || code == 7 || code == 9) return FieldType::DATE;
    if (code == 15 || code == 18) return FieldType::NUMBER;
    if (code == 17) return FieldType::CHECKBOX;
    return FieldType::TEXT;
}

// Drops a trailing "%" or unit word ("3 days", "2 hrs.", "5 días").
std::string_view withoutTrailingUnit(std::string_view text)
{
    auto stripSpaces = [](std::string_view t) {
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
            t.remove_suffix(1);
        return t;
    };
    if (!text.empty() && text.back() == '%') return stripSpaces(text.substr(0, text.size() - 1));
    std::string_view body = text;
    if (!body.empty() && body.back() == '.') body.remove_suffix(1);
    static constexpr std::string_view units[] = {
        "días", "dias", "día", "dia", "days", "day", "hours", "hour", "hrs", "hr", "minutes", "minute", "mins", "min"};
    for (std::string_view unit : units) {
        if (body.size() < unit.size()) continue;
        std::string_view tail = body.substr(body.size() - unit.size());
        // Compare without case; "í" may be written "Í".
        bool same = true;
        for (std::size_t i = 0, j = 0; i < unit.size() && same; ++i, ++j) {
            char a = tail[j];
            char const b = unit[i];
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (static_cast<unsigned char>(b) == 0xAD && static_cast<unsigned char>(a) == 0x8D) a = b;  // Í -> í
            same = a == b;
        }
        if (same) return stripSpaces(body.substr(0, body.size() - unit.size()));
    }
    return text;
}

bool isPlainDecimal(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    std::size_t const digits = pos;
    while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
    if (pos == digits) return false;
    if (pos < text.size() && text[pos] == '.') {
        std::size_t const fraction = ++pos;
        while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
        if (pos == fraction) return false;
    }
    return pos == text.size();
}

// A custom value as its field's type wants it.
std::string normalisedValue(std::string_view value, FieldType type)
{
    if (value.empty()) return std::string(value);
    if (type == FieldType::DATE) {
        if (auto const day = leadingDate(value)) return std::string(*day);
        return std::string(value);
    }
    if (type != FieldType::NUMBER) return std::string(value);
    std::string_view text = trimWhiteSpace(value);
    for (std::string_view sign : {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"}) {
        if (text.substr(0, sign.size()) == sign) {
            text.remove_prefix(sign.size());
            text = trimLeadingWhiteSpace(text);
            break;
        }
    }
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text)
        if (c != ',') cleaned.push_back(c);
    std::string_view const number = withoutTrailingUnit(cleaned);
    if (isPlainDecimal(number)) return std::string(number);
    return std::string(value);
}

// Choice lists: the Value children of a list element, without empty or
// repeated texts.
List<ValueListItem> choiceList(Reading& r, Node list, char const* idName)
{
    std::vector<ValueListItem> items;
    if (!list) return {};
    for (Node value = list.child("Value"); value; value = value.next_sibling("Value")) {
        std::string const text(r.valueOr(value.child("Value"), ""));
        if (text.empty()) continue;
        bool taken = false;
        for (auto const& item : items) taken = taken || item.text == std::string_view(text);
        if (taken) continue;
        Text const id(r.valueOr(value.child(idName), ""));
        items.push_back({id, Text(text)});
    }
    return List<ValueListItem>(std::move(items));
}

struct FieldLookups {
    std::unordered_map<std::string, FieldType> types;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> choices;
};

List<ExtendedAttribute> readFieldDefinitions(Reading& r, Node root, FieldLookups& lookups)
{
    std::unordered_map<std::string, List<ValueListItem>> outlineLists;
    for (Node codes = root.child("OutlineCodes"); codes; codes = codes.next_sibling("OutlineCodes")) {
        for (Node code = codes.child("OutlineCode"); code; code = code.next_sibling("OutlineCode")) {
            std::string const fieldId(r.valueOr(code.child("FieldID"), ""));
            if (fieldId.empty()) continue;
            List<ValueListItem> list = choiceList(r, code.child("Values"), "ValueID");
            if (!list.empty()) outlineLists[fieldId] = std::move(list);
        }
    }

    std::vector<ExtendedAttribute> fields;
    for (Node group = root.child("ExtendedAttributes"); group; group = group.next_sibling("ExtendedAttributes")) {
        for (Node def = group.child("ExtendedAttribute"); def; def = def.next_sibling("ExtendedAttribute")) {
            ExtendedAttribute field;
            field.fieldId = r.valueOr(def.child("FieldID"), "");
            List<ValueListItem> list = choiceList(r, def.child("ValueList"), "ID");
            if (list.empty()) {
                auto const outline = outlineLists.find(field.fieldId.str());
                if (outline != outlineLists.end()) list = outline->second;
            }
            field.name = r.firstOf(def.child("Alias"), def.child("FieldName"), "");
            auto const fieldName = r.value(def.child("FieldName"));
            if (fieldName) field.fieldName = *fieldName;
            Node codeNode = def.child("CFType");
            if (!r.value(codeNode)) codeNode = def.child("CfType");
            auto const code = r.value(codeNode);
            if (code) field.cfType = *code;
            if (!list.empty())
                field.fieldType = FieldType::DROPDOWN;
            else if (code && !code->empty())
                field.fieldType = typeFromCode(readLenientInteger(*code));
            else
                field.fieldType = typeFromFieldName(field.fieldName);

            if (!list.empty()) {
                auto& byId = lookups.choices[field.fieldId.str()];
                for (auto const& item : list) byId.emplace(item.id.str(), item.text.str());
                std::vector<Text> options;
                options.reserve(list.size());
                for (auto const& item : list) options.push_back(item.text);
                field.options = List<Text>(std::move(options));
                field.valueList = list;
            }
            if (field.fieldId.empty() || field.name.empty()) continue;
            lookups.types[field.fieldId.str()] = field.fieldType;
            fields.push_back(std::move(field));
        }
    }
    return List<ExtendedAttribute>(std::move(fields));
}

List<ProjectResource> readResources(Reading& r, Node root)
{
    enum {
        UID,
        Name,
        EmailAddress,
        Type,
        MaterialLabel,
        Initials,
        Group,
        MaxUnits,
        StandardRate,
        StandardRateFormat,
        OvertimeRate,
        OvertimeRateFormat,
        CostPerUse,
        Count
    };
    static constexpr NameTable<Count> table({"UID", "Name", "EmailAddress", "Type", "MaterialLabel", "Initials",
        "Group", "MaxUnits", "StandardRate", "StandardRateFormat", "OvertimeRate", "OvertimeRateFormat", "CostPerUse"});
    std::vector<ProjectResource> resources;
    for (Node group = root.child("Resources"); group; group = group.next_sibling("Resources")) {
        for (Node element = group.child("Resource"); element; element = element.next_sibling("Resource")) {
            Slots<Count> f;
            f.fill(r.document(), element, table);
            std::string_view const uid = r.valueOr(f[UID], "");
            if (uid.empty() || uid == "0") continue;
            ProjectResource res;
            res.uid = uid;
            res.name = r.valueOr(f[Name], "");
            res.email = r.valueOr(f[EmailAddress], "");
            auto const type = r.value(f[Type]);
            res.type = type == std::string_view("0") ? ResourceType::Material
                : type == std::string_view("2")      ? ResourceType::Cost
                                                     : ResourceType::Work;
            if (res.type == ResourceType::Material) res.materialLabel = r.valueOr(f[MaterialLabel], "");
            res.initials = r.valueOr(f[Initials], "");
            res.group = r.valueOr(f[Group], "");
            if (res.type == ResourceType::Work) res.maxUnits = r.nonNegativeDecimal(f[MaxUnits]);
            if (double const rate = r.decimal(f[StandardRate]); rate > 0) res.standardRate = rate;
            res.standardRateFormat = r.positiveInteger(f[StandardRateFormat]);
            if (double const rate = r.decimal(f[OvertimeRate]); rate > 0) res.overtimeRate = rate;
            res.overtimeRateFormat = r.positiveInteger(f[OvertimeRateFormat]);
            res.costPerUse = r.hundredths(f[CostPerUse]);
            resources.push_back(std::move(res));
        }
    }
    return List<ProjectResource>(std::move(resources));
}

List<Assignment> readAssignments(Reading& r, Node root, int& overAllocated)
{
    enum { TaskUID, ResourceUID, Units, Count };
    static constexpr NameTable<Count> table({"TaskUID", "ResourceUID", "Units"});
    std::vector<Assignment> assignments;
    for (Node group = root.child("Assignments"); group; group = group.next_sibling("Assignments")) {
        for (Node element = group.child("Assignment"); element; element = element.next_sibling("Assignment")) {
            Slots<Count> f;
            f.fill(r.document(), element, table);
            Assignment a;
            a.taskUid = r.valueOr(f[TaskUID], "");
            a.resourceUid = r.valueOr(f[ResourceUID], "");
            if (a.taskUid.empty() || a.resourceUid.empty() || a.resourceUid == "0") continue;
            double const units = r.decimal(f[Units]);
            if (std::isfinite(units) && units > 0) {
                double const pct = roundHalf(units * 100);
                if (pct > 100) {
                    a.unitsPct = 100;
                    ++overAllocated;
                } else {
                    a.unitsPct = static_cast<int>(pct);
                }
            }
            assignments.push_back(std::move(a));
        }
    }
    return List<Assignment>(std::move(assignments));
}

std::optional<Constraint> constraintOfCode(double code)
{
    if (code >= 0 && code < constraintTypes.size() && code == std::floor(code))
        return constraintTypes[static_cast<std::size_t>(code)];
    return std::nullopt;
}

LinkType linkTypeOfCode(double code)
{
    if (code == 0) return LinkType::FF;
    if (code == 2) return LinkType::SF;
    if (code == 3) return LinkType::SS;
    return LinkType::FS;
}

// The fields of a task's baseline, predecessor link and custom value.
struct BaselineFields {
    enum { Number, Cost, Start, Finish, Count };
    static constexpr NameTable<Count> table {{"Number", "Cost", "Start", "Finish"}};
};
struct LinkFields {
    enum { PredecessorUID, Type, LinkLag, Count };
    static constexpr NameTable<Count> table {{"PredecessorUID", "Type", "LinkLag"}};
};
struct ValueFields {
    enum { FieldID, ValueID, Value, Count };
    static constexpr NameTable<Count> table {{"FieldID", "ValueID", "Value"}};
};

class TaskReader {
public:
    TaskReader(Reading& r, FieldLookups const& lookups, XmlSurvey& survey)
        : r_(r)
        , lookups_(lookups)
        , survey_(survey)
    {
    }

    // Takes the texts of a task (task_texts.h), converting only its custom
    // values.
    // Answers false for the project summary task (UID 0) and for a blank
    // row (IsNull 1). The survey sees
    // what lies below the task, which lies three deep (in the project, in its
    // Tasks); `tooDeep` tells that something there lies too deep.
    bool read(Node element, TaskTexts& texts, bool& blankName, bool& tooDeep)
    {
        Slots<Count> f;
        baselines_.clear();
        links_.clear();
        values_.clear();
        // Every link and custom value of a task that is read is filled below,
        // and surveyed then.
        auto const readsBelow = [](int at) { return at == PredecessorLink || at == ExtendedAttribute; };
        tooDeep = !f.fill(r_.document(), element, 3, table, survey_, noted_, readsBelow, [&](int at, Node child) {
            if (at == Baseline)
                baselines_.push_back(child);
            else if (at == PredecessorLink)
                links_.push_back(child);
            else if (at == ExtendedAttribute)
                values_.push_back(child);
            else
                return false;
            return true;
        });
        // The project summary task (UID 0) is the plan itself, and a blank row
        // (IsNull 1) holds no task: taken as an untitled task at the top
        // level, it would end the summary it stands in.
        if (r_.value(f[TaskTexts::UID]) == std::string_view("0") || r_.isOne(f[IsNull])) {
            for (Node const& child : links_) tooDeep = !survey_.below(child, 4) || tooDeep;
            for (Node const& child : values_) tooDeep = !survey_.below(child, 4) || tooDeep;
            return false;
        }
        texts.clear();
        r_.forgetKept();
        for (std::size_t at = 0; at <= TaskTexts::TotalSlack; ++at)
            if (Node const node = f[at]) texts.texts[at] = r_.keptValue(node);
        blankName = !texts[TaskTexts::Name] || texts[TaskTexts::Name]->empty();
        if (!baselines_.empty()) {
            using B = BaselineFields;
            Slots<B::Count> chosen;
            for (Node b : baselines_) {
                Slots<B::Count> fields;
                fields.fill(r_.document(), b, B::table);
                if (r_.value(fields[B::Number]) == std::string_view("0")) {
                    chosen = fields;
                    break;
                }
                if (b == baselines_.front()) chosen = fields;
            }
            texts.texts[TaskTexts::ChosenBaselineCost] = r_.keptValue(chosen[B::Cost]);
            texts.texts[TaskTexts::ChosenBaselineStart] = r_.keptValue(chosen[B::Start]);
            texts.texts[TaskTexts::ChosenBaselineFinish] = r_.keptValue(chosen[B::Finish]);
        }
        for (Node element2 : links_) {
            using L = LinkFields;
            Slots<L::Count> fields;
            tooDeep = !fields.fill(r_.document(), element2, 4, L::table, survey_, linkNoted_, noneBelow, noRepeats) ||
                tooDeep;
            texts.links.push_back({r_.keptValue(fields[L::PredecessorUID]), r_.keptValue(fields[L::Type]),
                r_.keptValue(fields[L::LinkLag])});
        }
        for (Node element2 : values_) {
            using V = ValueFields;
            Slots<V::Count> fields;
            tooDeep = !fields.fill(r_.document(), element2, 4, V::table, survey_, valueNoted_, noneBelow, noRepeats) ||
                tooDeep;
            std::string const fieldId(r_.valueOr(fields[V::FieldID], ""));
            if (fieldId.empty()) continue;
            std::string value;
            if (auto const valueId = r_.value(fields[V::ValueID]); valueId && !valueId->empty()) {
                auto const field = lookups_.choices.find(fieldId);
                if (field != lookups_.choices.end()) {
                    auto const choice = field->second.find(std::string(*valueId));
                    if (choice != field->second.end()) value = choice->second;
                }
            }
            if (value.empty()) value = r_.valueOr(fields[V::Value], "");
            auto const type = lookups_.types.find(fieldId);
            value = normalisedValue(value, type == lookups_.types.end() ? FieldType::TEXT : type->second);
            if (value.empty()) continue;
            texts.values.push_back({Text(fieldId), Text(value)});
        }
        return true;
    }

private:
    // The elements read: the task's own, in the order of TaskTexts' fields
    // (whose names are theirs), then the three that hold lists, then the
    // flag of a blank row.
    enum { Baseline = TaskTexts::TotalSlack + 1, PredecessorLink, ExtendedAttribute, IsNull, Count };
    static constexpr NameTable<Count> table {{"UID", "ID", "Name", "Notes", "Start", "Finish", "ActualStart",
        "ActualFinish", "PercentComplete", "Priority", "OutlineLevel", "Milestone", "Summary", "Critical", "Manual",
        "Duration", "Cost", "FixedCost", "BaselineCost", "ConstraintType", "ConstraintDate", "Deadline", "TotalSlack",
        "Baseline", "PredecessorLink", "ExtendedAttribute", "IsNull"}};

    static constexpr auto noneBelow = [](int) { return false; };
    static constexpr auto noRepeats = [](int, Node) { return false; };

    Reading& r_;
    FieldLookups const& lookups_;
    XmlSurvey& survey_;
    std::array<bool, Count> noted_ {};
    std::array<bool, LinkFields::Count> linkNoted_ {};
    std::array<bool, ValueFields::Count> valueNoted_ {};
    std::vector<Node> baselines_;
    std::vector<Node> links_;
    std::vector<Node> values_;
};

// Some programs write the end of a day as the midnight that follows it. A
// date-time at 00:00 that ends something (a finish, an actual finish, a
// finish constraint or a deadline) is read as the end of the working day
// before; as it stands, the day after would count as worked, and a save
// would write a one-day task as starting and finishing at one midnight. A
// moment that ends where it starts (or before) stays as it is.
class MidnightEnds {
public:
    explicit MidnightEnds(CalendarRef calendar)
        : calendar_(std::move(calendar))
    {
    }

    void settle(TaskTexts& texts, Reading& r) const
    {
        settle(texts, TaskTexts::Finish, texts[TaskTexts::Start], r);
        settle(texts, TaskTexts::ActualFinish, texts[TaskTexts::ActualStart], r);
        settle(texts, TaskTexts::Deadline, std::nullopt, r);
        auto const constraint = constraintOfCode(integerOf(texts[TaskTexts::ConstraintType]));
        if (constraint && isFinishConstraint(*constraint)) settle(texts, TaskTexts::ConstraintDate, std::nullopt, r);
    }

private:
    void settle(TaskTexts& texts, TaskTexts::Field field, OptionalText start, Reading& r) const
    {
        OptionalText const& text = texts[field];
        if (!text || text->size() != 19 || text->substr(10) != "T00:00:00") return;
        std::optional<Day> const midnight = dateOnlyDay(*text);
        if (!midnight) return;
        std::optional<Day> const startDay = start ? dateOnlyDay(*start) : std::nullopt;
        if (startDay && *startDay >= *midnight) return;
        Day day = addWorkingDays(*midnight, -1, calendar_.get());
        if (startDay && day < *startDay) day = *startDay;
        texts.texts[field] = r.keep(dayKey(day) + "T" + kDefaultFinishTime);
    }

    CalendarRef calendar_;
};

// ---- calendar -----------------------------------------------------------------

struct CalendarRead {
    std::shared_ptr<ProjectCalendar const> calendar;
    std::vector<std::string> warnings;
};

DateText datePart(std::optional<std::string_view> text)
{
    if (!text) return {};
    if (auto const day = leadingDate(*text)) return DateText(*day);
    return {};
}

List<WorkingTime> workingTimesOf(Reading& r, Node holder)
{
    std::vector<WorkingTime> times;
    for (Node group = holder.child("WorkingTimes"); group; group = group.next_sibling("WorkingTimes")) {
        for (Node time = group.child("WorkingTime"); time; time = time.next_sibling("WorkingTime")) {
            auto const from = r.value(time.child("FromTime"));
            if (!from || from->empty()) continue;
            Text const fromText(*from);
            auto const to = r.value(time.child("ToTime"));
            if (!to || to->empty()) continue;
            times.push_back({fromText, Text(*to)});
        }
    }
    return List<WorkingTime>(std::move(times));
}

// The dates, the working flag and the working times that both kinds of
// dated exception (an Exception, or a WeekDay of DayType 0) carry.
CalendarException datedException(Reading& r, Node element)
{
    CalendarException e;
    Node const period = element.child("TimePeriod");
    auto const fromText = r.value(period.child("FromDate"));
    e.from = datePart(fromText);
    if (fromText) e.fromDateTime = *fromText;
    auto const toText = r.value(period.child("ToDate"));
    e.to = datePart(toText);
    if (toText) e.toDateTime = *toText;
    e.working = r.isOne(element.child("DayWorking"));
    e.workingTimes = workingTimesOf(r, element);
    return e;
}

CalendarException exceptionOf(Reading& r, Node element)
{
    CalendarException e = datedException(r, element);
    e.name = r.valueOr(element.child("Name"), "");
    e.enteredByOccurrences = r.valueOr(element.child("EnteredByOccurrences"), "");
    e.occurrences = r.valueOr(element.child("Occurrences"), "");
    e.type = r.valueOr(element.child("Type"), "");
    e.period = r.valueOr(element.child("Period"), "");
    e.daysOfWeek = r.valueOr(element.child("DaysOfWeek"), "");
    e.monthItem = r.valueOr(element.child("MonthItem"), "");
    e.monthPosition = r.valueOr(element.child("MonthPosition"), "");
    e.month = r.valueOr(element.child("Month"), "");
    e.monthDay = r.valueOr(element.child("MonthDay"), "");
    return e;
}

// An exception as the calendar's reading keeps it, with where it came from.
struct ReadException {
    CalendarException exception;
    // A dated exception of the older kind (a WeekDay of DayType 0), which
    // carries no recurrence fields at all.
    bool olderKind = false;
};

// A missing type means a one-off exception, and the writer writes it as 1:
// compared as 1, an exception reads back as the same occasion it was.
std::string_view typeOf(CalendarException const& e)
{
    return e.type.empty() ? std::string_view("1") : e.type.view();
}

// Whether two exceptions name the same occasion, so that only the first is
// kept. Files of older planners give every dated exception twice, as an
// Exception and as an older WeekDay: the older kind is the same occasion as
// a one-off exception of the same days and working flag, whatever recurrence
// fields (a MonthDay of 0, say) the one-off one carries.
bool sameOccasion(ReadException const& a, ReadException const& b)
{
    CalendarException const& x = a.exception;
    CalendarException const& y = b.exception;
    if (!(x.from == y.from && x.to == y.to && x.working == y.working)) return false;
    if (a.olderKind || b.olderKind) return typeOf(x) == "1" && typeOf(y) == "1";
    return typeOf(x) == typeOf(y) && x.monthDay == y.monthDay && x.month == y.month;
}

std::string counted(std::size_t n, std::string_view singular, std::string_view plural)
{
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

CalendarRead readCalendar(Reading& r, Node root)
{
    CalendarRead result;
    std::vector<Node> calendars;
    for (Node group = root.child("Calendars"); group; group = group.next_sibling("Calendars"))
        for (Node c = group.child("Calendar"); c; c = c.next_sibling("Calendar")) calendars.push_back(c);
    if (calendars.empty()) return result;

    auto const projectCalendarUid = r.value(root.child("CalendarUID"));
    auto uidOf = [&](Node c) { return std::string(r.value(c.child("UID")).value_or("")); };
    Node chosen;
    if (projectCalendarUid) {
        std::string const wanted(*projectCalendarUid);
        for (Node c : calendars)
            if (r.value(c.child("UID")) && uidOf(c) == wanted) {
                chosen = c;
                break;
            }
    }
    if (!chosen)
        for (Node c : calendars)
            if (r.isOne(c.child("IsBaseCalendar"))) {
                chosen = c;
                break;
            }
    if (!chosen) chosen = calendars.front();

    std::vector<Node> read;
    auto const baseUid = r.value(chosen.child("BaseCalendarUID"));
    if (baseUid && *baseUid != "-1") {
        std::string const wanted(*baseUid);
        for (Node c : calendars)
            if (c != chosen && r.value(c.child("UID")) && uidOf(c) == wanted) {
                read.push_back(c);
                break;
            }
    }
    read.push_back(chosen);

    std::array<std::optional<bool>, 7> weekdays {};
    std::vector<ReadException> kept;
    std::size_t workWeeks = 0;
    auto add = [&](ReadException e) {
        for (auto const& earlier : kept)
            if (sameOccasion(earlier, e)) return;
        kept.push_back(std::move(e));
    };
    for (Node calendar : read) {
        for (Node group = calendar.child("Exceptions"); group; group = group.next_sibling("Exceptions"))
            for (Node e = group.child("Exception"); e; e = e.next_sibling("Exception")) add({exceptionOf(r, e)});
        for (Node group = calendar.child("WeekDays"); group; group = group.next_sibling("WeekDays")) {
            for (Node day = group.child("WeekDay"); day; day = day.next_sibling("WeekDay")) {
                double const type = r.integer(day.child("DayType"));
                if (type >= 1 && type <= 7 && type == std::floor(type)) {
                    weekdays[static_cast<std::size_t>(type) - 1] = r.isOne(day.child("DayWorking"));
                } else if (type == 0) {
                    // A dated exception of the older kind.
                    CalendarException e = datedException(r, day);
                    if (!e.from.empty() && !e.to.empty()) add({std::move(e), true});
                }
            }
        }
        for (Node group = calendar.child("WorkWeeks"); group; group = group.next_sibling("WorkWeeks"))
            for (Node week = group.child("WorkWeek"); week; week = week.next_sibling("WorkWeek")) ++workWeeks;
    }

    ProjectCalendar calendar;
    calendar.uid = r.valueOr(chosen.child("UID"), "1");
    calendar.name = r.valueOr(chosen.child("Name"), "Standard");
    for (int day = 0; day < 7; ++day) {
        bool const working = weekdays[static_cast<std::size_t>(day)].value_or(day >= 1 && day <= 5);
        if (working) calendar.workDays.push_back(day);
    }
    std::vector<CalendarException> exceptions;
    exceptions.reserve(kept.size());
    std::size_t repeating = 0;
    for (auto& e : kept) {
        if (!isSimpleException(e.exception)) ++repeating;
        exceptions.push_back(std::move(e.exception));
    }
    calendar.exceptions = List<CalendarException>(std::move(exceptions));

    if (repeating > 0) {
        result.warnings.push_back(counted(repeating, "calendar exception repeats", "calendar exceptions repeat") +
            " (yearly, monthly or on set weekdays), which the editor does not apply when it "
            "reschedules. " +
            (repeating == 1 ? "It is" : "They are") + " kept in the file when you save.");
    }
    if (workWeeks > 0)
        result.warnings.push_back(
            "The calendar has alternate work weeks, which the editor does not apply and a save does not keep.");
    if (calendar.workDays.empty())
        result.warnings.push_back(
            "The calendar has no working weekdays, so the editor reschedules on Monday to Friday instead.");
    result.calendar = std::make_shared<ProjectCalendar const>(std::move(calendar));
    return result;
}

// The plan of a parsed document; with a stream, the plan is not built: its
// snapshot is written to the stream as it is read, and the answer's plan is
// null. The survey checks the depth and sees the nodes on the way: the tasks'
// as each task is read, the rest before anything else. A document nested too
// deep is refused; the stream then holds nothing of worth.
ProjectXmlRead readProject(XmlDocument const& document, XmlSurvey& survey, PlanSnapshotStream* stream = nullptr)
{
    Reading r(document);
    Node root = document.topElement("Project");
    if (!root) root = document.topElement("project");
    static constexpr XmlNameKey tasksKey = XmlNameKey::of("Tasks");
    static constexpr XmlNameKey taskKey = XmlNameKey::of("Task");
    auto const refuse = [&](std::string reason) -> ProjectXmlRead {
        survey.finish();
        return unreadable(std::move(reason));
    };
    auto const refuseTooDeep = [&] { return refuse(XmlSurvey::tooDeepMessage()); };
    // What lies in the tasks' groups is surveyed as the tasks are read.
    if (!survey.walkExcept(root, tasksKey)) return refuseTooDeep();

    enum {
        Name,
        Title,
        StartDate,
        Start,
        FinishDate,
        Finish,
        CurrencyCode,
        Cost,
        MinutesPerDay,
        NewTasksAreManual,
        StatusDate,
        Count
    };
    static constexpr NameTable<Count> table({"Name", "Title", "StartDate", "Start", "FinishDate", "Finish",
        "CurrencyCode", "Cost", "MinutesPerDay", "NewTasksAreManual", "StatusDate"});
    Slots<Count> f;
    f.fill(r.document(), root, table);

    Project project;
    project.name = r.firstOf(f[Name], f[Title], "Imported Project");
    project.startDate = DateText(r.firstOf(f[StartDate], f[Start], "").view());
    project.endDate = DateText(r.firstOf(f[FinishDate], f[Finish], "").view());
    if (auto const currency = r.value(f[CurrencyCode])) {
        std::string code(trimWhiteSpace(*currency));
        for (char& c : code) c = upper(c);
        project.currency = code;
    }
    project.projectCost = r.hundredths(f[Cost]);
    if (auto const minutes = r.positiveInteger(f[MinutesPerDay])) project.minutesPerDay = static_cast<double>(*minutes);
    project.newTasksAreManual = r.isOne(f[NewTasksAreManual]);
    project.statusDate = r.valueOr(f[StatusDate], "");

    CalendarRead calendar = readCalendar(r, root);
    project.calendar = calendar.calendar;

    FieldLookups lookups;
    project.extendedAttributes = readFieldDefinitions(r, root, lookups);
    project.resources = readResources(r, root);
    int overAllocated = 0;
    project.assignments = readAssignments(r, root, overAllocated);

    // The text is about 900 bytes a task (one of its elements takes 40 to 60).
    if (stream) stream->begin(project, document.textSize() / 900);
    std::vector<TaskRef> tasks;
    std::size_t blankNames = 0;
    TaskReader taskReader(r, lookups, survey);
    TaskTexts texts;
    TaskConverter converter;
    bool taskNoted = false;
    OutlineSpan outline;
    MidnightEnds const midnightEnds(engineCalendar(project));
    for (Node group = root.child("Tasks"); group; group = group.next_sibling("Tasks")) {
        // The group's children lie three deep: in the project, in the group.
        for (Node element = group.first_child(); element; element = element.next_sibling()) {
            XmlNameKey key;
            bool const keyed = element.type() == pugi::node_element && document.nameKey(element, key);
            if (!(keyed && key == taskKey)) {
                if (!survey.child(element, keyed ? &key : nullptr, 3)) return refuseTooDeep();
                continue;
            }
            // Only the first task shows the survey its name (the survey
            // keeps the first of each name), and a task lies within the
            // depth limit.
            if (!taskNoted) taskNoted = survey.see(element, &key, 3);
            bool blankName = false;
            bool tooDeep = false;
            bool const kept = taskReader.read(element, texts, blankName, tooDeep);
            if (tooDeep) return refuseTooDeep();
            if (!kept || textOr(texts[TaskTexts::UID], "").empty()) continue;
            if (blankName) ++blankNames;
            // Refused as soon as it shows, so that a staircase of levels as
            // long as the file is not read to its end.
            outline.add(outlineLevelOf(texts[TaskTexts::OutlineLevel]));
            if (outline.tooDeep()) return refuse(OutlineSpan::tooDeepMessage());
            midnightEnds.settle(texts, r);
            // The worker leaves converting the texts to the page.
            if (stream)
                stream->taskTexts(texts);
            else
                tasks.push_back(makeTask(converter.convert(texts)));
        }
    }
    project.tasks = TaskList(std::move(tasks));

    std::vector<Text> warnings;
    if (blankNames > 0)
        warnings.emplace_back(counted(blankNames, "task", "tasks") +
            " had a blank name in the source file and were imported as \"Untitled Task\". Search the "
            "project's task list to rename them.");
    if (overAllocated > 0)
        warnings.emplace_back(counted(static_cast<std::size_t>(overAllocated), "assignment", "assignments") +
            " had over-allocated resources in the source (>100%); clamped to 100%.");
    for (auto& warning : calendar.warnings) warnings.emplace_back(warning);
    project.warnings = List<Text>(std::move(warnings));
    survey.finish();
    if (stream) {
        stream->finish(project.warnings);
        return ProjectRef();
    }
    return makeProject(std::move(project));
}

}  // namespace

ProjectTask TaskConverter::convert(TaskTexts const& t)
{
    using F = TaskTexts;
    ProjectTask task;
    task.uid = t[F::UID].value_or("");
    task.id = textOr(t[F::ID], "");
    auto const& name = t[F::Name];
    task.name = !name || name->empty() ? untitledTask : *name;
    if (auto const& notes = t[F::Notes]) {
        CleanedNotes cleaned = cleanNotes(*notes);
        task.notes = cleaned.cleaned.value_or("");
        if (cleaned.original) task.notesOriginal = *cleaned.original;
    }
    task.start = textOr(t[F::Start], "");
    task.finish = textOr(t[F::Finish], "");
    task.actualStart = textOr(t[F::ActualStart], "");
    task.actualFinish = textOr(t[F::ActualFinish], "");
    // Unreadable integers keep the model's defaults, which the writer and
    // the exports treat as they would treat a missing value.
    task.percentComplete = t[F::PercentComplete] ? clampToInt(integerOf(t[F::PercentComplete]), 0) : 0;
    task.priority = t[F::Priority] ? clampToInt(integerOf(t[F::Priority]), 500) : 500;
    task.outlineLevel = outlineLevelOf(t[F::OutlineLevel]);
    task.isMilestone = t[F::Milestone] == std::string_view("1");
    task.isSummary = t[F::Summary] == std::string_view("1");
    task.isCritical = t[F::Critical] == std::string_view("1");
    task.isManual = t[F::Manual] == std::string_view("1");
    // A task that lasts nothing in the file lasts nothing here, as a
    // milestone does (some programs leave the milestone flag off); a
    // summary's length is its subtasks', whatever the file says.
    if (auto const& duration = t[F::Duration]) {
        task.estimatedHours = durationHours(*duration);
        if (task.estimatedHours == 0.0 && task.isSummary) task.estimatedHours = std::nullopt;
    }
    task.plannedCost = hundredthsOf(t[F::Cost]);
    task.fixedCost = hundredthsOf(t[F::FixedCost]);
    task.baselineCost = hundredthsOf(t[F::BaselineCost]);
    // The chosen baseline's texts are there only when the task has one.
    if (!task.baselineCost) task.baselineCost = hundredthsOf(t[F::ChosenBaselineCost]);
    task.baselineStart = textOr(t[F::ChosenBaselineStart], "");
    task.baselineFinish = textOr(t[F::ChosenBaselineFinish], "");
    task.constraintType = constraintOfCode(integerOf(t[F::ConstraintType])).value_or(Constraint::ASAP);
    task.constraintDate = textOr(t[F::ConstraintDate], "");
    task.deadline = textOr(t[F::Deadline], "");
    if (double const slack = integerOf(t[F::TotalSlack]); std::isfinite(slack))
        task.totalSlackMinutes = clampToInt64(roundHalf(slack / 10));

    if (!t.links.empty()) {
        links_.clear();
        for (TaskTexts::Link const& text : t.links) {
            std::string_view const predecessor = textOr(text.predecessorUid, "");
            if (predecessor.empty()) continue;
            PredecessorLink link;
            link.predecessorUid = predecessor;
            link.type = linkTypeOfCode(integerOf(text.type));
            double const lag = text.lag ? integerOf(text.lag) : 0;
            // An unreadable lag counts as none; a day here is 480 minutes
            // whatever the plan says, as the file format defines it.
            if (std::isfinite(lag)) {
                link.lagDays = lag / 4800;
                link.lagMinutes = clampToInt64(roundHalf(lag / 10));
            }
            links_.push_back(std::move(link));
        }
        task.predecessorLinks = List<PredecessorLink>(std::move(links_));
    }
    if (!t.values.empty()) task.extendedValues = List<ExtendedValue>(t.values);
    return task;
}

struct ProjectXmlReader::Buffers {
    XmlDocument document;
    XmlSurvey survey;
    std::string decoded;
};

ProjectXmlReader::ProjectXmlReader()
    : buffers_(std::make_unique<Buffers>())
{
}

ProjectXmlReader::~ProjectXmlReader() = default;

ProjectXmlRead ProjectXmlReader::read(std::string_view utf8Text, XmlNodeVisitor* visitor)
{
    Buffers& b = *buffers_;
    if (Result<> parsed = b.document.parse(utf8Text, visitor, b.survey); !parsed.ok())
        return std::move(parsed).refusal();
    return readProject(b.document, b.survey);
}

ProjectXmlRead ProjectXmlReader::readBytes(std::string_view bytes, XmlNodeVisitor* visitor)
{
    return read(decodeScheduleBytes(bytes, buffers_->decoded), visitor);
}

ProjectXmlRead ProjectXmlReader::readBytesInPlace(
    char* bytes, std::size_t size, XmlNodeVisitor* visitor, std::size_t checkedUtf8)
{
    if (Result<> parsed = parseInPlace(bytes, size, visitor, checkedUtf8); !parsed.ok())
        return std::move(parsed).refusal();
    return readProject(buffers_->document, buffers_->survey);
}

Result<> ProjectXmlReader::snapshotBytesInPlace(
    char* bytes, std::size_t size, PlanSnapshotStream& snapshot, XmlNodeVisitor* visitor, std::size_t checkedUtf8)
{
    if (Result<> parsed = parseInPlace(bytes, size, visitor, checkedUtf8); !parsed.ok()) return parsed;
    ProjectXmlRead streamed = readProject(buffers_->document, buffers_->survey, &snapshot);
    if (!streamed.ok()) return std::move(streamed).refusal();
    return {};
}

Result<> ProjectXmlReader::parseInPlace(char* bytes, std::size_t size, XmlNodeVisitor* visitor, std::size_t checkedUtf8)
{
    Buffers& b = *buffers_;
    std::string_view const text = decodeScheduleBytes(std::string_view(bytes, size), b.decoded, checkedUtf8);
    std::size_t const textSize = text.size();
    char* where = nullptr;
    if (text.data() == b.decoded.data()) {
        // Not UTF-8 as it stood: the decoded copy is ours to parse in.
        b.decoded.append(xmlReadPadding, '\0');
        where = b.decoded.data();
    } else {
        where = bytes + (text.data() - bytes);
    }
    return b.document.parseInPlace(where, textSize, visitor, &b.survey);
}

ProjectXmlRead readProjectXml(std::string_view utf8Text)
{
    return ProjectXmlReader().read(utf8Text);
}

ProjectXmlRead readProjectXmlBytes(std::string_view bytes)
{
    return ProjectXmlReader().readBytes(bytes);
}

}  // namespace vx
