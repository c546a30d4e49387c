// The devbackend's economy file: read field by field, refused with the file and the field named,
// and what a server started on another file serves.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "core/gameplay_settings.h"
#include "devbackend/rules.h"
#include "devbackend_fixture.h"
#include "engine/tuning.h"

namespace kolvex_test {
namespace {

using kolvex::devbackend::Rules;
using nlohmann::json;

// Checks the economy loader from two sides: directly, by loading files into Rules, and through a
// devbackend process started with its own economy file. The tests parse the shipped JSON afresh,
// change fields in that copy and write it to a scratch folder, so the shipped file stays untouched
// and no edit leaks into another test. Expected values are mostly read from the same JSON or set
// by the test itself, so ordinary price changes need no edits here. A few cases do rely on the
// shipped file's shape, such as its number of tours, skins and packs.
json ShippedEconomy() { return json::parse(ReadText(Rules::DefaultFile())); }

TEST(EconomyFileTest, TheShippedFileHoldsEveryFigureTheRulesUse) {
  const Rules rules = Rules::Load(Rules::DefaultFile(), "051");
  const json file = ShippedEconomy();
  EXPECT_EQ(rules.startingMoney, file["newAccount"]["money"].get<int>());
  EXPECT_EQ(rules.car.name, file["car"]["name"].get<std::string>());
  // Index [1][1] is ENGINE and top speed: parts run SHOCKS, ENGINE, GEARBOX, and stats run
  // acceleration, top speed, grip.
  EXPECT_FLOAT_EQ(rules.car.gainPerLevel[1][1],
                  file["car"]["perLevel"]["ENGINE"]["topSpeed"].get<float>());
  EXPECT_EQ(rules.skins.size(), file["skins"].size());
  EXPECT_EQ(rules.tokenPacks.back().tokenCount, file["tokenPacks"].back()["tokens"].get<int>());
  EXPECT_EQ(rules.moneyPacks.front().moneyToObtain, file["moneyPacks"][0]["money"].get<int>());
  EXPECT_EQ(rules.dailyRewards, file["dailyRewards"].get<std::vector<int>>());
  // Fatal, because the next check indexes the third tour on both sides.
  ASSERT_EQ(rules.tours.size(), file["tours"].size());
  EXPECT_EQ(rules.tours[2].tracks, file["tours"][2]["tracks"].get<std::vector<std::string>>());
  // Index 3 is the best start grade, so this also pins the order in which the grades are stored.
  EXPECT_EQ(rules.startMoney[3], file["duelRewards"]["startMoney"]["PERFECT_START"].get<int>());
  EXPECT_EQ(rules.tutorialTourId, file["tutorialTour"].get<std::string>());
  EXPECT_EQ(rules.tutorialTrack, "051") << "the tutorial track is the caller's, not the file's";
  // The game's tutorial track is the one the shipped rules use.
  EXPECT_EQ(Rules::Default().tutorialTrack, kolvex::GameplaySettings::Get().tutorialTrackNumber);
}

TEST(EconomyFileTest, ACarShowsTheLastTyreItsSuspensionLevelReached) {
  const Rules& rules = Rules::Default();
  const std::vector<kolvex::devbackend::TyreRule>& tyres = rules.car.tyres;
  // With fewer than two tyres the loop below would check nothing.
  ASSERT_GE(tyres.size(), 2u);
  EXPECT_EQ(rules.TireFor(1), tyres.front().name);
  EXPECT_EQ(rules.TireFor(rules.maxLevel), tyres.back().name);
  for (size_t i = 1; i < tyres.size(); ++i) {
    EXPECT_EQ(rules.TireFor(tyres[i].fromSuspensionLevel), tyres[i].name);
    // One level below a threshold must still give the tyre before. With tyres from levels 1, 6 and
    // 11, level 6 gives the second and level 5 the first. This holds because the levels strictly
    // rise, which the loader demands.
    EXPECT_EQ(rules.TireFor(tyres[i].fromSuspensionLevel - 1), tyres[i - 1].name);
  }
}

TEST(EconomyFileTest, ABadFileIsRefusedNamingTheFileAndTheField) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* message;  // what the error says after the file's name
  };
  // Each edit breaks one thing in a good file. The large numbers sit at different limits:
  // 4294967296 is 2^32 and would become 0 if cut to 32 bits; 1500000000 fits an int32, but the
  // doubled fee, 3000000000, does not; 200000000 fits too, yet 11 times it is 2200000000, past the
  // limit of 2147483647. For duplicates the error must point at the later entry.
  const Case cases[] = {
      {"a figure missing", [](json& e) { e["newAccount"].erase("money"); },
       "field 'newAccount.money': missing field"},
      {"a text for a number", [](json& e) { e["skins"][1]["price"] = "500"; },
       "field 'skins[1].price': expected a number"},
      {"a fraction for a whole number", [](json& e) { e["tours"][1]["entryFee"] = 99.5; },
       "field 'tours[1].entryFee': expected an integer"},
      {"a negative fee", [](json& e) { e["tours"][1]["entryFee"] = -5; },
       "field 'tours[1].entryFee': expected at least 0"},
      {"a fee past int32", [](json& e) { e["tours"][0]["entryFee"] = 4294967296; },
       "field 'tours[0].entryFee': too large"},
      {"a fee whose prize is past int32", [](json& e) { e["tours"][0]["entryFee"] = 1500000000; },
       "field 'tours[0].entryFee': too large: the prize"},
      {"an upgrade whose top cost is past int32",
       [](json& e) { e["car"]["upgradeCostPerLevel"] = 200000000; },
       "field 'car.upgradeCostPerLevel': too large: the top level's cost"},
      {"a track that is no key", [](json& e) { e["tours"][0]["tracks"][1] = "Canyon"; },
       "field 'tours[0].tracks[1]': expected a track key"},
      {"a field the rules do not read", [](json& e) { e["tours"][0]["prize"] = 300; },
       "field 'tours[0].prize': not a field of the economy"},
      {"a misspelt section", [](json& e) { e["dailyReward"] = e["dailyRewards"]; },
       "field 'dailyReward': not a field of the economy"},
      {"two skins of one id", [](json& e) { e["skins"][2]["id"] = 1; },
       "field 'skins[2].id': a second entry of one id"},
      {"no skin 0", [](json& e) { e["skins"].erase(0); },
       "field 'skins': expected an entry of id 0"},
      {"two tours of one id", [](json& e) { e["tours"][2]["serverId"] = "1"; },
       "field 'tours[2].serverId': a second tour of one id"},
      {"a locked first tour", [](json& e) { e["tours"][0]["trophiesToUnlock"] = 10; },
       "field 'tours[0].trophiesToUnlock'"},
      {"no tours", [](json& e) { e["tours"] = json::array(); },
       "field 'tours': expected at least 1 entry"},
      {"a tutorial tour that is not there", [](json& e) { e["tutorialTour"] = "9"; },
       "field 'tutorialTour': no tour has this serverId"},
      {"a start grade missing", [](json& e) { e["duelRewards"]["startMoney"].erase("GOOD_START"); },
       "field 'duelRewards.startMoney.GOOD_START': missing field"},
      {"tyres out of order", [](json& e) { e["car"]["tyres"][2]["fromSuspensionLevel"] = 5; },
       "field 'car.tyres[2].fromSuspensionLevel': expected a higher level"},
      {"a part without its gains", [](json& e) { e["car"]["perLevel"].erase("GEARBOX"); },
       "field 'car.perLevel.GEARBOX': missing field"},
      {"a daily reward below 0", [](json& e) { e["dailyRewards"][3] = -1; },
       "field 'dailyRewards[3]': expected a whole amount"},
      {"a pack of no tokens", [](json& e) { e["tokenPacks"][0]["tokens"] = 0; },
       "field 'tokenPacks[0].tokens': expected at least 1"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    // A new copy for each case, so that an earlier fault cannot be the one reported.
    json economy = ShippedEconomy();
    c.edit(economy);
    const auto file = folder / "Economy.json";
    WriteText(file, economy.dump(2));
    try {
      Rules::Load(file, "051");
      // Reached only when Load did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.what << ": taken";
    } catch (const engine::TuningError& e) {
      // rfind with position 0 looks at the start alone, so this is a "starts with" test: the file
      // name, the field and the opening of the reason are fixed, and further detail may follow.
      EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": " + c.message, 0), 0u)
          << c.what << ": " << e.what();
    }
  }
  // Text cut off in the middle, a file that does not exist and a track argument that is no key
  // must fail with the same exception type as a bad field. The last one uses the shipped file, so
  // the argument alone is at fault.
  WriteText(folder / "Economy.json", "{\"newAccount\": ");
  EXPECT_THROW(Rules::Load(folder / "Economy.json", "051"), engine::TuningError);
  EXPECT_THROW(Rules::Load(folder / "missing.json", "051"), engine::TuningError);
  EXPECT_THROW(Rules::Load(Rules::DefaultFile(), "tutorial"), engine::TuningError);
}

// A server started on a changed copy of the shipped file.
class ChangedEconomyTest : public ::testing::Test {
 protected:
  // The changed file has to be written before the process is created, since its path is handed
  // over on the command line. The new values are the ones the test below expects back.
  void SetUp() override {
    json economy = ShippedEconomy();
    economy["newAccount"]["money"] = 2000;
    economy["skins"][1]["price"] = 750;
    economy["tokenPacks"][1]["tokens"] = 99;
    economy["tokenPacks"][1]["price"] = 3.49;
    economy["moneyPacks"][0]["priceInTokens"] = 3.0;
    economy["tours"][0]["entryFee"] = 120;
    economy["car"]["upgradeCostPerLevel"] = 40;
    WriteText(folder_ / "Economy.json", economy.dump(2));
    testsupport::DevbackendProcess::Options options;
    options.db = folder_ / "backend.db";
    options.seedReplays = std::filesystem::path();
    options.extraArgs = {"--economy", (folder_ / "Economy.json").string()};
    server_ = std::make_unique<testsupport::DevbackendProcess>(options);
  }
  // The exit status is part of the test: the server must also stop with 0.
  void TearDown() override { EXPECT_EQ(server_->Stop(), 0); }

  // Declared before server_ so that it is destroyed after it: the database and the economy file
  // lie in this folder.
  ScratchFolder folder_;
  std::unique_ptr<testsupport::DevbackendProcess> server_;
};

TEST_F(ChangedEconomyTest, TheServerServesTheFilesPrices) {
  Player ann(server_->port(), "Ann", "d1");
  const kolvex::UserDto user = ann.LoginOrFail();
  EXPECT_EQ(user.money(), 2000);
  ASSERT_GE(user.cardto(0).skins_size(), 2);
  EXPECT_EQ(user.cardto(0).skins(1).price(), 750);
  // An upgrade costs the per-level price times the current level, so a new car at level 1 shows
  // the plain 40.
  EXPECT_EQ(user.cardto(0).suspensionsupgradecost(), 40);

  const auto shop = ann.As<kolvex::ShopDto>(ann.Get("/shop"));
  ASSERT_EQ(shop.tokenpacks_size(), 3);
  EXPECT_EQ(shop.tokenpacks(1).tokencount(), 99);
  // The file's 3.49 is a double and the message holds a float, so the comparison allows for
  // rounding.
  EXPECT_FLOAT_EQ(shop.tokenpacks(1).price(), 3.49f);
  EXPECT_FLOAT_EQ(shop.moneypacks(0).priceintokens(), 3.0f);

  // Purchases cost what the file says.
  EXPECT_EQ(ann.As<kolvex::UserDto>(ann.Post("/car/Roadster/skin/1/buy")).money(), 1250);
  kolvex::BuyMoneyDto money;
  money.set_packid("1");
  // The 7 left are the new account's tokens less the pack's 3. Starting tokens are not overridden
  // in SetUp, so this line expects the shipped file to give 10.
  EXPECT_EQ(ann.As<kolvex::UserDto>(ann.Post("/shop/buyMoneyWithTokens", money)).tokens(), 7);

  // So does a duel's entry: an opponent's runs, then the start report pays the fee.
  Player bob(server_->port(), "Bob", "d2");
  bob.LoginOrFail();
  kolvex::UserDto done;
  done.set_basictutorialdone(true);
  ASSERT_EQ(ann.Put("/auth", done).status, 200);
  // Bob's two runs differ in their last flag; the opponent Ann then gets has a lead and a tail
  // replay, and her start report must name both.
  bob.Post("/replay", RunUpload("001", 40.0f, 10, true));
  bob.Post("/replay", RunUpload("001", 41.0f, 11, false));
  const auto opponent = ann.As<kolvex::OpponentDto>(ann.Get("/v2/race/1"));
  kolvex::MatchStartedDto started;
  started.set_tourid("1");
  started.set_opponentleadreplayid(opponent.leadreplay());
  started.set_opponentchasereplayid(opponent.tailreplay());
  // Read again just before the start, because the purchases above changed the balance and the
  // money pack's amount is not fixed by this test.
  const int before = ann.LoginOrFail().money();
  EXPECT_EQ(ann.As<kolvex::UserDto>(ann.Post("/race/started", started)).money(), before - 120);
}

TEST(EconomyStartTest, ABadFileStopsTheStartNamingFileAndField) {
  ScratchFolder folder;
  json economy = ShippedEconomy();
  economy["tours"][1].erase("trophiesToComplete");
  WriteText(folder / "Economy.json", economy.dump());
  std::string output;
  // Runs the program until it exits and collects its output, so a start that wrongly succeeded
  // would not return at once.
  const int status = testsupport::DevbackendProcess::Run(
      {"--db", (folder / "backend.db").string(), "--no-seed-replays", "--economy",
       (folder / "Economy.json").string()},
      &output);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find((folder / "Economy.json").string() +
                        ": field 'tours[1].trophiesToComplete': missing field"),
            std::string::npos)
      << output;
  // Together with the missing database file this pins the order of the start: the economy is read
  // before the database is created and before the server listens.
  EXPECT_EQ(output.find("listening on"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(folder / "backend.db")) << "the database was touched";
}

}  // namespace
}  // namespace kolvex_test
