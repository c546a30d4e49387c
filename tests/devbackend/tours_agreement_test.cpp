// The game's tour list (resources/tuning/Tours.json: what the tour cards show and the duel asks
// for) and the devbackend's economy file (what the server charges, pays and opens) describe the
// same tours, in the same order, on the game's tracks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "devbackend/rules.h"
#include "engine/paths.h"
#include "engine/tuning.h"
#include "core/tours.h"
#include "support/scratch_folder.h"

namespace kolvex_test {
namespace {

using kolvex::devbackend::Rules;
using kolvex::devbackend::TourRule;

// Joins the track keys with single spaces, so that a list can be compared and printed as one
// value: {"001", "002"} gives "001 002". The order stays in the text, so the same tracks in
// another order count as a difference. An empty list gives an empty text.
std::string Keys(const std::vector<std::string>& tracks) {
  std::string out;
  for (const std::string& key : tracks) out += (out.empty() ? "" : " ") + key;
  return out;
}

// Each figure on which the two lists differ, by tour position.
std::vector<std::string> Disagreements(const kolvex::Tours& game, const Rules& server) {
  std::vector<std::string> found;
  // A different count is reported once and does not end the comparison; the tours that both lists
  // have are still checked below.
  if (game.Length() != static_cast<int>(server.tours.size())) {
    found.push_back("the game lists " + std::to_string(game.Length()) + " tours, the economy " +
                    std::to_string(server.tours.size()));
  }
  // Stops at the shorter list, so that Item(i) and tours[i] both exist. With 4 tours against 3,
  // positions 0 to 2 are compared and the fourth shows only in the count message.
  const size_t both = std::min(static_cast<size_t>(game.Length()), server.tours.size());
  for (size_t i = 0; i < both; ++i) {
    const kolvex::SerializedTour& card = game.Item(static_cast<int>(i));
    const TourRule& rule = server.tours[i];
    // Takes the two values as auto, because ids, names and numbers go through the same check.
    // Equal values add nothing; the others add one message with the position, the field and both
    // values.
    auto differ = [&](const char* what, const auto& inGame, const auto& inEconomy) {
      if (inGame == inEconomy) return;
      std::ostringstream text;
      text << "tours[" << i << "] " << what << ": the game " << inGame << ", the economy "
           << inEconomy;
      found.push_back(text.str());
    };
    differ("serverId", card.serverId, rule.serverId);
    differ("displayName", card.displayName, rule.displayName);
    differ("entry fee (moneyRequired, entryFee)", card.moneyRequired, rule.entryFee);
    differ("trophiesForWinning", card.trophiesForWinning, rule.trophiesForWinning);
    differ("trophiesForLoosing", card.trophiesForLoosing, rule.trophiesForLoosing);
    differ("trophiesToComplete", card.trophiesToComplete, rule.trophiesToComplete);
    // Compared as joined text because differ streams its values, and a vector has no stream
    // output.
    differ("tracks", Keys(card.tracks), Keys(rule.tracks));
    differ("trophiesToUnlock", card.trophiesToUnlock, rule.trophiesToUnlock);
  }
  return found;
}

TEST(ToursAgreementTest, TheGamesToursAreTheEconomysTours) {
  // Matching the whole list against IsEmpty prints each difference on failure, instead of stopping
  // at the first.
  EXPECT_THAT(Disagreements(kolvex::Tours::Get(), Rules::Default()), ::testing::IsEmpty());
  // The card shows twice the fee as the prize; the server pays it.
  for (const TourRule& rule : Rules::Default().tours) {
    const kolvex::SerializedTour* card = kolvex::Tours::Get().Find(rule.serverId);
    // Must be an ASSERT: the next line dereferences card.
    ASSERT_NE(card, nullptr) << rule.serverId;
    // For the fee of 500 in tours[1], Prize() has to be 1000.
    EXPECT_EQ(rule.Prize(), 2 * card->moneyRequired) << rule.serverId;
  }
}

// Proves that Disagreements can fail. Each case edits one thing in the shipped list and names the
// one message that must result. The messages quote economy values such as 500, 20 and 450, so a
// retuned economy file needs new texts here.
TEST(ToursAgreementTest, EachDifferenceIsFound) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
    const char* found;
  };
  const Case cases[] = {
      {"a fee", [](nlohmann::json& t) { t["tours"][1]["moneyRequired"] = 600; },
       "tours[1] entry fee (moneyRequired, entryFee): the game 600, the economy 500"},
      {"an id", [](nlohmann::json& t) { t["tours"][0]["serverId"] = "rookie"; },
       "tours[0] serverId: the game rookie, the economy 1"},
      {"a trophy step", [](nlohmann::json& t) { t["tours"][2]["trophiesForLoosing"] = 25; },
       "tours[2] trophiesForLoosing: the game 25, the economy 20"},
      {"the tracks' order",
       [](nlohmann::json& t) { t["tours"][0]["tracks"] = {"002", "001", "003"}; },
       "tours[0] tracks: the game 002 001 003, the economy 001 002 003"},
      {"an unlock mark", [](nlohmann::json& t) { t["tours"][2]["trophiesToUnlock"] = 400; },
       "tours[2] trophiesToUnlock: the game 400, the economy 450"},
      {"a tour too many",
       [](nlohmann::json& t) {
         // The copy lands past the end of the economy's list, so its fields are compared with
         // nothing and the count message stands alone.
         nlohmann::json extra = t["tours"][2];
         extra["serverId"] = "4";  // a list repeating an id does not load
         t["tours"].push_back(extra);
       },
       "the game lists 4 tours, the economy 3"},
  };
  const nlohmann::json shipped =
      nlohmann::json::parse(ReadText(engine::TuningFolder() / "Tours.json"));
  ScratchFolder folder;
  for (const Case& c : cases) {
    // A fresh copy for each case; edits made to shipped itself would pile up from case to case.
    nlohmann::json tours = shipped;
    c.edit(tours);
    WriteText(folder / "Tours.json", tours.dump());
    // ElementsAre with one text demands exactly one message, so an edit that also upset another
    // field would fail.
    EXPECT_THAT(Disagreements(kolvex::Tours::Load(folder / "Tours.json"), Rules::Default()),
                ::testing::ElementsAre(c.found))
        << c.what;
  }
}

TEST(ToursAgreementTest, ToursRaceOnTheGamesTracks) {
  const kolvex::Tracks& tracks = kolvex::Tracks::Get();
  for (const kolvex::SerializedTour& tour : kolvex::Tours::Get().tours()) {
    for (const std::string& key : tour.tracks) {
      const kolvex::Tracks::Track* track = tracks.Find(key);
      // The null test comes first and guards hasScene(). As an EXPECT it lets the loop go on and
      // report the other bad tracks too.
      EXPECT_TRUE(track != nullptr && track->hasScene())
          << "tour " << tour.serverId << " races on " << key << ", which the game has no scene of";
    }
  }
  // The tutorial's track comes from the gameplay settings and not from a tour, so the loop above
  // does not cover it.
  const kolvex::Tracks::Track* tutorial =
      tracks.Find(kolvex::GameplaySettings::Get().tutorialTrackNumber);
  EXPECT_TRUE(tutorial != nullptr && tutorial->hasScene());
}

}  // namespace
}  // namespace kolvex_test
