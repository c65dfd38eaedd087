// A credential store that lives in memory for the life of the process: for
// tests, and the same contract as the platform's.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "secure_store.h"

namespace vendrix::auth {

class MemoryStore final : public CredentialStore {
 public:
  StoreAnswer<std::string> read(std::string_view service, std::string_view account) override;
  std::optional<StoreError> write(std::string_view service, std::string_view account, std::string_view secret) override;
  std::optional<StoreError> remove(std::string_view service, std::string_view account) override;

  // Every later call fails at the given step with cause (none: works again).
  void fail_with(std::optional<StoreError> error);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::optional<StoreError> failure_;
};

}  // namespace vendrix::auth
