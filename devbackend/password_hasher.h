#pragma once
// Passwords at rest: yescrypt through the system's crypt library (libxcrypt), a salted,
// memory-hard KDF. A stored hash is the whole crypt text ("$y$<params>$<salt>$<hash>"), so the
// salt and the cost travel with it and a later change of cost keeps old hashes verifiable.

#include <string>
#include <string_view>

namespace kolvex::devbackend {

class PasswordHasher {
 public:
  // A fresh random salt each time; throws std::runtime_error when the system gives no salt or
  // no hash (which only happens when the crypt library lacks yescrypt).
  static std::string Hash(std::string_view password);
  // True when the password hashes to `stored`. A password holding a NUL byte never matches:
  // crypt would only see the part before it.
  static bool Verify(std::string_view password, std::string_view stored);
};

}  // namespace kolvex::devbackend
