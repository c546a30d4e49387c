// The track's per-scene components: the lap count written into the live race timer before the
// first frame (0 keeps the timer's own), and the scene's car tuning override.

#include "core/track.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "race/race_timer.h"

namespace kolvex {
namespace {

struct LapCase {
  int configured;
  int timerLaps;  // after the first frame; the timer starts at 2 here
};

class TrackConfigurationTest : public ::testing::TestWithParam<LapCase> {};

TEST_P(TrackConfigurationTest, ALapCountAboveZeroReplacesTheTimersOwn) {
  engine::Application app;
  auto& timer = engine::GameObject::Create("Race").AddComponent<RaceTimer>();
  timer.lapCount = 2;
  engine::GameObject::Create("Track").AddComponent<TrackConfiguration>().lapCount = GetParam().configured;
  app.Frame(0.02f);
  EXPECT_EQ(timer.lapCount, GetParam().timerLaps);
}

INSTANTIATE_TEST_SUITE_P(Laps, TrackConfigurationTest,
                         ::testing::Values(LapCase{0, 2}, LapCase{-1, 2}, LapCase{1, 1}, LapCase{3, 3}));

TEST(TrackConfigurationLiveTimerTest, OnlyTheLiveTimerTakesTheLapCountAndOnlyOnce) {
  engine::Application app;
  auto& older = engine::GameObject::Create("OldRace").AddComponent<RaceTimer>();
  auto& live = engine::GameObject::Create("Race").AddComponent<RaceTimer>();
  ASSERT_EQ(RaceTimer::Latest(), &live);
  engine::GameObject::Create("Track").AddComponent<TrackConfiguration>().lapCount = 3;
  app.Frame(0.02f);
  EXPECT_EQ(live.lapCount, 3);
  EXPECT_EQ(older.lapCount, 1);

  // Before its first frame only: a lap count set by the race afterwards stays.
  live.lapCount = 5;
  app.Frame(0.02f);
  EXPECT_EQ(live.lapCount, 5);
}

TEST(TrackTest, TheScenesTrackIsLatestWhileItLives) {
  engine::Application app;
  EXPECT_EQ(Track::Latest(), nullptr);
  auto& track = engine::GameObject::Create("Track").AddComponent<Track>();
  EXPECT_EQ(Track::Latest(), &track);
  EXPECT_EQ(track.carStats, nullptr);
  engine::Destroy(track.gameObject());
  app.Frame(0.02f);
  EXPECT_EQ(Track::Latest(), nullptr);
}

}  // namespace
}  // namespace kolvex
