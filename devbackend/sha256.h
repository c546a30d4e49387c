#pragma once
// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104), for keys and tags that never leave the server:
// the lookup key of a username and the in-memory tag of a verified password. Passwords at rest
// are hashed with a memory-hard KDF instead (PasswordHasher).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvex::devbackend {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  // Finishes the hash; the object must not be updated afterwards.
  Digest Final();

  static Digest Of(std::string_view text);

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t totalBytes_ = 0;
};

Digest HmacSha256(std::string_view key, std::string_view message);

// Lower-case hexadecimal text of the bytes.
std::string ToHex(const Digest& digest);

// Compares without an early exit, so the time taken does not tell where two secrets differ.
// Only the lengths may leak (they are not secret here).
bool ConstantTimeEquals(std::string_view a, std::string_view b);
bool ConstantTimeEquals(const Digest& a, const Digest& b);

}  // namespace kolvex::devbackend
