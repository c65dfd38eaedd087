#pragma once
// Edits as the page writes them: one JSON object {type, ...} per operation,
// with the operation's fields under their own names (a batch holds its edits
// under "edits"). Reading checks the shape only; whether the edit makes sense
// for the plan is applyEdit's to say, with its own sentences.

#include "edit/edit_operations.h"

#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct EditReading {
    enum class Outcome {
        read,  // `edit` holds the operation
        refused,  // well formed, but refused as the edit itself would be; `reason` is for the user
        malformed,  // not an edit at all; `reason` says why, for the developer
    };
    Outcome outcome = Outcome::malformed;
    std::optional<EditOperation> edit;
    std::string reason;
};

EditReading editFromJson(std::string_view text);

// The JSON of an operation, as editFromJson reads it.
void appendEditJson(EditOperation const& edit, std::string& out);
std::string editToJson(EditOperation const& edit);

}  // namespace vx
