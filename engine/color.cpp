/*
 * Converts colours between float channels, bytes and Html text, and compares, blends and prints
 * them. Text is parsed into bytes first and then widened to floats, and writing goes the other
 * way, so both pass through Color32 and keep 8 bits per channel. Float to byte conversion is done
 * in ToByte, which fixes the rounding and the handling of NaN for the constructor and the hex
 * writers alike.
 */
#include "engine/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

namespace engine {

// The constexpr constructor makes these compile-time initialised, so static initialisers in other
// sources can read them whatever the start-up order.
const Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
const Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
const Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
const Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
const Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
const Color Color::yellow{1.0f, 1.0f, 0.0f, 1.0f};
const Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
const Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
// Not equal to FromHtml("gray"): that one comes from byte 0x80, 128 / 255 = 0.50196, which is
// outside the tolerance of operator==.
const Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
const Color Color::grey{0.5f, 0.5f, 0.5f, 1.0f};
const Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

namespace {

// Gives 0..15, or -1 for a character that is not a hex digit, which FromHtml takes as a refusal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lowers only `a`, and only ASCII letters, so `b` must already be in lower case, as the names in
// kNamedColors are.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The names rich-text colour tags accept, as bytes.
struct NamedColor {
  std::string_view name;
  Color32 value;
};
// Keep new names in lower case, or EqualsIgnoreCase will not match them; the array size must grow
// with the list.
constexpr std::array<NamedColor, 22> kNamedColors{{
    {"aqua", {0x00, 0xFF, 0xFF, 0xFF}},      {"black", {0x00, 0x00, 0x00, 0xFF}},
    {"blue", {0x00, 0x00, 0xFF, 0xFF}},      {"brown", {0xA5, 0x2A, 0x2A, 0xFF}},
    {"clear", {0x00, 0x00, 0x00, 0x00}},     {"cyan", {0x00, 0xFF, 0xFF, 0xFF}},
    {"darkblue", {0x00, 0x00, 0xA0, 0xFF}},  {"fuchsia", {0xFF, 0x00, 0xFF, 0xFF}},
    {"green", {0x00, 0xFF, 0x00, 0xFF}},     {"gray", {0x80, 0x80, 0x80, 0xFF}},
    {"grey", {0x80, 0x80, 0x80, 0xFF}},      {"lightblue", {0xAD, 0xD8, 0xE6, 0xFF}},
    {"lime", {0x00, 0xFF, 0x00, 0xFF}},      {"magenta", {0xFF, 0x00, 0xFF, 0xFF}},
    {"maroon", {0x80, 0x00, 0x00, 0xFF}},    {"navy", {0x00, 0x00, 0x80, 0xFF}},
    {"olive", {0x80, 0x80, 0x00, 0xFF}},     {"orange", {0xFF, 0xA5, 0x00, 0xFF}},
    {"purple", {0x80, 0x00, 0x80, 0xFF}},    {"red", {0xFF, 0x00, 0x00, 0xFF}},
    {"white", {0xFF, 0xFF, 0xFF, 0xFF}},     {"yellow", {0xFF, 0xFF, 0x00, 0xFF}},
}};

// NaN is caught first because converting it to an integer is undefined. Under the default rounding
// mode ties go to the even number: 0.5 gives 127.5, then 128.
uint8_t ToByte(float channel) {
  if (std::isnan(channel)) return 0;
  return static_cast<uint8_t>(std::nearbyint(Clamp01(channel) * 255.0f));
}

void AppendHexByte(std::string& out, uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[value >> 4]);
  out.push_back(kDigits[value & 0xF]);
}

}  // namespace

// The leading '#' decides the path: with it the text must be hex and is never tried as a name;
// without it only names match. Output of ToHtml therefore needs a '#' put in front before it can
// be read back.
std::optional<Color> Color::FromHtml(std::string_view text) {
  if (!text.empty() && text.front() == '#') {
    std::string_view digits = text.substr(1);
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    std::array<int, 8> values{};
    for (size_t i = 0; i < n; ++i) {
      values[i] = HexDigit(digits[i]);
      if (values[i] < 0) return std::nullopt;
    }
    Color32 c;
    if (n <= 4) {
      // Short form: each digit doubled ("#F80" is "#FF8800").
      c.r = static_cast<uint8_t>(values[0] * 17);
      c.g = static_cast<uint8_t>(values[1] * 17);
      c.b = static_cast<uint8_t>(values[2] * 17);
      c.a = n == 4 ? static_cast<uint8_t>(values[3] * 17) : 255;
    } else {
      // The high digit comes first: "A5" is 10 * 16 + 5 = 165. Without alpha digits the colour is
      // opaque.
      c.r = static_cast<uint8_t>(values[0] * 16 + values[1]);
      c.g = static_cast<uint8_t>(values[2] * 16 + values[3]);
      c.b = static_cast<uint8_t>(values[4] * 16 + values[5]);
      c.a = n == 8 ? static_cast<uint8_t>(values[6] * 16 + values[7]) : 255;
    }
    return Color(c);
  }
  for (const NamedColor& named : kNamedColors) {
    if (EqualsIgnoreCase(text, named.name)) return Color(named.value);
  }
  return std::nullopt;
}

std::string Color::ToHtml() const {
  Color32 c(*this);
  std::string out;
  out.reserve(6);
  AppendHexByte(out, c.r);
  AppendHexByte(out, c.g);
  AppendHexByte(out, c.b);
  return out;
}

std::string Color::ToHtmlRGBA() const {
  std::string out = ToHtml();
  AppendHexByte(out, ToByte(a));
  return out;
}

float Color::maxColorComponent() const { return std::max({r, g, b}); }

// A single channel may differ by just under 1e-5. Closeness does not chain: x == y and y == z do
// not ensure x == z. A colour with a NaN channel is unequal even to itself.
bool operator==(const Color& x, const Color& y) {
  float dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b, da = x.a - y.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// A t outside 0..1 extrapolates, and the channels are not clamped: from 0 to 1 at t = 1.5 gives
// 1.5.
Color LerpUnclamped(const Color& a, const Color& b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t);
}

Color Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

std::ostream& operator<<(std::ostream& out, const Color& c) {
  return out << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

// Bytes survive the trip to Color and back, since the float error is far below the half step that
// would change the rounding.
Color32::operator Color() const {
  return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// Works in float so that a falling channel can go negative before the clamp: from 10 to 20 at t =
// -2 gives -10, stored as 0. A NaN result, as from a NaN t, is stored as 0.
Color32 LerpUnclamped(const Color32& a, const Color32& b, float t) {
  auto channel = [t](uint8_t x, uint8_t y) {
    float v = x + (float(y) - float(x)) * t;
    if (std::isnan(v)) return uint8_t{0};
    return static_cast<uint8_t>(std::nearbyint(Clamp(v, 0.0f, 255.0f)));
  };
  return Color32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

Color32 Lerp(const Color32& a, const Color32& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

// The int casts print numbers; a uint8_t would be streamed as a character.
std::ostream& operator<<(std::ostream& out, const Color32& c) {
  return out << "RGBA32(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
             << ")";
}

}  // namespace engine
