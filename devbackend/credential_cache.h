#pragma once
// Remembers which credentials were verified, so that a player's every request does not pay for
// a KDF run. Holds no password: each entry is an HMAC of the password under a key made at
// random when the process starts, filed under the username's lookup key.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "devbackend/digest.h"

namespace kolvex::devbackend {

class CredentialCache {
 public:
  // Entries kept before the cache starts over (a bound on memory, not a policy).
  static constexpr size_t kMaxEntries = 100000;

  CredentialCache();
  // Wipes the key, so the tags left in freed memory can no longer be tested against.
  ~CredentialCache();
  CredentialCache(const CredentialCache&) = delete;
  CredentialCache& operator=(const CredentialCache&) = delete;

  // The account of a credential verified before, when the password matches what was verified.
  std::optional<int64_t> Find(const std::string& usernameKey, std::string_view password) const;
  void Remember(const std::string& usernameKey, std::string_view password, int64_t accountId);

 private:
  struct Entry {
    Digest tag;
    int64_t accountId;
  };
  Digest Tag(std::string_view password) const;

  std::string key_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;  // guarded by mutex_
};

}  // namespace kolvex::devbackend
