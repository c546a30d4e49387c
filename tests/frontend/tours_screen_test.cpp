// The tours screen: its cards' texts, lock and progress, the page it opens on, the scale of cards
// off centre, the checks before a duel (money, mobile data), the download of a tour's tracks
// (progress, failure, a screen reopened during it), the track preview, and a duel started from a
// card against the real devbackend.

#include "frontend/tours_screen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/asset_loader.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/screen_test_support.h"
#include "frontend/tour_card.h"
#include "frontend/track_preview.h"
#include "race/duel_session.h"

namespace kolvex {
namespace {

using kolvex_test::ActiveScene;
using kolvex_test::SceneLoaded;

// Cards are numbered by their place in the list, from 0, while server ids start at "1":
// CardPath(1, "nameText") gives "TournamentCard1/nameText", the name on the card of tour "2".
std::string CardPath(int card, const std::string& widget) {
  return "TournamentCard" + std::to_string(card) + "/" + widget;
}

// A path that finds nothing gives false just as an inactive object does, so a false answer alone
// does not prove that the widget exists.
bool Shown(const std::string& path) {
  const engine::GameObject* object = engine::UiDriver::Find(path);
  return object && object->activeInHierarchy();
}

// The text as set (with its markup), of a widget that may be hidden.
std::string RawText(const std::string& path) {
  // The search goes over the text components, hidden ones included, and rebuilds each one's path
  // from its parents.
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    const std::string& name = text->gameObject().name();
    // A quick filter before the parents are walked: the path has to end with the object's own
    // name.
    if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0)
      continue;
    // Compare the path's parent part too.
    const engine::GameObject* object = &text->gameObject();
    // The full path is put together from the widget up to the root, each parent's name going in
    // front.
    std::string full = object->name();
    for (const engine::GameObject* p = object->parent(); p; p = p->parent()) full = p->name() + "/" + full;
    // The wanted path may be the tail of the full one, but only from a whole name on:
    // "Card1/nameText" is refused within "TournamentCard1/nameText" because the character before
    // it is no slash. When both have the same length the first half of the "or" decides, so the
    // index never goes below 0.
    if (full.size() >= path.size() && full.compare(full.size() - path.size(), path.size(), path) == 0 &&
        (full.size() == path.size() || full[full.size() - path.size() - 1] == '/')) {
      return text->text();
    }
  }
  // A miss comes back as a readable marker, so a failed comparison prints the path that was not
  // found.
  return "<no text " + path + ">";
}

// Each pair in progress is a tour's server id and the trophies won in it. A tour left out gets no
// record at all, which is not the same as a record of 0: a later tour without a record is locked,
// one with a record of 0 is open.
UserDto Player(int money, int trophies, const std::vector<std::pair<std::string, int>>& progress) {
  UserDto user;
  user.set_displayname("Tester");
  user.set_money(money);
  user.set_trophies(trophies);
  for (const auto& [tour, won] : progress) {
    TourProgressDto* p = user.add_tourprogressdto();
    p->set_tourid(tour);
    p->set_trophies(won);
  }
  return user;
}

// Each test starts as a player with 500 money and an empty record for the first tour. The
// accessors look the screen up again on every call, because opening a scene builds new objects; a
// card pointer taken before OpenTours() must not be used after it.
class ToursScreenTest : public kolvex_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetPlayer(Player(500, 0, {{"1", 0}}));
  }
  // The session gets a copy of its own, so later changes to the argument do not reach it. The
  // tests call this before OpenTours(), since the page the list opens on is chosen from the player
  // at that time.
  void SetPlayer(const UserDto& user) { DuelSession::Instance().SetUser(std::make_shared<UserDto>(user)); }

  Tournaments* screen() { return engine::FindObjectOfType<Tournaments>(); }
  // Gives null when the screen is not loaded or the index is past the last card, so tests that go
  // on to use the pointer assert it first.
  TournamentCard* card(int i) {
    Tournaments* s = screen();
    return s && i < static_cast<int>(s->cards.size()) ? s->cards[static_cast<size_t>(i)].get() : nullptr;
  }
  engine::ScrollSnap* list() { return screen() ? screen()->scrollSnap.get() : nullptr; }
  // Opens the screen and lets the list settle on its first page.
  void OpenTours() {
    Open("Tournaments");
    PumpFrames(60);
  }
  // Goes through the real button, so the press counts only while the button is shown and takes
  // input. Tests that need a press on an off-centre card or a disabled button call
  // OnEntryFeeClicked() instead.
  void PressReady(int i) {
    engine::UiDriver ui(*app);
    ui.Click(CardPath(i, "unlockedButton/readyButton"));
  }
};

TEST(TourCardFormatTest, ShortNumbersGroupThousandsAndShortenLargeOnes) {
  // The cases sit on both sides of each limit. Below 10,000 the number is written out with
  // grouping, from 10,000 in whole thousands and from 10,000,000 in whole millions. The rest is
  // cut off, not rounded (99,999 gives "99K"), and what remains is grouped again, so 1,500,000
  // gives "1,500K".
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "0"},          {999, "999"},          {2'500, "2,500"},         {9'999, "9,999"},
      {10'000, "10K"},   {99'999, "99K"},       {100'000, "100K"},        {1'500'000, "1,500K"},
      {9'999'999, "9,999K"}, {10'000'000, "10M"}, {12'345'678, "12M"},    {99'999'999, "99M"},
      {100'000'000, "100M"}, {123'456'789, "123M"}, {2'000'000'000, "2,000M"}};
  for (const auto& [n, shown] : cases) EXPECT_EQ(TournamentCard::FormatShortNumber(n), shown) << n;
}

TEST_F(ToursScreenTest, EachCardShowsItsTourAndTheLockOfToursNotReachedYet) {
  // Only tour "1" has a record, so the other two cards show the locked state, with a progress of
  // 0.
  SetPlayer(Player(500, 40, {{"1", 100}}));
  OpenTours();
  ASSERT_TRUE(screen());
  EXPECT_EQ(engine::UiDriver::TextOf("topBar/userMoneyText"), "500");
  EXPECT_EQ(engine::UiDriver::TextOf("topBar/trophiesText"), "40");
  ASSERT_EQ(screen()->cards.size(), 3u);

  // The unlock text is compared for locked cards only, so it stays empty for the open one.
  struct Expected {
    std::string name, win, loss, progress, fee, prize;
    bool locked;
    std::string unlock;
  };
  // The player's 500 would pay the Pro Series fee exactly, so its lock comes from the missing
  // record and not from the money. In each row the prize is twice the fee.
  const std::vector<Expected> expected = {
      {"Rookie Cup", "30", "-10", "100/300", "ENTRY FEE: 100", "200", false, ""},
      {"Pro Series", "40", "-15", "0/600", "ENTRY FEE: 500", "1,000", true,
       "WIN 110 MORE  <sprite index=0>  TO UNLOCK"},
      {"Masters", "50", "-20", "0/1000", "ENTRY FEE: 2,000", "4,000", true,
       "WIN 410 MORE  <sprite index=0>  TO UNLOCK"}};
  for (int i = 0; i < 3; ++i) {
    const Expected& e = expected[static_cast<size_t>(i)];
    SCOPED_TRACE("card " + std::to_string(i));
    EXPECT_EQ(engine::UiDriver::TextOf(CardPath(i, "nameText")), e.name);
    EXPECT_EQ(engine::UiDriver::TextOf(CardPath(i, "winTrophiesText")), e.win);
    EXPECT_EQ(engine::UiDriver::TextOf(CardPath(i, "looseTrophiesText")), e.loss);
    EXPECT_EQ(engine::UiDriver::TextOf(CardPath(i, "progress/progressText")), e.progress);
    // RawText because the fee is part of the unlocked button's group, which a locked card does not
    // show.
    EXPECT_EQ(RawText(CardPath(i, "unlockedButton/entryFeeText")), e.fee);
    EXPECT_EQ(engine::UiDriver::TextOf(CardPath(i, "prizeText")), e.prize);
    EXPECT_EQ(card(i)->Locked(), e.locked);
    // The locked button, the ready button and the dark overlay have to agree with Locked(); a card
    // that switched only some of them would show a mixed state.
    EXPECT_EQ(Shown(CardPath(i, "lockedButton")), e.locked);
    EXPECT_EQ(Shown(CardPath(i, "unlockedButton/readyButton")), !e.locked);
    EXPECT_EQ(Shown(CardPath(i, "parentContainer/topDarkOverlay")), e.locked);
    if (e.locked) {
      // The expected string holds the sprite tag itself, so the text is read with its markup.
      EXPECT_EQ(RawText(CardPath(i, "unlockTrophiesText")), e.unlock);
      // The tag's icon is there to draw (without it the line shows a gap).
      const engine::Text* unlock = card(i)->unlockTrophiesText.get();
      ASSERT_TRUE(unlock);
      // The tag's index=0 picks the first entry of this list, so the list must hold the trophy
      // icon there.
      ASSERT_EQ(unlock->sprites.size(), 1u);
      ASSERT_TRUE(unlock->sprites[0]);
      EXPECT_EQ(unlock->sprites[0]->name, "IconTrophy");
    }
  }
  // The progress is the share of the target won (a third here), not 0 from a whole-number division.
  EXPECT_FLOAT_EQ(card(0)->progressImage->fillAmount(), 1.0f / 3.0f);
  EXPECT_EQ(ActiveScene(), "Tournaments");
}

// One card takes all the cases through SetData, without a reload. The tour's data is that of the
// first tour each time, so the index passed in is what makes a case the first tour or a later one.
TEST_F(ToursScreenTest, SetDataFillsProgressLockAndDownloadSizeFromItsInputs) {
  OpenTours();
  TournamentCard* c = card(0);
  ASSERT_TRUE(c);
  struct Case {
    const char* what;
    int index;
    int won;  // -1: no progress record
    int toComplete;
    std::vector<int64_t> sizes;
    float fill;
    bool locked;
    // A size of -1 means not measured and 0 means measured with nothing left to fetch; the two
    // lead to different presses later.
    int64_t downloadSize;
  };
  // The size is the entry at the card's index: {0, 7} at index 1 gives 7, while {0} has no entry
  // there and leaves -1. A win count past the target is held at a full bar: 450 of 300 would be
  // 1.5 and shows 1.
  const std::vector<Case> cases = {
      {"the first tour without a record", 0, -1, 300, {}, 0.0f, false, -1},
      {"a third won", 1, 100, 300, {0, 7}, 1.0f / 3.0f, false, 7},
      {"two thirds won", 1, 200, 300, {0}, 2.0f / 3.0f, false, -1},
      {"more than the target", 2, 450, 300, {0, 0, 0}, 1.0f, false, 0},
      {"a later tour without a record is locked", 2, -1, 300, {0, 0, 3}, 0.0f, true, 3},
  };
  for (const Case& k : cases) {
    // A copy, so the changed target stays out of the shared tour list.
    SerializedTour tour = Tours::Get().Item(0);
    tour.trophiesToComplete = k.toComplete;
    DuelSession::Instance().tourDownloadSizes = k.sizes;
    TourProgressDto progress;
    progress.set_tourid(tour.serverId);
    progress.set_trophies(k.won);
    // The card is reused, so without this reset the 7 of the second case could still stand in the
    // third, which expects -1.
    c->downloadSize = -1;
    // A won count of -1 passes a null record; the DTO filled above is then left unused.
    c->SetData(tour, 0, list(), k.index, k.won >= 0 ? &progress : nullptr, screen());
    EXPECT_FLOAT_EQ(c->progressImage->fillAmount(), k.fill) << k.what;
    EXPECT_EQ(c->Locked(), k.locked) << k.what;
    EXPECT_EQ(c->Maxed(), k.fill == 1.0f) << k.what;
    EXPECT_EQ(c->downloadSize, k.downloadSize) << k.what;
  }
}

// The choice is the last tour that has a record, is affordable and is not complete, and page 0
// when no tour qualifies.
TEST_F(ToursScreenTest, TheListOpensOnTheLastTourThePlayerCanEnter) {
  struct Case {
    const char* what;
    UserDto user;
    int page;
  };
  // The descriptions count tours by list position, the records name them by server id, so "tour 1
  // complete" is the record {"2", 600}, the full target of Pro Series. In the second case 1000
  // money pays the fee of 500 and Masters has no record, hence page 1. In the fifth, 50 is below
  // even the first fee of 100.
  const std::vector<Case> cases = {
      {"a new player", Player(500, 0, {{"1", 0}}), 0},
      {"tours 0 and 1 open and affordable, 2 locked", Player(1000, 200, {{"1", 50}, {"2", 10}}), 1},
      {"every tour open and affordable", Player(5000, 900, {{"1", 0}, {"2", 0}, {"3", 0}}), 2},
      {"tour 1 complete", Player(5000, 900, {{"1", 0}, {"2", 600}}), 0},
      {"nothing affordable", Player(50, 900, {{"1", 0}, {"2", 0}, {"3", 0}}), 0},
      {"no record at all", UserDto(), 0},
  };
  for (const Case& c : cases) {
    SetPlayer(c.user);
    // The screen is opened again for each player, since the list picks its page on opening.
    OpenTours();
    ASSERT_TRUE(screen()) << c.what;
    EXPECT_EQ(screen()->FindInitialPanel(), c.page) << c.what;
    // FindInitialPanel() gives the choice and CurrentPage() where the list came to rest; a right
    // choice that the list did not follow would fail here.
    EXPECT_EQ(list()->CurrentPage(), c.page) << c.what;
  }
}

TEST_F(ToursScreenTest, ACardScalesWithItsDistanceFromTheCentre) {
  OpenTours();
  TournamentCard* c = card(0);
  ASSERT_TRUE(c && c->cardWidth > 0);
  const float centre = c->scrollCenterPositionX;
  // The card stays where it is; the centre it measures from moves.
  const float x = c->transform().position().x;
  // Each card width of distance takes 0.2 off the scale, to either side alike: half a width gives
  // 0.9, two widths give 0.6, and -1 gives the same 0.8 as 1.
  const std::vector<std::pair<float, float>> cases = {
      {0, 1.0f}, {0.5f, 0.9f}, {1, 0.8f}, {2, 0.6f}, {-1, 0.8f}};
  for (const auto& [widths, scale] : cases) {
    c->scrollCenterPositionX = x + widths * c->cardWidth;
    PumpFrames(1);
    EXPECT_NEAR(c->transform().localScale().x, scale, 1e-4f) << widths << " card widths off";
  }
  // A card that does not know its width yet keeps its scale.
  c->scrollCenterPositionX = centre;
  // Distance is counted in card widths, so a width of 0 gives no measure. The scale of 0.5 set
  // next is not what a card at the centre would get, so reading it back shows that the frame left
  // it alone.
  c->cardWidth = 0;
  c->transform().SetLocalScale(engine::Vector3(0.5f));
  PumpFrames(1);
  EXPECT_FLOAT_EQ(c->transform().localScale().x, 0.5f);
}

TEST_F(ToursScreenTest, TheCentredCardsPicturesPanAfterThreeSeconds) {
  OpenTours();
  TournamentCard* c = card(0);
  ASSERT_TRUE(c && c->imageScrollRect);
  EXPECT_TRUE(c->slideshowScheduled);
  EXPECT_FALSE(c->slideshowRunning);
  // The timer was started somewhere within OpenTours(), so a whole delay counted from here is sure
  // to pass it. At 0.02 seconds a frame, three seconds are 150 frames, and 2 more give the start
  // itself time to happen.
  PumpFrames(static_cast<int>(TournamentCard::AnimationDelaySeconds / 0.02f) + 2);
  ASSERT_TRUE(c->slideshowRunning);
  const engine::Vector2 before = c->imageScrollRect->normalizedPosition();
  PumpFrames(10);
  const engine::Vector2 after = c->imageScrollRect->normalizedPosition();
  // The picture moves by one fixed step a frame on both axes, so ten frames make ten steps.
  EXPECT_NEAR(after.x - before.x, 10 * TournamentCard::TrackImageScrollStep, 1e-5f);
  EXPECT_NEAR(after.y - before.y, 10 * TournamentCard::TrackImageScrollStep, 1e-5f);
  EXPECT_FALSE(card(1)->slideshowRunning) << "only the centred card pans";
}

TEST_F(ToursScreenTest, WithTooLittleMoneyTheNoMoneyPanelShowsAndNothingStarts) {
  // One short of the first tour's fee of 100, the nearest amount that has to be refused.
  SetPlayer(Player(99, 0, {{"1", 0}}));
  // With every size known to be 0 no download can hold the press up, so the money check is what
  // stops it.
  DuelSession::Instance().tourDownloadSizes = {0, 0, 0};
  OpenTours();
  PressReady(0);
  EXPECT_TRUE(Shown("noMoneyPanel"));
  // The tour must not be selected either: a refused press leaves the session as it was.
  EXPECT_EQ(DuelSession::Instance().tourState, TourSelectionState::None);
  engine::UiDriver ui(*app);
  ui.Click("noMoneyPanel/closeButton");
  EXPECT_FALSE(Shown("noMoneyPanel"));
  PumpFrames(2);
  EXPECT_EQ(ActiveScene(), "Tournaments");
}

TEST_F(ToursScreenTest, OffWiFiTheFirstPressWarnsOnceAndTheNextGoesOn) {
  // The device is replaced before the screen opens, so the press finds a mobile connection.
  platform::Services::SetDevice(std::make_shared<kolvex_test::NetworkDevice>(
      platform::NetworkReachability::ReachableViaCarrierDataNetwork));
  // Sizes of 0 leave the network warning as the one thing between the press and the duel.
  DuelSession::Instance().tourDownloadSizes = {0, 0, 0};
  OpenTours();
  PressReady(0);
  ASSERT_TRUE(Shown("networkPanel"));
  EXPECT_EQ(engine::UiDriver::TextOf("networkPanel/errorText"),
            "You are not on Wi-Fi: tracks may download over mobile data.");
  EXPECT_EQ(DuelSession::Instance().tourState, TourSelectionState::None);
  engine::UiDriver ui(*app);
  ui.Click("networkPanel/closeButton");
  EXPECT_FALSE(Shown("networkPanel"));
  // The network is still mobile here; the press goes through because the warning has been given.
  PressReady(0);
  EXPECT_FALSE(Shown("networkPanel")) << "once per run";
  EXPECT_EQ(DuelSession::Instance().tourState, TourSelectionState::TourSelected);
  EXPECT_EQ(DuelSession::Instance().activeTour.serverId, "1");
  PumpFrames(2);
  EXPECT_EQ(ActiveScene(), "Duel");
}

TEST_F(ToursScreenTest, ASwipeOverACardOrItsPictureTurnsThePage) {
  // Where a player swipes on the centred card: its picture (the slideshow's view, which must
  // not take the drag for itself) and its lower part.
  for (const char* widget : {"parentContainer", "progress"}) {
    SCOPED_TRACE(widget);
    // Opened again for each widget, so the second swipe starts from page 0 as well.
    OpenTours();
    ASSERT_EQ(list()->CurrentPage(), 0);
    const engine::Vector2 picture = card(0)->imageScrollRect->normalizedPosition();
    engine::UiDriver ui(*app);
    // The drag goes 500 to the left, which brings in the next card; the frames after it let the
    // list snap to that page.
    ui.Drag(CardPath(0, widget), {-500, 0}, 10);
    PumpFrames(60);
    EXPECT_EQ(list()->CurrentPage(), 1);
    // The slideshow alone moves the picture (it runs only on the centred card, which this was).
    const engine::Vector2 after = card(0)->imageScrollRect->normalizedPosition();
    // Only a lower limit is checked, because the slideshow may have moved the picture on in the
    // meantime. The small tolerance is for float rounding.
    EXPECT_GE(after.x, picture.x - 1e-4f) << "not dragged back";
  }
}

TEST_F(ToursScreenTest, ACardOffCentreTurnsTheListToItFirst) {
  // Every tour is open and affordable for this player, so the list opens on the last one and card
  // 0 starts off centre.
  SetPlayer(Player(5000, 900, {{"1", 0}, {"2", 0}, {"3", 0}}));
  DuelSession::Instance().tourDownloadSizes = {0, 0, 0};
  OpenTours();
  ASSERT_EQ(list()->CurrentPage(), 2);
  // Called directly, as card 0 is two pages away from the centre. This first call only turns the
  // list, so no tour may be selected yet; the press after the turn selects it.
  card(0)->OnEntryFeeClicked();
  EXPECT_EQ(DuelSession::Instance().tourState, TourSelectionState::None);
  PumpFrames(60);
  EXPECT_EQ(list()->CurrentPage(), 0);
  PressReady(0);
  EXPECT_EQ(DuelSession::Instance().activeTour.serverId, "1");
  EXPECT_EQ(ActiveScene(), "Duel");
}

TEST_F(ToursScreenTest, UnmeasuredSizesCheckTheContentFirstThenThePlayerPressesAgain) {
  OpenTours();
  // This test sets no sizes, so the card starts unmeasured and the press has to find the size out.
  ASSERT_EQ(card(0)->downloadSize, -1);
  engine::LogCapture log;
  PressReady(0);
  EXPECT_TRUE(TournamentCard::downloadInProgress);
  // The press starts the check and nothing else; the duel has to wait for a second press.
  EXPECT_NE(ActiveScene(), "Duel");
  EXPECT_FALSE(card(0)->readyButton->interactable());
  // The label is tinted along with the disabled button, so both look switched off.
  EXPECT_EQ(card(0)->readyButtonText->color(), card(0)->buttonsOverlayColor);
  ASSERT_TRUE(PumpUntil([] { return !TournamentCard::downloadInProgress; }));
  // The flag clears when the download ends; one more frame lets the card take in the result and
  // switch its button back on.
  PumpFrames(1);
  EXPECT_TRUE(log.Contains("Scenes downloaded")) << log.Text();
  EXPECT_EQ(card(0)->downloadSize, 0);
  // The session's list grows just far enough to hold this card's entry, so the later tours are
  // still unmeasured.
  EXPECT_EQ(DuelSession::Instance().tourDownloadSizes, (std::vector<int64_t>{0}));
  EXPECT_TRUE(card(0)->readyButton->interactable());
  EXPECT_TRUE(Shown(CardPath(0, "unlockedButton/entryFeeText")));
  PressReady(0);
  PumpFrames(2);
  EXPECT_EQ(ActiveScene(), "Duel");
}

// Runs the same screen on a scripted content source, which hands out a track at a fixed rate, can
// be told to fail, and counts the downloads of each path.
class ToursDownloadTest : public ToursScreenTest {
 protected:
  void SetUp() override {
    ToursScreenTest::SetUp();
    // The member has its value before SetUp runs, although it is declared further down. The test
    // and the loader share the source, so a test can still script a failure or read the counts
    // later.
    engine::AssetLoader::SetContentSource(source);
    // Tour 1's first track must come from the store: 1000 bytes, 85 a frame.
    source->SetRemote("tracks/001_Canyon.scene", 1000, 85);
    // The 5 is what the card's label shows as megabytes and has no tie to the 1000 scripted bytes.
    // Being above 0, it makes the first card ask for a download.
    DuelSession::Instance().tourDownloadSizes = {5, 0, 0};
  }
  std::string DownloadLabel() { return engine::UiDriver::TextOf(CardPath(0, "unlockedButton/downloadText")); }

  std::shared_ptr<engine::ScriptedContentSource> source = std::make_shared<engine::ScriptedContentSource>();
};

TEST_F(ToursDownloadTest, TheDownloadShowsItsProgressThenTheFeeAgain) {
  OpenTours();
  // A size above 0 puts the download label in the place of the fee and its money icon.
  EXPECT_EQ(DownloadLabel(), "DOWNLOAD(5MB)");
  EXPECT_FALSE(Shown(CardPath(0, "unlockedButton/entryFeeText")));
  EXPECT_FALSE(Shown(CardPath(0, "unlockedButton/moneyImage")));
  engine::LogCapture log;
  PressReady(0);
  // The tour counts as selected from the press on, before its tracks have arrived.
  EXPECT_EQ(DuelSession::Instance().tourState, TourSelectionState::TourSelected);
  EXPECT_FALSE(card(0)->readyButton->interactable());
  bool seen = false;
  // At 85 bytes a frame, 1000 bytes need 12 frames; the limit of 200 only ends the loop if the
  // download hangs.
  for (int frame = 0; frame < 200 && TournamentCard::downloadInProgress; ++frame) {
    PumpFrames(1);
    // Five frames bring 425 of 1000 bytes, which is 42.5%. The label must read 43%, so this frame
    // tells rounding up from cutting off.
    if (std::abs(TournamentCard::downloadHandle.percentComplete() - 0.425f) < 1e-6f) {
      EXPECT_EQ(DownloadLabel(), "Downloading\u2026 43%");
      seen = true;
    }
  }
  // Without this the label check could be skipped unnoticed, for example after a change of the
  // byte rate.
  EXPECT_TRUE(seen) << "the download passed 425 of 1000 bytes";
  EXPECT_FALSE(TournamentCard::downloadInProgress);
  EXPECT_EQ(source->downloadCount("tracks/001_Canyon.scene"), 1);
  EXPECT_TRUE(log.Contains("Download done"));
  EXPECT_TRUE(Shown(CardPath(0, "unlockedButton/entryFeeText")));
  EXPECT_FALSE(Shown(CardPath(0, "unlockedButton/downloadText")));
  EXPECT_TRUE(card(0)->readyButton->interactable());
  EXPECT_EQ(DuelSession::Instance().tourDownloadSizes[0], 0);
  EXPECT_NE(ActiveScene(), "Duel") << "the player presses again";
  PressReady(0);
  PumpFrames(2);
  EXPECT_EQ(ActiveScene(), "Duel");
}

TEST_F(ToursDownloadTest, AFailedDownloadShowsTheSizeAgainAndTheErrorOverlay) {
  // The failure is set for the next download only, which is why the second press below gets
  // through.
  source->FailNextDownload("tracks/001_Canyon.scene", 500, "Connection lost");
  OpenTours();
  engine::LogCapture log;
  PressReady(0);
  ASSERT_TRUE(PumpUntil([] { return !TournamentCard::downloadInProgress; }));
  PumpFrames(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Download error Connection lost")) << log.Text();
  EXPECT_EQ(DownloadLabel(), "DOWNLOAD(5MB)");
  ASSERT_TRUE(Shown("networkPanel"));
  EXPECT_EQ(engine::UiDriver::TextOf("networkPanel/errorText"),
            "The tracks could not be downloaded. Try again.");
  EXPECT_TRUE(card(0)->readyButton->interactable());
  // The size must stay at 5 after a failure: a 0 would send the next press to a duel whose track
  // is absent.
  EXPECT_EQ(DuelSession::Instance().tourDownloadSizes[0], 5);
  // The next press tries again, and this time it arrives.
  engine::UiDriver ui(*app);
  ui.Click("networkPanel/closeButton");
  PressReady(0);
  ASSERT_TRUE(PumpUntil([] { return !TournamentCard::downloadInProgress; }));
  // The failed attempt is counted too, so the successful retry makes it two.
  EXPECT_EQ(source->downloadCount("tracks/001_Canyon.scene"), 2);
  EXPECT_EQ(DuelSession::Instance().tourDownloadSizes[0], 0);
}

TEST_F(ToursDownloadTest, AScreenReopenedDuringTheDownloadPicksItsProgressUp) {
  OpenTours();
  PressReady(0);
  // Three frames leave the download well short of the 12 it needs, so it is still running when the
  // screen goes away.
  PumpFrames(3);
  ASSERT_TRUE(TournamentCard::downloadInProgress);
  // Away and back: the download goes on meanwhile.
  Open("Initial");
  PumpFrames(2);
  // The handle is a static member of the card class, so it can be read while no tours screen is
  // loaded.
  const float away = TournamentCard::downloadHandle.percentComplete();
  EXPECT_GT(away, 0.0f);
  Open("Tournaments");
  ASSERT_TRUE(card(0));
  // Only the start of the label is compared, since the percentage depends on how many frames the
  // scene changes took.
  EXPECT_EQ(DownloadLabel().rfind("Downloading\u2026 ", 0), 0u) << DownloadLabel();
  EXPECT_FALSE(card(0)->readyButton->interactable());
  // Called directly because the button is disabled. The call must not start a second download,
  // which the count below confirms.
  card(0)->OnEntryFeeClicked();
  EXPECT_EQ(source->downloadCount("tracks/001_Canyon.scene"), 1) << "one download at a time";
  ASSERT_TRUE(PumpUntil([] { return !TournamentCard::downloadInProgress; }));
  PumpFrames(1);
  EXPECT_TRUE(Shown(CardPath(0, "unlockedButton/entryFeeText")));
  EXPECT_TRUE(card(0)->readyButton->interactable());
  EXPECT_EQ(card(0)->downloadSize, 0);
}

// The preview is loaded on top of the tours screen, so Back has only to remove it again.
TEST_F(ToursScreenTest, TheInfoButtonShowsTheToursTracksOnTopAndBackCloses) {
  OpenTours();
  engine::UiDriver ui(*app);
  ui.Click(CardPath(1, "parentContainer/infoButton"));
  PumpFrames(2);
  // The info button makes its tour the active one, and that is the tour whose name and tracks the
  // preview shows.
  EXPECT_EQ(DuelSession::Instance().activeTour.serverId, "2");
  ASSERT_TRUE(SceneLoaded("TrackPreview"));
  EXPECT_TRUE(SceneLoaded("Tournaments")) << "on top";
  EXPECT_EQ(engine::UiDriver::TextOf("tourName"), "Pro Series");
  TrackPreview* preview = engine::FindObjectOfType<TrackPreview>();
  ASSERT_TRUE(preview && preview->scrollSnap);
  ASSERT_EQ(preview->scrollSnap->pageCount(), 3);
  // The pages follow the tour's own track order, not the track numbers, so the first page is
  // Harbor, whose picture is 002.
  const std::vector<std::string> names = {"Harbor", "Quarry", "Canyon"};
  for (int i = 0; i < 3; ++i) {
    const TrackPreviewImage* page = preview->scrollSnap->page(i)->GetComponent<TrackPreviewImage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->trackName->text(), names[static_cast<size_t>(i)]);
    ASSERT_TRUE(page->image && page->image->texture());
  }
  const std::shared_ptr<engine::Texture> harbor = engine::Resources::LoadTexture("TrackImages/002");
  // This compares the texture objects, not their pixels, so it relies on Resources giving the same
  // object for the same path.
  EXPECT_EQ(preview->scrollSnap->page(0)->GetComponent<TrackPreviewImage>()->image->texture(), harbor);
  EXPECT_EQ(preview->pagination->childCount(), 3);
  ui.Click("TrackPreviewCanvas/backButton");
  PumpFrames(2);
  EXPECT_FALSE(SceneLoaded("TrackPreview"));
  EXPECT_TRUE(SceneLoaded("Tournaments"));
}

TEST_F(ToursScreenTest, BackAndShopLoadTheirScenes) {
  OpenTours();
  engine::UiDriver ui(*app);
  ui.Click("topBar/shopButton");
  PumpFrames(1);
  EXPECT_EQ(ActiveScene(), "Shop");
  OpenTours();
  ui.Click("topBar/backButton");
  PumpFrames(1);
  EXPECT_EQ(ActiveScene(), "Initial");
}

// Against the devbackend: a duel of tour "1" from its card.
class ToursDuelTest : public kolvex_test::DevbackendScreenTest {};

TEST_F(ToursDuelTest, TheFirstCardStartsADuelOfTourOneAndItsFeeIsPaid) {
  LogIn();
  // Read before the duel starts, as the fee is checked against this amount at the end.
  const int money = DuelSession::Instance().user()->money();
  // With less than the fee, the press would open the no-money panel instead of the duel.
  ASSERT_GE(money, 100);
  // The menu measures the tours' download sizes before it opens the screen: bundled tracks, 0.
  DuelSession::Instance().tourDownloadSizes = {0, 0, 0};
  Open("Tournaments");
  PumpFrames(60);
  Tournaments* screen = engine::FindObjectOfType<Tournaments>();
  ASSERT_TRUE(screen && screen->scrollSnap);
  EXPECT_EQ(screen->scrollSnap->CurrentPage(), 0);
  EXPECT_EQ(engine::UiDriver::TextOf("topBar/userMoneyText"), std::to_string(money));
  EXPECT_EQ(engine::UiDriver::TextOf(CardPath(0, "nameText")), "Rookie Cup");
  EXPECT_TRUE(screen->cards[1]->Locked());
  EXPECT_TRUE(screen->cards[2]->Locked());

  engine::LogCapture log;
  engine::UiDriver ui(*app);
  ui.Click(CardPath(0, "unlockedButton/readyButton"));
  PumpFrames(2);
  ASSERT_EQ(kolvex_test::ActiveScene(), "Duel");
  EXPECT_TRUE(log.Contains("Active tour is 1"));
  // The duel screen asks for an opponent of tour 1 (GET v2/race/1) and reports the start
  // (POST race/started), which pays the fee.
  ASSERT_TRUE(PumpUntil([] { return DuelSession::Instance().opponent != nullptr; })) << log.Text();
  EXPECT_TRUE(log.Contains("Find opponent for tour 1"));
  bool paid = false;
  // The start is reported while frames run, so the balance is asked for again every 5 frames, up
  // to 50 times, and the loop ends once exactly 100 is gone.
  for (int attempt = 0; attempt < 50 && !paid; ++attempt) {
    PumpFrames(5);
    paid = FreshUser().money() == money - 100;
  }
  EXPECT_TRUE(paid) << "the entry fee of 100 was taken";
}

}  // namespace
}  // namespace kolvex
