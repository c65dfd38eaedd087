// The process-wide credential store that keeps sign-in tokens.
#pragma once

#include <optional>
#include <string>

namespace vendrix::auth {

// Installs the platform's credential store as the process-wide default, once,
// at start-up before anything else. Answers the error text when it cannot be
// opened; start-up reports it and goes on.
std::optional<std::string> init_secure_store();

}  // namespace vendrix::auth
