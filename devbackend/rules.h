#pragma once
// The rules the devbackend answers by: what a new player starts with, what upgrades, skins and
// packs cost, what a duel pays, which tours exist. The numbers are data: the economy file
// (resources/economy/Economy.json, or the one `--economy` names), read once at start;
// docs/devbackend.md shows them and explains its fields.

#include <array>
#include <cstdint>
#include <filesystem>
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

// The tyre a car shows from a suspension level on (up to the next rule's level).
struct TyreRule {
  std::string name;
  int fromSuspensionLevel = 0;
};

struct CarRule {
  std::string name;
  float baseAcceleration = 0;
  float baseTopSpeed = 0;
  float baseGrip = 0;
  // What one level of each part adds: (acceleration, top speed, handling) per CarPart.
  std::array<std::array<float, 3>, 3> gainPerLevel{};
  std::vector<TyreRule> tyres;  // by rising level; the first from level 1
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
  std::string tutorialTrack;  // the game's (GameplaySettings.tutorialTrackNumber), not the file's
  int raceWonMoney = 0;
  int timeDiffMoneyPerSecond = 0;
  int timeDiffMoneyMax = 0;
  int checkpointWonMoney = 0;
  int maxCheckpointsPaid = 0;
  std::array<int, 4> startMoney{};  // by ReactionTime: BAD, GOOD_START, GREAT_START, PERFECT_START
  int winBlueprints = 0;
  int mmrChange = 0;

  // The economy file that ships with the server: resources/economy/Economy.json.
  static std::filesystem::path DefaultFile();
  // The rules of an economy file, with the tutorial duel on `tutorialTrack`. Throws
  // engine::TuningError naming the file and the field when the file cannot be read, lacks a
  // figure, holds one of the wrong type or out of range, or a field the rules do not know.
  static Rules Load(const std::filesystem::path& file, const std::string& tutorialTrack);
  // The shipped file's rules with the game's tutorial track, loaded once.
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
  std::string TireFor(int suspensionsLevel) const;
  int DailyReward(int index) const;
};

}  // namespace kolvex::devbackend
