// The devbackend's economy through the executable: the shop, purchases de-duplicated by their
// ids, refusals when the player cannot pay, skins, upgrades, tutorial flags, daily rewards.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <thread>

#include "devbackend_fixture.h"

namespace kolvex_test {
namespace {

using kolvex::UserDto;

class EconomyTest : public DevbackendTest {
 protected:
  static std::string AdPath(const std::string& requestId) {
    return "/auth/addMoney?requestId=" + requestId;
  }
  static std::string RequestId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
    return text;
  }
  static kolvex::BuyTokensDto TokenPurchase(const std::string& pack, const std::string& transaction,
                                            kolvex::Platform platform = kolvex::Android) {
    kolvex::BuyTokensDto dto;
    dto.set_packid(pack);
    dto.set_externalpurchaseid(transaction);
    dto.set_platform(platform);
    return dto;
  }
};

TEST_F(EconomyTest, TheShopListsItsPacksInCardOrder) {
  auto ann = NewPlayer("Ann", "d1");
  const auto shop = ann->As<kolvex::ShopDto>(ann->Get("/shop"));
  ASSERT_EQ(shop.tokenpacks_size(), 3);
  ASSERT_EQ(shop.moneypacks_size(), 3);
  for (int i = 0; i < 3; ++i) {
    // Card n shows the pack whose id is n.
    EXPECT_EQ(shop.tokenpacks(i).externalid(), std::to_string(i + 1));
    EXPECT_EQ(shop.moneypacks(i).externalid(), std::to_string(i + 1));
    EXPECT_GT(shop.tokenpacks(i).tokencount(), 0);
    EXPECT_GT(shop.moneypacks(i).moneytoobtain(), 0);
    EXPECT_FALSE(shop.tokenpacks(i).name().empty());
  }
}

TEST_F(EconomyTest, AdvertMoneyIsPaidOncePerRequestId) {
  auto ann = NewPlayer("Ann", "d1");
  const UserDto first = ann->As<UserDto>(ann->Post(AdPath(RequestId(1))));
  EXPECT_EQ(first.money(), 600);
  // A resend of the same call: answered, not paid again; the id's case does not make it new.
  EXPECT_EQ(ann->As<UserDto>(ann->Post(AdPath(RequestId(1)))).money(), 600);
  std::string upper = RequestId(1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ann->As<UserDto>(ann->Post(AdPath(upper))).money(), 600);
  // Another call is another reward, up to the daily limit of five.
  for (int n = 2; n <= 4; ++n) ann->Post(AdPath(RequestId(n)));
  const UserDto fifth = ann->As<UserDto>(ann->Post(AdPath(RequestId(5))));
  EXPECT_EQ(fifth.money(), 1000);
  EXPECT_TRUE(fifth.adsrewardsdailylimit());
  EXPECT_FALSE(first.adsrewardsdailylimit());
  EXPECT_EQ(ann->Post(AdPath(RequestId(6))).status, 429);
  // Another player's rewards are counted apart, also under the same request id.
  auto bob = NewPlayer("Bob", "d2");
  EXPECT_EQ(bob->As<UserDto>(bob->Post(AdPath(RequestId(1)))).money(), 600);

  for (const std::string& bad :
       {std::string("/auth/addMoney"), AdPath(""), AdPath("abc"), AdPath(RequestId(7) + "0")}) {
    EXPECT_EQ(ann->Post(bad).status, 400) << bad;
  }
  EXPECT_EQ(ann->LoginOrFail().money(), 1000);
}

TEST_F(EconomyTest, AdvertRewardsAreCountedByTheUtcDay) {
  auto ann = NewPlayer("Ann", "d1");
  for (int n = 1; n <= 5; ++n) ann->Post(AdPath(RequestId(n)));
  EXPECT_EQ(ann->Post(AdPath(RequestId(6))).status, 429);
  // The five were yesterday's: today pays again.
  Sql("UPDATE ad_rewards SET created_ms = created_ms - 86400000");
  EXPECT_FALSE(ann->LoginOrFail().adsrewardsdailylimit());
  EXPECT_EQ(ann->As<UserDto>(ann->Post(AdPath(RequestId(6)))).money(), 1100);
  // The day begins at 00:00 UTC: a reward at its first millisecond counts, one just before does not.
  Sql("DELETE FROM ad_rewards");
  const int64_t today = SqlInt("SELECT (CAST(strftime('%s', 'now') AS INTEGER) / 86400) * 86400000");
  for (int n = 0; n < 4; ++n) {
    Sql("INSERT INTO ad_rewards(account_id, request_id, created_ms) SELECT id, 'day-" + std::to_string(n) +
        "', " + std::to_string(today) + " FROM accounts");
  }
  Sql("INSERT INTO ad_rewards(account_id, request_id, created_ms) SELECT id, 'yesterday', " +
      std::to_string(today - 1) + " FROM accounts");
  const UserDto fifth = ann->As<UserDto>(ann->Post(AdPath(RequestId(7))));
  EXPECT_EQ(fifth.money(), 1200);
  EXPECT_TRUE(fifth.adsrewardsdailylimit());
  EXPECT_EQ(ann->Post(AdPath(RequestId(8))).status, 429);
  EXPECT_EQ(ann->LoginOrFail().money(), 1200);
}

TEST_F(EconomyTest, AStoreTransactionIsCreditedOnce) {
  auto ann = NewPlayer("Ann", "d1");
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/shop/buyTokens", TokenPurchase("1", "GPA.1"))).tokens(),
            20);
  // The shop's second attempt and the next start's retry carry the same transaction.
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/shop/buyTokens", TokenPurchase("1", "GPA.1"))).tokens(),
            20);
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/shop/buyTokens", TokenPurchase("3", "GPA.2", kolvex::iOS)))
                .tokens(),
            150);
  // Someone else's transaction is not this player's to claim.
  auto bob = NewPlayer("Bob", "d2");
  EXPECT_EQ(bob->Post("/shop/buyTokens", TokenPurchase("1", "GPA.1")).status, 409);
  EXPECT_EQ(bob->Post("/shop/buyTokens", TokenPurchase("9", "GPA.3")).status, 404);
  EXPECT_EQ(bob->Post("/shop/buyTokens", TokenPurchase("1", "")).status, 400);
  EXPECT_EQ(
      bob->Post("/shop/buyTokens", TokenPurchase("1", "GPA.4", static_cast<kolvex::Platform>(7)))
          .status,
      400);
  EXPECT_EQ(bob->LoginOrFail().tokens(), 10);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM token_purchases"), 2);
}

TEST_F(EconomyTest, WhatThePlayerCannotPayForIsRefusedAndChangesNothing) {
  auto ann = NewPlayer("Ann", "d1");
  kolvex::BuyMoneyDto money;
  money.set_packid("3");  // 50 tokens; the player has 10
  EXPECT_EQ(ann->Post("/shop/buyMoneyWithTokens", money).status, 402);
  money.set_packid("7");
  EXPECT_EQ(ann->Post("/shop/buyMoneyWithTokens", money).status, 404);
  EXPECT_EQ(ann->Post("/car/Roadster/skin/5/buy").status, 402);  // 10000 money; the player has 500

  // Money exactly equal to the price buys.
  const UserDto bought = ann->As<UserDto>(ann->Post("/car/Roadster/skin/1/buy"));
  EXPECT_EQ(bought.money(), 0);
  EXPECT_TRUE(bought.cardto(0).skins(1).purchased());
  // Buying it again (a resend after a lost answer) charges nothing and still succeeds.
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/car/Roadster/skin/1/buy")).money(), 0);

  // An upgrade with the blueprints but without the money.
  kolvex::BuyStatLevelDto level;
  level.set_carname("Roadster");
  level.set_part(kolvex::ENGINE);
  EXPECT_EQ(ann->Put("/car/buyLevel", level).status, 402);
  const UserDto after = ann->LoginOrFail();
  EXPECT_EQ(after.money(), 0);
  EXPECT_EQ(after.tokens(), 10);
  EXPECT_EQ(after.cardto(0).enginelevel(), 1);
  EXPECT_EQ(after.cardto(0).engineblueprints(), 5);
}

TEST_F(EconomyTest, UpgradesSpendMoneyAndBlueprintsAndNeedBoth) {
  auto ann = NewPlayer("Ann", "d1");
  kolvex::BuyStatLevelDto level;
  level.set_carname("Roadster");
  level.set_part(kolvex::GEARBOX);
  const UserDto upgraded = ann->As<UserDto>(ann->Put("/car/buyLevel", level));
  const kolvex::CarDto& car = upgraded.cardto(0);
  EXPECT_EQ(upgraded.money(), 400);
  EXPECT_EQ(car.gearboxlevel(), 2);
  EXPECT_EQ(car.gearboxblueprints(), 0);
  EXPECT_EQ(car.gearboxblueprintsrequired(), 10);
  EXPECT_EQ(car.gearboxupgradecost(), 200);
  EXPECT_EQ(car.performancerating(), 62);
  EXPECT_FLOAT_EQ(car.acceleration(), 7.0f + 0.1f);
  // Not enough blueprints for the next level.
  EXPECT_EQ(ann->Put("/car/buyLevel", level).status, 409);
  // A part at the top level goes no further.
  Sql("UPDATE cars SET suspensions_level = 18, suspensions_blueprints = 500");
  level.set_part(kolvex::SHOCKS);
  EXPECT_EQ(ann->Put("/car/buyLevel", level).status, 409);
  const UserDto top = ann->LoginOrFail();
  EXPECT_EQ(top.cardto(0).suspensionsupgradestats().handling(), 0.0f);
  EXPECT_EQ(top.cardto(0).tire(), "Race");

  level.set_carname("Someone else's car");
  EXPECT_EQ(ann->Put("/car/buyLevel", level).status, 404);
  level.set_carname("Roadster");
  level.set_part(static_cast<kolvex::Part>(5));
  EXPECT_EQ(ann->Put("/car/buyLevel", level).status, 400);
  EXPECT_EQ(ann->LoginOrFail().money(), 400);
}

TEST_F(EconomyTest, LevelLCostsLTimes100MoneyAndLTimes5BlueprintsUpTo18) {
  auto ann = NewPlayer("Ann", "d1");
  kolvex::BuyStatLevelDto level;
  level.set_carname("Roadster");
  level.set_part(kolvex::ENGINE);
  for (int l : {1, 2, 9, 17}) {
    SCOPED_TRACE(l);
    // Exactly what the level costs, and 3 blueprints and 7 money more.
    Sql("UPDATE cars SET engine_level = " + std::to_string(l) + ", engine_blueprints = " + std::to_string(5 * l + 3));
    Sql("UPDATE accounts SET money = " + std::to_string(100 * l + 7));
    const UserDto before = ann->LoginOrFail();
    EXPECT_EQ(before.cardto(0).engineupgradecost(), 100 * l);
    EXPECT_EQ(before.cardto(0).engineblueprintsrequired(), 5 * l);
    const UserDto after = ann->As<UserDto>(ann->Put("/car/buyLevel", level));
    EXPECT_EQ(after.cardto(0).enginelevel(), l + 1);
    EXPECT_EQ(after.cardto(0).engineblueprints(), 3);
    EXPECT_EQ(after.money(), 7);
    EXPECT_EQ(after.cardto(0).engineupgradecost(), 100 * (l + 1));
    EXPECT_EQ(after.cardto(0).engineblueprintsrequired(), 5 * (l + 1));
  }
  // 18 is the top, whatever the player holds.
  Sql("UPDATE cars SET engine_level = 18, engine_blueprints = 1000");
  Sql("UPDATE accounts SET money = 100000");
  EXPECT_EQ(ann->Put("/car/buyLevel", level).status, 409);
  EXPECT_EQ(ann->LoginOrFail().cardto(0).enginelevel(), 18);
}

TEST_F(EconomyTest, TheCarsFiguresAreThoseOfItsPhysicsFromLevel1To18) {
  auto ann = NewPlayer("Ann", "d1");
  const kolvex::CarDto base = ann->LoginOrFail().cardto(0);
  EXPECT_FLOAT_EQ(base.acceleration(), 7.0f);
  EXPECT_FLOAT_EQ(base.topspeed(), 62.0f);
  EXPECT_FLOAT_EQ(base.grip(), 1.0f);
  EXPECT_FLOAT_EQ(base.gearboxupgradestats().acceleration(), 0.1f);
  EXPECT_FLOAT_EQ(base.engineupgradestats().topspeed(), 0.5f);
  EXPECT_FLOAT_EQ(base.suspensionsupgradestats().handling(), 0.01f);
  Sql("UPDATE cars SET suspensions_level = 18, engine_level = 18, gearbox_level = 18");
  const kolvex::CarDto top = ann->LoginOrFail().cardto(0);
  EXPECT_NEAR(top.acceleration(), 8.7f, 1e-4f);
  EXPECT_NEAR(top.topspeed(), 70.5f, 1e-4f);
  EXPECT_NEAR(top.grip(), 1.17f, 1e-4f);
  EXPECT_EQ(top.performancerating(), 162);
  // Nothing more to gain at the top.
  EXPECT_EQ(top.gearboxupgradestats().acceleration(), 0.0f);
  EXPECT_EQ(top.engineupgradestats().topspeed(), 0.0f);
  EXPECT_EQ(top.suspensionsupgradestats().handling(), 0.0f);
}

TEST_F(EconomyTest, OnlyBoughtSkinsCanBeSelected) {
  auto ann = NewPlayer("Ann", "d1");
  EXPECT_EQ(ann->Post("/car/Roadster/skin/2/select").status, 409);
  EXPECT_EQ(ann->Post("/car/Roadster/skin/99/select").status, 404);
  EXPECT_EQ(ann->Post("/car/Roadster/skin/x/select").status, 404);
  EXPECT_EQ(ann->Post("/car/Bus/skin/0/select").status, 404);
  ann->Post("/car/Roadster/skin/1/buy");
  const UserDto selected = ann->As<UserDto>(ann->Post("/car/Roadster/skin/1/select"));
  EXPECT_EQ(selected.cardto(0).selectedskin(), 1);
  // The car name arrives percent-encoded from the game.
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/car/Road%73ter/skin/0/select")).cardto(0).selectedskin(),
            0);
}

TEST_F(EconomyTest, UpdatesSetOnlyTutorialFlags) {
  auto ann = NewPlayer("Ann", "d1");
  UserDto update;
  update.set_basictutorialdone(true);
  // What a client has no say in is ignored.
  update.set_money(999999);
  update.set_tokens(999999);
  update.set_displayname("Someone else");
  update.set_username("other_user");
  const UserDto user = ann->As<UserDto>(ann->Put("/auth", update));
  EXPECT_TRUE(user.basictutorialdone());
  EXPECT_FALSE(user.opponentoverlaptutorialdone());
  EXPECT_EQ(user.money(), 500);
  EXPECT_EQ(user.tokens(), 10);
  EXPECT_EQ(user.displayname(), "Ann");
  EXPECT_EQ(user.username(), ann->username());
  // A flag once done stays done; an update that sets no flag is not an update.
  UserDto other;
  other.set_jumpgaspedaltutorialdone(true);
  const UserDto both = ann->As<UserDto>(ann->Put("/auth", other));
  EXPECT_TRUE(both.basictutorialdone());
  EXPECT_TRUE(both.jumpgaspedaltutorialdone());
  UserDto nothing;
  nothing.set_money(5);
  EXPECT_EQ(ann->Put("/auth", nothing).status, 400);
  EXPECT_EQ(ann->Put("/auth", "").status, 400);
}

TEST_F(EconomyTest, TheDailyRewardIsGrantedOncePerUtcDay) {
  auto ann = NewPlayer("Ann", "d1");
  const UserDto first = ann->As<UserDto>(ann->Post("/auth/claimDailyReward"));
  EXPECT_EQ(first.money(), 600);
  EXPECT_EQ(first.nextdailyrewardindex(), 1);
  EXPECT_GT(first.lastdailyrewardstimestamp(), 1700000000000);
  // Claimed today: answered as it is, nothing more granted.
  const UserDto again = ann->As<UserDto>(ann->Post("/auth/claimDailyReward"));
  EXPECT_EQ(again.money(), 600);
  EXPECT_EQ(again.nextdailyrewardindex(), 1);
  // The last claim a day back: the next tile of the ladder.
  Sql("UPDATE accounts SET last_daily_ms = last_daily_ms - 86400000");
  const UserDto nextDay = ann->As<UserDto>(ann->Post("/auth/claimDailyReward"));
  EXPECT_EQ(nextDay.money(), 750);
  EXPECT_EQ(nextDay.nextdailyrewardindex(), 2);
  // From the fifth day on, the fifth tile's amount.
  Sql("UPDATE accounts SET last_daily_ms = 1, next_daily_index = 9");
  EXPECT_EQ(ann->As<UserDto>(ann->Post("/auth/claimDailyReward")).money(), 1050);
}

TEST_F(EconomyTest, ManyPurchasesAtOnceAreEachCreditedOnce) {
  auto ann = NewPlayer("Ann", "d1");
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Player player(port(), "Ann", "d1");
      player.LoginOrFail();
      for (int i = 0; i < kEach; ++i) {
        // Every purchase twice: the second must change nothing.
        const std::string id = "tx-" + std::to_string(t) + "-" + std::to_string(i);
        for (int k = 0; k < 2; ++k) {
          if (player.Post("/shop/buyTokens", TokenPurchase("1", id)).status != 200) ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ann->LoginOrFail().tokens(), 10 + kThreads * kEach * 10);
}

}  // namespace
}  // namespace kolvex_test
