#include "devbackend/rules.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kolvex::devbackend {
namespace {

Rules MakeDefault() {
  Rules r;
  r.startingMoney = 500;
  r.startingTokens = 10;
  r.startingBlueprints = 5;
  r.startingMmr = 1000;

  // The race copies these three into the car's own physics record (acceleration in m/s², top
  // speed in m/s, grip), so level 1 is the game's base car ("Kestrel": 0-100 km/h in 4.5 s, top
  // near 200 km/h) and every level adds a little: level 18 everywhere pulls 8.7 m/s², tops out
  // at 70.5 m/s and grips 1.17.
  r.car.name = "Roadster";
  r.car.baseAcceleration = 7.0f;
  r.car.baseTopSpeed = 62.0f;
  r.car.baseGrip = 1.0f;
  r.car.gainPerLevel[static_cast<int>(CarPart::Shocks)] = {0.0f, 0.0f, 0.01f};
  r.car.gainPerLevel[static_cast<int>(CarPart::Engine)] = {0.0f, 0.5f, 0.0f};
  r.car.gainPerLevel[static_cast<int>(CarPart::Gearbox)] = {0.1f, 0.0f, 0.0f};
  r.maxLevel = 18;
  r.upgradeCostPerLevel = 100;
  r.blueprintsPerLevel = 5;
  // 60 at level 1 everywhere, +2 a level: 162 with every part at 18 (the menu shows "PR x / 162").
  r.basePerformanceRating = 60;
  r.performanceRatingPerLevel = 2;
  r.skins = {{0, 0}, {1, 500}, {2, 1000}, {3, 2500}, {4, 5000}, {5, 10000}};

  r.tokenPacks = {{"1", "Handful of tokens", 0.99f, 10},
                  {"2", "Pile of tokens", 4.99f, 60},
                  {"3", "Chest of tokens", 9.99f, 130}};
  r.moneyPacks = {{"1", "Pocket money", 5.0f, 500},
                  {"2", "Bag of money", 25.0f, 3000},
                  {"3", "Safe of money", 50.0f, 7000}};
  r.adRewardMoney = 100;
  r.adRewardsPerDay = 5;
  r.dailyRewards = {100, 150, 200, 250, 300};

  r.tours = {
      {"1", "Rookie Cup", {"001", "002", "003"}, 100, 30, 10, 300, 0},
      {"2", "Pro Series", {"002", "003", "001"}, 500, 40, 15, 600, 150},
      {"3", "Masters", {"003", "001", "002"}, 2000, 50, 20, 1000, 450},
  };
  r.tutorialTourId = "1";
  r.tutorialTrack = "051";
  r.raceWonMoney = 25;
  r.timeDiffMoneyPerSecond = 10;
  r.timeDiffMoneyMax = 100;
  r.checkpointWonMoney = 5;
  r.maxCheckpointsPaid = 50;
  r.startMoney = {0, 10, 25, 50};
  r.winBlueprints = 4;
  r.mmrChange = 20;

  r.maxPageSize = 100;
  return r;
}

}  // namespace

int MoneyPackRule::TokenCost() const {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  return static_cast<int>(std::nearbyint(priceInTokens));
}

const Rules& Rules::Default() {
  static const Rules rules = MakeDefault();
  return rules;
}

const TourRule* Rules::FindTour(std::string_view serverId) const {
  for (const TourRule& tour : tours) {
    if (tour.serverId == serverId) return &tour;
  }
  return nullptr;
}

const SkinRule* Rules::FindSkin(int id) const {
  for (const SkinRule& skin : skins) {
    if (skin.id == id) return &skin;
  }
  return nullptr;
}

const TokenPackRule* Rules::FindTokenPack(std::string_view id) const {
  for (const TokenPackRule& pack : tokenPacks) {
    if (pack.id == id) return &pack;
  }
  return nullptr;
}

const MoneyPackRule* Rules::FindMoneyPack(std::string_view id) const {
  for (const MoneyPackRule& pack : moneyPacks) {
    if (pack.id == id) return &pack;
  }
  return nullptr;
}

std::vector<std::string> Rules::LeaderboardTracks() const {
  std::set<std::string> keys;
  for (const TourRule& tour : tours) {
    for (const std::string& track : tour.tracks) {
      if (track != tutorialTrack) keys.insert(track);
    }
  }
  return {keys.begin(), keys.end()};
}

int Rules::PerformanceRating(int shocks, int engine, int gearbox) const {
  return basePerformanceRating + performanceRatingPerLevel * (shocks + engine + gearbox - 3);
}

std::string Rules::TireFor(int suspensionsLevel) {
  if (suspensionsLevel >= 13) return "Race";
  if (suspensionsLevel >= 7) return "Sport";
  return "Street";
}

int Rules::DailyReward(int index) const {
  if (dailyRewards.empty()) return 0;
  const size_t i = std::min(static_cast<size_t>(std::max(index, 0)), dailyRewards.size() - 1);
  return dailyRewards[i];
}

}  // namespace kolvex::devbackend
