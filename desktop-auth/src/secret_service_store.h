// The credential store on the Secret Service (GNOME Keyring, KWallet and the
// like) through libsecret. Secrets are stored as text items of the schema
// "com.vendrix.schedule.Credential" with the attributes service and account.
#pragma once

#include <memory>

#include "secure_store.h"

namespace vendrix::auth {

// Connects to the session's Secret Service; answers the store, or the cause
// when no service answers.
struct SecretServiceConnection {
  std::shared_ptr<CredentialStore> store;
  std::string cause;
};
SecretServiceConnection connect_secret_service();

}  // namespace vendrix::auth
