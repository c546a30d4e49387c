#pragma once
// The HTTP Basic credential the game sends: "Basic " + Base64 of UTF-8 "username:password".

#include <optional>
#include <string>
#include <string_view>

#include "engine/base64.h"
#include "engine/json_text.h"

namespace kolvex::devbackend {

struct BasicCredential {
  std::string username;
  std::string password;

  // Parses an Authorization header value. The scheme is matched without regard to case, the
  // Base64 must be standard and padded, the text must be UTF-8, and it splits at its first ':'
  // (later colons belong to the password). No value when any of that fails or the username is
  // empty.
  static std::optional<BasicCredential> Parse(std::string_view headerValue);
  // The header value for a username and password (what the game builds).
  static std::string Header(std::string_view username, std::string_view password);
};

// The engine's: standard padded Base64 (strict when decoding) and well-formed UTF-8.
inline std::string Base64Encode(std::string_view bytes) { return engine::EncodeBase64(bytes); }
inline std::optional<std::string> Base64Decode(std::string_view text) {
  return engine::DecodeBase64(text);
}
using engine::IsValidUtf8;

}  // namespace kolvex::devbackend
