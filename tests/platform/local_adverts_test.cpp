/*
 * Steps LocalAdverts through an engine::Application frame by frame and compares the events it
 * raises, recorded as text in order of arrival, with the expected list. The fixture turns the
 * ready, start, error and finish signals into lines, and its tests call Initialize and Show, run
 * frames and then compare. Outcomes are expected in a later frame than the call that caused them,
 * so a check made without stepping the application sees no events. The last test does without the
 * fixture because it needs two applications, one after the other.
 */
#include "platform/local_adverts.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"

namespace platform {
namespace {

using Next = LocalAdverts::NextShow;

class LocalAdvertsTest : public ::testing::Test {
 protected:
  LocalAdvertsTest() {
    // With no playing time a show ends within a few frames. Tests that need an advert to stay up
    // set a longer time before calling Show.
    adverts->advertSeconds = 0;
    // The text built by these handlers is what the expected lists must match: placement
    // rewardedVideo with result Finished gives "finish rewardedVideo Finished".
    subscriptions += adverts->onReady.Subscribe([this](const std::string& p) { Record("ready " + p); });
    subscriptions += adverts->onStart.Subscribe([this](const std::string& p) { Record("start " + p); });
    subscriptions += adverts->onError.Subscribe([this](const std::string& m) { Record("error " + m); });
    subscriptions += adverts->onFinish.Subscribe([this](const std::string& p, ShowResult r) {
      Record("finish " + p + " " + ShowResultName(r));
    });
  }

  void Record(std::string event) {
    events.push_back(std::move(event));
    frames.push_back(engine::Time::frameCount());
  }

  // Declared before the adverts so that it is constructed first and, as members are destroyed in
  // reverse order, outlives the fixture's own reference to them.
  engine::Application app;
  std::shared_ptr<LocalAdverts> adverts = std::make_shared<LocalAdverts>();
  engine::SubscriptionSet subscriptions;
  std::vector<std::string> events;
  std::vector<uint64_t> frames;
};

TEST_F(LocalAdvertsTest, InitialisingMakesBothPlacementsReadyInTheNextFrame) {
  EXPECT_FALSE(adverts->isInitialized());
  adverts->Initialize("1234567", true);
  EXPECT_TRUE(adverts->isInitialized());
  EXPECT_EQ(adverts->gameId(), "1234567");
  EXPECT_TRUE(adverts->testMode());
  EXPECT_TRUE(events.empty());
  app.Frame(0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"ready rewardedVideo", "ready InterstitialVideo"}));
}

TEST_F(LocalAdvertsTest, EachSteeredShowEndsAsAsked) {
  struct Case {
    Next next;
    std::vector<std::string> events;
  };
  // Each list is the exact sequence. An error before the start comes with no start or finish,
  // while an error after it is still followed by a Failed finish, so an error alone does not tell
  // a listener whether a finish will come.
  const std::vector<Case> cases = {
      {Next::Finished, {"start rewardedVideo", "finish rewardedVideo Finished"}},
      {Next::Skipped, {"start rewardedVideo", "finish rewardedVideo Skipped"}},
      {Next::Failed, {"start rewardedVideo", "finish rewardedVideo Failed"}},
      {Next::ErrorBeforeStart, {"error The advert could not be played"}},
      {Next::ErrorThenFailed,
       {"start rewardedVideo", "error The advert could not be played", "finish rewardedVideo Failed"}},
  };
  // One instance serves all the cases, so each show must be completely over before the next pass;
  // the checks closing the loop body confirm that.
  adverts->Initialize("1234567", false);
  app.Frame(0.02f);
  for (const Case& c : cases) {
    events.clear();
    adverts->SetNextShow(c.next);
    adverts->Show(placements::kRewardedVideo);
    EXPECT_TRUE(events.empty()) << "nothing in the frame of the request";
    app.RunFrames(3, 0.02f);
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(adverts->isShowing());
    EXPECT_EQ(engine::GameObject::Find(LocalAdverts::kPanelName), nullptr);
  }
  // The steering held for one show each.
  events.clear();
  // The last case steered towards ErrorThenFailed, so a plain Finished here shows that the setting
  // was used up.
  adverts->Show(placements::kInterstitialVideo);
  app.RunFrames(2, 0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"start InterstitialVideo",
                                              "finish InterstitialVideo Finished"}));
}

TEST_F(LocalAdvertsTest, TheAdvertCoversTheScreenForItsTimeAndTakesEveryTouch) {
  engine::GameObject& menu = engine::UiFactory::Canvas("Menu");
  engine::GameObject& play =
      engine::UiFactory::Button(menu.transform(), "Play", {0, 0}, {400, 200}, "Play");
  int clicks = 0;
  play.GetComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  // The driver gets the same 0.25 s step as the direct Frame calls, so the frames spent on a click
  // move the advert on by a known time.
  engine::UiDriver ui(app, 0.25f);

  adverts->advertSeconds = 1.0f;
  adverts->Initialize("1234567", false);
  app.Frame(0.25f);
  // Drops the two ready events, so the counts below cover the show alone.
  events.clear();
  adverts->Show(placements::kRewardedVideo);
  EXPECT_TRUE(adverts->isShowing());
  app.Frame(0.25f);
  ASSERT_EQ(events, std::vector<std::string>{"start rewardedVideo"});
  engine::GameObject* panel = engine::GameObject::Find("Advert");
  ASSERT_NE(panel, nullptr);
  auto* background = dynamic_cast<engine::RectTransform*>(
      &engine::UiDriver::Require("Advert/Background").transform());
  auto* canvas = dynamic_cast<engine::RectTransform*>(&panel->transform());
  // Stops the test here if either cast gave null, since both pointers are dereferenced next.
  ASSERT_TRUE(background && canvas);
  EXPECT_EQ(background->rect().size(), canvas->rect().size());
  EXPECT_EQ(engine::UiDriver::TextOf("Advert"), "Advert");

  ui.Click("Menu/Play");  // two frames: 0.5 s into the advert
  EXPECT_EQ(clicks, 0) << "the advert is on top";
  EXPECT_EQ(events.size(), 1u);
  app.Frame(0.25f);  // 0.75 s
  EXPECT_EQ(events.size(), 1u);
  app.Frame(0.25f);  // 1 s
  EXPECT_EQ(events.back(), "finish rewardedVideo Finished");
  app.Frame(0.25f);
  EXPECT_EQ(engine::GameObject::Find("Advert"), nullptr);
  // The same click now lands, which shows that the earlier one was blocked by the advert and not
  // lost through a wrong path.
  ui.Click("Menu/Play");
  EXPECT_EQ(clicks, 1);
}

TEST_F(LocalAdvertsTest, ShowsThatCannotPlayEndInAnErrorInTheNextFrame) {
  // The fixture does not call Initialize, so this request meets a service that is not ready.
  adverts->Show(placements::kRewardedVideo);
  app.Frame(0.02f);
  EXPECT_EQ(events, std::vector<std::string>{"error The advert service is not initialized"});

  adverts->Initialize("1234567", false);
  app.Frame(0.02f);
  events.clear();
  adverts->Show("bannerAd");
  app.Frame(0.02f);
  EXPECT_EQ(events, std::vector<std::string>{"error No placement 'bannerAd'"});

  events.clear();
  // Long enough for the first advert to be still showing when the second request is handled. That
  // request is refused rather than queued, and the first show still starts.
  adverts->advertSeconds = 10;
  adverts->Show(placements::kRewardedVideo);
  adverts->Show(placements::kInterstitialVideo);
  app.Frame(0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"start rewardedVideo",
                                              "error An advert is already showing"}));
}

TEST(LocalAdverts, AnAdvertLeftPlayingByAnEndedApplicationDoesNotBlockTheNextOne) {
  auto adverts = std::make_shared<LocalAdverts>();
  adverts->advertSeconds = 0;
  {
    engine::Application first;
    adverts->Initialize("1234567", false);
    adverts->Show(placements::kRewardedVideo);
    EXPECT_TRUE(adverts->isShowing());
    // No frame runs: the application ends with the advert still to start.
  }
  engine::Application second;
  EXPECT_FALSE(adverts->isShowing());
  // Only finishes are collected, from here on. A late finish from the abandoned show would add a
  // second entry and fail the comparison below.
  std::vector<std::string> events;
  engine::Subscription finished = adverts->onFinish.Subscribe(
      [&](const std::string& p, ShowResult r) { events.push_back(p + " " + ShowResultName(r)); });
  // Initialize is not called again: the service stays initialized across the change of
  // application.
  adverts->Show(placements::kRewardedVideo);
  second.RunFrames(2, 0.02f);
  EXPECT_EQ(events, std::vector<std::string>{"rewardedVideo Finished"});
}

}  // namespace
}  // namespace platform
