// A new player's Server run played by the autoplay in a real window (under a virtual display)
// against kolvex-devbackend, with the screenshot series on: the tutorial duel skipped at its first
// balloon, then a tour duel, whose duel screen, track loading, race start, mid-race, race results
// and duel results are each pictured. Every text listed in a picture's record shows its glyphs
// there: at least 2 % of the visible part of its rectangle (inside the window, under no item drawn
// after it) is drawn in one of its inks, unlike what lies behind it. A text drawn in the colour of
// its background, under an opaque part of its own plate or without a font fails.
//
// It runs through its own ctest entry under xvfb-run (DuelShotsInAWindow), not in-process.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/png_image.h"
#include "support/devbackend_process.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace kolvex::app {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The pictures of a duel's way through the screens, by file name.
const std::vector<std::string> kShots = {"Duel", "TrackLoading", "race-start", "mid-race", "race-results",
                                         "duel-results"};

struct TextCoverage {
  int visible = 0;  // pixels of the rectangle inside the window and under nothing drawn later
  int area = 0;     // pixels of the whole rectangle
  int glyphs = 0;   // of the visible ones, those drawn in an ink
};

// Window pixels [x0, x1) x [y0, y1) of an item's rectangle.
struct Box {
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
Box BoxOf(const nlohmann::json& item) {
  const auto& r = item.at("rect");
  return {static_cast<int>(r[0].get<double>()), static_cast<int>(r[1].get<double>()),
          static_cast<int>(r[0].get<double>() + r[2].get<double>()),
          static_cast<int>(r[1].get<double>() + r[3].get<double>())};
}

// What lies behind a text is what most of its rectangle shows (per channel, the median): glyphs
// cover the lesser part of their rectangle. A pixel is a glyph's when it lies between that
// background and one of the inks (blended over it at the ink's alpha), at least a fifth of the
// way to the ink: the glyphs' smoothed edges count with their cores. An ink too near the
// background to be told from it shows nothing.
// Only the pixels that no item drawn after the text covers count (`above`: their rectangles).
TextCoverage Coverage(const RgbImage& image, const nlohmann::json& item, const std::vector<Box>& above) {
  const auto [x0, y0, x1, y1] = BoxOf(item);
  TextCoverage c;
  c.area = std::max(0, x1 - x0) * std::max(0, y1 - y0);
  std::vector<Rgb> pixels;
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
      if (std::any_of(above.begin(), above.end(), [x, y](const Box& b) { return b.Holds(x, y); })) continue;
      const size_t i = (static_cast<size_t>(y) * image.width + x) * 3;
      pixels.push_back({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    }
  }
  c.visible = static_cast<int>(pixels.size());
  if (pixels.empty()) return c;
  Rgb background{};
  for (int ch = 0; ch < 3; ++ch) {
    std::vector<int> values;
    values.reserve(pixels.size());
    for (const Rgb& p : pixels) values.push_back(p[ch]);
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    background[ch] = values[values.size() / 2];
  }
  // From the background to each ink at full cover.
  constexpr double kLeastContrast = 32, kOffTheWay = 40;
  std::vector<std::array<double, 3>> ways;
  for (const auto& ink : item.value("inks", nlohmann::json::array())) {
    const double alpha = ink[3].get<int>() / 255.0;
    std::array<double, 3> way{};
    for (int ch = 0; ch < 3; ++ch) way[ch] = alpha * (ink[ch].get<int>() - background[ch]);
    if (std::sqrt(Dot(way, way)) >= kLeastContrast) ways.push_back(way);
  }
  for (const Rgb& p : pixels) {
    const std::array<double, 3> d = {static_cast<double>(p[0] - background[0]), static_cast<double>(p[1] - background[1]),
                                     static_cast<double>(p[2] - background[2])};
    for (const auto& way : ways) {
      const double t = Dot(d, way) / Dot(way, way);
      if (t < 0.2 || t > 1.25) continue;
      const std::array<double, 3> off = {d[0] - t * way[0], d[1] - t * way[1], d[2] - t * way[2]};
      if (std::sqrt(Dot(off, off)) <= kOffTheWay) {
        ++c.glyphs;
        break;
      }
    }
  }
  return c;
}

bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isspace(ch); });
}

pid_t Spawn(std::vector<std::string> args, const fs::path& log) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A record is complete once it parses (it is written after its picture).
bool Complete(const fs::path& record) {
  if (!fs::exists(record)) return false;
  return !nlohmann::json::parse(ReadAll(record), nullptr, false).is_discarded();
}

TEST(DuelShotsInAWindow, EveryTextOfAServerDuelsPicturesShowsItsGlyphs) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (its ctest entry runs it under xvfb-run)";
  kolvex_test::ScratchFolder dir;
  kolvex_test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  testsupport::DevbackendProcess::Options serverOptions;
  serverOptions.db = dir.path() / "devbackend.db";
  testsupport::DevbackendProcess backend(serverOptions);
  const fs::path shots = dir.path() / "shots";
  const fs::path log = dir.path() / "kolvex.log";
  // The duel's results come after about two minutes; the frames bound only a run that never
  // gets there.
  const pid_t game = Spawn({std::string(KOLVEX_BINARY_DIR) + "/kolvex", "--backend", backend.baseUrl(), "--data-dir",
                            (dir.path() / "player").string(), "--autoplay", "--mode", "Server", "--tutorial", "skip",
                            "--frames", "30000",
                            "--screenshots", shots.string()},
                           log);
  ASSERT_GT(game, 0) << "cannot start kolvex";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  bool exited = false;
  int status = 0;
  auto allPictured = [&shots] {
    return std::all_of(kShots.begin(), kShots.end(),
                       [&shots](const std::string& name) { return Complete(shots / (name + ".json")); });
  };
  while (!allPictured() && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(game, &status, WNOHANG) == game) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  if (!exited) {
    ::kill(game, SIGKILL);
    ::waitpid(game, &status, 0);
  }
  // KOLVEX_DUEL_SHOTS: a folder to keep the pictures and their records in, to look at them.
  if (const char* keep = std::getenv("KOLVEX_DUEL_SHOTS")) {
    fs::create_directories(keep);
    fs::copy(shots, keep, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  }
  ASSERT_TRUE(allPictured()) << "the run did not reach every screen:\n" << ReadAll(log);

  int texts = 0;
  for (const std::string& name : kShots) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Complete(shots / (name + ".json"))) << name << " was not pictured";
    const nlohmann::json record = nlohmann::json::parse(ReadAll(shots / (name + ".json")));
    std::string error;
    const std::optional<RgbImage> image = ReadPng(shots / record.at("image").get<std::string>(), &error);
    ASSERT_TRUE(image) << error;
    int shown = 0;
    const auto& items = record.at("items");
    for (size_t i = 0; i < items.size(); ++i) {
      const auto& item = items[i];
      if (item.at("kind") != "Text" || Blank(item.value("text", ""))) continue;
      std::vector<Box> above;
      for (size_t k = i + 1; k < items.size(); ++k) above.push_back(BoxOf(items[k]));
      const TextCoverage c = Coverage(*image, item, above);
      // A world-space label far off to the side, a text scrolled out of the window or one under
      // a balloon drawn over the screen.
      if (c.visible * 2 < c.area) continue;
      ++shown;
      EXPECT_GE(c.glyphs * 50, c.visible)
          << item.at("path").get<std::string>() << " \"" << item.value("text", "") << "\": " << c.glyphs << " glyph pixels of "
          << c.visible;
    }
    EXPECT_GT(shown, 0) << "no text shown";
    texts += shown;
  }
  EXPECT_GT(texts, 30);
}

}  // namespace
}  // namespace kolvex::app
