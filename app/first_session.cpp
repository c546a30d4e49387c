/*
 * Plays a new player's whole first session through the game's own widgets and prints what each
 * screen shows. Run and Resume work through a fixed table of steps; a step waits until a widget
 * can be used, clicks it and reads the result back from the screen or the session. The waiting
 * done here goes through Await, which pumps frames by way of autoplay_ and gives up after a count,
 * while the driving is left to autoplay_. A step starts on the screen where the one before it
 * ended, so the table's order matters. A false result travels up to RunSteps or Resume, with the
 * reason in failure_ or in autoplay_'s own failure_.
 */
#include "app/first_session.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>

#include <ostream>

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_driver.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/screens/rematch_controller.h"

namespace kolvex::app {

namespace {

std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }

// Looks through every loaded scene, not just the active one, so a screen loaded on top of another
// is found as well. The waits for the settings to close depend on that.
bool SceneLoaded(const std::string& name) {
  for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
    if (engine::SceneManager::GetSceneAt(i).name() == name) return true;
  }
  return false;
}

// The widget is shown and, when it is a button or another control, takes clicks.
bool Usable(const std::string& path) {
  const engine::GameObject* widget = engine::UiDriver::Find(path);
  if (!widget || !widget->activeInHierarchy()) return false;
  const engine::Selectable* control = widget->GetComponent<engine::Selectable>();
  // A widget without a Selectable counts as usable as soon as it is visible, so the same test
  // serves for panels and texts as for buttons.
  return !control || control->IsInteractable();
}

// Shown children of the object at `path`.
int ShownChildren(const std::string& path) {
  const engine::GameObject* parent = engine::UiDriver::Find(path);
  // A missing parent counts as no children, so a caller can wait for a count above 0 before the
  // list itself exists.
  if (!parent) return 0;
  int count = 0;
  const engine::Transform& transform = parent->transform();
  // Adds each child's own active flag as 0 or 1. Hidden children are left out, but a hidden parent
  // does not lower the count.
  for (int i = 0; i < transform.childCount(); ++i) count += transform.GetChild(i).gameObject().activeSelf();
  return count;
}

}  // namespace

// The session's script, in playing order. The flag says whether Resume may start at the step: the
// three marked false begin on a rewards or results screen that only the step before them leads to.
// Resume also relies on this table's layout, with login at index 1 and the name "tutorial duel"
// spelled as it is here.
const std::vector<FirstSession::Step>& FirstSession::Steps() {
  static const std::vector<Step> steps = {
      {"name entry", &FirstSession::NameEntry, true},
      {"login", &FirstSession::LoginStep, true},
      {"tutorial duel", &FirstSession::TutorialDuel, true},
      {"tutorial rewards", &FirstSession::TutorialRewards, false},
      {"daily reward", &FirstSession::MainMenuAndDailyReward, true},
      {"tour duel", &FirstSession::TourDuel, true},
      {"rematch offer", &FirstSession::RematchOffer, false},
      {"duel rewards", &FirstSession::DuelRewards, false},
      {"shop", &FirstSession::ShopStep, true},
      {"upgrade", &FirstSession::UpgradeStep, true},
      {"customise", &FirstSession::CustomizeStep, true},
      {"leaderboard", &FirstSession::LeaderBoardStep, true},
      {"settings", &FirstSession::SettingsToLocal, true},
      {"local race", &FirstSession::LocalRace, true},
      {"replay history", &FirstSession::ReplayHistoryStep, true},
      {"settings again", &FirstSession::SettingsToServer, true},
      {"logout", &FirstSession::Logout, true},
  };
  return steps;
}

FirstSession::FirstSession(engine::Application& app, AutoplayOptions options, std::ostream& out)
    : autoplay_(app, [&options] {
        // The server mode replaces whatever mode the caller put in the options. It is set inside
        // the initialiser because autoplay_ takes the options when it is constructed; only this
        // constructor's own copy is changed.
        options.mode = kServerMode;
        return std::move(options);
      }(), out),
      out_(out) {}

// Names for the message Resume gives when it is asked for a step it cannot start at.
std::vector<std::string> FirstSession::ResumableSteps() {
  std::vector<std::string> names;
  for (const Step& step : Steps()) {
    if (step.resumable) names.emplace_back(step.name);
  }
  return names;
}

// Returns 0 when the script ran to its end and 1 on a failure, which has then been printed
// already. The frame length is checked before any scene is loaded.
int FirstSession::Run() {
  if (!autoplay_.ValidFrameLength()) {
    failure_ = autoplay_.failure_;
    out_ << "First session failed: " << failure_ << std::endl;
    return 1;
  }
  // Branches off before SetGameMode, so the stored mode is not overwritten here on a restart. A
  // session resumed at "replay history" needs that, because its race button has to open the track
  // list and not the tournaments.
  if (!from_.empty()) return Resume();
  StoredSettings::SetGameMode(kServerMode);
  engine::SceneManager::LoadScene("Initial");
  if (!RunSteps(0)) return 1;
  out_ << "First session complete: " << Steps().size() << " steps, " << autoplay_.frames() << " frames"
       << std::endl;
  return 0;
}

// Runs the table from index `first` to its end and stops at the first step that returns false.
// step_ is set before the call, so the failure line names the step that was running.
bool FirstSession::RunSteps(size_t first) {
  const std::vector<Step>& steps = Steps();
  for (size_t i = first; i < steps.size(); ++i) {
    step_ = steps[i].name;
    out_ << "Step: " << step_ << std::endl;
    if (!(this->*steps[i].run)()) {
      // Steps often pass on a false from autoplay_ without copying its message, so it is fetched
      // here. A message set through Fail is more specific and is kept.
      if (failure_.empty()) failure_ = autoplay_.failure_;
      autoplay_.pilot_.ReleaseAll();
      out_ << "First session failed at " << step_ << ": " << failure_ << std::endl;
      return false;
    }
    // Called only after the step has succeeded, so the listener never hears of a step that failed.
    // The two start-up steps that Resume runs itself are not reported through it.
    if (onStep_) onStep_(step_);
  }
  return true;
}

// Goes on from the step named in from_ in a freshly started game. The start-up cannot be skipped,
// so name entry and login are played first, then the main menu is awaited if the step begins
// there, and RunSteps does the rest.
int FirstSession::Resume() {
  const std::vector<Step>& steps = Steps();
  size_t from = 0;
  while (from < steps.size() && steps[from].name != from_) ++from;
  // The end test must come first: for an unknown name `from` equals steps.size() and may not be
  // used as an index.
  if (from == steps.size() || !steps[from].resumable) {
    failure_ = "no step \"" + from_ + "\" to go on from (one of: " + fmt::format("{}", fmt::join(ResumableSteps(), ", ")) + ")";
    out_ << "First session failed: " << failure_ << std::endl;
    return 1;
  }
  out_ << "First session resumed at " << from_ << " (mode " << StoredSettings::GetGameMode() << ")" << std::endl;
  engine::SceneManager::LoadScene("Initial");
  // The start-up's two steps, as the restarted game meets them.
  auto fail = [this] {
    // The same report as in RunSteps, needed again because the start-up steps here run outside its
    // loop. It returns 1 so that a failing step can end Resume in one statement.
    if (failure_.empty()) failure_ = autoplay_.failure_;
    autoplay_.pilot_.ReleaseAll();
    out_ << "First session failed at " << step_ << ": " << failure_ << std::endl;
    return 1;
  };
  step_ = "name entry";
  out_ << "Step: " << step_ << std::endl;
  // Unlike a run from the start, a restarted game may already have a stored name, and then no name
  // entry is shown to wait for.
  if (!NameEntryUnlessStored()) return fail();
  step_ = "login";
  out_ << "Step: " << step_ << std::endl;
  if (!LoginStep()) return fail();
  // The steps after the tutorial begin at the main menu, where the start-up goes on to.
  size_t first = from;
  // Login's index in Steps. Moving the first two entries of the table means changing this as well.
  const size_t login = 1;
  // Both start-up steps have just been played, so resuming at index 0 or 1 goes on at index 2, the
  // tutorial duel.
  if (first <= login) {
    first = login + 1;
  } else if (std::string_view(steps[first].name) != "tutorial duel") {
    // TutorialDuel waits for its track scene straight after the login, so no menu is awaited for
    // it. The other resumable steps expect to find the main menu on screen.
    step_ = "main menu";
    if (!BackAtMainMenu()) return fail();
  }
  if (!RunSteps(first)) return 1;
  // The 2 stands for the start-up steps played above. Resumed at "shop", index 8 of 17, the count
  // is 17 - 8 + 2 = 11.
  out_ << "First session complete: " << steps.size() - first + 2 << " steps from " << from_ << ", "
       << autoplay_.frames() << " frames" << std::endl;
  return 0;
}

// ------------------------------------------------------------------------------------ helpers

bool FirstSession::Fail(const std::string& message) {
  failure_ = message;
  return false;
}

// Gives an empty string for a missing or hidden widget as well as for an empty text, so callers
// can use an empty result as "not there yet".
std::string FirstSession::Shown(const std::string& path) {
  const engine::GameObject* widget = engine::UiDriver::Find(path);
  return widget && widget->activeInHierarchy() ? engine::UiDriver::TextOf(*widget) : std::string();
}

// The wait that the other helpers build on. `done` is evaluated again and again while the game is
// pumped, and several callers count frames inside it, so it must be evaluated exactly once per
// check, as it is here.
bool FirstSession::Await(const std::string& screen, const std::string& widget, const std::function<bool()>& done,
                         int frames) {
  int waited = 0;
  bool late = false;
  const bool pumped = autoplay_.PumpUntil(
      [&] {
        if (done()) return true;
        // Giving up also returns true, which ends PumpUntil in the same way as success; `late`
        // tells the two apart afterwards. With frames = 600 the wait ends on the 601st check that
        // finds `done` false.
        late = ++waited > frames;
        return late;
      },
      "the screen \"" + screen + "\" waiting for " + widget, 1e9);
  // PumpUntil stopped for a reason of its own. Its message is preferred, and the general one is
  // used only when it left none.
  if (!pumped) {
    return Fail(autoplay_.failure_.empty() ? "the screen \"" + screen + "\" never showed " + widget
                                           : autoplay_.failure_);
  }
  if (late) {
    return Fail(fmt::format("the screen \"{}\" never showed {} (waited {} frames; the scene is \"{}\")", screen,
                            widget, frames, ActiveScene()));
  }
  return true;
}

bool FirstSession::AwaitWidget(const std::string& screen, const std::string& path, int frames) {
  return Await(screen, "\"" + path + "\"", [&] { return Usable(path); }, frames);
}

// Waits for the widget before clicking, so a step can list its presses one after another even when
// each press is what brings up the next widget.
bool FirstSession::Press(const std::string& screen, const std::string& path) {
  if (!AwaitWidget(screen, path)) return false;
  if (!autoplay_.Click(path)) return Fail("the screen \"" + screen + "\": " + autoplay_.failure_);
  return true;
}

// Announces the screen to onScreen_, then holds the script until screenShown_ agrees, so the next
// press cannot change the screen too soon. Both callbacks are optional, and without screenShown_
// there is no wait.
bool FirstSession::NoteScreen(const std::string& screen) {
  if (onScreen_) onScreen_(screen);
  if (!screenShown_) return true;
  return Await(screen, "its picture", screenShown_, 600);
}

// Waits for a widget that marks the screen as ready, prints the screen and notes it. The caller
// builds `shows` before this wait begins, so texts quoted in it must have been awaited beforehand.
bool FirstSession::Reach(const std::string& screen, const std::string& path, const std::string& shows) {
  if (!AwaitWidget(screen, path)) return false;
  out_ << "Screen: " << screen << (shows.empty() ? "" : " (" + shows + ")") << std::endl;
  if (!NoteScreen(screen)) return false;
  return true;
}

// Where the steps that leave another screen come back to. It prints the balances, then clears any
// track records so that the menu's buttons can be pressed. When the daily reward is open it
// returns with the panel still up, because MainMenuAndDailyReward claims it.
bool FirstSession::BackAtMainMenu() {
  // The balances are filled in the menu's first frame.
  if (!Await("MainMenu", "\"MainMenuCanvas/RaceButton\" and \"MainMenuCanvas/balances/moneyText\"", [] {
        return ActiveScene() == "MainMenu" && Usable("MainMenuCanvas/RaceButton") &&
               !Shown("MainMenuCanvas/balances/moneyText").empty();
      })) {
    return false;
  }
  const std::string balances =
      fmt::format("money {}, tokens {}, trophies {}", Shown("MainMenuCanvas/balances/moneyText"),
                  Shown("MainMenuCanvas/balances/tokensText"),
                  Shown("MainMenuCanvas/balances/trophiesText"));
  if (!Reach("MainMenu", "MainMenuCanvas/RaceButton", balances)) return false;
  // The daily reward comes first; the new track records after it.
  return Usable("MainMenuCanvas/dailyRewards") || CloseTrackRecords();
}

// Closes the track record overlays one by one until none is left. Having none at all is a success
// too.
bool FirstSession::CloseTrackRecords() {
  const std::string records = "MainMenuCanvas/trackRecordOverlay/TrackRecordOverlay";
  // Bounds the loop: twenty overlays closed in a row count as a menu that never comes free.
  for (int shown = 0; shown < 20; ++shown) {
    // A next record opens a frame after the last one closed; its texts fill in its first frame.
    int frames = 0;
    // True on the fourth check. Looking for the close button sooner could miss a record that is
    // still opening and end the loop early.
    if (!Await("MainMenu", "the track records", [&] { return ++frames > 3; })) return false;
    if (!Usable(records + "/Panel/closeButton")) return true;
    out_ << "Track record: " << Shown(records + "/Panel/trackNameText") << " " << Shown(records + "/Panel/timeText")
         << std::endl;
    if (!Press("MainMenu", records + "/Panel/closeButton")) return false;
  }
  return Fail("the screen \"MainMenu\" kept showing \"" + records + "\"");
}

// -------------------------------------------------------------------------- start-up, tutorial

bool FirstSession::NameEntryUnlessStored() {
  const std::string stored = StoredSettings::GetString(keys::kPlayerName, "");
  // A name of blanks only counts as no name, so "   " leads to the name entry. The unsigned char
  // parameter is needed because isspace is undefined for negative char values.
  if (stored.empty() || std::all_of(stored.begin(), stored.end(), [](unsigned char c) { return std::isspace(c); })) {
    return NameEntry();
  }
  out_ << "Name: " << stored << " (stored: no name entry, the start-up logs in)" << std::endl;
  return true;
}

// Types a name into the start screen and submits it. The field is clicked first so that the queued
// text has a focused field to go to.
bool FirstSession::NameEntry() {
  if (!Reach("Initial", "InitialCanvas/buttonGo")) return false;
  if (!Press("Initial", "InitialCanvas/inputFieldPlayerName")) return false;
  autoplay_.app_.input().QueueText("Autoplay");
  int frames = 0;
  // False on the first check and true on the second, which gives the game time to take the queued
  // text before the field is read and the button pressed.
  if (!Await("Initial", "the typed name", [&] { return frames++ == 1; })) return false;
  out_ << "Name: " << Shown("InitialCanvas/inputFieldPlayerName/Text") << std::endl;
  return Press("Initial", "InitialCanvas/buttonGo");
}

// Waits until the session has a user. Later steps use user() without a null check and rely on this
// one having succeeded.
bool FirstSession::LoginStep() {
  bool retried = false;
  if (!Await("Initial", "the login's answer", [&] {
        if (DuelSession::Instance().user()) return true;
        // The error view: Retry once, as a player would.
        if (!retried && Usable("InitialCanvas/errorView/Retry")) {
          out_ << "Start-up: " << Shown("InitialCanvas/errorView/Message") << " Retry" << std::endl;
          // Set before the click, so the retry happens once even though this condition runs on
          // every check. If the error view comes back, the wait simply runs out and the step
          // fails.
          retried = true;
          autoplay_.Click("InitialCanvas/errorView/Retry");
        }
        return false;
      })) {
    return false;
  }
  out_ << "Logged in as " << DuelSession::Instance().user()->displayname() << std::endl;
  return true;
}

// The part that the tutorial and the tour duel share: two races, the noted result, then the
// results screen. It returns with the rewards button usable, which is where PressRewards and the
// rematch offer carry on.
bool FirstSession::RacesToResults() {
  if (!autoplay_.PlayRaces(2)) return false;
  if (!autoplay_.NoteDuelResult()) return false;
  // The results screen is shown once its buttons have come in.
  if (!AwaitWidget("DuelResults", "DuelResultsCanvas/buttonRewards")) return false;
  out_ << "Screen: DuelResults" << std::endl;
  return NoteScreen("DuelResults");
}

bool FirstSession::TutorialDuel() {
  // Nothing is pressed to get here, as the game goes from the login to the tutorial by itself. In
  // each duel or race driven here BeginDuel comes before WaitForTrackScene; keep that order.
  autoplay_.BeginDuel();
  if (!autoplay_.WaitForTrackScene()) return false;
  out_ << "Screen: " << ActiveScene() << " (the tutorial duel)" << std::endl;
  if (!NoteScreen(ActiveScene())) return false;
  if (!RacesToResults()) return false;
  if (!autoplay_.PressRewards()) return false;
  // The results screen reports the tutorial done.
  return Await("DuelResults", "the report that the tutorial is done",
               [] { return DuelSession::Instance().user()->basictutorialdone(); });
}

// Pages through the rewards until their canvas is gone. It does not wait for the screen that
// follows; the callers do.
bool FirstSession::LeaveRewardsPages() {
  out_ << "Screen: Rewards (money " << Shown("RewardsCanvas/panelMoney/textMoneyTotal") << ")" << std::endl;
  if (!NoteScreen("Rewards")) return false;
  std::string lastPage;
  // At most one press a page (three pages when won), and one more if a press came too early.
  for (int presses = 0; presses < 6; ++presses) {
    // Ends when the next button can be pressed, or when both the Duel scene and the rewards canvas
    // are gone. While Duel is still loaded a missing canvas does not count as having left, since
    // the rewards may not have appeared yet.
    if (!Await("Rewards", "\"RewardsCanvas/buttonNext\" or the next screen", [] {
          return !SceneLoaded("Duel") && !engine::UiDriver::Find("RewardsCanvas") ? true
                                                                                  : Usable("RewardsCanvas/buttonNext");
        })) {
      return false;
    }
    if (!engine::UiDriver::Find("RewardsCanvas")) return true;
    const std::string page = Shown("RewardsCanvas/textProgress");
    // A press that came too early leaves the same page up, and comparing the progress text keeps
    // that page from being printed twice.
    if (page != lastPage) {
      out_ << "Rewards page " << page << ": " << Shown("RewardsCanvas/buttonNext") << std::endl;
      lastPage = page;
    }
    if (!autoplay_.Click("RewardsCanvas/buttonNext")) return Fail(autoplay_.failure_);
    // The page slides in: its button is pressed once it shows again.
    int frames = 0;
    // Allows 21 checks for the slide, but stops at once when the canvas goes away, which is how
    // the last page ends. With three pages, the third press leads to the return below.
    if (!Await("Rewards", "the next page", [&] { return ++frames > 20 || !engine::UiDriver::Find("RewardsCanvas"); })) {
      return false;
    }
    if (!engine::UiDriver::Find("RewardsCanvas")) return true;
  }
  return Fail("the screen \"Rewards\" stayed after LEAVE (\"RewardsCanvas/buttonNext\")");
}

bool FirstSession::TutorialRewards() {
  if (!LeaveRewardsPages()) return false;
  return BackAtMainMenu();
}

bool FirstSession::MainMenuAndDailyReward() {
  const std::string panel = "MainMenuCanvas/dailyRewards";
  // Checked without a wait, because the step before, or Resume, has already been through
  // BackAtMainMenu. A menu without the offer fails the step at once.
  if (!Usable(panel + "/claimRewardButton")) {
    return Fail("the screen \"MainMenu\" never showed \"" + panel + "/claimRewardButton\" (no daily reward offered)");
  }
  out_ << "Screen: DailyReward (" << Shown(panel + "/subtitle") << ")" << std::endl;
  if (!NoteScreen("DailyReward")) return false;
  // A snapshot from before the claim. The user is fetched anew afterwards, and the difference is
  // the reward: 500 before and 750 after prints 250.
  const std::shared_ptr<const UserDto> before = DuelSession::Instance().user();
  const int64_t moneyBefore = before ? before->money() : 0;
  if (!Press("MainMenu", panel + "/claimRewardButton")) return false;
  if (!Await("MainMenu", "the daily reward's claim", [&] { return !Usable(panel); })) return false;
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  out_ << fmt::format("Daily reward claimed: {} money; the menu shows money {}", user->money() - moneyBefore,
                      Shown("MainMenuCanvas/balances/moneyText"))
       << std::endl;
  // BackAtMainMenu left any track records alone while the daily reward was open, so they are
  // closed now.
  return CloseTrackRecords();
}

// ---------------------------------------------------------------------------------- the duel

bool FirstSession::TourDuel() {
  if (!Press("MainMenu", "MainMenuCanvas/RaceButton")) return false;
  if (!Reach("Tournaments", "TournamentCard0")) return false;
  autoplay_.BeginDuel();
  if (!autoplay_.SelectTour()) return false;
  out_ << "Screen: Duel" << std::endl;
  if (!NoteScreen("Duel")) return false;
  if (!autoplay_.WaitForTrackScene()) return false;
  out_ << "Screen: " << ActiveScene() << std::endl;
  if (!NoteScreen(ActiveScene())) return false;
  return RacesToResults();
}

// Takes the rematch if the opponent offers one. Either way the step ends at the duel results, from
// which DuelRewards goes on.
bool FirstSession::RematchOffer() {
  const std::string button = "DuelResultsCanvas/buttonRematch";
  // The offer runs once the button is shown: the opponent asks, or leaves.
  std::string text;
  // The three answers are matched word for word, so a change to the button's wording in the game
  // must be made here too. `text` keeps the answer that ended the wait, and the choice below uses
  // that rather than a later reading.
  if (!Await("DuelResults", "the opponent's answer on \"" + button + "\"", [&] {
        text = Shown(button);
        return text == "Opponent wants a rematch!" || text == "Opponent left" || text == "Not enough money";
      })) {
    return false;
  }
  out_ << "Rematch: " << text << std::endl;
  // An opponent who left, or too little money, is a normal outcome and not a failure.
  if (text != "Opponent wants a rematch!") return true;
  if (!Press("DuelResults", button)) return false;
  out_ << "Rematch: " << Shown(button) << std::endl;
  // "Rematch in 5" ... then the duel screen with the same opponent.
  if (!Await("DuelResults", "the rematch countdown", [] { return ActiveScene() == "Duel"; }, 60 * 10)) return false;
  out_ << "Screen: Duel (rematch)" << std::endl;
  if (!NoteScreen("Duel")) return false;
  autoplay_.BeginDuel();
  if (!autoplay_.WaitForTrackScene()) return false;
  if (!autoplay_.PlayRaces(2)) return false;
  if (!autoplay_.NoteDuelResult()) return false;
  out_ << "Screen: DuelResults (rematch)" << std::endl;
  return true;
}

bool FirstSession::DuelRewards() {
  if (!autoplay_.PressRewards()) return false;
  if (!LeaveRewardsPages()) return false;
  // Every so many leaves an advert plays before the menu.
  bool advertShown = false;
  // The condition also watches for the advert while it waits for the menu. The flag keeps the
  // advert from being printed on each check it is seen.
  if (!Await("MainMenu", "\"MainMenuCanvas/RaceButton\"", [&] {
        if (!advertShown && engine::UiDriver::Find("Advert")) {
          advertShown = true;
          out_ << "Screen: Advert" << std::endl;
        }
        return ActiveScene() == "MainMenu" && Usable("MainMenuCanvas/RaceButton");
      })) {
    return false;
  }
  return BackAtMainMenu();
}

// ------------------------------------------------------------------------- spending the money

bool FirstSession::ShopStep() {
  if (!Press("MainMenu", "MainMenuCanvas/ShopButton")) return false;
  // Reads the labels at each call, so the same lambda gives the balances before and after a
  // purchase.
  auto balances = [] {
    return fmt::format("money {}, tokens {}", Shown("ShopCanvas/balances/moneyText"),
                       Shown("ShopCanvas/balances/tokensText"));
  };
  // The cards are filled once the shop and the store's prices are there.
  if (!Await("Shop", "the prices on \"ShopCanvas/CashCard1\" and \"ShopCanvas/TokenCard1\"", [] {
        return Usable("ShopCanvas/CashCard1") && Shown("ShopCanvas/CashCard1/buttonAmount") != "0" &&
               Usable("ShopCanvas/TokenCard1") && Shown("ShopCanvas/TokenCard1/buttonAmount") != "0";
      })) {
    return false;
  }
  if (!Reach("Shop", "ShopCanvas/CashCard1", balances())) return false;

  // Money for tokens: the card, then OK in the confirmation.
  const std::shared_ptr<const UserDto> start = DuelSession::Instance().user();
  const int64_t money = start->money();
  // Read before the press, so the purchase line quotes the card as it was offered.
  const std::string cashAmount = Shown("ShopCanvas/CashCard1/cardAmount");
  const std::string cashPrice = Shown("ShopCanvas/CashCard1/buttonAmount");
  if (!Press("Shop", "ShopCanvas/CashCard1")) return false;
  if (!Press("Shop", "ShopCanvas/popUpConfirmation/okButton")) return false;
  // Waits for both the session and the label. The user's balance may change before the label is
  // redrawn, and printing then would show the old amount. The label has to be plain digits: 1500
  // must read "1500".
  if (!Await("Shop", "the money pack's answer", [&] {
        const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
        return user->money() != money && Shown("ShopCanvas/balances/moneyText") == std::to_string(user->money());
      })) {
    return false;
  }
  out_ << "Purchase: " << cashAmount << " for " << cashPrice << " tokens; the shop shows " << balances() << std::endl;

  // Tokens from the platform's store.
  const int64_t tokensNow = DuelSession::Instance().user()->tokens();
  const std::string tokenAmount = Shown("ShopCanvas/TokenCard1/cardAmount");
  const std::string tokenPrice = Shown("ShopCanvas/TokenCard1/buttonAmount");
  // This card needs no press on okButton, unlike the money card above.
  if (!Press("Shop", "ShopCanvas/TokenCard1")) return false;
  if (!Await("Shop", "the token pack's credit", [&] {
        const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
        return user->tokens() != tokensNow && Shown("ShopCanvas/balances/tokensText") == std::to_string(user->tokens());
      })) {
    return false;
  }
  out_ << "Purchase: " << tokenAmount << " tokens for " << tokenPrice << " in the store; the shop shows "
       << balances() << std::endl;
  if (!Press("Shop", "ShopCanvas/exitButton")) return false;
  return BackAtMainMenu();
}

// Buys one upgrade on the first part that allows it, then visits each tab to print its state.
bool FirstSession::UpgradeStep() {
  if (!Press("MainMenu", "MainMenuCanvas/UpgradeButton")) return false;
  auto part = [] {
    return fmt::format("{} level {}, blueprints {}", Shown("UpgradeCanvas/partPanel/upgradeTypeText"),
                       Shown("UpgradeCanvas/partPanel/levelText"), Shown("UpgradeCanvas/partPanel/blueprintsText"));
  };
  // The part's texts are filled once the screen has the player's car.
  auto loaded = [] {
    const std::string blueprints = Shown("UpgradeCanvas/partPanel/blueprintsText");
    // Text ending in "/0" has no required count yet. The slash is part of the test, so "0/0" is
    // still loading while "3/10" is ready.
    return !blueprints.empty() && !blueprints.ends_with("/0");
  };
  if (!Await("Upgrade", "the part's blueprints on \"UpgradeCanvas/partPanel/blueprintsText\"", loaded)) return false;
  // The first part the player has the blueprints and the money for, in the order of the tabs.
  const char* tabs[] = {"suspensionsButton", "engineButton", "gearboxButton"};
  // The part already on screen is tried before any tab is pressed. After the third tab `tab` is 3,
  // and if the button is still not usable the step fails.
  for (size_t tab = 0; !Usable("UpgradeCanvas/upgradeButton"); ++tab) {
    if (tab == std::size(tabs)) {
      return Fail("the screen \"Upgrade\" never showed \"UpgradeCanvas/upgradeButton\" on any part (" + part() + ")");
    }
    if (!Press("Upgrade", std::string("UpgradeCanvas/partButtons/") + tabs[tab])) return false;
    int frames = 0;
    // The old tab's texts would pass loaded() at once, so it is not asked until more than 30
    // checks have gone by.
    if (!Await("Upgrade", "the tab's texts", [&] { return ++frames > 30 && loaded(); })) return false;
  }
  if (!Reach("Upgrade", "UpgradeCanvas/upgradeButton",
             fmt::format("money {}, {}", Shown("UpgradeCanvas/balances/moneyText"), part()))) {
    return false;
  }
  // Level, price and name are taken before the press. The old level is also what the wait below
  // compares with to see that the upgrade went through.
  const std::string level = Shown("UpgradeCanvas/partPanel/levelText");
  const std::string price = Shown("UpgradeCanvas/upgradePriceText");
  const std::string name = Shown("UpgradeCanvas/partPanel/upgradeTypeText");
  if (!Press("Upgrade", "UpgradeCanvas/upgradeButton")) return false;
  if (!Await("Upgrade", "the upgrade's answer on \"UpgradeCanvas/partPanel/levelText\"",
             [&] { return Shown("UpgradeCanvas/partPanel/levelText") != level; })) {
    return false;
  }
  std::string cost = price;
  // The price label can hold line breaks, which become spaces to keep the purchase on one printed
  // line.
  for (char& c : cost) c = c == '\n' ? ' ' : c;
  out_ << "Purchase: " << name << " level " << Shown("UpgradeCanvas/partPanel/levelText") << " (" << cost
       << "); the screen shows money " << Shown("UpgradeCanvas/balances/moneyText") << std::endl;
  // Every part's tab, as the screen shows it now.
  for (const char* tab : {"suspensionsButton", "engineButton", "gearboxButton"}) {
    if (!Press("Upgrade", std::string("UpgradeCanvas/partButtons/") + tab)) return false;
    int frames = 0;
    if (!Await("Upgrade", "the tab's texts", [&] { return ++frames > 30; })) return false;
    out_ << "Upgrade: " << part() << std::endl;
  }
  if (!Press("Upgrade", "UpgradeCanvas/backButton")) return false;
  return BackAtMainMenu();
}

bool FirstSession::CustomizeStep() {
  if (!Press("MainMenu", "MainMenuCanvas/CustomizeButton")) return false;
  const std::string root = "CustomizeCanvas/";
  // The buttons may be there behind the loading view, so the wait also asks for that view to be
  // gone.
  if (!Await("Customize", "the end of \"" + root + "loadingView\"", [&] {
        return ActiveScene() == "Customize" && Usable(root + "nextButton") && !Usable(root + "loadingView");
      })) {
    return false;
  }
  if (!Reach("Customize", root + "nextButton", "skin " + Shown(root + "skinPanel/skinName"))) return false;
  // The next skin that is for sale; in a restarted session also one bought before the restart
  // and not yet put on.
  const bool takeOwned = !from_.empty();
  // The unlock button marks a skin for sale. The apply button marks one that is owned but not
  // worn, and it counts only in a resumed session.
  auto found = [&] {
    return Usable(root + "skinPanel/unlockButton") || (takeOwned && Usable(root + "skinPanel/applyButton"));
  };
  // The skin shown first is tested before any browsing. After nine presses without a match the
  // step fails.
  for (int browsed = 0; !found(); ++browsed) {
    if (browsed > 8) return Fail("the screen \"Customize\" never showed \"" + root + "skinPanel/unlockButton\"");
    if (!Press("Customize", root + "nextButton")) return false;
    int frames = 0;
    // Gives the skin panel 11 checks to change, so found() does not judge the new skin by the
    // previous one's buttons.
    if (!Await("Customize", "the next skin", [&] { return ++frames > 10; })) return false;
  }
  const std::string skin = Shown(root + "skinPanel/skinName");
  if (Usable(root + "skinPanel/unlockButton")) {
    const std::string price = Shown(root + "skinPanel/price/skinPriceText");
    if (!Press("Customize", root + "skinPanel/unlockButton")) return false;
    // The apply button takes the unlock button's place once the skin is owned, so waiting for it
    // confirms the purchase before the money is printed.
    if (!AwaitWidget("Customize", root + "skinPanel/applyButton")) return false;
    out_ << "Purchase: skin " << skin << " for " << price << " money; the screen shows money "
         << Shown(root + "balances/moneyText") << std::endl;
  } else {
    out_ << "Skin owned: " << skin << " (bought before the restart); the screen shows money "
         << Shown(root + "balances/moneyText") << std::endl;
  }
  if (!Press("Customize", root + "skinPanel/applyButton")) return false;
  if (!AwaitWidget("Customize", root + "skinPanel/usingSkin")) return false;
  out_ << "Skin applied: " << skin << " (" << Shown(root + "skinPanel/usingSkin") << ")" << std::endl;
  if (!Press("Customize", root + "exitButton")) return false;
  return BackAtMainMenu();
}

// ---------------------------------------------------------------------------- looking around

bool FirstSession::LeaderBoardStep() {
  if (!Press("MainMenu", "MainMenuCanvas/LeaderBoardButton")) return false;
  const std::string root = "LeaderBoardCanvas/";
  if (!Reach("LeaderBoard", root + "backButton")) return false;
  for (const char* tab : {"worldTab", "countryTab", "regionTab", "cityTab", "friendsTab"}) {
    if (!Press("LeaderBoard", root + "tabs/" + tab)) return false;
    // The page is asked for a moment after the tab changes; it is there once the loading panel
    // has come and gone (the friends tab asks nothing).
    int frames = 0;
    // An error ends the wait early. Otherwise the loading panel must be hidden after more than 45
    // checks, because before the request goes out it is hidden too and would look like a finished
    // page.
    if (!Await("LeaderBoard", std::string("the rows of ") + tab, [&] {
          if (Usable(root + "errorPanel")) return true;
          return ++frames > 45 && !Usable(root + "loadingPanel");
        })) {
      return false;
    }
    // The wait above succeeds on an error as well, so the two outcomes are separated here.
    if (Usable(root + "errorPanel")) {
      return Fail("the screen \"LeaderBoard\" showed its error on " + std::string(tab) + ": " +
                  Shown(root + "errorPanel/message"));
    }
    // An empty friends list shows a text instead of rows, and that text is printed. Otherwise the
    // visible rows are counted, and zero rows is not a failure.
    const std::string rows = Usable(root + "noFriendsText") ? Shown(root + "noFriendsText")
                                                              : fmt::format("{} rows", ShownChildren(root + "scrollRect/rootPanel"));
    out_ << "Leaderboard " << Shown(std::string(root) + "tabs/" + tab) << ": " << rows << std::endl;
  }
  if (!Press("LeaderBoard", root + "backButton")) return false;
  return BackAtMainMenu();
}

// Opens the settings but does not switch to the account page; PickMode and Logout press that
// button themselves.
bool FirstSession::OpenSettingsAccount() {
  if (!Press("MainMenu", "MainMenuCanvas/SettingsButton")) return false;
  return Reach("Settings", "SettingsCanvas/backButton");
}

// Chooses a mode in the account page's dropdown. The settings must already be open, and they stay
// open for the caller to close.
bool FirstSession::PickMode(const std::string& mode) {
  const std::string root = "SettingsCanvas/";
  if (!Press("Settings", root + "navigation/accountButton")) return false;
  if (!AwaitWidget("Settings", root + "accountPanel/modeDropdown")) return false;
  out_ << "Settings account: " << Shown(root + "accountPanel/textVersion") << ", name "
       << Shown(root + "accountPanel/textUsername") << std::endl;
  if (!Press("Settings", root + "accountPanel/modeDropdown")) return false;
  // An item's name holds its position and its label, so the order of the entries is fixed here: 1
  // for the local mode, 0 for any other.
  const std::string item = "Dropdown List/Item " + std::string(mode == kLocalMode ? "1" : "0") + ": " + mode;
  if (!Press("Settings", item)) return false;
  // The label has to show the new mode before the stored value is printed.
  if (!Await("Settings", "the mode \"" + mode + "\" in \"modeDropdown\"",
             [&] { return Shown(root + "accountPanel/modeDropdown/label") == mode; })) {
    return false;
  }
  out_ << "Settings: mode " << mode << " (stored " << StoredSettings::GetString(keys::kGameMode, "") << ")"
       << std::endl;
  return true;
}

bool FirstSession::SettingsToLocal() {
  if (!OpenSettingsAccount()) return false;
  const std::string root = "SettingsCanvas/";
  // Graphics: the quality High; sound: the sound off.
  if (!Press("Settings", root + "graphicsPanel/highButton")) return false;
  if (!Press("Settings", root + "navigation/soundButton")) return false;
  if (!Press("Settings", root + "soundPanel/soundToggle")) return false;
  // Prints what was stored and not what was pressed; a missing key counts as on.
  out_ << "Settings: quality High chosen, sound " << (StoredSettings::GetInt(keys::kSound, 1) ? "on" : "off")
       << std::endl;
  // The local race and the replay history both need this mode: with it the race button opens
  // TrackSelect, where TourDuel found the tournaments.
  if (!PickMode(std::string(kLocalMode))) return false;
  if (!Press("Settings", root + "backButton")) return false;
  if (!Await("Settings", "its closing", [] { return !SceneLoaded("Settings"); })) return false;
  // The quality is stored a moment after it is applied.
  int frames = 0;
  if (!Await("MainMenu", "the stored quality", [&] { return ++frames > 30; })) return false;
  out_ << "Settings: quality " << StoredSettings::GetString(keys::kQuality, "") << " stored" << std::endl;
  return BackAtMainMenu();
}

bool FirstSession::LocalRace() {
  if (!Press("MainMenu", "MainMenuCanvas/RaceButton")) return false;
  // The first track's button (each is named by its track scene).
  const std::string container = "TrackSelectCanvas/buttonContainer";
  // Once this has seen a shown child the container exists, so the Find below can be dereferenced.
  if (!Await("TrackSelect", "a track button in \"" + container + "\"", [&] { return ShownChildren(container) > 0; })) {
    return false;
  }
  const engine::Transform& list = engine::UiDriver::Find(container)->transform();
  std::string button;
  // Takes the first child that is active and skips hidden ones. The loop stops as soon as `button`
  // has a path.
  for (int i = 0; i < list.childCount() && button.empty(); ++i) {
    if (list.GetChild(i).gameObject().activeSelf()) button = container + "/" + list.GetChild(i).gameObject().name();
  }
  if (!Reach("TrackSelect", button, Shown(button))) return false;
  if (!Press("TrackSelect", button)) return false;
  autoplay_.BeginDuel();
  if (!autoplay_.WaitForTrackScene()) return false;
  out_ << "Screen: " << ActiveScene() << " (Local)" << std::endl;
  if (!NoteScreen(ActiveScene() + " Local")) return false;
  if (!autoplay_.PlayRaces(1)) return false;
  // The finished race must have left a saved replay; having no recorder or no replay fails the
  // step. A time of 83.456 prints as 83.46 s.
  const ReplayRecorder* recorder = ReplayRecorder::Latest();
  if (!recorder || !recorder->savedReplay) return Fail("the Local race saved no run");
  out_ << fmt::format("Local run saved: {:.2f} s", recorder->savedReplay->time) << std::endl;
  // Leaving: the HUD's settings, Leave, Exit.
  if (!Press(ActiveScene(), "RaceUICanvas/settingsButton")) return false;
  if (!Press(ActiveScene(), "settingsSoundPanel/LeaveMenu")) return false;
  if (!Press(ActiveScene(), "settingsLeavePanel/Exit")) return false;
  return BackAtMainMenu();
}

// Opens the newest-row slot Row0 and watches that run to its end. It needs the local mode and at
// least one saved run, which the two steps before it provide.
bool FirstSession::ReplayHistoryStep() {
  if (!Press("MainMenu", "MainMenuCanvas/RaceButton")) return false;
  if (!Press("TrackSelect", "TrackSelectCanvas/replaysButton")) return false;
  const std::string row = "rootPanel/Row0";
  if (!Reach("ReplayHistory", row + "/Watch")) return false;
  out_ << "Replay history: " << Shown(row + "/Number") << " " << Shown(row + "/TrackName") << " "
       << Shown(row + "/LapTime") << " " << Shown(row + "/Player") << " " << Shown(row + "/Lead") << std::endl;
  if (!Press("ReplayHistory", row + "/Watch")) return false;
  // The track's scene name is not known in advance, so the race and its timer are awaited instead.
  // The name is read only after that, when the track is the active scene.
  if (!Await("ReplayHistory", "the watched run's track scene",
             [] { return Race::Latest() != nullptr && RaceTimer::Latest() != nullptr; })) {
    return false;
  }
  const std::string scene = ActiveScene();
  out_ << "Screen: " << scene << " (watching)" << std::endl;
  if (!NoteScreen(scene + " watching")) return false;
  // The run is watched to its end, then "Done watching".
  if (!Await(scene, "the end of the watched run", [] {
        const RaceTimer* timer = RaceTimer::Latest();
        // inProgress alone cannot tell a run that has ended from one that has not begun, so
        // raceStarted is asked as well.
        return timer && timer->raceStarted && !timer->inProgress;
      }, 60 * 400)) {
    return false;
  }
  out_ << "Watched: " << Shown("RaceUICanvas/timeText") << std::endl;
  if (!Press(scene, "RaceUICanvas/watchNextReplay")) return false;
  return BackAtMainMenu();
}

// Goes back to the server mode that Run began with. It has to come after the replay history, which
// is reached through the local mode's track list.
bool FirstSession::SettingsToServer() {
  if (!OpenSettingsAccount()) return false;
  if (!PickMode(std::string(kServerMode))) return false;
  if (!Press("Settings", "SettingsCanvas/backButton")) return false;
  if (!Await("Settings", "its closing", [] { return !SceneLoaded("Settings"); })) return false;
  return BackAtMainMenu();
}

// The last step, and the only one after the login that does not end at the main menu or in a duel.
// Finding the start screen's button again is the proof that the logout worked.
bool FirstSession::Logout() {
  if (!OpenSettingsAccount()) return false;
  if (!Press("Settings", "SettingsCanvas/navigation/accountButton")) return false;
  if (!Press("Settings", "SettingsCanvas/accountPanel/logoutButton")) return false;
  if (!Reach("Initial", "InitialCanvas/buttonGo", "the name entry again")) return false;
  out_ << "Logged out: the name entry asks for a name" << std::endl;
  return true;
}

}  // namespace kolvex::app
