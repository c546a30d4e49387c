/*
 * Wraps libcrypto's one-shot SHA-256 and HMAC calls so that a failure becomes an exception and not
 * a half-filled Digest, and adds hex text and comparison for the results.
 */
#include "devbackend/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace kolvex::devbackend {

Digest Sha256(std::string_view message) {
  Digest out;
  unsigned int size = 0;
  if (EVP_Digest(message.data(), message.size(), out.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != out.size()) {
    throw std::runtime_error("libcrypto could not compute a SHA-256");
  }
  return out;
}

Digest HmacSha256(std::string_view key, std::string_view message) {
  Digest out;
  unsigned int size = 0;
  // HMAC takes a key of any length, the empty one included, but wants a pointer all the same.
  static const char kNoKey = 0;
  const void* keyBytes = key.empty() ? &kNoKey : key.data();
  // The key length is passed as an int, so a key must not be longer than an int can count.
  if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(),
           &size) == nullptr ||
      size != out.size()) {
    throw std::runtime_error("libcrypto could not compute an HMAC-SHA256");
  }
  return out;
}

std::string ToHex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    // High half first: 0xa7 gives 'a' (10), then '7'.
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0f]);
  }
  return out;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // The size test must come first: CRYPTO_memcmp reads a.size() bytes from both sides and would
  // run past a shorter b.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool ConstantTimeEquals(const Digest& a, const Digest& b) {
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kolvex::devbackend
