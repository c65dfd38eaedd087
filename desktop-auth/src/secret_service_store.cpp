/*
 * Hands out a credential store whose reads, writes and removals are blocking libsecret calls.
 * connect_secret_service first obtains the service proxy with a session open, and only then builds
 * the store around it. The operations share one schema and the same two attributes, so an item
 * written under one pair is found again by that pair. Errors arrive as a GError, which is turned
 * into text and freed on the spot.
 */
#include "secret_service_store.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <string>

namespace vendrix::auth {
namespace {

const SecretSchema* credential_schema() {
  // Static because callers use the pointer after the return. With SECRET_SCHEMA_NONE libsecret
  // also matches the schema name, so renaming it would leave items already stored unfound. The
  // null name ends the attribute list.
  static const SecretSchema schema = {"com.vendrix.schedule.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Copies the message before g_clear_error frees it, and leaves error null. A null error or message
// yields "unknown error".
std::string take_message(GError*& error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

class SecretServiceStore final : public CredentialStore {
 public:
  // Takes over the caller's reference, which the destructor gives back; copying is deleted because
  // a second copy would release it twice.
  explicit SecretServiceStore(SecretService* service) : service_(service) {}
  ~SecretServiceStore() override { g_object_unref(service_); }
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  StoreAnswer<std::string> read(std::string_view service, std::string_view account) override {
    // A string_view need not end in a NUL, which the C calls require, hence the copies.
    std::string s(service), a(account);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(credential_schema(), nullptr, &error, "service", s.c_str(), "account",
                                                a.c_str(), nullptr);
    // The error is tested first because a null secret alone means only that no such item exists.
    if (error != nullptr) return {std::nullopt, StoreError{StoreStep::Act, take_message(error)}};
    if (secret == nullptr) return {};
    std::string text(secret);
    // libsecret's own free wipes the copy it handed out.
    secret_password_free(secret);
    return {std::move(text), std::nullopt};
  }

  std::optional<StoreError> write(std::string_view service, std::string_view account,
                                  std::string_view secret) override {
    std::string s(service), a(account), value(secret);
    std::string label = "Vendrix Schedule sign-in (" + a + ")";
    GError* error = nullptr;
    // Storing under attributes already in use replaces that item; the final null ends the
    // attribute list.
    secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                               &error, "service", s.c_str(), "account", a.c_str(), nullptr);
    // The plain copy of the secret goes as soon as the service has it.
    std::fill(value.begin(), value.end(), '\0');
    if (error != nullptr) return StoreError{StoreStep::Act, take_message(error)};
    return std::nullopt;
  }

  std::optional<StoreError> remove(std::string_view service, std::string_view account) override {
    std::string s(service), a(account);
    GError* error = nullptr;
    // FALSE without an error means there was nothing to remove: success.
    secret_password_clear_sync(credential_schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(),
                               nullptr);
    if (error != nullptr) return StoreError{StoreStep::Act, take_message(error)};
    return std::nullopt;
  }

 private:
  SecretService* service_;
};

}  // namespace

SecretServiceConnection connect_secret_service() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) return {nullptr, take_message(error)};
  return {std::make_shared<SecretServiceStore>(service), ""};
}

}  // namespace vendrix::auth
