/*
 * Writes small PNG pictures in several colour types, depths and interlace modes and checks that
 * the image reader turns each into 8-bit RGBA. One formula, Expected, supplies the pixels both for
 * WriteKind, which encodes them through libpng, and for the comparison after reading, so the two
 * sides cannot drift apart. A second test sends raw bytes through the engine's own writer and
 * back, then checks that mismatched buffer sizes are refused. Files go into a scratch folder local
 * to each test.
 */
#include "engine/render/image_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "support/scratch_folder.h"

namespace engine {
namespace {

// Writes a PNG with libpng's full interface, in the kinds a painter's program saves.
struct Kind {
  // Serves as both the file's base name and the trace label, so it must be unique within the table
  // and valid in a path.
  const char* name;
  int colorType;
  int bitDepth;
  int interlace;
};

// Pixel (x, y) of the test picture, as 8-bit RGBA.
void Expected(int x, int y, uint8_t out[4]) {
  // Red depends on x and green on y, so swapped axes or shifted rows show up. The largest picture
  // is 13 x 9, giving at most 12 * 16 = 192, so neither value wraps.
  out[0] = static_cast<uint8_t>(x * 16);
  out[1] = static_cast<uint8_t>(y * 16);
  out[2] = static_cast<uint8_t>((x + y) % 2 ? 255 : 0);
  // The alpha step at x = 8 gives the 13-pixel-wide pictures both opaque and half-transparent
  // columns.
  out[3] = static_cast<uint8_t>(x < 8 ? 255 : 128);
}

// Returns false when the file can't be opened, when libpng reports an error, or when closing
// fails. Palette kinds need w and h of at most 4, because the palette has just 16 entries.
bool WriteKind(const std::filesystem::path& file, const Kind& kind, int w, int h) {
  FILE* fp = std::fopen(file.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports a failure by jumping back here, so this must be
  // set before the calls below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, w, h, kind.bitDepth, kind.colorType, kind.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette holds every colour of the picture (x and y in 0..3), alpha through tRNS.
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        uint8_t p[4];
        Expected(x, y, p);
        palette.push_back({p[0], p[1], p[2]});
        alpha.push_back(p[3]);
      }
    }
    // Palette and transparency have to be set before png_write_info, which writes those chunks
    // ahead of the pixel data.
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
  }
  png_write_info(png, info);
  if (kind.bitDepth == 16) png_set_swap(png);  // rows below are little-endian samples
  // Gives 7 passes for Adam7 and 1 otherwise. Each pass is handed every full-width row again, and
  // libpng picks out the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  const int channels = kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : kind.colorType == PNG_COLOR_TYPE_RGB      ? 3
                       : kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
  // One full row without padding: for rgba16 at width 13 that is 13 * 4 * 2 = 104 bytes.
  std::vector<png_byte> row(static_cast<size_t>(w) * channels * bytesPerSample);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t p[4];
        Expected(x, y, p);
        uint8_t samples[4];
        int n = 0;
        if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
          // The index follows the order in which the palette was filled, row by row: pixel (3, 2)
          // is entry 2 * 4 + 3 = 11.
          samples[n++] = static_cast<uint8_t>(y * 4 + x);
        } else if (kind.colorType == PNG_COLOR_TYPE_GRAY || kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
          samples[n++] = p[0];
          if (kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) samples[n++] = p[3];
        } else {
          samples[n++] = p[0];
          samples[n++] = p[1];
          samples[n++] = p[2];
          if (kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA) samples[n++] = p[3];
        }
        for (int s = 0; s < n; ++s) {
          png_byte* at = &row[(static_cast<size_t>(x) * channels + s) * bytesPerSample];
          if (bytesPerSample == 2) {
            // Both bytes are equal, so 192 becomes 0xC0C0 = 49344 = 257 * 192, and reducing it to
            // 8 bits gives exactly 192 again.
            at[0] = samples[s];  // 16-bit sample = 257 · the 8-bit one
            at[1] = samples[s];
          } else {
            at[0] = samples[s];
          }
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed write.
  return std::fclose(fp) == 0;
}

TEST(ImageFile, EveryKindOfPngReadsAsRgba) {
  const Kind kinds[] = {
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
      {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE},
      {"rgba8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
      {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE},
      {"rgb16-interlaced", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_ADAM7},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
      {"palette-interlaced", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_ADAM7},
      {"grey8", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE},
      {"grey-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_NONE},
  };
  kolvex_test::ScratchFolder dir;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Palettes hold the 4 x 4 corner's colours only.
    const int w = kind.colorType == PNG_COLOR_TYPE_PALETTE ? 4 : 13;
    // 13 and 9 are not multiples of 8, so Adam7's 8 x 8 blocks are cut off at the right and bottom
    // edges.
    const int h = kind.colorType == PNG_COLOR_TYPE_PALETTE ? 4 : 9;
    const auto file = dir.path() / (std::string(kind.name) + ".png");
    ASSERT_TRUE(WriteKind(file, kind, w, h));
    std::string error;
    const std::optional<RgbaImage> image = ReadImageFile(file, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, w);
    ASSERT_EQ(image->height, h);
    ASSERT_EQ(image->pixels.size(), static_cast<size_t>(w) * h * 4);
    // Grey files store only the red formula, which is expected back in all three colour channels.
    // Kinds without alpha are expected to read as 255.
    const bool grey = kind.colorType == PNG_COLOR_TYPE_GRAY || kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool alpha = kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA ||
                       kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || kind.colorType == PNG_COLOR_TYPE_PALETTE;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t p[4];
        Expected(x, y, p);
        const uint8_t* got = &image->pixels[(static_cast<size_t>(y) * w + x) * 4];
        const uint8_t want[4] = {p[0], grey ? p[0] : p[1], grey ? p[0] : p[2],
                                 alpha ? p[3] : uint8_t{255}};
        for (int c = 0; c < 4; ++c) {
          // The reader gives colour as stored (not multiplied by alpha).
          ASSERT_EQ(got[c], want[c]) << "pixel " << x << "," << y << " channel " << c;
        }
      }
    }
  }
}

TEST(ImageFile, WrittenRgbaReadsBackAndWrongSizesAreRefused) {
  kolvex_test::ScratchFolder dir;
  const int w = 5, h = 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  // The bytes wrap modulo 256 and give varied alpha values, so a round trip that multiplied colour
  // by alpha would not match.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
  std::string error;
  ASSERT_TRUE(WritePngFile(dir.path() / "a.png", pixels.data(), pixels.size(), w, h, 4, &error)) << error;
  const std::optional<RgbaImage> back = ReadImageFile(dir.path() / "a.png", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->pixels, pixels);

  // The picture needs 5 * 3 * 4 = 60 bytes. First the buffer is one byte short, then 60 bytes are
  // offered where two channels would need 30. Neither refusal may leave a file behind.
  EXPECT_FALSE(WritePngFile(dir.path() / "b.png", pixels.data(), pixels.size() - 1, w, h, 4, &error));
  EXPECT_FALSE(WritePngFile(dir.path() / "b.png", pixels.data(), pixels.size(), w, h, 2, &error));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.png"));
}

}  // namespace
}  // namespace engine
