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
#include "support/scratch_folder.h"

extern char** environ;

namespace kolvex::app {
namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return {};
}

int RunProcess(std::vector<std::string> args, const std::filesystem::path& log) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
  const int code = RunProcess({xvfb, "-a", "-s", "-screen 0 1280x720x24", std::string(KOLVEX_BINARY_DIR) + "/kolvex",
                        "--data-dir", (dir.path() / "data").string(), "--autoplay", "--track", "051", "--frames", "300",
                        "--screenshot", shot.string(), "--screenshots", shots.string()},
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
