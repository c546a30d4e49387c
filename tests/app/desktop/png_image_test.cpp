/*
 * Writes small gradient images as PNG files into a scratch folder and reads them back, checking
 * both the pixels and the error text. The refusal tests start from valid data and spoil one thing,
 * then look for a reason in the message. The last test needs no file and counts the colours of
 * images in memory.
 */
#include "app/desktop/png_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gradient_image.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using testing_pictures::Gradient;

std::vector<char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::vector<char>& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on file before a
  // caller reads them.
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PngImage, WrittenImageReadsBackPixelForPixelWithRowsFromTheTop) {
  kolvex_test::ScratchFolder dir;
  // Width and height differ, so a mix-up of the two or of the row order would show in the
  // comparison.
  const RgbImage image = Gradient(37, 23);
  std::string error;
  ASSERT_TRUE(WritePng(dir.path() / "shot.png", image, &error)) << error;
  // The name with .part must not remain beside the finished file after a successful write.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.png.part"));
  const std::optional<RgbImage> back = ReadPng(dir.path() / "shot.png", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width, 37);
  EXPECT_EQ(back->height, 23);
  EXPECT_EQ(back->pixels, image.pixels);
}

TEST(PngImage, RefusesImagesWhosePixelsDoNotMatchTheirSize) {
  kolvex_test::ScratchFolder dir;
  RgbImage image = Gradient(4, 4);
  // A 4 x 4 image needs 4 * 4 * 3 = 48 bytes; one less must be refused and leave no file behind.
  image.pixels.pop_back();
  std::string error;
  EXPECT_FALSE(WritePng(dir.path() / "bad.png", image, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.png"));
  RgbImage empty;
  EXPECT_FALSE(WritePng(dir.path() / "empty.png", empty, &error));
}

TEST(PngImage, ReportsAnUnwritableFolder) {
  std::string error;
  EXPECT_FALSE(WritePng("/nonexistent-folder/shot.png", Gradient(2, 2), &error));
  EXPECT_NE(error.find("/nonexistent-folder"), std::string::npos) << error;
}

TEST(PngImage, DamagedFilesAreRefusedWithAReason) {
  kolvex_test::ScratchFolder dir;
  std::string error;
  ASSERT_TRUE(WritePng(dir.path() / "good.png", Gradient(16, 16), &error)) << error;
  const std::vector<char> good = Bytes(dir.path() / "good.png");

  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* reason;
  };
  std::vector<char> flipped = good;
  // XOR with a non-zero value changes the byte whatever it held.
  flipped[40] = static_cast<char>(flipped[40] ^ 0x5A);  // inside the image data
  // The first half keeps the start of the file intact, so the reader must report a cut and not a
  // foreign format.
  std::vector<char> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<char> notPng = {'h', 'e', 'l', 'l', 'o'};
  const std::vector<Case> cases = {
      {"flipped", flipped, "damaged"},
      {"cut", cut, "cut short"},
      {"text", notPng, "not a PNG"},
  };
  for (const Case& c : cases) {
    const auto file = dir.path() / (std::string(c.name) + ".png");
    WriteBytes(file, c.bytes);
    // Cleared so that the message of the previous case can't satisfy this one.
    error.clear();
    EXPECT_FALSE(ReadPng(file, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  EXPECT_FALSE(ReadPng(dir.path() / "missing.png", &error));
  EXPECT_NE(error.find("can't be read"), std::string::npos);
}

TEST(PngImage, CountsDistinctColoursUpToTheLimit) {
  RgbImage flat;
  flat.width = 3;
  flat.height = 2;
  // 3 x 2 pixels of three bytes each make 18, all equal, hence a single colour.
  flat.pixels.assign(18, 40);
  EXPECT_EQ(flat.DistinctColors(), 1u);
  const RgbImage gradient = Gradient(32, 32);
  EXPECT_GT(gradient.DistinctColors(), 100u);
  // The image has more than 100 colours, so the result is the limit itself and not the true count.
  EXPECT_EQ(gradient.DistinctColors(10), 10u);
}

}  // namespace
}  // namespace kolvex::app
