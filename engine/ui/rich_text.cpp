/*
 * Splits text with inline tags into runs of one style each. Parse looks for a pair of angle
 * brackets and asks ReadTag what is between them; a recognised tag ends the current run and
 * changes the style, and anything else stays in the text as written. Open colours and sizes are
 * kept on stacks and bold and italic as counters, so nested tags fall back to the outer style when
 * they close. PlainText is built on Parse, so both agree on what counts as a tag.
 */
#include "engine/ui/rich_text.h"

#include <cctype>
#include <charconv>

namespace engine {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which bytes of UTF-8 text can
  // be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  s = Trim(s);
  // Quotes come off only as a matching pair; a lone or mismatched quote stays and is left for the
  // caller to reject or keep.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s = s.substr(1, s.size() - 2);
  }
  return s;
}

std::optional<int> ParseInt(std::string_view s) {
  s = Trim(s);
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole string must be a number: "12" and "-3" parse, while "12px", an empty string and a
  // value too large for int give nullopt.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// What a tag says: kind selects which of the other fields carry a value, and None means the text
// is not markup.
struct Tag {
  enum Kind { None, ColorOpen, ColorClose, BoldOpen, BoldClose, ItalicOpen, ItalicClose,
              SizeOpen, SizeClose, Sprite };
  Kind kind = None;
  Color color;
  int size = 0;
  int sprite = -1;
  std::string spriteName;
};

// The tag that `body` (the text between < and >) spells, or None.
Tag ReadTag(std::string_view body) {
  Tag t;
  // Markup is written tight ("<b>"): "a < b > c" is plain text.
  if (body.empty() || std::isspace(static_cast<unsigned char>(body.front())) ||
      std::isspace(static_cast<unsigned char>(body.back()))) {
    return t;
  }
  // Used for matching only. Lowering works byte by byte and keeps the length, so offsets found
  // here also fit body, from which values are cut with their case intact.
  const std::string lower = Lower(body);
  if (lower == "/color") { t.kind = Tag::ColorClose; return t; }
  if (lower == "b") { t.kind = Tag::BoldOpen; return t; }
  if (lower == "/b") { t.kind = Tag::BoldClose; return t; }
  if (lower == "i") { t.kind = Tag::ItalicOpen; return t; }
  if (lower == "/i") { t.kind = Tag::ItalicClose; return t; }
  if (lower == "/size") { t.kind = Tag::SizeClose; return t; }
  const std::string_view trimmed = body;
  if (lower.rfind("color=", 0) == 0) {
    auto c = Color::FromHtml(Unquote(trimmed.substr(6)));
    // An unreadable colour leaves kind at None, so the tag shows up as plain text.
    if (c) {
      t.kind = Tag::ColorOpen;
      t.color = *c;
    }
    return t;
  }
  if (lower.rfind("size=", 0) == 0) {
    // Zero and negative sizes are refused, again leaving the tag as plain text.
    if (auto n = ParseInt(Unquote(trimmed.substr(5))); n && *n > 0) {
      t.kind = Tag::SizeOpen;
      t.size = *n;
    }
    return t;
  }
  if (lower.rfind("sprite", 0) == 0) {
    std::string_view rest = Trim(trimmed.substr(6));
    // Handles the short form "<sprite=3>"; the forms "<sprite index=3>" and "<sprite name=...>"
    // follow.
    if (!rest.empty() && rest.front() == '=') {
      if (auto n = ParseInt(Unquote(rest.substr(1)))) {
        t.kind = Tag::Sprite;
        t.sprite = *n;
      }
      return t;
    }
    const std::string restLower = Lower(rest);
    if (restLower.rfind("index=", 0) == 0) {
      if (auto n = ParseInt(Unquote(rest.substr(6)))) {
        t.kind = Tag::Sprite;
        t.sprite = *n;
      }
      return t;
    }
    if (restLower.rfind("name=", 0) == 0) {
      t.kind = Tag::Sprite;
      // PlainText tells sprites by an index of 0 or more, so a sprite given by name takes 0 and
      // carries its name alongside.
      t.sprite = 0;
      t.spriteName = std::string(Unquote(rest.substr(5)));
      return t;
    }
  }
  return t;
}

}  // namespace

std::vector<RichTextRun> RichText::Parse(std::string_view text) {
  std::vector<RichTextRun> runs;
  std::vector<Color> colors;
  std::vector<int> sizes;
  int bold = 0, italic = 0;
  RichTextRun current;
  auto style = [&](RichTextRun& r) {
    // The innermost open colour wins; with none open the run has no colour of its own. Size works
    // the same way.
    r.color = colors.empty() ? std::optional<Color>() : colors.back();
    r.bold = bold > 0;
    r.italic = italic > 0;
    r.size = sizes.empty() ? std::optional<int>() : sizes.back();
  };
  style(current);
  auto flush = [&] {
    // Empty runs are not stored, so "<b><i>x</i></b>" gives a single run.
    if (!current.text.empty()) runs.push_back(current);
    current = RichTextRun();
    style(current);
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      // When the brackets hold no tag, only the "<" is taken as text and the scan goes on with the
      // next character, so in "<<b>x" the first "<" is shown and "<b>" still works.
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        const Tag tag = ReadTag(text.substr(i + 1, close - i - 1));
        if (tag.kind != Tag::None) {
          // The text so far must be stored under the old style before the switch below alters it.
          flush();
          switch (tag.kind) {
            case Tag::ColorOpen: colors.push_back(tag.color); break;
            // A closing tag with nothing open changes no style, yet it is still removed from the
            // text.
            case Tag::ColorClose: if (!colors.empty()) colors.pop_back(); break;
            case Tag::BoldOpen: ++bold; break;
            case Tag::BoldClose: if (bold > 0) --bold; break;
            case Tag::ItalicOpen: ++italic; break;
            case Tag::ItalicClose: if (italic > 0) --italic; break;
            case Tag::SizeOpen: sizes.push_back(tag.size); break;
            case Tag::SizeClose: if (!sizes.empty()) sizes.pop_back(); break;
            // A sprite is a run of its own with empty text; the flush above has already stored the
            // text in front of it, which keeps the order.
            case Tag::Sprite: {
              RichTextRun s;
              style(s);
              s.sprite = tag.sprite;
              s.spriteName = tag.spriteName;
              runs.push_back(s);
              break;
            }
            default: break;
          }
          // flush styled the new run before the tag took effect, so it is styled again here.
          style(current);
          i = close + 1;
          continue;
        }
      }
    }
    current.text.push_back(text[i]);
    ++i;
  }
  // Stores the text after the last tag; tags still open simply last to the end.
  flush();
  return runs;
}

std::string RichText::PlainText(std::string_view text, std::string_view spritePlaceholder) {
  std::string out;
  for (const RichTextRun& r : Parse(text)) {
    // With "*" as the placeholder, "Got <sprite=2> x<b>5</b>" becomes "Got * x5".
    if (r.sprite >= 0) {
      out.append(spritePlaceholder);
    } else {
      out.append(r.text);
    }
  }
  return out;
}

std::string RichText::Colored(std::string_view text, const Color& color) {
  // The text goes in unescaped, so tags inside it keep working within the colour.
  return "<color=#" + color.ToHtmlRGBA() + ">" + std::string(text) + "</color>";
}

}  // namespace engine
