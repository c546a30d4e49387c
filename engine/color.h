#pragma once
// Colours: `Color` holds linear 0..1 floats (values outside are kept, for HDR and arithmetic);
// `Color32` holds bytes. Html notation is what rich-text colour tags and data files use.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"

namespace engine {

struct Color32;

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f)
      : r(red), g(green), b(blue), a(alpha) {}
  explicit constexpr Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

  static const Color white;
  static const Color black;
  static const Color red;
  static const Color green;
  static const Color blue;
  static const Color yellow;
  static const Color cyan;
  static const Color magenta;
  static const Color gray;
  static const Color grey;
  static const Color clear;

  // "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits in either case), or a colour name
  // ("red", "white", "clear", ...; case-insensitive). Anything else gives nullopt.
  static std::optional<Color> FromHtml(std::string_view text);
  // "RRGGBB" / "RRGGBBAA" in upper case, from the colour clamped to 0..1 and rounded to bytes.
  std::string ToHtml() const;
  std::string ToHtmlRGBA() const;

  constexpr Color WithAlpha(float alpha) const { return Color(r, g, b, alpha); }
  constexpr Vector4 ToVector4() const { return Vector4(r, g, b, a); }
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  float maxColorComponent() const;

  constexpr Color& operator+=(const Color& o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
  constexpr Color& operator-=(const Color& o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
  constexpr Color& operator*=(const Color& o) { r *= o.r; g *= o.g; b *= o.b; a *= o.a; return *this; }
  constexpr Color& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
  constexpr Color& operator/=(float s) { r /= s; g /= s; b /= s; a /= s; return *this; }
};

constexpr Color operator+(Color x, const Color& y) { return x += y; }
constexpr Color operator-(Color x, const Color& y) { return x -= y; }
constexpr Color operator*(Color x, const Color& y) { return x *= y; }
constexpr Color operator*(Color x, float s) { return x *= s; }
constexpr Color operator*(float s, Color x) { return x *= s; }
constexpr Color operator/(Color x, float s) { return x /= s; }

// Equal up to float noise (a squared distance below 1e-10 over the four channels), so a colour
// that went through arithmetic still compares equal to the value it should have.
bool operator==(const Color& x, const Color& y);
inline bool operator!=(const Color& x, const Color& y) { return !(x == y); }

Color LerpUnclamped(const Color& a, const Color& b, float t);
// Channel-wise blend with t clamped to 0..1.
Color Lerp(const Color& a, const Color& b, float t);

std::ostream& operator<<(std::ostream& out, const Color& c);

struct Color32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
      : r(red), g(green), b(blue), a(alpha) {}
  // Each channel clamped to 0..1 and rounded to the nearest of 0..255.
  explicit Color32(const Color& c);
  // Each channel / 255.
  operator Color() const;

  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

Color32 LerpUnclamped(const Color32& a, const Color32& b, float t);
Color32 Lerp(const Color32& a, const Color32& b, float t);

std::ostream& operator<<(std::ostream& out, const Color32& c);

}  // namespace engine
