#pragma once
// What each screen costs to draw in the window: the frames of each active scene, timed from the
// start of a frame to the end of its swap (the pacing wait after it not counted), gathered by
// scene name, and the time from the window's opening to the first frame of a named scene (the
// main menu shown). The frame in which the active scene changes and the next `kSettleFrames` of
// the new scene (its objects' first frames, held loads activated, textures uploaded) are its load,
// kept apart from the scene's steady frames, so "worst" is the worst frame a player sees while
// the screen is up.
//
//   FrameTimes times("MainMenu");
//   times.Add("Initial", "MainMenu", 0.030, 1.9);   // the switch: a load frame of 30 ms
//   times.Add("MainMenu", "MainMenu", 0.004, 1.91);
//   times.Write("frames.json", &error);
//
// The file: {"firstShown": {"scene": "MainMenu", "seconds": 1.9}, "scenes": [{"scene": ...,
// "frames": N, "loadMs": ..., "meanMs": ..., "p95Ms": ..., "worstMs": ...}, ...]} in the order
// the scenes were first seen; "firstShown"'s seconds is null when the scene never came.

#include <optional>
#include <string>
#include <vector>

namespace kolvex::app {

class FrameTimes {
 public:
  struct Scene {
    std::string name;
    // The frames of the scene's loads (each visit's switch and settling), worst of them, seconds.
    double worstLoad = 0;
    // The steady frames' times, seconds.
    std::vector<double> frames;
    double Mean() const;
    // The time under which 95 % of the steady frames fall (nearest rank); 0 without frames.
    double Percentile95() const;
    double Worst() const;
  };

  explicit FrameTimes(std::string watchedScene = "MainMenu") : watched_(std::move(watchedScene)) {}

  static constexpr int kSettleFrames = 10;

  // One frame of `seconds` that began with scene `before` active and ended with `after`,
  // `sinceOpen` seconds after the window opened; it counts for `after`.
  void Add(const std::string& before, const std::string& after, double seconds, double sinceOpen);

  const std::vector<Scene>& scenes() const { return scenes_; }
  // Seconds from the opening to the end of the watched scene's first frame, if it came.
  std::optional<double> firstShown() const { return firstShown_; }

  // Writes the record (JSON, replaced whole); false with `error` when it can't be written.
  bool Write(const std::string& path, std::string* error) const;

 private:
  std::string watched_;
  std::vector<Scene> scenes_;
  // Load frames still to come of the scene now active.
  int settling_ = 0;
  bool started_ = false;
  std::optional<double> firstShown_;
};

}  // namespace kolvex::app
