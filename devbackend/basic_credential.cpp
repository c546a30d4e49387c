/*
 * Converts between an Authorization header value and a username with its password. Parse removes
 * the scheme, surrounding spaces and Base64 in turn, stopping with no value at the first step that
 * fails, and Header does the reverse.
 */
#include "devbackend/basic_credential.h"

#include <array>
#include <cstdint>

namespace kolvex::devbackend {
namespace {

// Only text is folded to lower case, so prefix must already be lower case.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<BasicCredential> BasicCredential::Parse(std::string_view headerValue) {
  if (!StartsWithIgnoreCase(headerValue, "basic ")) return std::nullopt;
  std::string_view encoded = headerValue.substr(6);
  while (!encoded.empty() && encoded.front() == ' ') encoded.remove_prefix(1);
  while (!encoded.empty() && encoded.back() == ' ') encoded.remove_suffix(1);
  if (encoded.empty()) return std::nullopt;
  std::optional<std::string> text = Base64Decode(encoded);
  if (!text || !IsValidUtf8(*text)) return std::nullopt;
  const size_t colon = text->find(':');
  // "bob:" is accepted with an empty password, while ":x" is refused.
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  BasicCredential credential;
  credential.username = text->substr(0, colon);
  credential.password = text->substr(colon + 1);
  return credential;
}

// The username must hold no colon: "a:b" with password "c" would parse back as "a" and "b:c".
std::string BasicCredential::Header(std::string_view username, std::string_view password) {
  std::string text;
  text.reserve(username.size() + 1 + password.size());
  text.append(username);
  text.push_back(':');
  text.append(password);
  return "Basic " + Base64Encode(text);
}

}  // namespace kolvex::devbackend
