#pragma once
// The rules the devbackend answers by: what a new player starts with, what upgrades, skins and
// packs cost, what a duel pays, which tours exist. docs/devbackend.md explains them; this is the
// one place that holds the numbers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::devbackend {

// Index by the wire enum `Part`: SHOCKS 0, ENGINE 1, GEARBOX 2.
enum class CarPart { Shocks = 0, Engine = 1, Gearbox = 2 };

struct TourRule {
  std::string serverId;
  std::string displayName;
  std::vector<std::string> tracks;  // track keys ("001")
  int entryFee = 0;
  int trophiesForWinning = 0;
  int trophiesForLoosing = 0;
  int trophiesToComplete = 0;
  int trophiesToUnlock = 0;

  int Prize() const { return 2 * entryFee; }
};

struct SkinRule {
  int id = 0;  // SkinDto.externalId: the index in the game's skin catalogue
  int price = 0;
};

struct TokenPackRule {
  std::string id;
  std::string name;
  float price = 0;  // in the store's currency
  int tokenCount = 0;
};

struct MoneyPackRule {
  std::string id;
  std::string name;
  float priceInTokens = 0;
  int moneyToObtain = 0;

  // What the pack costs in whole tokens: the shop shows the price rounded half to even.
  int TokenCost() const;
};

struct CarRule {
  std::string name;
  float baseAcceleration = 0;
  float baseTopSpeed = 0;
  float baseGrip = 0;
  // What one level of each part adds: (acceleration, top speed, handling) per CarPart.
  std::array<std::array<float, 3>, 3> gainPerLevel{};
};

struct Rules {
  // A new account.
  int startingMoney = 0;
  int startingTokens = 0;
  int startingBlueprints = 0;  // of each part
  int startingMmr = 0;

  // Cars and upgrades.
  CarRule car;
  int maxLevel = 0;
  int upgradeCostPerLevel = 0;    // cost of level L -> L+1 is L times this
  int blueprintsPerLevel = 0;     // blueprints needed for L -> L+1 are L times this
  int basePerformanceRating = 0;  // all parts at level 1
  int performanceRatingPerLevel = 0;
  std::vector<SkinRule> skins;  // skin 0 is owned from the start

  // The shop.
  std::vector<TokenPackRule> tokenPacks;
  std::vector<MoneyPackRule> moneyPacks;
  int adRewardMoney = 0;
  int adRewardsPerDay = 0;
  std::vector<int> dailyRewards;  // by `nextDailyRewardIndex`; the last repeats

  // Tours and duels.
  std::vector<TourRule> tours;  // tours[0] is open to everyone
  std::string tutorialTourId;
  std::string tutorialTrack;
  int raceWonMoney = 0;
  int timeDiffMoneyPerSecond = 0;
  int timeDiffMoneyMax = 0;
  int checkpointWonMoney = 0;
  int maxCheckpointsPaid = 0;
  std::array<int, 4> startMoney{};  // by ReactionTime: BAD, GOOD_START, GREAT_START, PERFECT_START
  int winBlueprints = 0;
  int mmrChange = 0;

  // Leaderboards.
  int maxPageSize = 0;

  static const Rules& Default();

  const TourRule* FindTour(std::string_view serverId) const;
  const SkinRule* FindSkin(int id) const;
  const TokenPackRule* FindTokenPack(std::string_view id) const;
  const MoneyPackRule* FindMoneyPack(std::string_view id) const;
  // Every track of the tours, less the tutorial track, sorted.
  std::vector<std::string> LeaderboardTracks() const;

  int UpgradeCost(int level) const { return upgradeCostPerLevel * level; }
  int BlueprintsRequired(int level) const { return blueprintsPerLevel * level; }
  int PerformanceRating(int shocks, int engine, int gearbox) const;
  // The tyre a car shows for its suspension level.
  static std::string TireFor(int suspensionsLevel);
  int DailyReward(int index) const;
};

}  // namespace kolvex::devbackend
