/*
 * Turns numbers, booleans and texts into display strings. ToString returns texts, booleans and
 * non-numbers without looking at the pattern; it reduces other numbers to a sign and a Decimal,
 * then hands them to the plain, standard or custom writer. All rounding is done on those decimal
 * digits, never in binary. The custom writer walks its section twice with the same walker, first
 * to measure it and then to write it. FormatWith copies a composite text and calls ToString for
 * each item. Nothing is kept between calls.
 */
#include "core/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace kolvex {

namespace {

// A non-negative decimal number: the digits without leading or trailing zeros, and where the
// decimal point stands (how many of the digits come before it; negative for 0.00ddd). Zero has
// no digits.
struct Decimal {
  // ASCII digits, most significant first. "1005" with point 1 is 1.005; "5" with point -2 is
  // 0.005.
  std::string digits;
  int point = 0;

  bool IsZero() const { return digits.empty(); }

  void Trim() {
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    // Each zero cut from the front moves the point one place left: "012" with point 1 becomes "12"
    // with point 0, still 0.12. Zeros cut from the back leave the point alone, so 700 is "7" with
    // point 3.
    point -= static_cast<int>(lead);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) point = 0;
  }

  // Keeps `decimals` digits after the point, rounding half away from zero.
  void Round(int decimals) {
    // Index of the first digit to drop. 1.005 to two decimals has digits "1005" and point 1, so
    // keep is 3; the '5' there rounds "100" up to "101", which is 1.01.
    const int keep = point + decimals;
    if (keep >= static_cast<int>(digits.size())) return;
    // The first dropped place is a zero in front of the digits, so the value is under half a unit.
    // With keep at 0 it can still round up: 0.005 to two decimals becomes 0.01.
    if (keep < 0) {
      digits.clear();
      point = 0;
      return;
    }
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      // Carries through the nines. 9.99 to one decimal keeps "99", which turns to "00"; i runs
      // below 0, so a '1' goes in front and the point moves right, giving "100" with point 2, or
      // 10.0.
      int i = keep - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        ++digits[static_cast<size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
    // The carry and the cut can both leave zeros at the end; IsZero is right only on trimmed
    // digits.
    Trim();
  }

  // The digits before the point ("" for a number below 1).
  std::string IntegerDigits() const {
    if (point <= 0) return {};
    // Trimmed digits may end before the point, so the rest is filled with zeros: "7" with point 3
    // gives "700".
    std::string out = digits.substr(0, std::min(digits.size(), static_cast<size_t>(point)));
    out.append(static_cast<size_t>(point) - out.size(), '0');
    return out;
  }

  // The first `count` digits after the point, padded with zeros.
  std::string FractionDigits(int count) const {
    std::string out;
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
      // Negative for the zeros between the point and the first digit: for 0.05 ("5", point -1) the
      // indexes -1 and 0 give '0' and '5'.
      const int index = point + i;
      out.push_back(index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(index)] : '0');
    }
    return out;
  }
};

// A number as sign and decimal, or a non-number.
struct Number {
  bool negative = false;
  Decimal value;
  bool nan = false;
  bool infinite = false;
};

// The shortest decimal form that reads back as the same value ("1.005e+00" for 1.005f).
template <class T>
Decimal ShortestDecimal(T magnitude) {
  // The shortest scientific form of a double takes at most 24 characters, so it fits.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(std::begin(buffer), std::end(buffer), magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
  const size_t e = text.find('e');
  Decimal d;
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  // std::from_chars accepts a minus sign but no plus sign.
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  // Scientific form has one digit before its point, so 1.25e+02 is "125" with point 3. A zero
  // comes out as "0" and Trim empties it.
  d.point = exponent + 1;
  d.Trim();
  return d;
}

// Works in the argument's own type. Widening 0.1f to double first would give the digits
// 0.10000000149011612 instead of 0.1.
template <class T>
Number FromFloating(T v) {
  Number n;
  if (std::isnan(v)) {
    n.nan = true;
    return n;
  }
  // Read before the infinity test, because an infinity keeps its sign too.
  n.negative = std::signbit(v);
  if (std::isinf(v)) {
    n.infinite = true;
    return n;
  }
  n.value = ShortestDecimal(std::fabs(v));
  // Drops the sign of -0.0.
  if (n.value.IsZero()) n.negative = false;
  return n;
}

// Expects a numeric argument: ToString has already answered texts and booleans, so the default
// case is the integers.
Number ToNumber(const FormatArg& arg) {
  switch (arg.kind()) {
    case FormatArg::Kind::Float:
      return FromFloating(arg.floatValue());
    case FormatArg::Kind::Double:
      return FromFloating(arg.doubleValue());
    default: {
      Number n;
      n.negative = arg.negative();
      n.value.digits = std::to_string(arg.magnitude());
      // The point starts behind the last digit, and trimming keeps it there: 1200 becomes "12"
      // with point 4.
      n.value.point = static_cast<int>(n.value.digits.size());
      n.value.Trim();
      return n;
    }
  }
}

std::string NonNumber(const Number& n) {
  if (n.nan) return "NaN";
  return n.negative ? "-∞" : "∞";
}

// ------------------------------------------------------------------------------ custom patterns

// The sections of a custom pattern: up to three, split at the ";" that are not quoted or
// escaped (a ";" past the third section is part of it). Held in place: the clock of a screen
// formats every frame.
struct Sections {
  // Views into the caller's pattern, which has to outlive them.
  std::array<std::string_view, 3> parts;
  size_t count = 0;
  size_t size() const { return count; }
  std::string_view operator[](size_t i) const { return parts[i]; }
};

Sections SplitSections(std::string_view pattern) {
  Sections sections;
  size_t start = 0;
  // Holds the quote character that opened the literal, so the other kind is plain text inside it.
  // A backslash within quotes escapes nothing, in WalkSection as well; the two must agree or a
  // section would be cut inside a literal.
  char quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';' && sections.count < 2) {
      sections.parts[sections.count++] = pattern.substr(start, i - start);
      start = i + 1;
    }
  }
  // Added even when empty, so there is at least one section and the fallback to the first one has
  // something to return.
  sections.parts[sections.count++] = pattern.substr(start);
  return sections;
}

// What a section asks of the number: digit places before and after the point, forced digits,
// grouping and scaling.
struct SectionShape {
  // For example "#,##0.0#" has 4 integer places, 1 forced integer digit, 2 fraction places, 1
  // forced fraction digit, and grouping.
  int integerPlaces = 0;
  int minIntegerDigits = 0;
  int fractionPlaces = 0;
  int minFractionDigits = 0;
  bool grouping = false;
  int scale = 0;  // divisions by 1000
};

// Calls `onToken(kind, literal)` for each piece of the section: '0' and '#' placeholders, '.',
// ',' and literal text ('L').
template <class F>
void WalkSection(std::string_view s, F&& onToken) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '0' || c == '#' || c == '.' || c == ',') {
      onToken(c, std::string_view());
    } else if (c == '\\') {
      // A backslash at the very end has nothing to escape and yields no token.
      if (i + 1 < s.size()) {
        ++i;
        onToken('L', s.substr(i, 1));
      }
    } else if (c == '\'' || c == '"') {
      const size_t end = s.find(c, i + 1);
      // A quote that is never closed runs to the end of the section.
      const size_t stop = end == std::string_view::npos ? s.size() : end;
      onToken('L', s.substr(i + 1, stop - i - 1));
      i = stop;
    } else {
      // A literal run up to the next special character.
      size_t j = i;
      while (j < s.size() && std::string_view("0#.,\\'\"").find(s[j]) == std::string_view::npos) ++j;
      onToken('L', s.substr(i, j - i));
      // One short, as the loop's own increment steps onto the special character. The run holds at
      // least one character, so the walk moves on.
      i = j - 1;
    }
  }
}

// What a comma means depends on what follows it, so commas are held back: a digit place turns them
// into grouping, the point or the section's end into scaling.
SectionShape ShapeOf(std::string_view section) {
  SectionShape shape;
  bool afterPoint = false;
  int firstZero = -1;
  int pendingCommas = 0;
  WalkSection(section, [&](char kind, std::string_view) {
    if (kind == '0' || kind == '#') {
      if (afterPoint) {
        ++shape.fractionPlaces;
        // A '0' also forces the places before it: "0.0#0" has 3 forced decimals.
        if (kind == '0') shape.minFractionDigits = shape.fractionPlaces;
      } else {
        // Commas ahead of the first digit place count for nothing.
        if (pendingCommas > 0 && shape.integerPlaces > 0) shape.grouping = true;
        pendingCommas = 0;
        if (kind == '0' && firstZero < 0) firstZero = shape.integerPlaces;
        ++shape.integerPlaces;
      }
    } else if (kind == '.') {
      if (!afterPoint) {
        afterPoint = true;
        if (shape.integerPlaces > 0) shape.scale += pendingCommas;
        pendingCommas = 0;
      }
    } else if (kind == ',') {
      if (!afterPoint) ++pendingCommas;
    }
  });
  if (!afterPoint && shape.integerPlaces > 0) shape.scale += pendingCommas;
  // All places from the first '0' on are forced, so "#0##" asks for 3 digits.
  shape.minIntegerDigits = firstZero < 0 ? 0 : shape.integerPlaces - firstZero;
  return shape;
}

Decimal Shaped(Decimal value, const SectionShape& shape) {
  // Scaling only shifts the point and comes before rounding: 1500 under "0.0," becomes 1.5, so its
  // decimals survive.
  if (!value.IsZero()) value.point -= 3 * shape.scale;
  value.Round(shape.fractionPlaces);
  return value;
}

// The value must already be scaled and rounded by Shaped with this same shape, since digits past
// the section's places are dropped here without rounding.
std::string RenderSection(std::string_view section, const SectionShape& shape, const Decimal& value,
                          bool minus) {
  std::string integer = value.IntegerDigits();
  // A number below 1 has no integer digits: 0.5 gives "0.5" under "0.0" but ".5" under "#.0".
  if (static_cast<int>(integer.size()) < shape.minIntegerDigits) {
    integer.insert(0, static_cast<size_t>(shape.minIntegerDigits) - integer.size(), '0');
  }
  const std::string fraction = value.FractionDigits(shape.fractionPlaces);
  int fractionShown = shape.minFractionDigits;
  // Looks from the back for the last optional decimal that isn't zero. 1.25 under "0.0##" has the
  // fraction "250", so 2 decimals are shown.
  for (int i = shape.fractionPlaces - 1; i >= fractionShown; --i) {
    if (fraction[static_cast<size_t>(i)] != '0') {
      fractionShown = i + 1;
      break;
    }
  }

  std::string out;
  if (minus) out.push_back('-');
  const int length = static_cast<int>(integer.size());
  auto emitDigit = [&](int j) {
    out.push_back(integer[static_cast<size_t>(j)]);
    // Groups are counted from the right: in 1234567 a comma follows the digits with 6 and 3 still
    // to come.
    const int remaining = length - 1 - j;
    if (shape.grouping && remaining > 0 && remaining % 3 == 0) out.push_back(',');
  };
  int integerPlace = 0;
  int fractionPlace = 0;
  bool afterPoint = false;
  WalkSection(section, [&](char kind, std::string_view literal) {
    if (kind == 'L') {
      out.append(literal);
    } else if (kind == '.') {
      // The point is left out when no decimals follow it, so 3 under "0.##" is "3".
      if (!afterPoint && fractionShown > 0) out.push_back('.');
      afterPoint = true;
    } else if (kind == '0' || kind == '#') {
      if (afterPoint) {
        if (fractionPlace < fractionShown) out.push_back(fraction[static_cast<size_t>(fractionPlace)]);
        ++fractionPlace;
        return;
      }
      // Digits beyond the places all come out at the first place.
      const int extra = length - shape.integerPlaces;
      if (integerPlace == 0) {
        for (int j = 0; j < extra; ++j) emitDigit(j);
      }
      // When there are fewer digits than places, extra is negative and the leading places stay
      // silent: 7 under "##0" gives -2, -1 and 0, and only the last writes. With more digits,
      // literals keep their place from the right: 1234 under "0-00" is "12-34".
      const int j = integerPlace + extra;
      if (j >= 0) emitDigit(j);
      ++integerPlace;
    }
  });
  return out;
}

std::string FormatCustom(const Number& n, std::string_view pattern) {
  const Sections sections = SplitSections(pattern);
  auto section = [&](size_t i) { return i < sections.size() && !sections[i].empty() ? sections[i] : sections[0]; };
  const bool ownNegative = sections.size() >= 2 && !sections[1].empty();
  const bool hasZero = sections.size() >= 3 && !sections[2].empty();

  size_t chosen = 0;
  if (!n.value.IsZero() && n.negative && ownNegative) chosen = 1;
  if (n.value.IsZero() && hasZero) chosen = 2;
  std::string_view text = section(chosen);
  SectionShape shape = ShapeOf(text);
  Decimal value = Shaped(n.value, shape);
  // The section is chosen before its rounding is known, so a value can still vanish: -0.004 under
  // "0.00;(0.00)" picks the second section, then falls back to the first and shows "0.00".
  if (value.IsZero() && !n.value.IsZero()) {
    // Rounded to nothing: the zero section, never a signed zero.
    chosen = hasZero ? 2 : 0;
    text = section(chosen);
    shape = ShapeOf(text);
    // A true zero, or a zero section with more decimals would bring the dropped digits back.
    value = Decimal();
  }
  // Only the first section gets an automatic minus; a negative section writes its own sign.
  const bool minus = n.negative && chosen == 0 && !value.IsZero();
  return RenderSection(text, shape, value, minus);
}

// ------------------------------------------------------------------------------ standard patterns

bool IsStandard(std::string_view pattern) {
  // One letter and at most two digits, which also caps the precision at 99. Longer texts are
  // custom patterns.
  if (pattern.empty() || pattern.size() > 3) return false;
  const char c = pattern[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  for (char d : pattern.substr(1)) {
    if (d < '0' || d > '9') return false;
  }
  return true;
}

std::string FormatFixed(const Number& n, int decimals) {
  Decimal value = n.value;
  value.Round(decimals);
  std::string out;
  // Tested after rounding, so -0.004 with two decimals gives "0.00".
  if (n.negative && !value.IsZero()) out.push_back('-');
  const std::string integer = value.IntegerDigits();
  out += integer.empty() ? "0" : integer;
  if (decimals > 0) {
    out.push_back('.');
    out += value.FractionDigits(decimals);
  }
  return out;
}

std::string FormatStandard(const Number& n, std::string_view pattern) {
  const char letter = pattern[0];
  // Stays -1 when no digits follow, which tells "F" (2 decimals) from "F0" (none).
  int precision = -1;
  if (pattern.size() > 1) {
    precision = 0;
    for (char d : pattern.substr(1)) precision = precision * 10 + (d - '0');
  }
  if (letter == 'F' || letter == 'f') return FormatFixed(n, precision < 0 ? 2 : precision);
  throw std::invalid_argument("unsupported standard number format \"" + std::string(pattern) + "\"");
}

// The plain form: all the digits, in fixed notation unless a floating-point value's point stands
// far out.
std::string FormatPlain(const Number& n, bool integer) {
  const Decimal& v = n.value;
  if (v.IsZero()) return "0";
  std::string out = n.negative ? "-" : "";
  const int exponent = v.point - 1;
  // 1E+15 has point 16 and so exponent 15, the first written this way; 0.0001 has exponent -4 and
  // stays fixed. Integers are written out in full at any size.
  if (!integer && (exponent >= 15 || exponent < -4)) {
    out.push_back(v.digits[0]);
    if (v.digits.size() > 1) {
      out.push_back('.');
      out.append(v.digits, 1);
    }
    const int e = std::abs(exponent);
    out += exponent < 0 ? "E-" : "E+";
    if (e < 10) out.push_back('0');
    out += std::to_string(e);
    return out;
  }
  const std::string digits = v.IntegerDigits();
  out += digits.empty() ? "0" : digits;
  // Zero or less for a whole number. 0.05 is "5" with point -1, so it has 2 decimals.
  const int decimals = static_cast<int>(v.digits.size()) - v.point;
  if (decimals > 0) {
    out.push_back('.');
    out += v.FractionDigits(decimals);
  }
  return out;
}

}  // namespace

std::string ToString(const FormatArg& value, std::string_view pattern) {
  switch (value.kind()) {
    case FormatArg::Kind::Text:
      return std::string(value.text());
    case FormatArg::Kind::Bool:
      return value.boolValue() ? "True" : "False";
    default:
      break;
  }
  const Number n = ToNumber(value);
  if (n.nan || n.infinite) return NonNumber(n);
  if (pattern.empty()) return FormatPlain(n, value.kind() == FormatArg::Kind::Integer);
  // Must come before the custom writer, which would take "F2" for literal text.
  if (IsStandard(pattern)) return FormatStandard(n, pattern);
  return FormatCustom(n, pattern);
}

std::string FormatWith(std::string_view composite, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(composite.size() + 8 * args.size());
  auto bad = [&](const char* what) {
    return std::invalid_argument(std::string(what) + " in the format text \"" + std::string(composite) + "\"");
  };
  for (size_t i = 0; i < composite.size(); ++i) {
    const char c = composite[i];
    if (c == '}') {
      if (i + 1 < composite.size() && composite[i + 1] == '}') {
        out.push_back('}');
        ++i;
        continue;
      }
      throw bad("a \"}\" without its \"{\"");
    }
    if (c != '{') {
      out.push_back(c);
      continue;
    }
    if (i + 1 < composite.size() && composite[i + 1] == '{') {
      out.push_back('{');
      ++i;
      continue;
    }
    // The first "}" ends the item, even inside a quoted literal of its pattern.
    const size_t close = composite.find('}', i + 1);
    if (close == std::string_view::npos) throw bad("a \"{\" without its \"}\"");
    const std::string_view item = composite.substr(i + 1, close - i - 1);
    // Only the first colon splits; later ones belong to the pattern, as in "{0:00:00}".
    const size_t colon = item.find(':');
    const std::string_view index = item.substr(0, colon);
    // Looks at the index part alone, so "{0:#,##0}" passes.
    if (index.find(',') != std::string_view::npos) throw bad("an alignment (not supported)");
    size_t n = 0;
    const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
    // The whole index must be digits: "{ 0}", "{0x}" and "{}" all throw.
    if (ec != std::errc() || end != index.data() + index.size() || index.empty()) throw bad("a format item without its index");
    if (n >= args.size()) throw bad("a format item whose index has no argument");
    out += ToString(args[n], colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1));
    i = close;
  }
  return out;
}

}  // namespace kolvex
