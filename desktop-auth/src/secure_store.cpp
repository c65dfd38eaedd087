#include "secure_store.h"

namespace vendrix::auth {

// No credential store is installed yet; nothing can fail.
std::optional<std::string> init_secure_store() { return std::nullopt; }

}  // namespace vendrix::auth
