// The rules' numbers against what the game's screens draw them with.

#include "devbackend/rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kolvex::devbackend {
namespace {

TEST(RulesTest, CarsFitTheScalesOfTheUpgradeAndMenuScreens) {
  const Rules& rules = Rules::Default();
  // The main menu reads "PR x / 162"; each upgrade shows "+2".
  EXPECT_EQ(rules.PerformanceRating(rules.maxLevel, rules.maxLevel, rules.maxLevel), 162);
  EXPECT_EQ(rules.PerformanceRating(2, 1, 1) - rules.PerformanceRating(1, 1, 1), 2);
  // The stat bars run over acceleration 10-14.5, top speed 160-205 and grip 2.8-3.25.
  const auto& gain = rules.car.gainPerLevel;
  const float top = static_cast<float>(rules.maxLevel - 1);
  const float acceleration = rules.car.baseAcceleration + gain[2][0] * top;
  const float topSpeed = rules.car.baseTopSpeed + gain[1][1] * top;
  const float grip = rules.car.baseGrip + gain[0][2] * top;
  EXPECT_GE(rules.car.baseAcceleration, 10.0f);
  EXPECT_LE(acceleration, 14.5f);
  EXPECT_GE(rules.car.baseTopSpeed, 160.0f);
  EXPECT_LE(topSpeed, 205.0f);
  EXPECT_GE(rules.car.baseGrip, 2.8f);
  EXPECT_LE(grip, 3.25f);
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
