// The SVG and PDF of chart pages, checked by the tools users' programs trust:
// the SVG parses as XML, every PDF passes qpdf --check and renders with
// pdftoppm, on small fixtures and on real plans.

#include "export/chart_writers.h"

#include "support/analyses_support.h"
#include "support/chart_rows.h"
#include "support/export_checks.h"
#include "support/result_checks.h"
#include "xml/project_xml_reader.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace vx {
namespace {

using testing::chartLink;
using testing::chartRow;
using testing::D;
using testing_support::qpdfCheck;
using testing_support::renderPdfPage;
using testing_support::ToolRun;
using testing_support::writeTempFile;

// Here the title varies and the date is fixed, because the writers' tests are mostly about how
// texts come out. The foot text and the today line both follow from this date.
ChartOptions optionsFor(char const* title = "Office move")
{
    ChartOptions options;
    options.today = D("2025-03-05");
    options.title = title;
    return options;
}

// Numbers the rows from 1 in the order of the names, so links can refer to them as "1", "2" and so
// on. All rows share the same dates, and the name replaces the text that chartRow gave.
std::vector<GanttTaskRow> rowsNamed(std::vector<std::string> const& names)
{
    std::vector<GanttTaskRow> rows;
    for (std::size_t i = 0; i < names.size(); ++i) {
        rows.push_back(chartRow(std::to_string(i + 1), "2025-03-03", "2025-03-07"));
        rows.back().text = names[i];
    }
    return rows;
}

// Trailing zeros and a bare point are dropped, and a tiny negative value gives "0", not "-0". The
// last case shows the upper limit: the value is held as a whole number of hundredths, so 1e300
// stops at the largest signed 64-bit integer, 9223372036854775807, written with two decimals.
TEST(Decimals, RoundedHalfUpInShortestForm)
{
    std::tuple<double, int, char const*> const cases[] = {{2, 2, "2"}, {1.5, 2, "1.5"}, {0.125, 2, "0.13"},
        {-0.001, 2, "0"}, {-1.005, 2, "-1"}, {595.28, 2, "595.28"}, {0.93333, 3, "0.933"},
        {1e300, 2, "92233720368547758.07"}};
    for (auto const& [value, decimals, text] : cases) {
        // Must be a new string for each case, since appendDecimal adds to what is already there.
        std::string out;
        appendDecimal(out, value, decimals);
        EXPECT_EQ(out, text) << value;
    }
}

// ---- SVG ------------------------------------------------------------------

std::string hostileName = "</svg><img src=x onerror=alert(1)>";

// Puts markup, quotes, brackets and a backslash into names and title, then reads the SVG back with
// an XML parser. The parser undoes the escapes, so finding the original strings again shows that
// nothing was lost or altered on the way.
TEST(ChartSvg, NamesAreTextNeverMarkup)
{
    ChartLayout const layout = layoutPdfPages(
        rowsNamed({hostileName, "(a) \\ b", "Caf\u00e9 & \"bar\""}), {}, optionsFor("Q1 <draft> & \"final\""));
    std::string const svg = toSvg(layout, 0);
    pugi::xml_document doc;
    pugi::xml_parse_result const parsed = doc.load_string(svg.c_str());
    ASSERT_TRUE(parsed) << parsed.description();
    pugi::xml_node const root = doc.child("svg");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.w3.org/2000/svg");
    EXPECT_STREQ(root.attribute("viewBox").value(), "0 0 841.89 595.28");
    EXPECT_STREQ(root.attribute("font-family").value(), "Liberation Sans, Arial, Helvetica, sans-serif");

    std::vector<std::string> texts;
    for (pugi::xml_node child : root.children()) {
        // Looks for the element's name in the list of those the writer uses. If a name's markup
        // came through unescaped, an img element would turn up here and fail.
        EXPECT_TRUE(std::string_view("rect line polygon polyline text").find(child.name()) != std::string_view::npos)
            << child.name();
        if (std::string_view(child.name()) == "text") texts.push_back(child.child_value());
    }
    for (std::string const& expected : {hostileName, std::string("(a) \\ b"), std::string("Caf\u00e9 & \"bar\""),
             std::string("Q1 <draft> & \"final\"")})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // In the raw text the opening bracket has to be an entity, so this sequence cannot occur even
    // inside a text element.
    EXPECT_EQ(svg.find("<img"), std::string::npos);
}

TEST(ChartSvg, ControlCharactersNeverBreakTheXml)
{
    // An overlong form of NUL is no NUL: it must not come out as one.
    std::string const svg =
        toSvg(layoutPdfPages(
                  rowsNamed({std::string("Bell\x07 and\x1b escape\t tab"), std::string("Overlong\xE0\x80\x80 nul")}),
                  {}, optionsFor()),
            0);
    pugi::xml_document doc;
    // Loads by address and length. A call that takes a C string would stop at a NUL and could miss
    // what follows it.
    ASSERT_TRUE(doc.load_buffer(svg.data(), svg.size()));
    EXPECT_EQ(svg.find('\0'), std::string::npos);
    // XML 1.0 does not allow the bell and escape characters, so each becomes a question mark. The
    // tab becomes a space, which together with the space after it in the name gives two.
    EXPECT_NE(svg.find(">Bell? and? escape  tab<"), std::string::npos);
    // The three bytes E0 80 80 are not valid UTF-8, and each is replaced by a replacement
    // character of its own.
    EXPECT_NE(svg.find(">Overlong\uFFFD\uFFFD\uFFFD nul<"), std::string::npos);
}

// Compares the complete output for a handmade list, so a change in the order of attributes or
// elements shows up here too. It covers rounding (3.456 becomes 3.46) and the attributes that are
// left out, such as the weight of regular text.
TEST(ChartSvg, ItemsAsElements)
{
    DisplayList list;
    list.push_back(RectItem {1, 2, 3.456, 4, "#ffffff"});
    LineItem dashed {0, 1, 2, 3, "#dc2626", 0.8, {3, 2}};
    list.push_back(dashed);
    // An open path becomes a polyline with fill "none", because SVG would otherwise fill it with
    // black.
    list.push_back(PathItem {{1, 2, 3, 4}, false, {}, "#475569", 0.6});
    // A closed path becomes a polygon. With no stroke colour its line width of 1 is not written
    // either.
    list.push_back(PathItem {{1, 2, 3, 4, 5, 6}, true, "#22c55e", {}, 1});
    list.push_back(TextItem {5, 6, "Hi", 7.5, "#1e293b", FontWeight::bold, TextAlign::center});
    list.push_back(TextItem {5, 6, "Lo", 6.5, "#64748b", FontWeight::regular, TextAlign::right});
    std::string const svg = displayListSvg(list, 100, 50.5);
    EXPECT_EQ(svg,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50.5\" width=\"100\" height=\"50.5\" "
        "font-family=\"Liberation Sans, Arial, Helvetica, sans-serif\">"
        "<rect x=\"1\" y=\"2\" width=\"3.46\" height=\"4\" fill=\"#ffffff\"/>"
        "<line x1=\"0\" y1=\"1\" x2=\"2\" y2=\"3\" stroke=\"#dc2626\" stroke-width=\"0.8\" stroke-dasharray=\"3 2\"/>"
        "<polyline points=\"1 2 3 4\" fill=\"none\" stroke=\"#475569\" stroke-width=\"0.6\"/>"
        "<polygon points=\"1 2 3 4 5 6\" fill=\"#22c55e\"/>"
        "<text x=\"5\" y=\"6\" font-size=\"7.5\" fill=\"#1e293b\" text-anchor=\"middle\" font-weight=\"bold\">Hi</text>"
        "<text x=\"5\" y=\"6\" font-size=\"6.5\" fill=\"#64748b\" text-anchor=\"end\">Lo</text>"
        "</svg>");
}

// ---- PDF ------------------------------------------------------------------

std::string pdfOf(ChartLayout const& layout, std::string const& title = "Office move")
{
    // 2025-03-05 14:30:09 UTC
    return toPdf(layout, title, 1741185009000);
}

// Counts the lines of the form "7 0 obj" and checks that the numbers run 1, 2, 3 without a gap.
// The cross-reference test depends on that, as it takes the nth entry of the table to be object n.
int objectCount(std::string const& pdf)
{
    static std::regex const object("(^|\n)(\\d+) 0 obj\n");
    int count = 0;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), object); it != std::sregex_iterator(); ++it) {
        ++count;
        EXPECT_EQ(std::stoi((*it)[2]), count) << "objects are numbered in order";
    }
    return count;
}

TEST(ChartPdf, ObjectsPagesAndCrossReferences)
{
    std::vector<GanttTaskRow> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back(chartRow(std::to_string(i), "2025-03-03", "2025-03-07"));
    ChartLayout const layout = layoutPdfPages(rows, {}, optionsFor());
    ASSERT_EQ(layout.pageCount, 2);
    std::string const pdf = pdfOf(layout, "Plan (draft) caf\u00e9");
    ASSERT_TRUE(pdf.starts_with("%PDF-1.4\n"));
    ASSERT_TRUE(pdf.ends_with("%%EOF\n"));
    // Catalog, pages, two fonts, information, two pages with their contents,
    // then each font's descriptor and program.
    EXPECT_EQ(objectCount(pdf), 13);
    // Objects 1 to 5 are the catalog, the page tree, two fonts and the information. Pages
    // therefore start at 6, each followed by its contents: page 6 with 7, page 8 with 9. A new
    // object placed before the pages would shift all these numbers.
    EXPECT_NE(pdf.find("2 0 obj\n<< /Type /Pages /Kids [6 0 R 8 0 R] /Count 2 >>"), std::string::npos);
    EXPECT_NE(pdf.find("6 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 841.89 595.28] /Resources << /Font << "
                       "/F1 3 0 R /F2 4 0 R >> >> /Contents 7 0 R >>"),
        std::string::npos);
    // Brackets are escaped because they delimit a PDF string, and the accented letter is written
    // as the octal code of its byte, 351, or E9 in hexadecimal.
    EXPECT_NE(pdf.find("/Title (Plan \\(draft\\) caf\\351)"), std::string::npos);
    EXPECT_NE(pdf.find("/Producer (Vendrix Schedule) /CreationDate (D:20250305143009Z)"), std::string::npos);
    // The size counts the free entry 0 as well, so 13 objects give 14.
    EXPECT_NE(pdf.find("trailer\n<< /Size 14 /Root 1 0 R /Info 5 0 R >>"), std::string::npos);
    EXPECT_NE(pdf.find("/Subtype /TrueType /BaseFont /VXCHRA+LiberationSans /FirstChar 32 /LastChar 255 /Widths [278 "),
        std::string::npos);

    // Every offset in the table points at its object.
    std::size_t const xref = pdf.find("\nxref\n") + 1;
    // The number after "startxref" must equal the position found by search. The line feed in front
    // of "xref" in that search keeps it from matching the end of "startxref", and adding 1 steps
    // over it.
    std::size_t const start = std::stoul(pdf.substr(pdf.find("startxref\n") + 10));
    EXPECT_EQ(start, xref);
    std::istringstream table(pdf.substr(xref));
    std::string line;
    std::getline(table, line);
    // The first read takes the word "xref", the second the line with the first object number and
    // the count.
    std::getline(table, line);
    EXPECT_EQ(line, "0 14");
    std::getline(table, line);
    EXPECT_EQ(line, "0000000000 65535 f ");
    for (int n = 1; n < 14; ++n) {
        std::getline(table, line);
        // PDF fixes a table entry at 20 bytes, so that readers can jump straight to one. Here it
        // ends in a space and a line feed; getline removes the line feed, leaving 19.
        ASSERT_EQ(line.size(), 19u);
        std::string const head = std::to_string(n) + " 0 obj\n";
        // The first ten digits are the byte offset of the object, so the text at that place must
        // be the object's own heading.
        EXPECT_EQ(pdf.substr(std::stoul(line.substr(0, 10)), head.size()), head);
    }
}

TEST(ChartPdf, TextsAreEscapedPdfStringsOfTheCodePage)
{
    ChartLayout const layout =
        layoutPdfPages(rowsNamed({"(a) \\ b", "\u20ac 5 \u2013 caf\u00e9", "\u6f22\u5b57"}), {}, optionsFor());
    std::string const pdf = pdfOf(layout);
    EXPECT_NE(pdf.find("(\\(a\\) \\\\ b) Tj"), std::string::npos);
    // The texts use one byte per character in the Windows Latin code page: the euro sign is octal
    // 200, the dash 226 and the accented letter 351.
    EXPECT_NE(pdf.find("(\\200 5 \\226 caf\\351) Tj"), std::string::npos);
    // The two Chinese characters have no place in the code page, and each becomes a question mark.
    // The literal is split because two question marks followed by a closing bracket form a
    // trigraph, which some compiler modes turn into another character.
    EXPECT_NE(pdf.find("(?"
                       "?) Tj"),
        std::string::npos);
}

TEST(ChartPdf, ItemsAsOperators)
{
    ChartLayout const layout =
        layoutPdfPages(rowsNamed({"One", "Two"}), {chartLink("1", "2", LinkType::SS)}, optionsFor());
    // A right-aligned text moves left by its measured width.
    std::string const pdf = pdfOf(layout);
    // PDF has no operator for right-aligned text, so the writer has to subtract the text's width
    // from the right edge. The test measures the text with the same function and size.
    double const width = textWidth("Exported from Vendrix Schedule, 5 Mar 2025", 6.5, FontWeight::regular);
    std::string x;
    appendDecimal(x, layout.width - 30 - width, 2);
    // PDF counts y from the bottom of the page. The foot text lies 30 + 4 points above the lower
    // edge, hence 34. Colours become fractions of 255: #64748b is 100, 116 and 139, or 0.392,
    // 0.455 and 0.545.
    EXPECT_NE(pdf.find("BT /F1 6.5 Tf 0.392 0.455 0.545 rg " + x +
                  " 34 Td (Exported from Vendrix Schedule, 5 Mar 2025) Tj ET"),
        std::string::npos);
    EXPECT_NE(pdf.find("1 1 1 rg 0 0 841.89 595.28 re f\n"), std::string::npos);
    // A dash pattern stays in force in PDF until it is changed, so solid strokes set an empty one
    // explicitly. Otherwise a link drawn after a dashed line could come out dashed.
    EXPECT_NE(pdf.find(" 0.6 w [] 0 d "), std::string::npos) << "stroked paths are solid";
    EXPECT_NE(pdf.find("0.863 0.149 0.149 RG 0.8 w [3 2] 0 d "), std::string::npos) << "today";
}

TEST(ChartPdf, ATooLargeLayoutIsNotWritten)
{
    std::vector<GanttTaskRow> rows;
    // At 29 rows a page this makes 401 pages. The layout then marks itself as too large, and the
    // writer answers with an empty string instead of a partial file.
    for (int i = 1; i <= 29 * 401; ++i) rows.push_back(chartRow(std::to_string(i), "2025-03-03", "2025-03-07"));
    ChartLayout const layout = layoutPdfPages(rows, {}, optionsFor());
    ASSERT_TRUE(layout.tooLarge);
    EXPECT_EQ(pdfOf(layout), "");
}

// Runs three outside tools over the file: qpdf for its structure, pdfinfo for the page count and a
// renderer for the pictures.
void expectSoundPdf(std::string const& pdf, std::string const& name, int pages)
{
    std::string const path = writeTempFile(name + ".pdf", pdf);
    ToolRun const check = qpdfCheck(path);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
    ToolRun const info = testing_support::runTool("pdfinfo " + path);
    // The closing line feed is part of the search, so an expected 2 does not match a count of 20.
    EXPECT_NE(info.output.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info.output;
    // Renders the first and the last page. With a single page both are page 1, which is simply
    // rendered twice.
    for (int page : {1, pages}) {
        std::string const png = renderPdfPage(path, page, 36, name + "-" + std::to_string(page));
        // A picture that was not produced counts as 0 bytes, so a failed rendering fails the check
        // without std::filesystem::file_size throwing.
        EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0u, 1000u) << png;
    }
}

TEST(ChartPdf, PassesQpdfAndRendersWithPoppler)
{
    std::vector<GanttTaskRow> rows;
    for (int i = 1; i <= 45; ++i) {
        rows.push_back(chartRow(std::to_string(i), "2025-03-03", "2025-04-18"));
        rows.back().text = i % 2 ? hostileName : "(a) \\ b caf\u00e9 \u6f22";
    }
    std::vector<GanttLink> links {chartLink("1", "2", LinkType::FS), chartLink("3", "4", LinkType::SF)};
    ChartOptions options = optionsFor("Tender (phase 2) \u2013 \u00e9t\u00e9");
    options.pagesWide = 3;
    options.calendar = defaultEngineCalendar(480);
    // Forty-five rows fill two bands, and three pages across make six. The table of the same rows
    // takes two pages, so pagesWide does not multiply table pages.
    expectSoundPdf(pdfOf(layoutPdfPages(rows, links, options)), "chart", 6);
    options.content = ChartContent::table;
    expectSoundPdf(pdfOf(layoutPdfPages(rows, links, options)), "table", 2);
}

std::vector<std::filesystem::path> samples()
{
    std::vector<std::filesystem::path> out;
    for (auto const& entry : std::filesystem::directory_iterator(VENDRIX_SAMPLES_DIR))
        if (entry.path().extension() == ".xml") out.push_back(entry.path());
    // A directory is listed in no fixed order. Sorting makes the runs, and the place of a failure
    // in the output, repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ChartPdf, EveryRealPlanGivesASoundPdfAndSvg)
{
    auto const files = samples();
    // With no samples the loop below would check nothing and still pass.
    ASSERT_FALSE(files.empty());
    for (auto const& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Opened as binary so that the reader gets the file's bytes unchanged, without any
        // translation of line ends.
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ProjectRef const plan = test::planOf(readProjectXmlBytes(bytes.str()));
        ASSERT_TRUE(plan);
        auto const chart = testing::chartOfPlan(*plan);
        ChartOptions options = optionsFor(plan->name.str().c_str());
        options.calendar = engineCalendar(*plan);
        options.pagesWide = 2;
        ChartLayout const layout = layoutPdfPages(chart.rows, chart.links, options);
        // A layout that is too large gives an empty PDF by design, so there is nothing for the
        // tools to check.
        if (layout.tooLarge) continue;
        expectSoundPdf(pdfOf(layout, plan->name.str()), "sample", layout.pageCount);
        // The PDF check renders just the first and last pages, while the SVG of each page is
        // parsed here.
        for (int page = 0; page < layout.pageCount; ++page) {
            pugi::xml_document doc;
            EXPECT_TRUE(doc.load_string(toSvg(layout, page).c_str())) << "page " << page;
        }
    }
}

}  // namespace
}  // namespace vx
