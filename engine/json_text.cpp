/*
 * Carries arbitrary bytes through JSON without loss. TextToJson uses the UTF-8 check to choose
 * between a plain string and a byte array, and TextFromJson reverses either form, refusing other
 * shapes. QuoteForLog is one-way, since it may shorten the text and replace bad bytes.
 */
#include "engine/json_text.h"

#include <cstdint>

namespace engine {

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    uint32_t code;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its extra bytes must all fit: E2 82 at the end has 2 bytes left where 3
    // are needed.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Indexed by the number of extra bytes, the table rejects overlong forms: C0 80 decodes to 0,
    // below 0x80, while C3 A9 decodes to 0xE9 and passes.
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += extra + 1;
  }
  return true;
}

nlohmann::json TextToJson(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  nlohmann::json bytes = nlohmann::json::array();
  // Through unsigned char, byte FF is stored as 255; a signed char would give -1, which
  // TextFromJson refuses.
  for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
  return nlohmann::json{{"bytes", std::move(bytes)}};
}

std::optional<std::string> TextFromJson(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_object() || value.size() != 1 || !value.contains("bytes")) return std::nullopt;
  const nlohmann::json& bytes = value["bytes"];
  if (!bytes.is_array()) return std::nullopt;
  std::string text;
  text.reserve(bytes.size());
  for (const nlohmann::json& b : bytes) {
    if (!b.is_number_integer()) return std::nullopt;
    // An unsigned value too large for int64_t turns negative here, so the range check refuses it
    // too.
    auto v = b.get<int64_t>();
    if (v < 0 || v > 255) return std::nullopt;
    text.push_back(static_cast<char>(v));
  }
  return text;
}

std::string QuoteForLog(std::string_view text) {
  // Counted in bytes, not characters; the dots added after a cut stand outside the closing quote.
  constexpr size_t kLongest = 80;
  bool cut = text.size() > kLongest;
  if (cut) text = text.substr(0, kLongest);
  // Cutting may split a character; the replacing dump keeps the line valid either way.
  std::string quoted = nlohmann::json(std::string(text))
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (cut) quoted += "...";
  return quoted;
}

}  // namespace engine
