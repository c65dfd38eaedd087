// The start-up call of the process-wide credential store that is to keep
// sign-in tokens. No store is built yet: the call installs nothing.
#pragma once

#include <optional>
#include <string>

namespace vendrix::auth {

// Is to install the platform's credential store as the process-wide default,
// once, at start-up before anything else, and answer the error text when it
// cannot be opened (start-up reports it and goes on). Today it installs
// nothing and answers no error.
std::optional<std::string> init_secure_store();

}  // namespace vendrix::auth
