/*
 * Decides whether the page may use a path by comparing normalized forms, so two spellings of one
 * file share a grant. Both sets sit behind their own mutex, held for a single insert or lookup.
 * Normalizing looks at the disk and happens outside those locks.
 */
#include "files/grants.h"

#include "files/paths.h"

namespace vendrix::shell {

void Grants::insert(std::string_view path) { insert_normalized(normalize_path(path)); }

bool Grants::contains(std::string_view path) const { return contains_normalized(normalize_path(path)); }

// The key must already be normalized; a raw path stored here might never match a lookup.
void Grants::insert_normalized(std::string key) {
  std::lock_guard lock(mutex_);
  paths_.insert(std::move(key));
}

bool Grants::contains_normalized(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return paths_.count(key) > 0;
}

bool ScopedAccesses::contains(const std::string& normalized) const {
  std::lock_guard lock(mutex_);
  return paths_.count(normalized) > 0;
}

Result<GrantedPath> ensure_granted(Grants& grants, const ScopedAccesses& scoped, const std::vector<RecentFile>& recent,
                                   std::string_view path) {
  const Failure not_granted{FailureCode::NotGranted, std::string(kNotGranted)};
  if (path.find('\0') != std::string_view::npos) return not_granted;

  const std::string resolved = normalize_path(path);
  const auto listed = [&]() -> const RecentFile* {
    for (const RecentFile& entry : recent) {
      // Each comparison resolves the entry's path on the disk, so the scan stops at the first
      // match.
      if (normalize_path(entry.path) == resolved) return &entry;
    }
    return nullptr;
  };
  const RecentFile* entry = nullptr;
  if (!grants.contains_normalized(resolved)) {
    entry = listed();
    if (entry == nullptr) return not_granted;
    // From here on the path passes even if its entry leaves the Recent list.
    grants.insert_normalized(resolved);
  } else {
    // Only an entry with an access token needs the Recent scan after a grant.
    for (const RecentFile& candidate : recent) {
      if (candidate.bookmark) {
        entry = listed();
        break;
      }
    }
  }
  if (entry != nullptr && entry->bookmark) (void)scoped.contains(resolved);
  return GrantedPath{std::string(path), resolved};
}

}  // namespace vendrix::shell
