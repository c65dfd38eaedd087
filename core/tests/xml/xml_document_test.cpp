/*
 * Feeds small XML texts to XmlDocument and checks either the text it answers for the Name child of
 * Project or the start of the sentence it refuses with. Two tables carry most of the cases: one
 * goes through nameOf, which folds every outcome into one string, the other calls parse and looks
 * at the refusal itself. Small builders make the inputs that depend on a count, so the same
 * builder can serve both sides of a limit. The remaining tests cover memory use under entity
 * expansion, a second parse on the same document, and the names handed to a visitor.
 */
#include "xml/xml_document.h"

#include "support/crafted_xml.h"
#include "support/xml_test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vx {
namespace {

// Answers the name, "missing" when there is none, or "error: " and the sentence when the parse is
// refused, so a table row can expect any of them as a plain string. The text is copied out before
// returning because document and scratch end with this call.
std::string nameOf(std::string_view xml)
{
    XmlDocument document;
    Result<> const parsed = document.parse(xml);
    if (!parsed.ok()) return "error: " + parsed.sentence();
    std::string scratch;
    auto const text = document.childText(document.topElement("Project"), "Name", scratch);
    return text ? std::string(*text) : "missing";
}

struct TextCase {
    char const* label;
    std::string_view xml;
    std::string_view name;
};

class ElementText : public testing::TestWithParam<TextCase> { };

TEST_P(ElementText, FollowsTheReadersRules)
{
    EXPECT_EQ(nameOf(GetParam().xml), GetParam().name);
}

using namespace std::string_view_literals;

// Some rows fix an order of steps. In declared_entities_expanded, &full; gives "&co; Ltd&#46;",
// then &co; gives "Acme &amp; Co", and the references inside are decoded too. In
// line_ends_in_entities_are_feeds, a literal CR LF or CR becomes a feed, while the CR written as
// &#13; stays. In characters_xml_cannot_carry_removed, the space after \x01 goes as well, so
// trimming must see the text without the removed character; that literal is split after \x02
// because "\x02B" would be read as one hex escape.
INSTANTIATE_TEST_SUITE_P(Table, ElementText,
    testing::Values(TextCase {"trimmed", "<Project><Name>\n  Plan A \t</Name></Project>", "Plan A"},
        TextCase {"cdata_is_text", "<Project><Name><![CDATA[ a<b>&amp; ]]></Name></Project>", "a<b>&amp;"},
        TextCase {"comments_dropped", "<Project><Name>Pl<!-- x -->an</Name></Project>", "Plan"},
        TextCase {"predefined_entities", "<Project><Name>&lt;R&amp;D&gt; &quot;x&quot; &apos;y&apos;</Name></Project>",
            "<R&D> \"x\" 'y'"},
        TextCase {"character_references_decoded", "<Project><Name>Caf&#233; &#x263a;&#xD;&#xA;x</Name></Project>",
            "Caf\xC3\xA9 \xE2\x98\xBA\r\nx"},
        TextCase {"forbidden_references_removed",
            "<Project><Name>a&#0;b&#x1;c&#xD800;d&#xFFFE;e&#x110000;f&#9;g</Name></Project>", "abcdef\tg"},
        TextCase {"malformed_and_unknown_references_stay", "<Project><Name>a &#xZZ; &nope; &amp b</Name></Project>",
            "a &#xZZ; &nope; &amp b"},
        TextCase {"attributes_and_declaration_ignored",
            "<?xml version=\"1.0\"?><Project xmlns=\"urn:x\" a=\"&#0;\"><Name b=\"1\">N</Name></Project>", "N"},
        TextCase {"declared_entities_expanded",
            "<!DOCTYPE Project [<!-- c --><!ENTITY co \"Acme &amp; Co\"><!ENTITY full \"&co; Ltd&#46;\">"
            "<!ELEMENT Name (#PCDATA)>]><Project><Name>&full;</Name></Project>",
            "Acme & Co Ltd."},
        TextCase {"external_entities_not_loaded",
            "<!DOCTYPE Project [<!ENTITY ext SYSTEM \"file:///etc/passwd\"><!ENTITY pub PUBLIC \"-//x\" \"y.dtd\">]>"
            "<Project><Name>&ext;&pub;</Name></Project>",
            "&ext;&pub;"},
        TextCase {"first_declaration_wins",
            "<!DOCTYPE Project [<!ENTITY e 'one'><!ENTITY e 'two'>]><Project><Name>&e;</Name></Project>", "one"},
        TextCase {"lower_case_root_is_not_found", "<project><Name>x</Name></project>", "missing"},
        TextCase {"line_ends_in_entities_are_feeds",
            "<!DOCTYPE Project [<!ENTITY e \"a\r\nb\rc&#13;d\">]><Project><Name>&e;</Name></Project>", "a\nb\nc\rd"},
        TextCase {"characters_xml_cannot_carry_removed",
            "<Project><Name>\x01 A\x02"
            "B\xEF\xBF\xBE\tC\x1F</Name></Project>",
            "AB\tC"},
        TextCase {"removed_also_from_what_is_decoded",
            "<Project><Name>R&amp;\x0C<![CDATA[D\x0B]]>\x08</Name></Project>", "R&D"}),
    testing_support::CaseLabel());

// Only the depth matters here: nested(2) is "<a><a></a></a>". A depth of 100 must be accepted and
// 101 refused.
std::string nested(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
}

// The xml is an owning string, unlike in TextCase, because some rows are built at run time and a
// view of such a temporary would dangle.
struct RefusalCase {
    char const* label;
    std::string xml;
    std::string_view messageStart;
};

class Refusals : public testing::TestWithParam<RefusalCase> { };

TEST_P(Refusals, AnswerAClearReason)
{
    XmlDocument document;
    Result<> const parsed = document.parse(GetParam().xml);
    // Stops the case here if the parse succeeds, since the lines below read a refusal.
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.code(), RefusalCode::Unreadable);
    // Compares only as many characters as the row gives, so a row may leave out a column or an
    // entity name. A sentence shorter than that fails the comparison, as substr stops at its end.
    EXPECT_EQ(parsed.sentence().substr(0, GetParam().messageStart.size()), GetParam().messageStart)
        << parsed.sentence();
}

// Each level refers fanOut times to the level below, so the text grows as 57 * fanOut^levels
// characters: laughs(1, 10) gives 570, laughs(9, 10) 57 billion from a very small file.
std::string laughs(int levels, int fanOut)
{
    std::string xml = "<!DOCTYPE Project [<!ENTITY l0 \"lollollollollollollollollollollollollollollollollollollol\">";
    for (int i = 1; i <= levels; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < fanOut; ++j) xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    return xml + "]><Project><Name>&l" + std::to_string(levels) + ";</Name></Project>";
}

// Breaks the cap by repetition without nesting: with a count of 20 the file is 1,374 bytes, and
// its references expand to 20,000 characters, more than ten times that.
std::string manyReferences(int count)
{
    std::string xml = "<!DOCTYPE Project [<!ENTITY e \"" + std::string(1000, 'x') + "\">]><Project>";
    for (int i = 0; i < count; ++i) xml += "<Name>&e;</Name>";
    return xml + "</Project>";
}

// Grows in depth but not in size: every entity refers to the one before it, and the document names
// the last, so resolving it walks all the links down to "end".
std::string entityChain(int length)
{
    std::string xml = "<!DOCTYPE Project [<!ENTITY e0 \"end\">";
    for (int i = 1; i <= length; ++i)
        xml += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
    return xml + "]><Project><Name>&e" + std::to_string(length) + ";</Name></Project>";
}

// Rows with a NUL inside pass a length to std::string, since the literal would otherwise end at
// the NUL. Their columns count from 1: in nul_in_text, "<Name>" takes 1 to 6 and "A" 7, so the NUL
// is at 8. The binary row also holds a NUL but expects the answer about the missing element. The
// self_reference row ends before the entity's name, so either name in the loop will do.
INSTANTIATE_TEST_SUITE_P(Table, Refusals,
    testing::Values(RefusalCase {"empty", "", "The file is empty."},
        RefusalCase {"white_space_only", " \r\n\t", "The file is empty."},
        RefusalCase {"declaration_only", "<?xml version=\"1.0\"?>", "It holds no XML element."},
        RefusalCase {"binary", std::string("\x01\x02\xFF\x00\x7F", 5), "It holds no XML element."},
        RefusalCase {
            "truncated_in_end_tag", "<Project><Tasks><Task><Name>A</Na", "The XML ends before its elements are closed"},
        RefusalCase {
            "truncated_in_start_tag", "<Project><Na", "The XML ends before its elements are closed (line 1, column"},
        RefusalCase {"unclosed_root", "<Project><Name>A</Name>", "The XML ends before its elements are closed (line 1"},
        RefusalCase {"mismatched_end", "<Project>\n<Name>A</Title></Project>",
            "The XML is not well formed: an end tag does not match the element it closes (line 2, column "},
        RefusalCase {"bad_start_tag", "<Project><Na me/></Project>", "The XML is not well formed: "},
        RefusalCase {"nul_in_text", std::string("<Project>\n<Name>A\0B</Name></Project>", 36),
            "The XML is not well formed: it holds a NUL character, which XML does not allow (line 2, column 8)."},
        RefusalCase {"nul_in_name", std::string("<Project><Na\0me>A</Name></Project>", 35),
            "The XML is not well formed: it holds a NUL character, which XML does not allow (line 1, column 13)."},
        RefusalCase {"nul_in_comment", std::string("<Project><!-- a\0 --><Name>A</Name></Project>", 45),
            "The XML is not well formed: it holds a NUL character, which XML does not allow (line 1, column 16)."},
        RefusalCase {"nul_at_the_end", std::string("<Project><Name>A\0", 17),
            "The XML is not well formed: it holds a NUL character, which XML does not allow (line 1, column 17)."},
        RefusalCase {"too_deep", nested(101), "Its elements are nested more than 100 deep."},
        RefusalCase {"billion_laughs", laughs(9, 10), "Its declared entities expand to more text than is allowed"},
        RefusalCase {"many_references_past_ten_times", manyReferences(20),
            "Its declared entities expand to more text than is allowed"},
        RefusalCase {"self_reference", "<!DOCTYPE P [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><P>&a;</P>",
            "Its declared entity \""},
        RefusalCase {"long_entity_chain", entityChain(100), "Its declared entities refer to one another more than 64"}),
    testing_support::CaseLabel());

TEST(XmlDocument, AcceptsNestingUpToTheLimitAndEntitiesUnderTheCap)
{
    XmlDocument document;
    EXPECT_TRUE(document.parse(nested(100)).ok());
    EXPECT_EQ(nameOf(entityChain(60)), "end");
    EXPECT_EQ(nameOf(laughs(1, 10)).size(), 570u);
}

// Thousands of declared entities that each expand to nearly the cap cost
// nothing until the document refers to them, and the cap bounds what all the
// references together expand to. Run under an address-space ceiling far
// below what expanding every declaration would take (6 GB).
TEST(XmlDocument, EntityExpansionIsBoundedInTotal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the ceiling allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Clang's way of telling, where the branch above serves GCC. The test for the feature sits in
    // its own #if because a compiler without __has_feature could not read it in the #elif.
    GTEST_SKIP() << "the address sanitizer reserves more address space than the ceiling allows";
#endif
#endif
    std::string const unreferenced = testing_support::entityFlood(6000, 0);
    std::string const one = testing_support::entityFlood(6000, 1);
    std::string const two = testing_support::entityFlood(6000, 2);
    // Ten times 131,072 bytes is 1,310,720, above the 1,048,576 of 1 MiB.
    ASSERT_GT(one.size(), std::size_t(1) << 17);  // so that ten times the file is past 1 MiB
    // Runs in the child process that EXPECT_EXIT starts, so neither the ceiling nor the exits
    // touch the other tests. A failed expectation in the child would not be reported by the
    // parent, so each step that can fail has its own exit code, 2 to 6.
    auto const checks = [&] {
        // 1 GiB as both soft and hard limit. The input strings are built before it applies.
        rlimit const ceiling {std::size_t(1) << 30, std::size_t(1) << 30};
        if (setrlimit(RLIMIT_AS, &ceiling) != 0) std::exit(2);
        XmlDocument document;
        std::string scratch;
        if (Result<> const read = document.parse(unreferenced); !read.ok()) {
            std::fprintf(stderr, "unreferenced refused: %s\n", read.sentence().c_str());
            std::exit(3);
        }
        if (Result<> const read = document.parse(one); !read.ok()) {
            std::fprintf(stderr, "one reference refused: %s\n", read.sentence().c_str());
            std::exit(4);
        }
        if (document.childText(document.topElement("Project"), "Name", scratch)->size() != 1000000) std::exit(5);
        Result<> const read = document.parse(two);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (read.ok() || read.sentence().rfind("Its declared entities expand to more text than is allowed", 0) != 0)
            std::exit(6);
        std::exit(0);
    };
    // The empty pattern accepts anything on stderr; the exit code alone decides.
    EXPECT_EXIT(checks(), testing::ExitedWithCode(0), "");
}

TEST(XmlDocument, CanBeParsedAgain)
{
    XmlDocument document;
    // Leaves the document after a refused parse that had already met a Project and a Name, so the
    // next parse must not answer "bad".
    ASSERT_FALSE(document.parse("<Project><Name>bad").ok());
    ASSERT_TRUE(document.parse("<Project><Name>good</Name></Project>").ok());
    std::string scratch;
    EXPECT_EQ(document.childText(document.topElement("Project"), "Name", scratch), "good");
}

// Keeps repeats, so the test can count visits, and copies each name because pugi's pointer lasts
// only as long as the document's tree.
struct NameLog final : XmlNodeVisitor {
    std::vector<std::string> names;
    void visit(pugi::xml_node node) override
    {
        if (node.type() == pugi::node_element) names.emplace_back(node.name());
    }
};

// The walk hands the visitor each element name once, in order of first
// appearance, whatever its length and however many names the file holds;
// it may hand a name of 24 bytes or more again, never a shorter one.
TEST(XmlDocument, VisitorSeesEachElementNameOnce)
{
    // The order is the expected order of first appearance, with the root in front. Lengths lie on
    // both sides of 8, 16 and 24, and some pairs differ only after a shared start: "Abcdefghi" and
    // "Abcdefgh1" share eight characters. A comparison that looked at the first characters alone
    // would lose one of them.
    std::vector<std::string> distinct = {"Project", "A", "Abcdefg", "Abcdefgh", "Abcdefghi", "Abcdefgh1",
        "Abcdefghijklmno", "Abcdefghijklmnop", "Abcdefghijklmnopq", "Abcdefghijklmnop1", "Abcdefghijklmnopqrstuvw",
        "Abcdefghijklmnopqrstuvwx", "Abcdefghijklmnopqrstuvwxy", "p:Abcdefgh",
        "Abcdefghijklmnopqrstuvwxyz0123456789_long"};
    for (int i = 0; i < 700; ++i) distinct.push_back("N" + std::to_string(i));
    std::string xml = "<Project>";
    // Starts at 1 because the root is already written. Three rounds make every other name a repeat
    // of an earlier one.
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 1; i < distinct.size(); ++i) xml += "<" + distinct[i] + ">x</" + distinct[i] + ">";
    // Repeats a known name at deeper levels, where it must not be handed over again either.
    xml += "<A><A><A/></A></A></Project>";

    XmlDocument document;
    NameLog log;
    ASSERT_TRUE(document.parse(xml, &log).ok());
    std::vector<std::string> firsts;
    std::map<std::string, int> visits;
    for (auto const& name : log.names)
        if (visits[name]++ == 0) firsts.push_back(name);
    // Also proves that names of 24 characters or more were visited at least once, which the loop
    // below does not check.
    EXPECT_EQ(firsts, distinct);
    for (auto const& name : distinct) {
        if (name.size() < 24) {
            EXPECT_EQ(visits[name], 1) << name;
        }
    }
}

}  // namespace
}  // namespace vx
