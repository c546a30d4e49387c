/*
 * Remembers which account a username and password belong to, keeping an HMAC-SHA256 tag in place
 * of the password. The key is drawn at random for each cache object, so its tags match nowhere
 * else. Find and Remember compute the tag before taking the mutex, which keeps hashing out of the
 * locked section.
 */
#include "devbackend/credential_cache.h"

#include <openssl/crypto.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace kolvex::devbackend {

CredentialCache::CredentialCache() : key_(32, '\0') {
  size_t filled = 0;
  // getrandom may be interrupted or return fewer bytes than asked, so the loop continues until the
  // key is full.
  while (filled < key_.size()) {
    const ssize_t got = ::getrandom(key_.data() + filled, key_.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system gave no random bytes for the credential cache");
    }
    filled += static_cast<size_t>(got);
  }
}

CredentialCache::~CredentialCache() { OPENSSL_cleanse(key_.data(), key_.size()); }

Digest CredentialCache::Tag(std::string_view password) const { return HmacSha256(key_, password); }

std::optional<int64_t> CredentialCache::Find(const std::string& usernameKey,
                                             std::string_view password) const {
  const Digest tag = Tag(password);
  std::lock_guard lock(mutex_);
  auto found = entries_.find(usernameKey);
  if (found == entries_.end() || !ConstantTimeEquals(found->second.tag, tag)) return std::nullopt;
  return found->second.accountId;
}

void CredentialCache::Remember(const std::string& usernameKey, std::string_view password,
                               int64_t accountId) {
  const Digest tag = Tag(password);
  std::lock_guard lock(mutex_);
  // A full cache is emptied whole, even when the username is already present.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_[usernameKey] = Entry{tag, accountId};
}

}  // namespace kolvex::devbackend
