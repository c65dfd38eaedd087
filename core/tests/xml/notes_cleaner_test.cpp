/*
 * Checks how task notes in RTF or HTML become the plain text that the editor shows, with ** and *
 * for bold and italic. A table of cases goes through cleanNotes one by one, and each case also
 * says whether the notes count as cleaned, because only then is the original kept beside the
 * result. Two further tests cover missing notes and the folding of white space.
 */
#include "xml/notes_cleaner.h"

#include "support/xml_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The texts are views of string literals, which live as long as the program. A view of a temporary
// string would dangle by the time the test runs.
struct NotesCase {
    char const* label;
    std::string_view notes;
    std::string_view cleaned;
    bool wasCleaned;
};

class CleanNotesCases : public testing::TestWithParam<NotesCase> { };

TEST_P(CleanNotesCases, GivesTheEditorsPlainText)
{
    NotesCase const& c = GetParam();
    CleanedNotes const result = cleanNotes(c.notes);
    // The test stops here when there is no text, since the next line reads the value.
    ASSERT_TRUE(result.cleaned.has_value());
    EXPECT_EQ(*result.cleaned, c.cleaned);
    EXPECT_EQ(result.wasCleaned, c.wasCleaned);
    // The original comes back exactly as given when something was converted and is absent
    // otherwise, so its presence tells whether the text shown differs from the file's.
    if (c.wasCleaned)
        EXPECT_EQ(result.original, std::string(c.notes));
    else
        EXPECT_FALSE(result.original.has_value());
}

// In RTF, hex escapes survive as ASCII: 93 and 94 become quotes, 96 a hyphen, 85 three dots and 41
// an A, while e9 gives nothing. RTF is recognised after leading white space. In HTML, &amp; is
// decoded before &lt;, so "&amp;lt;" ends as "<". Text counts as HTML only when a tag appears
// early: after 100 digits the same <b> is left alone, and so is a mere "<" in a comparison.
INSTANTIATE_TEST_SUITE_P(Notes, CleanNotesCases,
    testing::Values(NotesCase {"rtf_tables_bold_par",
                        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl ;\\red0\\green0\\blue0;}"
                        "\\pard{\\b Done}\\par next}",
                        "**Done**\nnext", true},
        NotesCase {"rtf_italic_and_ignorable_destination",
            "{\\rtf1{\\*\\generator Writer 1.0;}Plan {\\i carefully}\\line now}", "Plan *carefully*\nnow", true},
        NotesCase {"rtf_hex_escapes_keep_ascii_and_typography", "{\\rtf1 caf\\'e9 \\'93q\\'94 a\\'96b \\'85 \\'41}",
            "caf \"q\" a-b ... A", true},
        NotesCase {"rtf_after_leading_space", "  \n{\\rtf1 Hello\\par\\par\\par\\par World}", "Hello\n\nWorld", true},
        NotesCase {"rtf_sect_tab_and_symbols", "{\\rtf1 a\\tab b\\sect c\\~d\\{e\\}}", "a\tb\n\ncde", true},
        // A backslash before a UTF-8 character cut off by the end of the notes.
        NotesCase {"rtf_control_symbol_cut_short_at_the_end", "{\\rtf1 Ship\\\xE8", "Ship", true},
        NotesCase {"rtf_escaped_brace_inside_skipped_group", "{\\rtf1{\\info{\\title a\\}b}}Text}", "Text", true},
        NotesCase {"html_paragraphs", "<p>One</p><p>Two</p>", "One\n\nTwo", true},
        NotesCase {"html_list", "<ul><li>a</li><li>b</li></ul>", "- a\n- b", true},
        NotesCase {"html_marks_script_comment",
            "<div><STRONG>Big</STRONG> and <em>soft</em><script>x()</script><!-- hidden --></div>",
            "**Big** and *soft*", true},
        NotesCase {"html_entities_in_order", "<p>a &amp;lt; b &nbsp; &#233; &#x263A; &quot;q&quot; &#39;s&apos;</p>",
            "a < b \xC3\xA9 \xE2\x98\xBA \"q\" 's'", true},
        NotesCase {"html_reference_out_of_range", "<b>x</b>&#x110000;&#99999999999;y", "**x**y", true},
        NotesCase {"html_breaks", "Line<br>two<br/>three<BR />four", "Line\ntwo\nthree\nfour", true},
        // References to characters XML cannot carry give nothing: a save could
        // not write them, and the notes a reopen reads would differ.
        NotesCase {"html_references_xml_cannot_carry", "<p>a &#11; b&#0;</p>&#x1F;", "a b", true},
        NotesCase {"rtf_escapes_xml_cannot_carry", "{\\rtf1 a\\'0b b \\'00}", "a b", true},
        NotesCase {"comparison_is_not_html", "Costs < 5 and > 2", "Costs < 5 and > 2", false},
        NotesCase {"tag_after_100_characters_is_not_html",
            "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789<b>x</"
            "b>",
            "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789<b>x</"
            "b>",
            false},
        NotesCase {"plain_text_passes_unchanged", "  keep  \r\n spacing ", "  keep  \r\n spacing ", false}),
    testing_support::CaseLabel());

TEST(CleanNotes, NoNotesGiveNothing)
{
    // No notes are not the same as empty notes: the result has no text at all, instead of an empty
    // one.
    CleanedNotes const result = cleanNotes(std::nullopt);
    EXPECT_FALSE(result.cleaned.has_value());
    EXPECT_FALSE(result.wasCleaned);
    EXPECT_FALSE(result.original.has_value());
}

TEST(NormalizeNoteText, FoldsLineEndsSpacesAndBlankLines)
{
    // CRLF and a lone CR each become one line end, so "b\r\rc" gets a blank line. Spaces before a
    // line end go, runs of spaces and tabs shrink to one space, and several blank lines to one.
    // The single space before d stays, because only the ends of lines are trimmed.
    EXPECT_EQ(normalizeNoteText("a \t\r\nb\r\rc\n \n\n\n d  \t e  "), "a\nb\n\nc\n\n d e");
}

}  // namespace
}  // namespace vx
