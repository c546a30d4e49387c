#include "devbackend/password_hasher.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "devbackend/digest.h"

namespace kolvex::devbackend {
namespace {

// crypt_data is about 32 KB: too big for a server thread's stack frame to carry comfortably.
struct CryptScratch {
  crypt_data data;
  CryptScratch() { std::memset(&data, 0, sizeof data); }
};

bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::string PasswordHasher::Hash(std::string_view password) {
  if (HasNul(password)) throw std::invalid_argument("a password may not hold a NUL byte");
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // Count 0 asks for the library's default cost; no random bytes given means it reads them
  // from the operating system.
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) == nullptr) {
    throw std::runtime_error("the crypt library made no yescrypt salt");
  }
  auto scratch = std::make_unique<CryptScratch>();
  const std::string text(password);
  const char* hashed = crypt_rn(text.c_str(), salt, &scratch->data, sizeof scratch->data);
  if (hashed == nullptr || hashed[0] == '*') {
    throw std::runtime_error("the crypt library could not hash a password");
  }
  return hashed;
}

bool PasswordHasher::Verify(std::string_view password, std::string_view stored) {
  if (HasNul(password) || HasNul(stored) || stored.empty()) return false;
  auto scratch = std::make_unique<CryptScratch>();
  const std::string text(password);
  const std::string setting(stored);
  const char* hashed =
      crypt_rn(text.c_str(), setting.c_str(), &scratch->data, sizeof scratch->data);
  // crypt_rn answers a text beginning with '*' (never a valid hash) for a setting it cannot use.
  if (hashed == nullptr || hashed[0] == '*') return false;
  return ConstantTimeEquals(hashed, stored);
}

}  // namespace kolvex::devbackend
