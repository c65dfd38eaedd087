#pragma once
// The words of the schedule quality check: check names and descriptions,
// not-assessed sentences, result sentences, flagged-item details, the summary
// line, status chips, the method notes and the note on gaps in the source
// data. English and fixed; numbers print in their shortest decimal form.

#include "analysis/quality_check.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// "<n> <word>", the singular when |n| is 1.
std::string pluralPhrase(double n, std::string_view singular, std::string_view plural);
std::string workingDaysPhrase(double n);  // "working day" / "working days"
std::string daysPhrase(double n);  // "day" / "days"

// Name and one-line description of a check; empty for an unknown key.
std::string_view qualityCheckName(std::string_view key);
std::string_view qualityCheckDescription(std::string_view key);
// The sentence of a not-assessed reason; an empty code gives "Not assessed.".
std::string_view notAssessedText(std::string_view reason);

std::string checkResultSentence(QualityCheck const& check);
std::string qualityItemDetail(QualityItem const& item);
std::string qualitySummaryLine(QualityReport const& report);
// "Jan 5, 2025" for 2025-01-05; a text that is no date comes back unchanged.
std::string reportDateLabel(std::string_view day);
// Why some checks are not assessed, for a plan opened from a file of this kind
// at this path; the gaps default to both kinds.
std::string_view qualityGapNote(
    FileKind kind, std::string_view filePath, std::optional<QualityGaps> gaps = std::nullopt);

// The status chip: its label, and its text colour on its background.
struct StatusColors {
    std::string_view text;
    std::string_view background;
};
std::string_view checkStatusLabel(CheckStatus status);
StatusColors checkStatusColors(CheckStatus status);

extern std::array<std::string_view, 7> const qualityMethodNotes;

}  // namespace vx
