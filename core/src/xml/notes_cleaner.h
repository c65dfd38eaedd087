#pragma once

// Task notes arrive as RTF, as HTML or as plain text. The editor shows them as
// plain text with two light marks (**bold**, *italic*); cleanNotes converts
// rich text into that form and keeps the text as read beside it so the plan
// knows the notes were cleaned. Plain notes pass through unchanged.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct CleanedNotes {
    std::optional<std::string> cleaned;  // none when there were no notes
    bool wasCleaned = false;  // RTF or HTML was converted
    std::optional<std::string> original;  // the notes as read, only when cleaned
};

// The RTF groups dropped whole, with everything inside them.
inline constexpr std::array<std::string_view, 15> rtfSkippedDestinations = {
    "fonttbl",
    "colortbl",
    "stylesheet",
    "info",
    "generator",
    "pict",
    "themedata",
    "latentstyles",
    "listtable",
    "revtbl",
    "rsidtbl",
    "datastore",
    "mmathPr",
    "wgrffmtfilter",
    "xmlnstbl",
};

CleanedNotes cleanNotes(std::optional<std::string_view> notes);

bool isRtfText(std::string_view text);
bool looksLikeHtml(std::string_view text);
std::string rtfToText(std::string_view rtf);
std::string stripRtfGroups(std::string_view rtf);
std::string htmlToText(std::string_view html);
std::string normalizeNoteText(std::string_view text);

}  // namespace vx
