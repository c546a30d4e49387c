#pragma once
// Numbers as the game shows them, by the patterns its screens name:
//
//   ToString(12.3f, "##0.00")                      "12.30"
//   ToString(-0.52f, "+##0.00;-##0.00;0.00")       "-0.52"
//   Format("{0:+#0.00;-#0.00;0.00}s", 1.5f)        "+1.50s"
//   Format("TrackImages/{0:000}", 7)               "TrackImages/007"
//   Format("Race {0}", 2)                          "Race 2"
//
// Patterns:
// - Custom: `0` (a digit, 0 when there is none), `#` (a digit when there is one), `.` (the
//   decimal point), `,` between digit placeholders (thousands grouping) or right before the
//   decimal point / at the end of the digits (divides by 1000 each), `'text'` or `"text"`
//   (literal), `\c` (the character c), anything else literal. Up to three sections split by `;`:
//   positive; negative (written with its own sign characters); zero. A value that rounds to zero
//   under its section takes the zero section (the first one when there is none), so nothing ever
//   shows "-0.00". An empty section stands for the first one.
// - Standard: `F` or `Fn` (fixed point, n decimals, 2 when n is left out).
// - None: integers in decimal; floating-point values in the shortest form that reads back as
//   the same value ("0.1"), with an exponent from 1E+15 up and below 1E-04 ("1E+15", "1E-05");
//   "True"/"False"; texts as they are.
//
// The decimal point is always "." and the group separator ",", whatever the machine's locale.
// Rounding is half away from zero, on the shortest decimal form that reads back as the same
// float or double: 1.005f is "1.005" and shows "1.01" with two decimals, 0.125 shows "0.13".
// Infinities show "∞" and "-∞", NaN "NaN".
//
// A pattern or composite text the helper does not understand (an unknown standard letter, an
// alignment, an unclosed "{", an index without argument) throws std::invalid_argument: patterns
// are written in code, never taken from outside.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kolvex {

// One value to format: any integer, float, double, bool or text.
class FormatArg {
 public:
  enum class Kind { Integer, Float, Double, Bool, Text };

  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  FormatArg(T value)  // NOLINT(google-explicit-constructor): arguments convert as they are passed
      : kind_(Kind::Integer),
        negative_(value < 0),
        magnitude_(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value)) {}
  FormatArg(float value) : kind_(Kind::Float), float_(value) {}     // NOLINT
  FormatArg(double value) : kind_(Kind::Double), double_(value) {}  // NOLINT
  FormatArg(bool value) : kind_(Kind::Bool), negative_(value) {}    // NOLINT
  FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}  // NOLINT
  FormatArg(const char* text) : kind_(Kind::Text), text_(text) {}       // NOLINT
  FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}  // NOLINT

  Kind kind() const { return kind_; }
  // Integer: the sign and the magnitude (so the whole of int64 and uint64 fits).
  bool negative() const { return negative_; }
  uint64_t magnitude() const { return magnitude_; }
  float floatValue() const { return float_; }
  double doubleValue() const { return double_; }
  bool boolValue() const { return negative_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  bool negative_ = false;
  uint64_t magnitude_ = 0;
  float float_ = 0;
  double double_ = 0;
  std::string_view text_;
};

// The value by a pattern (empty: the plain form).
std::string ToString(const FormatArg& value, std::string_view pattern = {});

// A text with format items "{index}" or "{index:pattern}" replaced by the arguments; "{{" and
// "}}" stand for "{" and "}".
std::string FormatWith(std::string_view composite, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view composite, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatWith(composite, list);
}

}  // namespace kolvex
