#pragma once
// SHA-256 and HMAC-SHA256 from OpenSSL's libcrypto, for keys and tags that never leave the
// server: the lookup key of a username, the car a seed driver's name gives, and the in-memory tag
// of a verified password. Passwords at rest are hashed with a memory-hard KDF instead
// (PasswordHasher).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvex::devbackend {

using Digest = std::array<uint8_t, 32>;

Digest Sha256(std::string_view message);
Digest HmacSha256(std::string_view key, std::string_view message);

// Lower-case hexadecimal text of the bytes.
std::string ToHex(const Digest& digest);

// Compares without an early exit, so the time taken does not tell where two secrets differ.
// Only the lengths may leak (they are not secret here).
bool ConstantTimeEquals(std::string_view a, std::string_view b);
bool ConstantTimeEquals(const Digest& a, const Digest& b);

}  // namespace kolvex::devbackend
