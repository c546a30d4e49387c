#pragma once
// Standard Base64 (RFC 4648 alphabet, with padding), as HTTP Basic credentials use it.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string EncodeBase64(std::string_view bytes);
// The bytes of a padded standard Base64 text; nullopt for anything else (a wrong length, a
// character outside the alphabet, padding not at the end, or bits set under the padding, so
// every byte string has exactly one spelling).
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace engine
