// The game in a real window under a virtual display: 300 frames (5 s at 60 frames a second) of a
// Local race on the tutorial track — the track loading, then the race scene — after which the
// screenshot must show a drawn scene (sky, track, car, HUD), not one flat colour.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop/png_image.h"
#include "support/spawn_process.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace kolvex::app {
namespace {

using kolvex_test::FindOnPath;
using kolvex_test::RunProcess;
using kolvex_test::XvfbRun;



TEST(DesktopSmoke, AWindowedRunDrawsTheTrackTheCarsAndTheHud) {
  const std::string xvfb = FindOnPath("xvfb-run");
  if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed";
  kolvex_test::ScratchFolder dir;
  kolvex_test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  // Under the sanitizers: the window's system libraries (D-Bus, the GL driver that SDL loads and
  // unloads) keep allocations at exit that are not the game's; the game's own code is checked
  // for leaks in-process by every other test.
  kolvex_test::ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");
  const std::filesystem::path shot = dir.path() / "shot.png";
  const std::filesystem::path log = dir.path() / "run.log";
  const std::filesystem::path shots = dir.path() / "shots";
  const int code = RunProcess(XvfbRun(xvfb, "1280x720x24",
                                      {std::string(KOLVEX_BINARY_DIR) + "/kolvex", "--data-dir",
                                       (dir.path() / "data").string(), "--autoplay", "--track", "051", "--frames",
                                       "300", "--screenshot", shot.string(), "--screenshots", shots.string()}),
                              log);
  std::string output;
  {
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(code, 0) << output;
  std::string error;
  const std::optional<RgbImage> image = ReadPng(shot, &error);
  ASSERT_TRUE(image) << error << "\n" << output;
  EXPECT_EQ(image->width, 1280);
  EXPECT_EQ(image->height, 720);
  // Sky, road, verge, walls, the car and the driving buttons, lit: many shades.
  EXPECT_GT(image->DistinctColors(), 20u) << output;
  // The sky at the top and the road at the bottom centre differ.
  auto pixel = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * image->width + x) * 3;
    return std::array<int, 3>{image->pixels[i], image->pixels[i + 1], image->pixels[i + 2]};
  };
  EXPECT_NE(pixel(640, 5), pixel(640, 700)) << output;

  // The series beside it: the track scene a second after it loaded and the race at countdown
  // step 2, each with the record of its drawn UI items.
  for (const char* name : {"051_TrainingGround", "race-start"}) {
    SCOPED_TRACE(name);
    const std::optional<RgbImage> picture = ReadPng(shots / (std::string(name) + ".png"), &error);
    ASSERT_TRUE(picture) << error << "\n" << output;
    EXPECT_EQ(picture->width, 1280);
    std::ifstream in(shots / (std::string(name) + ".json"));
    const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(record.find("\"path\":\"HUD/DrivingButtons/Throttle/Image\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"rect\":["), std::string::npos) << record;
  }
  std::ifstream start(shots / "race-start.json");
  const std::string record((std::istreambuf_iterator<char>(start)), std::istreambuf_iterator<char>());
  EXPECT_NE(record.find("\"path\":\"RaceUICanvas/countdownText\""), std::string::npos) << record;
  EXPECT_NE(record.find("\"text\":\"2\""), std::string::npos) << record;
}

}  // namespace
}  // namespace kolvex::app
