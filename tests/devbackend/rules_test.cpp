// The rules' numbers against what the game's screens draw them with.

#include "devbackend/rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vehicle/car_stats.h"

namespace kolvex::devbackend {
namespace {

TEST(RulesTest, CarsDriveLikeTheGamesCarAndRatingsFitTheMenu) {
  const Rules& rules = Rules::Default();
  // The main menu reads "PR x / 162"; each upgrade shows "+2".
  EXPECT_EQ(rules.PerformanceRating(rules.maxLevel, rules.maxLevel, rules.maxLevel), 162);
  EXPECT_EQ(rules.PerformanceRating(2, 1, 1) - rules.PerformanceRating(1, 1, 1), 2);
  // The race copies acceleration, top speed and grip into the car's physics record: a new car is
  // the game's base car, and a fully upgraded one stays a car that the tracks were made for.
  const kolvex::CarStats base = kolvex::CarStats::Load("Kestrel");
  EXPECT_FLOAT_EQ(rules.car.baseAcceleration, base.acceleration);
  EXPECT_FLOAT_EQ(rules.car.baseTopSpeed, base.topSpeed);
  EXPECT_FLOAT_EQ(rules.car.baseGrip, base.grip);
  const auto& gain = rules.car.gainPerLevel;
  const float top = static_cast<float>(rules.maxLevel - 1);
  EXPECT_LE(rules.car.baseAcceleration + gain[2][0] * top, 1.3f * base.acceleration);
  EXPECT_LE(rules.car.baseTopSpeed + gain[1][1] * top, 1.2f * base.topSpeed);
  EXPECT_LE(rules.car.baseGrip + gain[0][2] * top, 1.2f * base.grip);
}

TEST(RulesTest, MoneyPacksCostTheirPriceRoundedHalfToEven) {
  // The shop's price label rounds this way, and the label is what the player agreed to.
  const std::pair<float, int> cases[] = {{12.5f, 12}, {13.5f, 14}, {12.4f, 12}, {5.0f, 5}};
  for (const auto& [price, tokens] : cases) {
    MoneyPackRule pack;
    pack.priceInTokens = price;
    EXPECT_EQ(pack.TokenCost(), tokens) << price;
  }
}

TEST(RulesTest, ToursListTheirTracksAndTheFirstIsOpen) {
  const Rules& rules = Rules::Default();
  ASSERT_FALSE(rules.tours.empty());
  EXPECT_EQ(rules.tours.front().trophiesToUnlock, 0);
  EXPECT_NE(rules.FindTour(rules.tutorialTourId), nullptr);
  const std::vector<std::string> boards = rules.LeaderboardTracks();
  EXPECT_TRUE(std::is_sorted(boards.begin(), boards.end()));
  EXPECT_EQ(std::count(boards.begin(), boards.end(), rules.tutorialTrack), 0);
  for (const TourRule& tour : rules.tours) {
    EXPECT_EQ(tour.Prize(), 2 * tour.entryFee);
    for (const std::string& track : tour.tracks) {
      EXPECT_EQ(std::count(boards.begin(), boards.end(), track), 1) << track;
    }
  }
  EXPECT_EQ(rules.DailyReward(0), rules.dailyRewards.front());
  EXPECT_EQ(rules.DailyReward(99), rules.dailyRewards.back());
}

}  // namespace
}  // namespace kolvex::devbackend
