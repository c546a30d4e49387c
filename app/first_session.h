#pragma once
// A new player's whole first session, played by the autoplay pressing only on-screen widgets
// (`kolvex --autoplay --session first`): the name entry, the login, the tutorial duel played
// through its lessons, its results and rewards pages, the main menu's daily reward, a tour duel
// and its rematch offer (taken when the opponent asks, else the session goes on), the shop
// (money bought with tokens, tokens bought in the platform's store), one part upgraded, a skin
// bought and put on, every leaderboard tab, the settings (quality, sound, mode "Local"), a Local
// race from the track picker, a run of the replay history watched, the mode back to "Server",
// and the log-out back at the name entry.
//
// The steps are the table FirstSession::Steps() (in first_session.cpp), each a named function
// run in order. It prints one line per screen reached ("Screen: Shop") and per purchase
// ("Purchase: ..."), plus what the screens show where the figures matter (balances, levels,
// blueprints). Every wait is bounded in game frames: a step that cannot go on fails naming its
// screen and the widget it waited for, and Run answers 1.
//
//   kolvex::app::FirstSession session(app, {.mode = "Server"}, std::cout);
//   return session.Run();    // 0: every step happened
//
// A session ended on the way (the game killed) goes on from a step when the game is started
// again on the same data folder (`--from STEP`, ResumeFrom): the start-up's steps run first as a
// restarted game meets them (the name entry only when no name is stored, else it logs in at
// once), then the main menu when the step starts there, then the steps from STEP to the end.
// Only the steps a restarted game can reach are ones to go on from (Step::resumable): a restart
// never shows a duel's results or its rewards pages again. The normal session (no ResumeFrom)
// runs every step, as strict as ever.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/autoplay.h"

namespace kolvex::app {

class FirstSession {
 public:
  struct Step {
    const char* name;
    bool (FirstSession::*run)();
    // A restarted game can go on from here (the step begins at the start-up or the main menu).
    bool resumable;
  };
  // The session's steps, in the order they run.
  static const std::vector<Step>& Steps();
  // The names of the resumable steps, in order.
  static std::vector<std::string> ResumableSteps();

  // Frames a step waits for one widget or answer before it fails (a minute of game time at 60
  // frames a second; while an answer is awaited each frame also gives the network half a
  // millisecond).
  static constexpr int kWidgetFrames = 3600;

  FirstSession(engine::Application& app, AutoplayOptions options, std::ostream& out);

  // Plays every step: 0 when all happened, 1 on the first that could not (printed, and kept in
  // failure()).
  int Run();

  // Run goes on from the step of that name (one of ResumableSteps()) in a game started again on
  // the data folder of a session that ended on the way. The stored game mode stays as it is.
  void ResumeFrom(std::string step) { from_ = std::move(step); }

  // Steps one frame instead of the fixed-delta headless frame (see Autoplay::SetFrameStepper).
  void SetFrameStepper(std::function<bool()> stepper) { autoplay_.SetFrameStepper(std::move(stepper)); }
  // Told the screen's name each time one is reached and shown (the window takes its picture).
  void SetScreenObserver(std::function<void(const std::string&)> observer) { onScreen_ = std::move(observer); }
  // After each screen reached: frames are stepped until this holds (the window's picture was
  // taken).
  void SetScreenWait(std::function<bool()> shown) { screenShown_ = std::move(shown); }
  // Told each step's name once it has happened.
  void SetStepObserver(std::function<void(const std::string&)> observer) { onStep_ = std::move(observer); }

  const std::string& failure() const { return failure_; }
  int frames() const { return autoplay_.frames(); }

 private:
  // ----- The steps.
  bool NameEntry();
  // A restarted game's start: the name entry when no name is stored, else nothing (the
  // start-up logs in at once).
  bool NameEntryUnlessStored();
  // The steps from the resume step, after the start-up's own.
  int Resume();
  // Runs steps [first, end) of the table; false (printed) at the first that fails.
  bool RunSteps(size_t first);
  bool LoginStep();
  bool TutorialDuel();
  // Both races of the duel on the track, then its results screen noted.
  bool RacesToResults();
  bool TutorialRewards();
  bool MainMenuAndDailyReward();
  bool TourDuel();
  bool RematchOffer();
  bool DuelRewards();
  bool ShopStep();
  bool UpgradeStep();
  bool CustomizeStep();
  bool LeaderBoardStep();
  bool SettingsToLocal();
  bool LocalRace();
  bool ReplayHistoryStep();
  bool SettingsToServer();
  bool Logout();

  // ----- Helpers. Each bounded by kWidgetFrames; false with failure_ set naming `screen` and
  // `widget`.
  // Steps frames until `done` holds.
  bool Await(const std::string& screen, const std::string& widget, const std::function<bool()>& done,
             int frames = kWidgetFrames);
  // Waits until the widget at `path` is shown (and its button, if any, takes clicks).
  bool AwaitWidget(const std::string& screen, const std::string& path, int frames = kWidgetFrames);
  // Waits for the widget, then clicks it as a finger does (down, a frame, up).
  bool Press(const std::string& screen, const std::string& path);
  // Waits for the screen's widget and prints "Screen: <screen>" (and tells the observer).
  bool Reach(const std::string& screen, const std::string& path, const std::string& shows = "");
  // Tells the observer the screen is reached and waits for its picture; false (failure set)
  // when the picture does not come.
  bool NoteScreen(const std::string& screen);
  // The main menu, reached again (after "Initial" passes on to it), with its balances printed.
  bool BackAtMainMenu();
  // Reads and closes the main menu's new track records, one by one.
  bool CloseTrackRecords();
  // The settings screen opened from the main menu, its account tab shown.
  bool OpenSettingsAccount();
  // The account tab's mode list: picks `mode` ("Server" or "Local").
  bool PickMode(const std::string& mode);
  // The rewards pages: NEXT until LEAVE, printing each page's counter.
  bool LeaveRewardsPages();
  // The shown plain text of the widget at `path` ("" when it is not shown).
  static std::string Shown(const std::string& path);
  bool Fail(const std::string& message);

  Autoplay autoplay_;
  std::ostream& out_;
  std::string step_;
  std::string from_;
  std::string failure_;
  std::function<void(const std::string&)> onScreen_;
  std::function<void(const std::string&)> onStep_;
  std::function<bool()> screenShown_;
};

}  // namespace kolvex::app
