// The economy: upgrades, skins, the shop, advert money and daily rewards.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "devbackend/backend_service.h"
#include "devbackend/service_util.h"
#include "kolvex.pb.h"

namespace kolvex::devbackend {
namespace {

// Success only shows that the bytes form a valid message, so each handler still checks the names,
// ids and enum values it uses.
bool Parse(google::protobuf::MessageLite& message, std::string_view body) {
  return message.ParseFromArray(body.data(), static_cast<int>(body.size()));
}

// One row of cars. Index 0 is suspensions, 1 engine and 2 gearbox; the column order in FindCar and
// the statement order in BuyStatLevel must stay the same as this.
struct CarRecord {
  std::string name;
  std::array<int64_t, 3> levels{};      // by CarPart
  std::array<int64_t, 3> blueprints{};  // by CarPart
};

// The account is part of the lookup, so another player's car of the same name is not found. The
// read goes through the caller's session, which lets a handler check these values and update the
// row in one transaction.
std::optional<CarRecord> FindCar(Database::Session& session, int64_t accountId,
                                 std::string_view name) {
  auto statement = session.Prepare(
      "SELECT name, suspensions_level, suspensions_blueprints, engine_level, engine_blueprints, "
      "gearbox_level, gearbox_blueprints FROM cars WHERE account_id = ?1 AND name = ?2");
  statement.Bind(1, accountId).Bind(2, name);
  if (!statement.Step()) return std::nullopt;
  CarRecord car;
  car.name = statement.Text(0);
  // Column 0 is the name and each part then takes two columns, level before blueprints. Part 1,
  // the engine, reads its level from column 3 and its blueprints from column 4.
  for (int part = 0; part < 3; ++part) {
    car.levels[static_cast<size_t>(part)] = statement.Int(1 + 2 * part);
    car.blueprints[static_cast<size_t>(part)] = statement.Int(2 + 2 * part);
  }
  return car;
}

// The account row must exist. Callers pass the session that later takes the money, so the balance
// check and the debit belong to one transaction.
int64_t Money(Database::Session& session, int64_t accountId) {
  auto statement = session.Prepare("SELECT money FROM accounts WHERE id = ?1");
  statement.Bind(1, accountId);
  statement.Step();
  return statement.Int(0);
}

// Ownership is held per car: the same skin id on two cars needs two rows.
bool OwnsSkin(Database::Session& session, int64_t accountId, const std::string& car, int skin) {
  auto statement = session.Prepare(
      "SELECT 1 FROM skins_owned WHERE account_id = ?1 AND car_name = ?2 AND skin_id = ?3");
  statement.Bind(1, accountId).Bind(2, car).Bind(3, skin);
  return statement.Step();
}

}  // namespace

// Raises one part of one car by a single level, paid for in both blueprints and money. Every
// refusal comes before the first UPDATE, so an early return leaves nothing half paid.
Reply BackendService::BuyStatLevel(const Caller& caller, std::string_view body) {
  BuyStatLevelDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a BuyStatLevelDto");
  if (request.carname().empty()) return Reply::Error(400, "no car is named");
  // The value becomes an index into levels, blueprints and kLevelUp, so it must be checked before
  // use. A new Part value needs all three extended, along with the loop in FindCar.
  if (!Part_IsValid(request.part())) return Reply::Error(400, "the part is not a Part");
  Session session = database_.Begin(Database::Write);
  const std::optional<CarRecord> car = FindCar(session, caller.accountId, request.carname());
  if (!car) return Reply::Error(404, "the player has no such car");
  const auto part = static_cast<size_t>(request.part());
  const int level = static_cast<int>(car->levels[part]);
  // The cap is the highest level that can be held: with maxLevel 10, a part at 9 can still go to
  // 10, and one at 10 is refused.
  if (level >= rules_.maxLevel) return Reply::Error(409, "the part is at the top level");
  // Both the blueprint count and the cost are looked up by the level the part has now, not the one
  // being bought.
  const int required = rules_.BlueprintsRequired(level);
  if (car->blueprints[part] < required) return Reply::Error(409, "not enough blueprints");
  const int cost = rules_.UpgradeCost(level);
  if (Money(session, caller.accountId) < cost) return Reply::Error(402, "not enough money");

  // Column names cannot be bound as parameters, so each part has its own statement, in the order
  // of the CarRecord arrays. The three share one parameter layout, which lets a single chain of
  // binds serve them all.
  static constexpr const char* kLevelUp[] = {
      "UPDATE cars SET suspensions_level = suspensions_level + 1, "
      "suspensions_blueprints = suspensions_blueprints - ?1 WHERE account_id = ?2 AND name = ?3",
      "UPDATE cars SET engine_level = engine_level + 1, "
      "engine_blueprints = engine_blueprints - ?1 WHERE account_id = ?2 AND name = ?3",
      "UPDATE cars SET gearbox_level = gearbox_level + 1, "
      "gearbox_blueprints = gearbox_blueprints - ?1 WHERE account_id = ?2 AND name = ?3",
  };
  // Blueprints are spent, not merely required: holding 12 when 10 are needed leaves 2.
  session.Prepare(kLevelUp[part])
      .Bind(1, required)
      .Bind(2, caller.accountId)
      .Bind(3, car->name)
      .Run();
  session.Prepare("UPDATE accounts SET money = money - ?1 WHERE id = ?2")
      .Bind(1, cost)
      .Bind(2, caller.accountId)
      .Run();
  // The reply is built from the open session after the updates and before Commit, so it is made
  // from the state this purchase produced.
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

// The answer comes from rules_ alone, without the database or the caller, so it is the same for
// every player. The purchase handlers look packs up in the same rules_.
Reply BackendService::GetShop(const Caller&) {
  ShopDto shop;
  for (const TokenPackRule& rule : rules_.tokenPacks) {
    TokenPurchasePackDto* pack = shop.add_tokenpacks();
    pack->set_externalid(rule.id);
    pack->set_price(rule.price);
    pack->set_tokencount(rule.tokenCount);
    pack->set_name(rule.name);
  }
  for (const MoneyPackRule& rule : rules_.moneyPacks) {
    MoneyPurchasePackDto* pack = shop.add_moneypacks();
    pack->set_externalid(rule.id);
    pack->set_priceintokens(rule.priceInTokens);
    pack->set_moneytoobtain(rule.moneyToObtain);
    pack->set_name(rule.name);
  }
  return Reply::Message(shop);
}

// The request only names a pack; the number of tokens credited comes from the rule. The
// transaction id is what makes a repeated request harmless.
Reply BackendService::BuyTokens(const Caller& caller, std::string_view body) {
  BuyTokensDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a BuyTokensDto");
  const TokenPackRule* pack = rules_.FindTokenPack(request.packid());
  if (pack == nullptr) return Reply::Error(404, "no such token pack");
  const std::string& transaction = request.externalpurchaseid();
  // The limit counts bytes and is inclusive: 256 pass, 257 do not.
  if (transaction.empty() || transaction.size() > 256) {
    return Reply::Error(400, "the purchase has no store transaction id");
  }
  if (!Platform_IsValid(request.platform())) return Reply::Error(400, "unknown platform");

  Session session = database_.Begin(Database::Write);
  // A store transaction is credited once: the game resends a credit whose answer it lost, and
  // retries a failed one at its next start.
  {
    // The search covers all accounts, and the owner is compared afterwards, to tell a player's own
    // resend from a transaction already credited to someone else.
    auto statement =
        session.Prepare("SELECT account_id FROM token_purchases WHERE transaction_id = ?1");
    statement.Bind(1, transaction);
    if (statement.Step()) {
      if (statement.Int(0) != caller.accountId) {
        return Reply::Error(409, "the transaction was credited to another player");
      }
      // Nothing has been written, so there is nothing to commit. Only the transaction id is
      // matched: a repeat that names a different pack also adds no tokens.
      return UserReply(session, caller);
    }
  }
  // The purchase row and the balance change must commit together. A row without the tokens would
  // make every retry look credited, and tokens without the row would let a retry credit them
  // again.
  session
      .Prepare(
          "INSERT INTO token_purchases(transaction_id, account_id, pack_id, platform, "
          "created_ms) VALUES(?1, ?2, ?3, ?4, ?5)")
      .Bind(1, transaction)
      .Bind(2, caller.accountId)
      .Bind(3, pack->id)
      .Bind(4, static_cast<int64_t>(request.platform()))
      .Bind(5, NowMs())
      .Run();
  session.Prepare("UPDATE accounts SET tokens = tokens + ?1 WHERE id = ?2")
      .Bind(1, pack->tokenCount)
      .Bind(2, caller.accountId)
      .Run();
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

Reply BackendService::BuyMoneyWithTokens(const Caller& caller, std::string_view body) {
  BuyMoneyDto request;
  if (!Parse(request, body)) return Reply::Error(400, "the body is not a BuyMoneyDto");
  const MoneyPackRule* pack = rules_.FindMoneyPack(request.packid());
  if (pack == nullptr) return Reply::Error(404, "no such money pack");
  Session session = database_.Begin(Database::Write);
  {
    auto statement = session.Prepare("SELECT tokens FROM accounts WHERE id = ?1");
    statement.Bind(1, caller.accountId);
    statement.Step();
    // A balance equal to the cost is enough and ends at 0. The same TokenCost() is used for the
    // check and for the debit.
    if (statement.Int(0) < pack->TokenCost()) return Reply::Error(402, "not enough tokens");
  }
  // One statement moves both balances, so tokens cannot be taken without the money being added.
  session.Prepare("UPDATE accounts SET tokens = tokens - ?1, money = money + ?2 WHERE id = ?3")
      .Bind(1, pack->TokenCost())
      .Bind(2, pack->moneyToObtain)
      .Bind(3, caller.accountId)
      .Run();
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

Reply BackendService::SelectSkin(const Caller& caller, std::string_view carName,
                                 std::string_view skinIndex) {
  const std::optional<int64_t> index = ParseInt64(skinIndex);
  // The range is tested before narrowing to int. Without it 4294967297 would typically wrap to 1
  // and pick the wrong skin. Text that gives no number ends in the same 404 as an unknown id.
  const SkinRule* skin = index && *index >= INT32_MIN && *index <= INT32_MAX
                             ? rules_.FindSkin(static_cast<int>(*index))
                             : nullptr;
  if (skin == nullptr) return Reply::Error(404, "no such skin");
  Session session = database_.Begin(Database::Write);
  const std::optional<CarRecord> car = FindCar(session, caller.accountId, carName);
  if (!car) return Reply::Error(404, "the player has no such car");
  if (!OwnsSkin(session, caller.accountId, car->name, skin->id)) {
    return Reply::Error(409, "the skin is not bought yet");
  }
  // Choosing the skin that is already selected writes the same value again, so a resend changes
  // nothing.
  session.Prepare("UPDATE cars SET selected_skin = ?1 WHERE account_id = ?2 AND name = ?3")
      .Bind(1, skin->id)
      .Bind(2, caller.accountId)
      .Bind(3, car->name)
      .Run();
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

// Adds the skin to those owned for this car and takes its price. It leaves selected_skin alone;
// putting the skin on is a separate SelectSkin call.
Reply BackendService::BuySkin(const Caller& caller, std::string_view carName,
                              std::string_view skinIndex) {
  const std::optional<int64_t> index = ParseInt64(skinIndex);
  const SkinRule* skin = index && *index >= INT32_MIN && *index <= INT32_MAX
                             ? rules_.FindSkin(static_cast<int>(*index))
                             : nullptr;
  if (skin == nullptr) return Reply::Error(404, "no such skin");
  Session session = database_.Begin(Database::Write);
  const std::optional<CarRecord> car = FindCar(session, caller.accountId, carName);
  if (!car) return Reply::Error(404, "the player has no such car");
  // Buying a skin the player has is answered as bought: a resend after a lost answer must not
  // charge twice, nor report a failure for a purchase that went through.
  if (!OwnsSkin(session, caller.accountId, car->name, skin->id)) {
    if (Money(session, caller.accountId) < skin->price) {
      return Reply::Error(402, "not enough money");
    }
    // The debit and the ownership row share the transaction, so a player cannot pay without
    // receiving the skin.
    session.Prepare("UPDATE accounts SET money = money - ?1 WHERE id = ?2")
        .Bind(1, skin->price)
        .Bind(2, caller.accountId)
        .Run();
    session.Prepare("INSERT INTO skins_owned(account_id, car_name, skin_id) VALUES(?1, ?2, ?3)")
        .Bind(1, caller.accountId)
        .Bind(2, car->name)
        .Bind(3, skin->id)
        .Run();
  }
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

Reply BackendService::AddMoneyForAd(const Caller& caller,
                                    std::optional<std::string_view> requestId) {
  if (!requestId) return Reply::Error(400, "requestId is required");
  // The normalised form is both searched for and stored, so the two sides compare alike.
  const std::optional<std::string> id = NormaliseRequestId(*requestId);
  if (!id) return Reply::Error(400, "requestId is not a request id");
  const int64_t now = NowMs();
  Session session = database_.Begin(Database::Write);
  {
    // Every resend of one advert reward carries its request id: the reward is paid once.
    auto statement =
        session.Prepare("SELECT 1 FROM ad_rewards WHERE account_id = ?1 AND request_id = ?2");
    statement.Bind(1, caller.accountId).Bind(2, *id);
    if (statement.Step()) return UserReply(session, caller);
  }
  {
    auto statement = session.Prepare(
        "SELECT COUNT(*) FROM ad_rewards WHERE account_id = ?1 AND created_ms >= ?2");
    // The day number times the milliseconds in a day gives the start of the current UTC day. For
    // example, 90000000 ms is 01:00 on day 1, and counting starts from 86400000.
    statement.Bind(1, caller.accountId).Bind(2, UtcDay(now) * 86400000);
    statement.Step();
    // The count excludes the present request: with a limit of 5, the fifth reward sees 4 rows and
    // is paid, and the sixth sees 5 and is refused.
    if (statement.Int(0) >= rules_.adRewardsPerDay) {
      return Reply::Error(429, "the daily limit of advert rewards is reached");
    }
  }
  // This row marks the request id as paid and also counts towards the limit. It stores the same
  // now that chose the day, so a request running across midnight stays in the day it was checked
  // against.
  session.Prepare("INSERT INTO ad_rewards(account_id, request_id, created_ms) VALUES(?1, ?2, ?3)")
      .Bind(1, caller.accountId)
      .Bind(2, *id)
      .Bind(3, now)
      .Run();
  session.Prepare("UPDATE accounts SET money = money + ?1 WHERE id = ?2")
      .Bind(1, rules_.adRewardMoney)
      .Bind(2, caller.accountId)
      .Run();
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

// Days are calendar days in UTC, not 24-hour spans: claims at 23:59 and 00:01 are both paid. A
// last_daily_ms of 0 means no claim yet. Missed days do not reset the index, which moves on by one
// per paid claim.
Reply BackendService::ClaimDailyReward(const Caller& caller) {
  const int64_t now = NowMs();
  Session session = database_.Begin(Database::Write);
  int64_t index = 0;
  int64_t last = 0;
  {
    auto statement =
        session.Prepare("SELECT next_daily_index, last_daily_ms FROM accounts WHERE id = ?1");
    statement.Bind(1, caller.accountId);
    statement.Step();
    index = statement.Int(0);
    last = statement.Int(1);
  }
  // One reward per UTC day. A second claim the same day (a resend whose answer was lost, or a
  // second device) is answered with the record as it is, granting nothing.
  if (last > 0 && UtcDay(last) == UtcDay(now)) return UserReply(session, caller);
  // The reward is chosen by the index read before the increment. The stored index keeps growing,
  // so it is capped at 1048576 while still 64 bits wide, which keeps the cast to int in range;
  // index 3 passes through as 3.
  session
      .Prepare(
          "UPDATE accounts SET money = money + ?1, next_daily_index = next_daily_index + 1, "
          "last_daily_ms = ?2 WHERE id = ?3")
      .Bind(1, rules_.DailyReward(static_cast<int>(std::min<int64_t>(index, 1 << 20))))
      .Bind(2, now)
      .Bind(3, caller.accountId)
      .Run();
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

}  // namespace kolvex::devbackend
