/*
 * Routes the sign-in operations to one process-wide store and turns its errors into failures with
 * a full sentence. Each public operation picks an account and a sentence, then goes through
 * read_entry, write_entry or remove_entry, which take a snapshot of the installed state and call
 * the store. A store has to be installed, by init_secure_store or directly, before the operations
 * can work; until then they fail with the recorded cause.
 */
#include "secure_store.h"

#include <mutex>

#include "secret_service_store.h"

namespace vendrix::auth {
namespace {

// store and cause change together under mutex; cause matters only while store is null.
struct Installed {
  std::mutex mutex;
  std::shared_ptr<CredentialStore> store;
  std::string cause = "no credential store was installed";
};

Installed& installed() {
  static Installed state;
  return state;
}

// The store to act on, or the open error every operation answers without one.
struct Opened {
  std::shared_ptr<CredentialStore> store;
  std::string cause;
};

// Copies the shared pointer under the lock, so the store call itself runs unlocked and a store
// uninstalled meanwhile stays alive until that call returns.
Opened open_store() {
  Installed& state = installed();
  std::lock_guard lock(state.mutex);
  return {state.store, state.cause};
}

constexpr std::string_view kOpenFailed = "Could not open the secure store: ";

// With step Act, the sentence "Could not clear the session: " and the cause "locked" give the text
// "Could not clear the session: locked", and the bare cause is passed along beside it. Step Open
// ignores act_failed.
Failure failure_of(const StoreError& error, std::string_view act_failed) {
  std::string_view what = error.step == StoreStep::Open ? kOpenFailed : act_failed;
  return {FailureCode::Failed, std::string(what) + error.cause, error.cause};
}

Failure unavailable(const Opened& opened) {
  return {FailureCode::Failed, std::string(kOpenFailed) + opened.cause, opened.cause};
}

Result<std::optional<std::string>> read_entry(std::string_view service, std::string_view account,
                                              std::string_view act_failed) {
  Opened opened = open_store();
  if (!opened.store) return unavailable(opened);
  StoreAnswer<std::string> answer = opened.store->read(service, account);
  if (answer.error) return failure_of(*answer.error, act_failed);
  // An absent entry passes through as a success that holds nullopt.
  return std::move(answer.value);
}

Result<> write_entry(std::string_view service, std::string_view account, std::string_view secret,
                     std::string_view act_failed) {
  Opened opened = open_store();
  if (!opened.store) return unavailable(opened);
  if (auto error = opened.store->write(service, account, secret)) return failure_of(*error, act_failed);
  return {};
}

Result<> remove_entry(std::string_view service, std::string_view account, std::string_view act_failed) {
  Opened opened = open_store();
  if (!opened.store) return unavailable(opened);
  if (auto error = opened.store->remove(service, account)) return failure_of(*error, act_failed);
  return {};
}

}  // namespace

std::optional<std::string> init_secure_store() {
  SecretServiceConnection connection = connect_secret_service();
  if (!connection.store) {
    // Passes the bare cause, since unavailable puts its own sentence in front. It is copied, not
    // moved, because the next line still reads it.
    uninstall_secure_store(connection.cause);
    return "Could not open the Secret Service: " + connection.cause;
  }
  install_secure_store(std::move(connection.store));
  return std::nullopt;
}

void install_secure_store(std::shared_ptr<CredentialStore> store) {
  Installed& state = installed();
  std::lock_guard lock(state.mutex);
  state.store = std::move(store);
  state.cause.clear();
}

void uninstall_secure_store(std::string cause) {
  Installed& state = installed();
  std::lock_guard lock(state.mutex);
  state.store.reset();
  state.cause = std::move(cause);
}

Result<std::optional<std::string>> read_active_org(std::string_view service) {
  return read_entry(service, kActiveOrgAccount, "Could not read the selected organization: ");
}

Result<> remember_active_org(std::string_view service, std::string_view org_id) {
  return write_entry(service, kActiveOrgAccount, org_id, "Could not remember the selected organization: ");
}

Result<> forget_active_org(std::string_view service) {
  return remove_entry(service, kActiveOrgAccount, "Could not clear the selected organization: ");
}

Result<std::optional<StoredToken>> read_stored_token(std::string_view service, std::string_view org_id) {
  auto text = read_entry(service, org_id, "Could not read the secure store: ");
  if (!text.ok()) return text.failure();
  // A missing entry answers none, so the caller cannot tell it from a text that read_token_json
  // rejects.
  if (!text.value()) return std::optional<StoredToken>();
  return read_token_json(*text.value());
}

Result<> store_token(std::string_view service, const StoredToken& token) {
  return write_entry(service, token.org_id, write_token_json(token), "Could not save the session securely: ");
}

Result<> delete_stored_token(std::string_view service, std::string_view org_id) {
  return remove_entry(service, org_id, "Could not clear the session: ");
}

}  // namespace vendrix::auth
