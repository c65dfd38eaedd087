// The credential store: the sign-in token of each cloud organization and the
// id of the organization last signed in to. The secrets live only in the
// platform's store (the Secret Service on Linux), never in a file or a log.
//
// Entries are keyed by service and account: the token of an organization
// under its org id, the selected organization under "active-org".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "stored_token.h"

namespace vendrix::auth {

inline constexpr std::string_view kActiveOrgAccount = "active-org";

// Where a platform store failed: opening the entry, or acting on it. The
// operations below turn each into its own sentence.
enum class StoreStep { Open, Act };

struct StoreError {
  StoreStep step;
  std::string cause;
};

template <class T>
struct StoreAnswer {
  std::optional<T> value;  // meaningful only without an error
  std::optional<StoreError> error;
};

// One platform store. Reads answer no value for an entry that does not exist;
// removing an entry that does not exist succeeds.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual StoreAnswer<std::string> read(std::string_view service, std::string_view account) = 0;
  virtual std::optional<StoreError> write(std::string_view service, std::string_view account,
                                          std::string_view secret) = 0;
  virtual std::optional<StoreError> remove(std::string_view service, std::string_view account) = 0;
};

// Installs the Secret Service as the process-wide store, once, at start-up
// before anything else. Answers the error text when it cannot be opened; the
// store operations then fail with "Could not open the secure store: " and the
// cause, and the program runs on.
std::optional<std::string> init_secure_store();

// Installs store as the process-wide one (tests install a `MemoryStore`).
void install_secure_store(std::shared_ptr<CredentialStore> store);
// Forgets the installed store: every operation fails with cause.
void uninstall_secure_store(std::string cause);

// The store operations, each on the process-wide store.
Result<std::optional<std::string>> read_active_org(std::string_view service);
Result<> remember_active_org(std::string_view service, std::string_view org_id);
Result<> forget_active_org(std::string_view service);
// A stored text that is not a valid token answers none and stays as it is.
Result<std::optional<StoredToken>> read_stored_token(std::string_view service, std::string_view org_id);
Result<> store_token(std::string_view service, const StoredToken& token);
Result<> delete_stored_token(std::string_view service, std::string_view org_id);

}  // namespace vendrix::auth
