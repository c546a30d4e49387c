/*
 * Loads TrueType files through stb_truetype and answers measuring and drawing queries from them.
 * FontFace::Load checks the file's table bounds, lets the library parse it, then caches metrics in
 * ems so that later queries only multiply by a size. Font::Load tries file names and folders for
 * four styles, and Font::Find keeps the resulting families in a process-wide map under a mutex.
 * Font::face picks a substitute when a style is missing, and NextCodepoint turns UTF-8 text into
 * the code points these queries take.
 */
#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_util.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Starts at 1, so 0 remains the id of a face that has not finished loading. Atomic because faces
// can be loaded directly, outside the lock in Font::Find.
std::atomic<uint64_t> g_nextFaceId{1};

// Whether the table directory at `offset` and every table it lists lie inside the file: the font
// reader trusts them, so a file cut short would be read past its end.
bool TablesInside(std::string_view b, int offset) {
  // Font files are big-endian, so values are put together byte by byte. The casts to unsigned char
  // keep bytes from 0x80 up from being sign-extended.
  const auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 8 | static_cast<unsigned char>(b[at + 1]);
  };
  const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  const size_t base = static_cast<size_t>(offset);
  // The sign is tested first: a negative offset turns into a huge size_t in base, and base + 12
  // could then wrap round to a small number.
  if (offset < 0 || base + 12 > b.size()) return false;
  const size_t tables = u16(base + 4);
  // The directory is a 12-byte header followed by 16 bytes per table, so 10 tables need 12 + 160 =
  // 172 bytes from base.
  if (base + 12 + 16 * tables > b.size()) return false;
  for (size_t i = 0; i < tables; ++i) {
    const size_t entry = base + 12 + 16 * i;
    // Bytes 8 to 11 of an entry hold the table's offset from the start of the file, bytes 12 to 15
    // its length. The sum is made in 64 bits, as two large 32-bit values could wrap and pass the
    // test.
    if (uint64_t{u32(entry + 8)} + u32(entry + 12) > b.size()) return false;
  }
  return true;
}

}  // namespace

struct FontFace::Impl {
  std::string bytes;  // the file; the font reader keeps pointers into it
  stbtt_fontinfo info{};
  // With 2048 units per em this is 1/2048, so an advance of 1024 units becomes 0.5 em.
  float emScale = 1;  // font units to ems
  // Glyph indices and advances (ems) of the first 256 code points, looked up once.
  std::array<int, 256> latinGlyph{};
  std::array<float, 256> latinAdvance{};

  // Glyph 0 is the font's "missing" glyph. The table answers for code points below 256 and must be
  // filled before this is called; others are searched for in the font's character map each time.
  int Glyph(uint32_t cp) const {
    if (cp < 256) return latinGlyph[cp];
    return stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
  }
};

// Defined here, where Impl is complete; in the header the unique_ptr could not delete it.
FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::Load(const fs::path& file, std::string* error) {
  std::optional<std::string> bytes = ReadFile(file);
  if (!bytes) {
    if (error) *error = file.string() + ": can't be read";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  // The bytes must reach their final place before data() is taken, since the font info keeps that
  // pointer. Moving the unique_ptr into the face later does not move the Impl, so the pointer
  // stays valid.
  impl->bytes = std::move(*bytes);
  const auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
  // A font's table directory with a single table is 28 bytes (a collection's header, 16): anything
  // shorter is not looked into.
  const int offset = impl->bytes.size() < 28 ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
  // The order matters: stbtt_InitFont runs only once the table bounds have been checked. An offset
  // of -1, from a short file or an unrecognised one, fails in TablesInside.
  if (!TablesInside(impl->bytes, offset) || !stbtt_InitFont(&impl->info, data, offset)) {
    if (error) *error = file.string() + ": not a TrueType font";
    return nullptr;
  }
  std::shared_ptr<FontFace> face(new FontFace());
  impl->emScale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
  face->ascent_ = static_cast<float>(ascent) * impl->emScale;
  // The library gives descent as a negative number below the baseline; the sign is flipped so that
  // lineHeight can add the parts.
  face->descent_ = static_cast<float>(-descent) * impl->emScale;
  face->lineGap_ = static_cast<float>(gap) * impl->emScale;
  for (uint32_t cp = 0; cp < 256; ++cp) {
    const int g = stbtt_FindGlyphIndex(&impl->info, static_cast<int>(cp));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl->info, g, &advance, &bearing);
    // A character the font lacks is stored as glyph 0 with that glyph's advance, so it still takes
    // up width in a line.
    impl->latinGlyph[cp] = g;
    impl->latinAdvance[cp] = static_cast<float>(advance) * impl->emScale;
  }
  face->impl_ = std::move(impl);
  face->file_ = file;
  face->id_ = g_nextFaceId++;
  return face;
}

bool FontFace::HasGlyph(uint32_t codepoint) const { return impl_->Glyph(codepoint) != 0; }

float FontFace::Advance(uint32_t codepoint) const {
  if (codepoint < 256) return impl_->latinAdvance[codepoint];
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&impl_->info, impl_->Glyph(codepoint), &advance, &bearing);
  return static_cast<float>(advance) * impl_->emScale;
}

float FontFace::Kerning(uint32_t left, uint32_t right) const {
  const int kern = stbtt_GetGlyphKernAdvance(&impl_->info, impl_->Glyph(left), impl_->Glyph(right));
  return static_cast<float>(kern) * impl_->emScale;
}

// Blank glyphs such as the space, and sizes of zero or less, give an empty bitmap; the caller
// still moves the pen by Advance.
GlyphBitmap FontFace::Rasterize(uint32_t codepoint, float pixels) const {
  GlyphBitmap out;
  const int glyph = impl_->Glyph(codepoint);
  if (pixels <= 0 || stbtt_IsGlyphEmpty(&impl_->info, glyph)) return out;
  const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, pixels);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The box is in pixels around the pen with y down, so y0 is usually negative: a glyph reaching
  // 10 pixels above the baseline has top = -10.
  stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  out.width = x1 - x0;
  out.height = y1 - y0;
  if (out.width <= 0 || out.height <= 0) return GlyphBitmap{};
  out.left = x0;
  out.top = y0;
  out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  // The second out.width is the row stride: rows are packed with no padding, matching the size
  // assigned above.
  stbtt_MakeGlyphBitmap(&impl_->info, out.coverage.data(), out.width, out.height, out.width, scale, scale, glyph);
  return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The file names of a family's four faces, in the order of Font::Style. DejaVu's italic faces are
// "Oblique" in the sans families and "Italic" in the serif ones: both are tried.
std::vector<std::string> FaceFileNames(std::string_view family, Font::Style style) {
  std::string stem;
  for (char c : family) {
    if (c != ' ') stem.push_back(c);
  }
  switch (style) {
    case Font::Regular: return {stem + ".ttf"};
    case Font::Bold: return {stem + "-Bold.ttf"};
    case Font::Italic: return {stem + "-Oblique.ttf", stem + "-Italic.ttf"};
    case Font::BoldItalic: return {stem + "-BoldOblique.ttf", stem + "-BoldItalic.ttf"};
  }
  return {};
}

}  // namespace

std::vector<fs::path> Font::SearchFolders() {
  return {Paths::ResourceFolder() / "fonts", "/usr/share/fonts/truetype/dejavu"};
}

std::shared_ptr<const Font> Font::Load(std::string_view family, const std::vector<fs::path>& folders) {
  auto font = std::make_shared<Font>();
  font->family_ = std::string(family);
  std::vector<std::string> tried;
  for (int s = 0; s < 4; ++s) {
    // Names are the outer loop and folders the inner one, so an "-Oblique" file in any folder wins
    // over an "-Italic" file, and for one name the earlier folder wins. A file that exists but
    // doesn't load is noted, and the search goes on.
    for (const std::string& name : FaceFileNames(family, static_cast<Style>(s))) {
      for (const fs::path& folder : folders) {
        const fs::path file = folder / name;
        // Passing an error code keeps an unreadable folder from throwing; the file then just
        // counts as not found.
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
          tried.push_back(file.string());
          continue;
        }
        std::string error;
        font->faces_[s] = FontFace::Load(file, &error);
        if (font->faces_[s]) break;
        tried.push_back(error);
      }
      if (font->faces_[s]) break;
    }
  }
  std::string list;
  for (const std::string& t : tried) list += (list.empty() ? "" : ", ") + t;
  if (font->empty()) {
    Log::Error("Font \"{}\" has no face: tried {}; texts are measured with fixed advances and drawn "
               "with a built-in bitmap font (install fonts-dejavu-core and fonts-dejavu-extra)",
               family, list);
  } else if (!font->faces_[Regular] || !font->faces_[Bold] || !font->faces_[Italic] || !font->faces_[BoldItalic]) {
    Log::Warning("Font \"{}\" lacks some styles (tried {}); they use another face", family, list);
  }
  return font;
}

std::shared_ptr<const Font> Font::Find(std::string_view family) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Font>, std::less<>> families;
  // Held during loading too, so two threads asking for the same new family load it once, and the
  // second waits for the result.
  std::lock_guard lock(mutex);
  if (family.empty()) family = kDefaultFamily;
  if (auto it = families.find(family); it != families.end()) return it->second;
  std::shared_ptr<const Font> font = Load(family, SearchFolders());
  if (font->empty() && family != kDefaultFamily) {
    Log::Warning("Font \"{}\" is unknown: texts use {}", family, kDefaultFamily);
    // The default family may already be cached; reusing it keeps a single set of faces, and the
    // emplace below then changes nothing.
    auto it = families.find(kDefaultFamily);
    font = it != families.end() ? it->second : Load(kDefaultFamily, SearchFolders());
    families.emplace(std::string(kDefaultFamily), font);
  }
  // An unknown name is stored as well, pointing to the default family, so its files are searched
  // for and its warning logged only the first time. A default family with no faces is likewise
  // kept and not retried.
  families.emplace(std::string(family), font);
  return font;
}

const FontFace* Font::face(Style style) const {
  if (faces_[style]) return faces_[style].get();
  // Bold is bit 0 of the style, so weight is kept before slant: BoldItalic (3) tries Bold and
  // Italic (2) tries Regular. If that is missing too, the first face present in style order is
  // used.
  const Style bold = (style & Bold) ? Bold : Regular;
  if (faces_[bold]) return faces_[bold].get();
  for (const auto& f : faces_) {
    if (f) return f.get();
  }
  return nullptr;
}

bool Font::empty() const {
  for (const auto& f : faces_) {
    if (f) return false;
  }
  return true;
}

// i must be below text.size() on entry, as the first byte is read unchecked. Each call moves i
// forward by at least one, so a loop until the end of the text finishes even on malformed input.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = 0;
  uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    // A stray continuation byte or an invalid lead byte is consumed alone, and decoding resumes at
    // the next byte.
    ++i;
    return 0xFFFD;
  }
  // The sequence's last byte would be at i + extra. If that is past the end, the whole remainder
  // is consumed as one U+FFFD.
  if (i + static_cast<size_t>(extra) >= text.size()) {
    i = text.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Stops on the offending byte without consuming it: in E2 41 42, E2 reads as U+FFFD and the
      // next call returns 0x41.
      i += static_cast<size_t>(k);
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: C3 A9 starts with 3, then (3 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

}  // namespace engine
