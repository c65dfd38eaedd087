/*
 * Turns a page's display list into SVG text, JSON or the bytes of a whole PDF. Each format has a
 * visitor struct that holds a reference to its output, and std::visit picks the overload for each
 * item, so items come out in list order and a new item type needs an overload in all three
 * visitors. Coordinates share one two-decimal formatter, so the three outputs round alike; only
 * the PDF turns y upwards and works out text alignment itself. The PDF path fixes its object
 * numbers first, writes the objects through a class that notes byte offsets, and ends with the
 * cross-reference table built from those.
 */
#include "export/chart_writers.h"

#include "base/json_writer.h"
#include "base/utf8_text.h"
#include "base/values.h"

#include <cmath>
#include <cstdio>

namespace vx {

// Works on the value scaled to an integer, so no exponent or locale's decimal comma can appear.
// With two decimals 1.5 becomes 150, which splits into 1 and 50, and 50 is trimmed to ".5".
// `decimals` indexes the table of powers unchecked, so it must be 0 to 4.
void appendDecimal(std::string& out, double value, int decimals)
{
    static constexpr std::int64_t kPowers[] = {1, 10, 100, 1000, 10000};
    std::int64_t const scale = kPowers[decimals];
    // NaN and the infinities are written as 0, since neither SVG, PDF nor JSON has a number for
    // them.
    std::int64_t const n = std::isfinite(value) ? clampToInt64(roundHalf(value * static_cast<double>(scale))) : 0;
    // The sign comes from the rounded integer and not from `value`, so -0.001 at two decimals
    // gives "0" and not "-0".
    if (n < 0) out += '-';
    // Negating in unsigned arithmetic also holds for the smallest 64-bit integer, whose positive
    // counterpart does not fit the signed type.
    std::uint64_t const magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude / scale));
    out.append(digits, static_cast<std::size_t>(length));
    auto fraction = static_cast<int>(magnitude % static_cast<std::uint64_t>(scale));
    // Whole numbers end here without a point. The loop below relies on it: a zero fraction would
    // divide by ten for ever.
    if (fraction == 0) return;
    int places = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    // The width keeps the leading zeros of the fraction: 2.05 leaves fraction 5 with two places
    // and must give ".05", not ".5".
    length = std::snprintf(digits, sizeof digits, ".%0*d", places, fraction);
    out.append(digits, static_cast<std::size_t>(length));
}

namespace {

// ---- SVG ------------------------------------------------------------------

void number(std::string& out, double value)
{
    appendDecimal(out, value, 2);
}

// XML text: the four markup characters as entities; characters XML cannot
// carry (control characters, broken UTF-8) as "?" or U+FFFD, so the page
// always parses.
void escapedXml(std::string& out, std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        char const ch = text[at];
        auto const byte = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up belong to a multi-byte character, so the whole sequence is decoded
        // and written again, and `at` moves by its length instead of by one.
        if (byte >= 0x80) {
            std::size_t length = 1;
            std::uint32_t const cp = codePointAt(text, at, length);
            // U+FFFE and U+FFFF can be encoded in UTF-8, yet XML 1.0 does not allow them in a
            // document.
            appendUtf8(out, cp == 0xFFFE || cp == 0xFFFF ? 0xFFFD : cp);
            at += length;
            continue;
        }
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Each becomes one space, so a note of several lines is drawn as a single line.
        case '\t':
        case '\n':
        case '\r': out += ' '; break;
        default: out += byte < 0x20 || byte == 0x7F ? '?' : ch;
        }
        ++at;
    }
}

// Only values are escaped or formatted; `name` goes out as it is and must be a plain attribute
// name, as the literals passed here are.
void attribute(std::string& out, char const* name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    number(out, value);
    out += '"';
}

void attribute(std::string& out, char const* name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    escapedXml(out, value);
    out += '"';
}

struct SvgItem {
    // As a reference member it can be appended to from the const call operators, and the string
    // must outlive the visitor.
    std::string& out;

    void operator()(RectItem const& r) const
    {
        out += "<rect";
        attribute(out, "x", r.x);
        attribute(out, "y", r.y);
        attribute(out, "width", r.w);
        attribute(out, "height", r.h);
        attribute(out, "fill", r.fill);
        out += "/>";
    }
    void operator()(LineItem const& l) const
    {
        out += "<line";
        attribute(out, "x1", l.x1);
        attribute(out, "y1", l.y1);
        attribute(out, "x2", l.x2);
        attribute(out, "y2", l.y2);
        attribute(out, "stroke", l.stroke);
        attribute(out, "stroke-width", l.width);
        if (!l.dash.empty()) {
            out += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < l.dash.size(); ++i) {
                if (i > 0) out += ' ';
                number(out, l.dash[i]);
            }
            out += '"';
        }
        out += "/>";
    }
    void operator()(PathItem const& p) const
    {
        // Coordinates are written as one run separated by spaces, such as "0 0 10 5", which SVG
        // reads in pairs; a path therefore needs an even count of numbers.
        out += p.closed ? "<polygon points=\"" : "<polyline points=\"";
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            if (i > 0) out += ' ';
            number(out, p.points[i]);
        }
        out += '"';
        // SVG fills a shape with black when the attribute is absent, so an unfilled path has to
        // say "none". A missing stroke needs no such word, as its default is none.
        attribute(out, "fill", p.fill.empty() ? std::string_view("none") : p.fill);
        if (!p.stroke.empty()) {
            attribute(out, "stroke", p.stroke);
            attribute(out, "stroke-width", p.width);
        }
        out += "/>";
    }
    void operator()(TextItem const& t) const
    {
        out += "<text";
        attribute(out, "x", t.x);
        attribute(out, "y", t.y);
        attribute(out, "font-size", t.size);
        attribute(out, "fill", t.color);
        // The anchor leaves the alignment to the viewer, which measures the text in the font it
        // really uses.
        out += t.align == TextAlign::center ? " text-anchor=\"middle\""
            : t.align == TextAlign::right   ? " text-anchor=\"end\""
                                            : " text-anchor=\"start\"";
        if (t.weight == FontWeight::bold) out += " font-weight=\"bold\"";
        out += '>';
        escapedXml(out, t.text);
        out += "</text>";
    }
};

// ---- PDF ------------------------------------------------------------------

// "#rrggbb" as three channels of 0..1 to three decimals; black when the
// colour does not read.
void pdfColor(std::string& out, std::string_view color)
{
    std::array<int, 3> const channels = colorChannels(color).value_or(std::array<int, 3> {});
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) out += ' ';
        // For "#dc2626" the channels 220, 38 and 38 give "0.863 0.149 0.149".
        appendDecimal(out, channels[i] / 255.0, 3);
    }
}

// A PDF string of the text's WinAnsiEncoding bytes: "(", ")" and the
// backslash escaped, bytes above 126 as octal escapes, characters outside the
// code page as "?".
void pdfString(std::string& out, std::string_view text)
{
    out += '(';
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        std::uint32_t const cp = codePointAt(text, at, length);
        // Advancing by the decoded length makes a multi-byte character yield one output byte, or
        // one "?".
        at += length;
        unsigned char const byte = winAnsiByte(cp).value_or('?');
        if (byte == '(' || byte == ')' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte > 126) {
            char octal[5];
            // Three digits are written every time, so a digit that follows in the text is not
            // taken into the escape: byte 233 is "\351". The buffer holds just the backslash, the
            // digits and the terminating zero.
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += ')';
}

// PDF measures y upwards from the bottom edge while the list measures it downwards from the top,
// so each y is subtracted from the page height, which must be the one given in the page's
// MediaBox.
struct PdfItem {
    std::string& out;
    double height;

    void xy(double x, double y) const
    {
        number(out, x);
        out += ' ';
        number(out, height - y);
    }
    void operator()(RectItem const& r) const
    {
        pdfColor(out, r.fill);
        out += " rg ";
        number(out, r.x);
        out += ' ';
        // A PDF rectangle is given by its lower left corner, so its height is taken off as well:
        // on a page 600 high, y 100 and h 20 give 480.
        number(out, height - r.y - r.h);
        out += ' ';
        number(out, r.w);
        out += ' ';
        number(out, r.h);
        out += " re f\n";
    }
    // The dash pattern stays in the graphics state until it is set again, so it is written even
    // when empty: "[] 0 d" brings back solid lines after a dashed one.
    void dash(FixedNumbers<2> const& values) const
    {
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out += ' ';
            number(out, values[i]);
        }
        out += "] 0 d ";
    }
    void operator()(LineItem const& l) const
    {
        pdfColor(out, l.stroke);
        out += " RG ";
        number(out, l.width);
        out += " w ";
        dash(l.dash);
        xy(l.x1, l.y1);
        out += " m ";
        xy(l.x2, l.y2);
        out += " l S\n";
    }
    void operator()(PathItem const& p) const
    {
        // Fewer than four numbers are less than two points, which leaves no segment to draw.
        if (p.points.size() < 4) return;
        bool const filled = !p.fill.empty();
        bool const stroked = !p.stroke.empty();
        // Colours, width and dash must come before the first "m": once a path is begun, PDF allows
        // only path operators until it is painted.
        if (filled) {
            pdfColor(out, p.fill);
            out += " rg ";
        }
        if (stroked) {
            pdfColor(out, p.stroke);
            out += " RG ";
            number(out, p.width);
            out += " w ";
            // Paths have no dash of their own, so this clears the one a previous line may have
            // left.
            dash({});
        }
        xy(p.points[0], p.points[1]);
        out += " m";
        for (std::size_t i = 2; i + 1 < p.points.size(); i += 2) {
            out += ' ';
            xy(p.points[i], p.points[i + 1]);
            out += " l";
        }
        if (p.closed) out += " h";
        out += filled && stroked ? " B\n" : filled ? " f\n" : " S\n";
    }
    void operator()(TextItem const& t) const
    {
        // PDF text starts at its left edge and has no anchor, so the start is computed from the
        // measured width: at x 100 with a width of 40, right-aligned text starts at 60 and centred
        // text at 80.
        double x = t.x;
        if (t.align != TextAlign::left) {
            double const width = textWidth(t.text, t.size, t.weight);
            x -= t.align == TextAlign::right ? width : width / 2;
        }
        // F1 and F2 are the resource names that each page object in toPdf maps to the regular and
        // the bold font; the two places must change together.
        out += t.weight == FontWeight::bold ? "BT /F2 " : "BT /F1 ";
        number(out, t.size);
        out += " Tf ";
        pdfColor(out, t.color);
        out += " rg ";
        // BT resets the text position, so this offset counts from the page's origin and not from
        // the previous text.
        xy(x, t.y);
        out += " Td ";
        pdfString(out, t.text);
        out += " Tj ET\n";
    }
};

std::string pageContent(DisplayList const& items, double height)
{
    std::string content;
    content.reserve(items.size() * 64);
    PdfItem const write {content, height};
    for (auto const& item : items) std::visit(write, item);
    return content;
}

std::string creationDate(std::int64_t ms)
{
    // Both divisions round down rather than towards zero, so times before 1970 land on the right
    // day: -1 ms gives second -1, day -1 and 86399 seconds into it, that is 23:59:59.
    std::int64_t const seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    std::int64_t const days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    auto const inDay = static_cast<int>(seconds - days * 86400);
    CivilDate const c = civilFromDay(clampDay(days));
    char text[32];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", c.year, c.month, c.day, inDay / 3600,
        inDay / 60 % 60, inDay % 60);
    return text;
}

// Writes objects and keeps the byte offset of each.
class PdfFile {
public:
    // One slot more than there are objects, because PDF numbers objects from 1 and entry 0 of the
    // table is the head of the free list.
    explicit PdfFile(std::size_t objects)
        : offsets_(objects + 1, 0)
    {
        // The comment of high bytes tells file tools that the file holds binary data.
        out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    void object(std::size_t number, std::string_view body)
    {
        begin(number);
        out_ += body;
        end();
    }
    // `dictionaryExtra` is joined on directly after the length, so it must be empty or start with
    // a space. The length counts the data alone, without the line break before "endstream".
    void stream(std::size_t number, std::string_view dictionaryExtra, std::string_view data)
    {
        begin(number);
        out_ += "<< /Length " + std::to_string(data.size()) + std::string(dictionaryExtra) + " >>\nstream\n";
        out_ += data;
        out_ += "\nendstream";
        end();
    }
    // Call it once and last, after every object number has been written: an object left out would
    // keep offset 0 in the table, and the buffer is moved out to the caller. Object 1 must be the
    // catalog, since the trailer names it as the root.
    std::string finish(std::size_t infoObject)
    {
        std::size_t const xref = out_.size();
        std::size_t const size = offsets_.size();
        out_ += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
        char entry[24];
        for (std::size_t i = 1; i < size; ++i) {
            // Each entry must be exactly 20 bytes, as readers find an object's entry by
            // multiplication; the space before the line break is part of that count.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[i]);
            out_ += entry;
        }
        out_ += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Info " + std::to_string(infoObject) +
            " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return std::move(out_);
    }

private:
    void begin(std::size_t number)
    {
        // Taken before the header is appended, since the table must point at the object's number.
        // Positions in `out_` are file offsets because it holds the file from its first byte.
        // `number` is not checked against the count given to the constructor.
        offsets_[number] = out_.size();
        out_ += std::to_string(number) + " 0 obj\n";
    }
    void end() { out_ += "\nendobj\n"; }

    std::string out_;
    std::vector<std::size_t> offsets_;
};

// Both the font dictionary and the descriptor take the name from here, because PDF expects the two
// to be the same.
std::string fontName(FontWeight weight)
{
    // A subset's name carries a tag of six capitals.
    return std::string(weight == FontWeight::bold ? "VXCHRB+" : "VXCHRA+") + chartFont(weight).postScriptName;
}

std::string fontDictionary(FontWeight weight, std::size_t descriptor)
{
    EmbeddedFont const& font = chartFont(weight);
    std::string body =
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + fontName(weight) + " /FirstChar 32 /LastChar 255 /Widths [";
    // The array needs one width for each code from FirstChar to LastChar, 224 in all, in the order
    // of the WinAnsi bytes that pdfString writes.
    for (int code = 32; code <= 255; ++code) {
        int const width = font.widths[static_cast<std::size_t>(code)];
        if (code > 32) body += ' ';
        // Codes the table gives no positive width take the font's missing width, so the array has
        // no gaps.
        body += std::to_string(width > 0 ? width : font.missingWidth);
    }
    body += "] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) + " 0 R >>";
    return body;
}

// `file` is the number of the object that holds the font program; toPdf places it right after the
// descriptor.
std::string fontDescriptor(FontWeight weight, std::size_t file)
{
    EmbeddedFont const& font = chartFont(weight);
    auto const n = [](int v) { return std::to_string(v); };
    return "<< /Type /FontDescriptor /FontName /" + fontName(weight) + " /Flags 32 /FontBBox [" + n(font.bbox[0]) +
        " " + n(font.bbox[1]) + " " + n(font.bbox[2]) + " " + n(font.bbox[3]) + "] /ItalicAngle 0 /Ascent " +
        n(font.ascent) + " /Descent " + n(font.descent) + " /CapHeight " + n(font.capHeight) + " /StemV " +
        n(font.stemV) + " /FontWeight " + n(font.weight) + " /MissingWidth " + n(font.missingWidth) + " /FontFile2 " +
        std::to_string(file) + " 0 R >>";
}

// ---- JSON for the page's painter -----------------------------------------

// Item fields over the project's JSON writer; coordinates keep the two decimals the
// SVG writes, which is all a painter at any scale the page draws needs.
struct JsonItem {
    JsonWriter& j;
    // Scratch text shared by all numbers of a list; it is cleared before each one, so its memory
    // is reused.
    std::string& digits;

    void num(char const* name, double value) const
    {
        j.key(name);
        decimal(value);
    }
    void decimal(double value) const
    {
        digits.clear();
        number(digits, value);
        // The digits go in raw, which makes them a JSON number and not a quoted string;
        // appendDecimal never yields anything JSON would reject.
        j.raw(digits);
    }
    template <std::size_t N>
    void numbers(char const* name, FixedNumbers<N> const& values) const
    {
        j.key(name);
        j.beginArray();
        for (std::size_t i = 0; i < values.size(); ++i) decimal(values[i]);
        j.endArray();
    }
    void operator()(RectItem const& r) const
    {
        j.beginObject();
        j.field("k", "rect");
        num("x", r.x);
        num("y", r.y);
        num("w", r.w);
        num("h", r.h);
        j.field("fill", r.fill);
        j.endObject();
    }
    void operator()(LineItem const& l) const
    {
        j.beginObject();
        j.field("k", "line");
        num("x1", l.x1);
        num("y1", l.y1);
        num("x2", l.x2);
        num("y2", l.y2);
        j.field("stroke", l.stroke);
        num("width", l.width);
        // Written for solid lines too, as an empty array, so the painter always finds the key.
        numbers("dash", l.dash);
        j.endObject();
    }
    void operator()(PathItem const& p) const
    {
        j.beginObject();
        j.field("k", "path");
        numbers("points", p.points);
        j.flag("closed", p.closed);
        j.nullableText("fill", p.fill);
        j.nullableText("stroke", p.stroke);
        num("width", p.width);
        j.endObject();
    }
    void operator()(TextItem const& t) const
    {
        j.beginObject();
        j.field("k", "text");
        num("x", t.x);
        num("y", t.y);
        j.field("text", t.text);
        num("size", t.size);
        j.field("color", t.color);
        j.flag("bold", t.weight == FontWeight::bold);
        j.field("align", t.align == TextAlign::center ? "center" : t.align == TextAlign::right ? "right" : "left");
        j.endObject();
    }
};

}  // namespace

std::string displayListJson(DisplayList const& items)
{
    std::string out;
    out.reserve(16 + items.size() * 96);
    JsonWriter j(out);
    std::string digits;
    JsonItem const write {j, digits};
    j.beginArray();
    for (DisplayItem const& item : items) std::visit(write, item);
    j.endArray();
    return out;
}

std::string displayListSvg(DisplayList const& items, double width, double height)
{
    std::string out;
    out.reserve(256 + items.size() * 96);
    // The view box and the size attributes carry the same numbers, so one unit in the file is one
    // unit of the layout until the viewer scales it.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    number(out, width);
    out += ' ';
    number(out, height);
    out += '"';
    attribute(out, "width", width);
    attribute(out, "height", height);
    attribute(out, "font-family", kChartFontFamilies);
    out += '>';
    SvgItem const write {out};
    for (auto const& item : items) std::visit(write, item);
    out += "</svg>";
    return out;
}

std::string toSvg(ChartLayout const& layout, int page)
{
    // A page the layout does not have gives an empty list, and so a blank sheet of the layout's
    // size rather than an empty text.
    return displayListSvg(drawPage(layout, page), layout.width, layout.height);
}

// Objects: 1 catalog, 2 pages, 3 and 4 the fonts, 5 the information; page k
// is object 6 + 2k with its content 7 + 2k; after the pages, each font's
// descriptor and program.
std::string toPdf(ChartLayout const& layout, std::string const& title, std::int64_t createdAtMs)
{
    if (layout.tooLarge) return {};
    auto const pages = static_cast<std::size_t>(layout.pageCount);
    // With two pages the page objects are 6 and 8, their contents 7 and 9, the regular font's
    // descriptor and program 10 and 11, and the bold font's 12 and 13. The last number is thus
    // fontObjects + 3, the count given to PdfFile.
    std::size_t const fontObjects = 6 + 2 * pages;
    PdfFile pdf(fontObjects + 3);
    pdf.reserve(64 * 1024 + pages * 32 * 1024);

    std::string kids;
    for (std::size_t k = 0; k < pages; ++k) kids += (k ? " " : "") + std::to_string(6 + 2 * k) + " 0 R";
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    // The descriptors are written only after the pages, but their numbers are already fixed; PDF
    // resolves references through the table, so they may point forward.
    pdf.object(3, fontDictionary(FontWeight::regular, fontObjects));
    pdf.object(4, fontDictionary(FontWeight::bold, fontObjects + 2));
    std::string info = "<< /Title ";
    // The title passes through the same escaping as drawn text, so a bracket in it cannot end the
    // string early.
    pdfString(info, title);
    info += " /Producer (Vendrix Schedule) /CreationDate (" + creationDate(createdAtMs) + ") >>";
    pdf.object(5, info);

    std::string box;
    number(box, layout.width);
    box += ' ';
    number(box, layout.height);
    for (std::size_t k = 0; k < pages; ++k) {
        pdf.object(6 + 2 * k,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box +
                "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " + std::to_string(7 + 2 * k) +
                " 0 R >>");
        // Each page is drawn, written and dropped before the next, so only one display list is
        // held at a time.
        pdf.stream(7 + 2 * k, "", pageContent(drawPage(layout, static_cast<int>(k)), layout.height));
    }
    for (FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
        std::size_t const descriptor = fontObjects + (weight == FontWeight::bold ? 2 : 0);
        std::string_view const program = chartFont(weight).program;
        pdf.object(descriptor, fontDescriptor(weight, descriptor + 1));
        // Length1 is the size of the font program once decoded; the stream is stored without a
        // filter, so it equals the stream's own length.
        pdf.stream(descriptor + 1, " /Length1 " + std::to_string(program.size()), program);
    }
    return pdf.finish(5);
}

}  // namespace vx
