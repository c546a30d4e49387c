// docs/devbackend.md shows the economy file's figures: its tables between the marks
//   <!-- economy tables: NAME -->  ...  <!-- end of economy tables -->
// are made here from resources/economy/Economy.json, and the test fails when the doc holds
// anything else. Run it with KOLVEX_UPDATE_DOCS=1 to write the tables into the doc.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "devbackend/rules.h"
#include "support/scratch_folder.h"

namespace kolvex_test {
namespace {

using kolvex::devbackend::Rules;
using kolvex::devbackend::TourRule;

// Renders three Markdown tables from the loaded rules and holds them against the text between the
// marks in the doc. A renderer returns its whole block, last newline included, so one changed
// space makes the comparison fail. The test at the end finds a block by its name and either
// compares it or replaces it in a copy held in memory, which goes to disk once, after the last
// table. The wording around the figures is fixed here, so a rule that changes in kind needs its
// sentence rewritten by hand.
const std::filesystem::path kDoc =
    std::filesystem::path(KOLVEX_TEST_FIXTURES).parent_path().parent_path() / "docs" /
    "devbackend.md";
// The order must match the first index of gainPerLevel, because CarStat uses one part number for
// both.
constexpr const char* kPartNames[] = {"SHOCKS", "ENGINE", "GEARBOX"};  // by CarPart
// The three tables share this end mark, so a search for it has to start behind the table's own
// opening mark.
constexpr const char* kEnd = "<!-- end of economy tables -->";

// %g keeps six significant digits and drops trailing zeros: 3.0 gives "3", and the float 3.49f,
// widened to double, still gives "3.49" without its rounding tail. From 1000000 on it would switch
// to exponent form.
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// An empty result so far marks the first item, which gets no separator; an empty list gives an
// empty string. The items reach show by reference, not as copies, and the tyre row relies on that.
template <class T, class Show>
std::string List(const std::vector<T>& items, const char* separator, Show show) {
  std::string out;
  for (const T& item : items) out += (out.empty() ? "" : separator) + show(item);
  return out;
}

// A stat of the car: its base, what each level of a part adds, and its value at the top.
std::string CarStat(const Rules& rules, const char* name, int stat, float base, const char* unit) {
  std::string text = std::string(name) + " " + Figure(base) + unit;
  for (size_t part = 0; part < 3; ++part) {
    const float gain = rules.car.gainPerLevel[part][static_cast<size_t>(stat)];
    // A part that adds nothing to this stat is left out, so the sentence names just the parts that
    // matter for it.
    if (gain != 0.0f) text += " + " + Figure(gain) + " per " + kPartNames[part] + " level above 1";
  }
  return text;
}

// Level 1 is the base, so a part at the top has added its gain maxLevel - 1 times. With a base of
// 10, one gain of 0.5 and a top level of 11, the result is 10 + 0.5 × 10 = 15.
float StatAtTop(const Rules& rules, int stat, float base) {
  float value = base;
  for (size_t part = 0; part < 3; ++part) {
    value += rules.car.gainPerLevel[part][static_cast<size_t>(stat)] *
             static_cast<float>(rules.maxLevel - 1);
  }
  return value;
}

std::string EconomyTable(const Rules& rules) {
  const auto& car = rules.car;
  std::string t = "| | |\n|---|---|\n";
  // Taking the front tour needs a list that is not empty; the loader refuses a file without tours.
  t += "| new account | " + std::to_string(rules.startingMoney) + " money, " +
       std::to_string(rules.startingTokens) + " tokens, MMR " + std::to_string(rules.startingMmr) +
       ", one car, " + std::to_string(rules.startingBlueprints) +
       " blueprints of each part, skin 0, tour " + Quoted(rules.tours.front().serverId) +
       " open |\n";
  t += "| car | " + Quoted(car.name) + ": " +
       CarStat(rules, "acceleration", 0, car.baseAcceleration, " m/s²") + "; " +
       CarStat(rules, "top speed", 1, car.baseTopSpeed, " m/s") + "; " +
       CarStat(rules, "grip", 2, car.baseGrip, "") + " (every part at level " +
       std::to_string(rules.maxLevel) + ": " + Figure(StatAtTop(rules, 0, car.baseAcceleration)) +
       " m/s², " + Figure(StatAtTop(rules, 1, car.baseTopSpeed)) + " m/s, grip " +
       Figure(StatAtTop(rules, 2, car.baseGrip)) + ") |\n";
  t += "| levels | 1 to " + std::to_string(rules.maxLevel) +
       " per part (SHOCKS, ENGINE, GEARBOX) |\n";
  // L is the level being left: at 200 money per level, going from 3 to 4 costs 600.
  t += "| upgrade L -> L+1 | costs " + std::to_string(rules.upgradeCostPerLevel) +
       " × L money and " + std::to_string(rules.blueprintsPerLevel) +
       " × L blueprints of that part (both are spent) |\n";
  t += "| performance rating | " + std::to_string(rules.basePerformanceRating) + " + " +
       std::to_string(rules.performanceRatingPerLevel) +
       " per level above 1, summed over the parts (" +
       std::to_string(rules.PerformanceRating(rules.maxLevel, rules.maxLevel, rules.maxLevel)) +
       " with every part at " + std::to_string(rules.maxLevel) + ") |\n";
  // The first tyre is recognised by its address in the vector, so it alone gets the longer phrase
  // "from suspension level" and the later ones a bare "from".
  t += "| tyre | " + List(car.tyres, ", ", [&](const kolvex::devbackend::TyreRule& tyre) {
         return Quoted(tyre.name) + (&tyre == &car.tyres.front() ? " from suspension level "
                                                                  : " from ") +
                std::to_string(tyre.fromSuspensionLevel);
       }) + " |\n";
  // Ids and prices are two lists in the same order, so the second price belongs to the second id.
  t += "| skins | ids " +
       List(rules.skins, ", ", [](const auto& skin) { return std::to_string(skin.id); }) +
       " for " + Quoted(car.name) + ", priced " +
       List(rules.skins, ", ", [](const auto& skin) { return std::to_string(skin.price); }) +
       "; 0 is owned from the start; `locked` = not bought |\n";
  t += "| token packs | " + List(rules.tokenPacks, "; ", [](const auto& pack) {
         return Quoted(pack.id) + " " + Quoted(pack.name) + ": " +
                std::to_string(pack.tokenCount) + " tokens for " + Figure(pack.price);
       }) + " |\n";
  t += "| money packs | " + List(rules.moneyPacks, "; ", [](const auto& pack) {
         return Quoted(pack.id) + " " + Quoted(pack.name) + ": " +
                std::to_string(pack.moneyToObtain) + " money for " +
                Figure(pack.priceInTokens) + " tokens";
       }) + " |\n";
  t += "| advert reward | " + std::to_string(rules.adRewardMoney) + " money, at most " +
       std::to_string(rules.adRewardsPerDay) + " a UTC day |\n";
  // The last reward repeats for later indexes. With seven entries the row says "from index 6 on".
  // An empty list has no last entry, and its size minus 1 would wrap round.
  t += "| daily reward | " +
       List(rules.dailyRewards, ", ", [](int money) { return std::to_string(money); }) +
       " by `nextDailyRewardIndex` (" + std::to_string(rules.dailyRewards.back()) +
       " from index " + std::to_string(rules.dailyRewards.size() - 1) +
       " on); one a UTC day |\n";
  return t;
}

std::string ToursTable(const Rules& rules) {
  std::string t =
      "| tour | name | tracks | fee | prize | win | loss | to complete | unlocks at |\n"
      "|---|---|---|---|---|---|---|---|---|\n";
  for (const TourRule& tour : rules.tours) {
    // Both trophy columns hold amounts without a sign; the plus and minus are text added here. An
    // unlock figure of 0 is written out in words.
    t += "| " + Quoted(tour.serverId) + " | " + tour.displayName + " | " +
         List(tour.tracks, " ", [](const std::string& key) { return key; }) + " | " +
         std::to_string(tour.entryFee) + " | " + std::to_string(tour.Prize()) + " | +" +
         std::to_string(tour.trophiesForWinning) + " | -" +
         std::to_string(tour.trophiesForLoosing) + " | " +
         std::to_string(tour.trophiesToComplete) + " | " +
         (tour.trophiesToUnlock == 0 ? std::string("open from the start")
                                     : std::to_string(tour.trophiesToUnlock) + " trophies") +
         " |\n";
  }
  // The leading newline makes a blank line, which ends the Markdown table so that this sentence
  // does not become another row.
  t += "\nTour " + Quoted(rules.tutorialTourId) + " holds the tutorial duels.\n";
  return t;
}

std::string DuelRewardsTable(const Rules& rules) {
  const auto& start = rules.startMoney;  // by ReactionTime: BAD, GOOD, GREAT, PERFECT
  std::string t = "| | |\n|---|---|\n";
  t += "| won (`playerWon`, which needs `timeDiff` < 0) | the prize (twice the fee), the tour's "
       "trophies, " +
       std::to_string(rules.winBlueprints) +
       " blueprints of the part with the lowest level (SHOCKS, ENGINE, GEARBOX on a tie), MMR +" +
       std::to_string(rules.mmrChange) + " |\n";
  t += "| lost (`timeDiff` > 0) | the tour's trophies taken (never below 0), MMR -" +
       std::to_string(rules.mmrChange) + " |\n";
  t += "| drawn (`timeDiff` 0 or not a number) | the fee back |\n";
  t += "| `racesWonMoney` | " + std::to_string(rules.raceWonMoney) + " a race won |\n";
  t += "| `checkpointsWonMoney` | " + std::to_string(rules.checkpointWonMoney) +
       " a checkpoint (at most " + std::to_string(rules.maxCheckpointsPaid) + " counted) |\n";
  // Printed from index 3 down to 0, so the best start comes first, as in the words that follow.
  t += "| `perfectStartMoney` | " + std::to_string(start[3]) + " / " + std::to_string(start[2]) +
       " / " + std::to_string(start[1]) + " / " + std::to_string(start[0]) +
       " for each race's PERFECT / GREAT / GOOD / BAD start |\n";
  t += "| `timeDiffMoney` | won only: " + std::to_string(rules.timeDiffMoneyPerSecond) +
       " a whole second ahead, at most " + std::to_string(rules.timeDiffMoneyMax) + " |\n";
  return t;
}

TEST(EconomyDocTest, TheDocsTablesAreTheEconomyFilesFigures) {
  const Rules& rules = Rules::Default();
  const std::pair<const char*, std::function<std::string(const Rules&)>> tables[] = {
      {"economy", EconomyTable}, {"tours", ToursTable}, {"duel rewards", DuelRewardsTable}};
  std::string doc = ReadText(kDoc);
  ASSERT_FALSE(doc.empty()) << kDoc;
  // Being set is enough: even an empty value or 0 switches to writing.
  const bool update = std::getenv("KOLVEX_UPDATE_DOCS") != nullptr;
  for (const auto& [name, render] : tables) {
    // The newline belongs to the mark, so the compared text starts on the line below it and
    // nothing may follow the mark on its own line.
    const std::string begin = std::string("<!-- economy tables: ") + name + " -->\n";
    const size_t from = doc.find(begin);
    // A fatal check leaves the test here, before the write at the end, so a missing mark in update
    // mode leaves the doc on disk as it was.
    ASSERT_NE(from, std::string::npos) << "no mark " << begin << "in " << kDoc;
    const size_t first = from + begin.size();
    const size_t end = doc.find(kEnd, first);
    ASSERT_NE(end, std::string::npos) << "the " << name << " tables have no end mark";
    const std::string wanted = render(rules);
    if (update) {
      // The new text may differ in length and shift what follows, which is why positions are
      // looked up afresh for each table.
      doc.replace(first, end - first, wanted);
    } else {
      // This check is not fatal, so one run reports all the tables that differ.
      EXPECT_EQ(doc.substr(first, end - first), wanted)
          << "docs/devbackend.md's " << name << " tables differ from "
          << Rules::DefaultFile().string() << " (KOLVEX_UPDATE_DOCS=1 writes them)";
    }
  }
  if (update) WriteText(kDoc, doc);
}

}  // namespace
}  // namespace kolvex_test
