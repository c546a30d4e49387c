#include "app/desktop/picture_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/png_image.h"
#include "gradient_image.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

using testing_pictures::Gradient;

std::filesystem::path Write(const kolvex_test::ScratchFolder& dir, const std::string& name, const RgbImage& image) {
  const std::filesystem::path file = dir.path() / name;
  std::string error;
  EXPECT_TRUE(WritePng(file, image, &error)) << error;
  return file;
}

TEST(PictureLevelsTest, SmallerLevelsAverageTheTexelsUnderThemDownToOne) {
  // 5 x 2 red values, rows from the bottom; green and blue constant.
  const uint8_t red[2][5] = {{0, 40, 200, 100, 255}, {20, 60, 0, 56, 255}};
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) rgba.insert(rgba.end(), {red[y][x], 10, 250, 255});
  }
  const PictureLevels p = MakeLevels(rgba, 5, 2, true);
  ASSERT_TRUE(p.error.empty());
  ASSERT_EQ(p.levels.size(), 3u);  // 5 x 2, 2 x 1, 1 x 1
  EXPECT_EQ(p.levels[0], rgba);
  ASSERT_EQ(p.levels[1].size(), 2u * 4);
  ASSERT_EQ(p.levels[2].size(), 4u);
  // (0 + 40 + 20 + 60) / 4 = 30; (200 + 100 + 0 + 56) / 4 = 89; the fifth column is left out.
  EXPECT_EQ(p.levels[1][0], 30);
  EXPECT_EQ(p.levels[1][4], 89);
  EXPECT_EQ(p.levels[1][1], 10);
  EXPECT_EQ(p.levels[1][2], 250);
  // One row left, taken twice: (30 + 89 + 30 + 89 + 2) / 4 = 60.
  EXPECT_EQ(p.levels[2][0], 60);
  EXPECT_TRUE(p.opaque);

  rgba[4 * 7 + 3] = 254;
  const PictureLevels seeThrough = MakeLevels(rgba, 5, 2, false);
  EXPECT_FALSE(seeThrough.opaque);
  EXPECT_EQ(seeThrough.levels.size(), 1u) << "without smaller levels";
  EXPECT_FALSE(MakeLevels({1, 2, 3}, 5, 2, true).error.empty()) << "fewer pixels than the size";
}

TEST(PictureLevelsTest, AFilesRowsTurnBottomFirstAndAWrongOrMissingFileSaysWhy) {
  kolvex_test::ScratchFolder dir;
  const RgbImage image = Gradient(3, 2);
  const std::filesystem::path file = Write(dir, "g.png", image);
  const PictureLevels p = DecodeLevels(file, 3, 2, true);
  ASSERT_TRUE(p.error.empty()) << p.error;
  ASSERT_EQ(p.levels.size(), 2u);
  // Row 0 of the levels is the file's last row (y 1: green 11).
  EXPECT_EQ(p.levels[0][1], 11);
  EXPECT_EQ(p.levels[0][3 * 4 + 1], 0);
  EXPECT_EQ(p.levels[0][2 * 4 + 0], 14);
  EXPECT_EQ(p.levels[0][3], 255);
  EXPECT_TRUE(p.opaque);

  EXPECT_EQ(DecodeLevels(file, 4, 2, true).error, "its size changed since it was loaded");
  EXPECT_FALSE(DecodeLevels(dir.path() / "none.png", 3, 2, true).error.empty());
  std::ofstream(dir.path() / "bad.png") << "not a picture";
  EXPECT_FALSE(DecodeLevels(dir.path() / "bad.png", 3, 2, true).error.empty());
}

TEST(PictureDecoderTest, EveryRequestIsTakenOnceAsDecodedHereInAnyOrder) {
  kolvex_test::ScratchFolder dir;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 24; ++i) files.push_back(Write(dir, std::to_string(i) + ".png", Gradient(40 + i * 9, 30 + i)));
  PictureDecoder decoder(2);
  for (int i = 0; i < 24; ++i) EXPECT_TRUE(decoder.Request(i, files[i], 40 + i * 9, 30 + i, i % 3 != 0));
  EXPECT_FALSE(decoder.Request(5, files[5], 85, 35, true)) << "asked for already";
  EXPECT_EQ(decoder.held(), 24u);
  // Taken last to first: the latest are still queued (decoded by the taker), the first decoded
  // or being decoded by the threads.
  for (int i = 23; i >= 0; --i) {
    std::optional<PictureLevels> p = decoder.Take(i);
    ASSERT_TRUE(p) << i;
    const PictureLevels here = DecodeLevels(files[i], 40 + i * 9, 30 + i, i % 3 != 0);
    EXPECT_EQ(p->levels, here.levels) << i;
    EXPECT_EQ(p->opaque, here.opaque);
    EXPECT_FALSE(decoder.Take(i)) << "taken once";
  }
  EXPECT_EQ(decoder.held(), 0u);
  EXPECT_EQ(decoder.heldBytes(), 0u);
  EXPECT_FALSE(decoder.Take(99)) << "never asked for";
}

// The decoder's threads finish what they were on in their own time (a loaded machine may take
// long): waits up to 20 s for them to let every forgotten picture go.
void WaitUntilNoneHeld(const PictureDecoder& decoder) {
  for (int wait = 0; wait < 4000 && decoder.held() > 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(PictureDecoderTest, ForgottenRequestsGoWhateverTheirStateAndTheBudgetHolds) {
  kolvex_test::ScratchFolder dir;
  const std::filesystem::path file = Write(dir, "g.png", Gradient(300, 200));
  {
    PictureDecoder decoder(2);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(decoder.Request(i, file, 300, 200, true));
    for (int i = 0; i < 40; i += 2) decoder.Forget(i);
    for (int i = 1; i < 40; i += 2) EXPECT_TRUE(decoder.Take(i)) << i;
    for (int i = 0; i < 40; i += 2) EXPECT_FALSE(decoder.Take(i)) << i;
    // A thread that was on a forgotten one drops it when done.
    WaitUntilNoneHeld(decoder);
    EXPECT_EQ(decoder.held(), 0u);
    EXPECT_EQ(decoder.heldBytes(), 0u);
    decoder.Forget(12345);  // nothing asked for: nothing happens

    // A picture larger than what may be held is left to its draw, and so is one that would take
    // the held ones over.
    EXPECT_FALSE(decoder.Request(1000, file, 8192, 8192, true));
    EXPECT_FALSE(decoder.Request(1001, file, 0, 200, true));
    EXPECT_TRUE(decoder.Request(1002, file, 4096, 4096, true));   // 85 MB with its levels
    EXPECT_FALSE(decoder.Request(1003, file, 4096, 4096, true));
    // Forgotten while a thread may be on it: its bytes stay held until that thread lets it go.
    decoder.Forget(1002);
    WaitUntilNoneHeld(decoder);
    EXPECT_EQ(decoder.heldBytes(), 0u);
    ASSERT_TRUE(decoder.Request(1003, file, 4096, 4096, true)) << "room again";
    const std::optional<PictureLevels> wrongSize = decoder.Take(1003);
    ASSERT_TRUE(wrongSize);
    EXPECT_EQ(wrongSize->error, "its size changed since it was loaded");
  }
  // Going with requests still queued neither hangs nor leaks.
  PictureDecoder decoder(1);
  for (int i = 0; i < 30; ++i) decoder.Request(i, file, 300, 200, true);
}

}  // namespace
}  // namespace kolvex::app
