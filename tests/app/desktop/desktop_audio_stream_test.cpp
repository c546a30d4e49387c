// What the window plays, caught by SDL's disk audio driver (the stream SDL would hand the sound
// card, written to a file): the autoplay's Local race on the tutorial track through its start,
// once as installed and once with the "sound" and "music" settings off. The first stream is
// heard (not silent) and never reaches full scale; the second is silent.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/spawn_process.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace kolvex::app {
namespace {

using kolvex_test::FindOnPath;
using kolvex_test::RunProcess;
using kolvex_test::XvfbRun;

namespace fs = std::filesystem;


// A started child process writing its output to a log.
struct Child {
  pid_t pid = 0;
  fs::path log;
};

// Starts the game in a window on a virtual display, its audio going to `stream`.
Child StartGame(const std::string& xvfb, const fs::path& data, const fs::path& stream, const fs::path& log) {
  std::vector<std::string> args =
      XvfbRun(xvfb, "640x360x24",
              {std::string(KOLVEX_BINARY_DIR) + "/kolvex", "--data-dir", data.string(), "--track", "051", "--autoplay",
               "--frames", "480"});
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("SDL_AUDIODRIVER=", 0) == 0 || entry.rfind("SDL_DISKAUDIOFILE=", 0) == 0 ||
        entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("SDL_AUDIODRIVER=disk");
  env.push_back("SDL_DISKAUDIOFILE=" + stream.string());
  // Under the sanitizers the window's system libraries keep allocations at exit that are not
  // the game's (as in the smoke test).
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  Child child{0, log};
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

int Wait(const Child& child) {
  int status = 0;
  if (child.pid == 0 || ::waitpid(child.pid, &status, 0) != child.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<int16_t> ReadStream(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST(DesktopAudioStream, TheRaceIsHeardBelowFullScaleAndSilentWithSoundAndMusicOff) {
  const std::string xvfb = FindOnPath("xvfb-run");
  if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed";
  kolvex_test::ScratchFolder dir;
  fs::create_directories(dir / "on");
  fs::create_directories(dir / "off");
  kolvex_test::WriteText(dir / "off/settings.json",
                         R"({"values": {"music": {"int": 0}, "sound": {"int": 0}}, "version": 1})");
  // Both runs at once: the test takes the time of one.
  const Child on = StartGame(xvfb, dir / "on", dir / "on.raw", dir / "on.log");
  const Child off = StartGame(xvfb, dir / "off", dir / "off.raw", dir / "off.log");
  const int onCode = Wait(on), offCode = Wait(off);
  ASSERT_EQ(onCode, 0) << kolvex_test::ReadText(on.log);
  ASSERT_EQ(offCode, 0) << kolvex_test::ReadText(off.log);

  const std::vector<int16_t> heard = ReadStream(dir / "on.raw");
  // The disk driver writes in real time, a second of stereo 16-bit at the device's rate for
  // every second the game ran.
  ASSERT_GT(heard.size(), 2u * 44100) << kolvex_test::ReadText(on.log);
  int peak = 0;
  double energy = 0;
  for (int16_t s : heard) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    energy += static_cast<double>(s) * s;
  }
  const double rms = std::sqrt(energy / static_cast<double>(heard.size())) / 32767;
  EXPECT_GT(peak, 3000) << "heard";
  EXPECT_GT(rms, 0.02);
  EXPECT_LT(peak, 32767) << "never full scale";

  const std::vector<int16_t> silent = ReadStream(dir / "off.raw");
  ASSERT_GT(silent.size(), 2u * 44100) << kolvex_test::ReadText(off.log);
  int loudest = 0;
  for (int16_t s : silent) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  EXPECT_EQ(loudest, 0) << "\"sound\" and \"music\" 0: nothing plays";
}

}  // namespace
}  // namespace kolvex::app
