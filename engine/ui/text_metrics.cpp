#include "engine/ui/text_metrics.h"

#include <array>
#include <cstdint>

namespace engine {

namespace {

// Advances in line heights (ascender - descender of the font's 'hhea' table) for the characters
// 32..126, then U+2019, U+2018, U+201C, U+201D, U+2013, U+2014, U+2026, U+00B0; read from
// /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf and DejaVuSans-Bold.ttf (fonts-dejavu-core).
constexpr std::array<float, 103> kRegular = {
    0.2731f, 0.3444f, 0.3951f, 0.7198f, 0.5466f, 0.8163f, 0.6699f, 0.2362f, 0.3352f, 0.3352f,
    0.4295f, 0.7198f, 0.2731f, 0.3100f, 0.2731f, 0.2894f, 0.5466f, 0.5466f, 0.5466f, 0.5466f,
    0.5466f, 0.5466f, 0.5466f, 0.5466f, 0.5466f, 0.5466f, 0.2894f, 0.2894f, 0.7198f, 0.7198f,
    0.7198f, 0.4560f, 0.8591f, 0.5877f, 0.5893f, 0.5998f, 0.6615f, 0.5428f, 0.4941f, 0.6657f,
    0.6460f, 0.2534f, 0.2534f, 0.5633f, 0.4786f, 0.7412f, 0.6426f, 0.6762f, 0.5180f, 0.6762f,
    0.5969f, 0.5453f, 0.5247f, 0.6288f, 0.5877f, 0.8494f, 0.5885f, 0.5247f, 0.5885f, 0.3352f,
    0.2894f, 0.3352f, 0.7198f, 0.4295f, 0.4295f, 0.5264f, 0.5453f, 0.4723f, 0.5453f, 0.5285f,
    0.3024f, 0.5453f, 0.5445f, 0.2387f, 0.2387f, 0.4975f, 0.2387f, 0.8368f, 0.5445f, 0.5256f,
    0.5453f, 0.5453f, 0.3532f, 0.4476f, 0.3368f, 0.5445f, 0.5084f, 0.7026f, 0.5084f, 0.5084f,
    0.4509f, 0.5466f, 0.2894f, 0.5466f, 0.7198f, 0.2731f, 0.2731f, 0.4451f, 0.4451f, 0.4295f,
    0.8591f, 0.8591f, 0.4295f,
};
// Must keep the same order as kRegular, since one index serves both: 'A' is 65 - 32 = 33 in either
// table.
constexpr std::array<float, 103> kBold = {
    0.2991f, 0.3918f, 0.4476f, 0.7198f, 0.5977f, 0.8607f, 0.7492f, 0.2630f, 0.3926f, 0.3926f,
    0.4492f, 0.7198f, 0.3263f, 0.3565f, 0.3263f, 0.3138f, 0.5977f, 0.5977f, 0.5977f, 0.5977f,
    0.5977f, 0.5977f, 0.5977f, 0.5977f, 0.5977f, 0.5977f, 0.3435f, 0.3435f, 0.7198f, 0.7198f,
    0.7198f, 0.4983f, 0.8591f, 0.6648f, 0.6548f, 0.6305f, 0.7131f, 0.5868f, 0.5868f, 0.7051f,
    0.7190f, 0.3196f, 0.3196f, 0.6657f, 0.5474f, 0.8549f, 0.7190f, 0.7303f, 0.6296f, 0.7303f,
    0.6615f, 0.6187f, 0.5860f, 0.6976f, 0.6648f, 0.9476f, 0.6623f, 0.6221f, 0.6229f, 0.3926f,
    0.3138f, 0.3926f, 0.7198f, 0.4295f, 0.4295f, 0.5797f, 0.6149f, 0.5092f, 0.6149f, 0.5826f,
    0.3737f, 0.6149f, 0.6116f, 0.2945f, 0.2945f, 0.5713f, 0.2945f, 0.8951f, 0.6116f, 0.5902f,
    0.6149f, 0.6149f, 0.4237f, 0.5113f, 0.4107f, 0.6116f, 0.5600f, 0.7936f, 0.5541f, 0.5600f,
    0.5000f, 0.6116f, 0.3138f, 0.6116f, 0.7198f, 0.3263f, 0.3263f, 0.5646f, 0.5646f, 0.4295f,
    0.8591f, 0.8591f, 0.4295f,
};
// The order must match the last eight table entries: 0x2014 is at position 5 here, so its advance
// is entry 95 + 5 = 100.
constexpr char32_t kExtras[] = {0x2019, 0x2018, 0x201C, 0x201D, 0x2013, 0x2014, 0x2026, 0x00B0};

// The next code point of UTF-8 text; a malformed byte counts as one character of its own.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  // Unsigned, because plain char may be signed and the comparisons and shifts below would then go
  // wrong for bytes from 0x80 up.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  int length = b0 < 0x80           ? 1
               : (b0 >> 5) == 0x6  ? 2
               : (b0 >> 4) == 0xE  ? 3
               : (b0 >> 3) == 0x1E ? 4
                                   : 1;
  // A sequence cut off by the end of the text counts as one byte, which keeps the loop below from
  // reading past the end.
  if (i + static_cast<size_t>(length) > text.size()) length = 1;
  // Keeps the payload bits of the first byte; each later byte adds six. For E2 80 99 that is 0x2,
  // then 0x80, then 0x2019.
  char32_t c = length == 1   ? b0
               : length == 2 ? (b0 & 0x1F)
               : length == 3 ? (b0 & 0x0F)
                             : (b0 & 0x07);
  for (int k = 1; k < length; ++k) {
    const uint8_t b = byte(i + static_cast<size_t>(k));
    // Not a continuation byte: only the first byte is used up, so the rest is decoded afresh. E2
    // followed by "A" counts as two characters.
    if ((b >> 6) != 0x2) {
      length = 1;
      c = b0;
      break;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // At least 1, so the caller's loop always ends.
  i += static_cast<size_t>(length);
  return c;
}

// Control characters, tabs and line breaks included, also end up with the width of "n".
float Advance(char32_t c, const std::array<float, 103>& table) {
  if (c >= 32 && c <= 126) return table[c - 32];
  for (size_t k = 0; k < std::size(kExtras); ++k) {
    if (kExtras[k] == c) return table[95 + k];
  }
  return table['n' - 32];
}

}  // namespace

// "AV" in regular at size 20 is (0.5877 + 0.5877) * 20 = 23.508; an empty line is 0. Italic styles
// use the upright tables of the same weight.
float MeasureTextLine(std::string_view line, float fontSize, FontStyle style) {
  const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  const std::array<float, 103>& table = bold ? kBold : kRegular;
  float width = 0;
  for (size_t i = 0; i < line.size();) width += Advance(NextCodePoint(line, i), table);
  return width * fontSize;
}

}  // namespace engine
