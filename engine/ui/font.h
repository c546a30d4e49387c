#pragma once
// TrueType fonts for UI text: measuring (advances, kerning, line metrics) and glyph coverage
// bitmaps, read from the font files themselves, so a text is laid out the same headless and in
// the window. Sizes are in pixels per em (a 64 px text has an em 64 pixels high).
//
// A `Font` is a family of up to four faces (regular, bold, italic, bold italic). The default
// family is DejaVu Sans, found in the resource folder's fonts/ or the system's DejaVu folder
// (Debian's fonts-dejavu-core and fonts-dejavu-extra). A family whose files are all missing
// still measures (with fixed advances of 0.55 em) so layout never fails, and says which files
// it tried in the log.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One glyph's coverage (0..255), rows from the top, placed relative to the pen on the baseline:
// its top-left pixel is at (pen.x + left, baseline + top), y down.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  std::vector<uint8_t> coverage;
};

class FontFace {
 public:
  // nullptr (with `error` naming the file) when the file can't be read or holds no font.
  static std::shared_ptr<FontFace> Load(const std::filesystem::path& file, std::string* error);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // Unique per loaded face, for caches.
  uint64_t id() const { return id_; }

  // Line metrics as fractions of the em: ascent above the baseline, descent below it (both
  // positive), and the gap between lines.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float lineGap() const { return lineGap_; }
  // The distance between baselines, in ems.
  float lineHeight() const { return ascent_ + descent_ + lineGap_; }

  bool HasGlyph(uint32_t codepoint) const;
  // Advance of a character, and the kerning between two, in ems.
  float Advance(uint32_t codepoint) const;
  float Kerning(uint32_t left, uint32_t right) const;
  // The glyph's coverage at `pixels` per em (empty for blanks).
  GlyphBitmap Rasterize(uint32_t codepoint, float pixels) const;

 private:
  FontFace() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path file_;
  uint64_t id_ = 0;
  float ascent_ = 0.8f, descent_ = 0.2f, lineGap_ = 0;
};

class Font {
 public:
  enum Style { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

  // The family of that name ("DejaVu Sans"); an empty name is the default family. Loaded once per
  // process; an unknown name gives the default family (with a warning).
  static std::shared_ptr<const Font> Find(std::string_view family = {});
  // Loads a family from the first of `folders` that holds each face's file (tests, tools).
  static std::shared_ptr<const Font> Load(std::string_view family,
                                          const std::vector<std::filesystem::path>& folders);
  // Where Find looks: the resource folder's fonts/, then the system's DejaVu folder.
  static std::vector<std::filesystem::path> SearchFolders();
  static constexpr std::string_view kDefaultFamily = "DejaVu Sans";

  const std::string& family() const { return family_; }
  // The face of a style; a style whose file is missing falls back to the regular face, and to
  // the bold one when the regular is missing too. nullptr when the family has no face at all.
  const FontFace* face(Style style) const;
  const FontFace* face(bool bold, bool italic) const {
    return face(static_cast<Style>((bold ? Bold : 0) | (italic ? Italic : 0)));
  }
  bool empty() const;

  // Advance, in ems, of a character when no face could be loaded.
  static constexpr float kFallbackAdvance = 0.55f;

 private:
  std::string family_;
  std::shared_ptr<FontFace> faces_[4];
};

// The next code point of UTF-8 text at `i` (advanced past it); malformed bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace engine
