#pragma once
// The window's series of screenshots (`--screenshots DIR`): a picture of every screen once it is
// fully shown, written as <Scene>.png 1 s (real time) after each scene loads, or of its last
// drawn frame when it leaves before that; two of the race: race-start.png at countdown step 2
// and mid-race.png 10 s into the race; and the two results screens of the track scene once they
// are filled in: race-results.png 1 s after the race results show their final line, and
// duel-results.png of the frame whose duel results' Rewards button has faded in (the end of
// their opening; the player may press it in the next frame). Each name
// is written once per run (the first race gives the race's pictures). Beside each picture, a
// .json of the UI items drawn in it (their object paths and window rectangles).
//
// A flow that knows its screens (the scripted first session) asks for them instead: with
// `onRequest` set, scene loads give no picture, and Request(name) pictures the frame drawn
// kRequestDelay after it, once per name.
//
// The series only decides which frame gives which picture; the window reads the frames back and
// writes the files (DesktopSession).

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "engine/event.h"

namespace kolvex::app {

class ScreenshotSeries {
 public:
  // Seconds from a scene's load to its picture; the race's pictures.
  static constexpr double kSceneDelay = 1.0;
  static constexpr float kMidRaceTime = 10.0f;
  static constexpr int kRaceStartStep = 2;
  static constexpr double kRaceResultsDelay = 1.0;
  // Seconds from a request to its picture (the screen's fades and slides have ended).
  static constexpr double kRequestDelay = 0.5;

  explicit ScreenshotSeries(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }

  // Follows the scene loads of the running application; call once it exists.
  void Attach();
  // Scene loads give no picture: only requests (and the race's two) do.
  bool onRequest = false;
  // A picture named `name` of the frame drawn kRequestDelay after real time `now`; false (none
  // asked) when the name was taken or another request is still waiting.
  bool Request(std::string name, double now);
  // No request is waiting for its picture.
  bool RequestDone() const { return !requested_.has_value(); }

  // Before a frame at real time `now` (seconds): the picture this frame's drawing gives, or empty.
  std::string DueBefore(double now);
  // After the frame, before it is shown: the picture of the frame just drawn (a scene that left
  // during the frame before its picture was due, or the duel results), or empty.
  std::string DueAfter(double now);
  // A scene's picture is still to come, so the frame about to be drawn may be the one it leaves
  // with (or the duel results' picture may be of it): the window keeps the drawn items of every
  // frame while this holds.
  bool AwaitingScene() const { return pending_.has_value() || duelResultsUp_; }
  bool Taken(const std::string& name) const { return taken_.contains(name); }

 private:
  struct Pending {
    std::string name;
    std::optional<double> loadedAt;  // set after the frame the load ended
    int framesDrawn = 0;
  };
  std::string Take(std::string name);

  std::filesystem::path folder_;
  std::optional<Pending> pending_;
  struct Requested {
    std::string name;
    double at = 0;
  };
  std::optional<Requested> requested_;
  std::string leaving_;
  // Follows the results screens after a frame: the race results' picture is due when they have
  // shown their final line for kRaceResultsDelay; returns "duel-results" when the frame just
  // drawn is the duel results' picture.
  std::string FollowResults(double now);
  bool raceStartDue_ = false;
  bool midRaceDue_ = false;
  std::optional<double> raceResultsSince_;
  bool raceResultsDue_ = false;
  bool duelResultsUp_ = false;
  std::set<std::string> taken_;
  engine::Subscription loaded_;
  engine::Subscription unloaded_;
};

}  // namespace kolvex::app
