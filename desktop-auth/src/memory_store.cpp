/*
 * Keeps secrets in a map keyed by the pair of service and account, behind one mutex that every
 * method takes first. A failure set through fail_with is checked before the map, so while it is
 * set reads answer it and writes and removals change nothing.
 */
#include "memory_store.h"

namespace vendrix::auth {

StoreAnswer<std::string> MemoryStore::read(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return {std::nullopt, failure_};
  auto found = entries_.find({std::string(service), std::string(account)});
  // Absent is not an error: both fields stay empty, as with the platform store.
  if (found == entries_.end()) return {};
  return {found->second, std::nullopt};
}

std::optional<StoreError> MemoryStore::write(std::string_view service, std::string_view account,
                                             std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (failure_) return failure_;
  entries_[{std::string(service), std::string(account)}] = std::string(secret);
  return std::nullopt;
}

std::optional<StoreError> MemoryStore::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return failure_;
  entries_.erase({std::string(service), std::string(account)});
  return std::nullopt;
}

void MemoryStore::fail_with(std::optional<StoreError> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

std::size_t MemoryStore::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace vendrix::auth
