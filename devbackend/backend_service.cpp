/*
 * Implements the development backend's account requests: login, authentication of later calls, the
 * player's profile and tutorial updates. Login finds or creates an account and remembers the
 * verified username and password pair, which lets Authenticate skip the slow password check on
 * later requests. Creation writes the account together with its starting car, skin and tours in
 * the caller's session, and nothing here commits on the caller's behalf. Profile replies are all
 * built by FillUser, which combines database rows with figures computed from the rules.
 */
#include "devbackend/backend_service.h"

#include <algorithm>
#include <array>
#include <vector>

#include "devbackend/basic_credential.h"
#include "devbackend/password_hasher.h"
#include "devbackend/service_util.h"
#include "devbackend/digest.h"
#include "devbackend/duel_records.h"
#include "engine/log.h"
#include "kolvex.pb.h"

namespace kolvex::devbackend {

// --- Reply --------------------------------------------------------------------------------------

Reply Reply::Message(const google::protobuf::MessageLite& message) {
  // Status and content type keep the defaults of Reply; only the body is filled.
  Reply reply;
  message.SerializeToString(&reply.body);
  return reply;
}

Reply Reply::Empty() { return Reply{}; }

Reply Reply::Error(int status, std::string reason) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(reason);
  reply.contentType = "text/plain";
  return reply;
}

// --- BackendService -----------------------------------------------------------------------------

BackendService::BackendService(Database& database, const Rules& rules)
    : database_(database), rules_(rules), random_(std::random_device{}()) {}

// Accounts are looked up by the hex SHA-256 of the username, so the key has a fixed length and the
// table's key column does not hold the name itself. The exact bytes count: names that differ in
// case are different accounts.
std::string BackendService::UsernameKey(std::string_view username) {
  return ToHex(Sha256(username));
}

// Returns no value for a malformed header, an overlong part, an unknown name or a wrong password
// alike, so a caller cannot tell these cases apart.
std::optional<Caller> BackendService::Authenticate(std::string_view authorization) {
  std::optional<BasicCredential> credential = BasicCredential::Parse(authorization);
  if (!credential) return std::nullopt;
  // The limits are in bytes and are tested before the name is hashed or the password reaches the
  // KDF, which bounds the work per request.
  if (credential->username.size() > kMaxCredentialPart ||
      credential->password.size() > kMaxCredentialPart) {
    return std::nullopt;
  }
  const std::string key = UsernameKey(credential->username);
  // A hit means this pair has passed the KDF before, so neither the database nor the KDF is
  // needed. The username is moved into the Caller, and must not be read from the credential
  // afterwards.
  if (std::optional<int64_t> id = verified_.Find(key, credential->password)) {
    return Caller{*id, std::move(credential->username)};
  }
  int64_t id = 0;
  std::string hash;
  {
    Session session = database_.Begin(Database::Read);
    auto statement =
        session.Prepare("SELECT id, password_hash FROM accounts WHERE username_key = ?1");
    statement.Bind(1, key);
    if (!statement.Step()) return std::nullopt;
    id = statement.Int(0);
    hash = statement.Text(1);
  }
  // The KDF runs outside the database lock: it is the slow part of a first request.
  if (!PasswordHasher::Verify(credential->password, hash)) return std::nullopt;
  // Only reached after a successful check; remembering a pair earlier would let the lookup above
  // accept an unproven password.
  verified_.Remember(key, credential->password, id);
  return Caller{id, std::move(credential->username)};
}

// Logs in to an existing account or creates one for a new name. The display name in the request
// matters only at creation; for an existing account it is checked for length and otherwise
// ignored.
Reply BackendService::Login(std::string_view body) {
  UserDto request;
  if (!request.ParseFromArray(body.data(), static_cast<int>(body.size()))) {
    return Reply::Error(400, "the body is not a UserDto");
  }
  const std::string& username = request.username();
  const std::string& password = request.password();
  if (username.empty() || password.empty()) {
    return Reply::Error(400, "a login needs a username and a password");
  }
  if (username.size() > kMaxCredentialPart || password.size() > kMaxCredentialPart) {
    return Reply::Error(400, "the username or the password is too long");
  }
  if (password.find('\0') != std::string::npos) {
    return Reply::Error(400, "the password holds a NUL character");
  }
  if (request.displayname().size() > kMaxDisplayName) {
    return Reply::Error(400, "the display name is too long");
  }
  const std::string key = UsernameKey(username);

  // A remembered pair sets the id here and the loop below does not run.
  std::optional<int64_t> id = verified_.Find(key, password);
  // Two first logins of one new name may race; the loser of the insert verifies against the
  // winner's record, so both end on the same account.
  for (int attempt = 0; !id && attempt < 2; ++attempt) {
    // Filled inside the block so that the read session has ended before the KDF runs and before
    // the write session opens.
    std::optional<std::pair<int64_t, std::string>> existing;
    {
      Session session = database_.Begin(Database::Read);
      auto statement =
          session.Prepare("SELECT id, password_hash FROM accounts WHERE username_key = ?1");
      statement.Bind(1, key);
      if (statement.Step()) existing.emplace(statement.Int(0), statement.Text(1));
    }
    if (existing) {
      if (!PasswordHasher::Verify(password, existing->second)) {
        return Reply::Error(401, "wrong password");
      }
      id = existing->first;
      break;
    }
    // Hashed before the write session begins, so that the slow KDF does not hold up other writers.
    // If the insert then loses the race, this hash is thrown away.
    const std::string hash = PasswordHasher::Hash(password);
    Session session = database_.Begin(Database::Write);
    const int64_t created =
        CreateAccount(session, key, hash, request.displayname(), request.appversion());
    // Leaves the session uncommitted; the second attempt reads the other login's record and checks
    // the password against it.
    if (created == 0) continue;  // someone else created it meanwhile
    session.Commit();
    engine::Log::Info("Created account {}", created);
    id = created;
  }
  // Reached only when both attempts read no record and then lost the insert.
  if (!id) return Reply::Error(409, "the account could not be created");
  verified_.Remember(key, password, *id);

  // A second write session, since the one that may have created the account ended with the loop.
  // The version update and the profile read share it, so the reply already shows the new version.
  Session session = database_.Begin(Database::Write);
  // A client that sends no version leaves the stored one unchanged.
  if (!request.appversion().empty()) {
    session.Prepare("UPDATE accounts SET app_version = ?1 WHERE id = ?2")
        .Bind(1, request.appversion())
        .Bind(2, *id)
        .Run();
  }
  UserDtoResponse response;
  response.set_statuscode(OK);
  UserDto* user = response.mutable_userdto();
  FillUser(session, *id, username, *user);
  // The player's own password goes back so the game can store the credential it logs in with.
  user->set_password(password);
  session.Commit();
  return Reply::Message(response);
}

// Adds an account with its starting car, skin and tours and returns its id, or 0 when the username
// key is already taken. The caller must commit; until then no part of the account is permanent, so
// a failure halfway leaves no account without a car.
int64_t BackendService::CreateAccount(Session& session, const std::string& usernameKey,
                                      const std::string& passwordHash,
                                      const std::string& displayName,
                                      const std::string& appVersion) {
  session
      .Prepare(
          "INSERT INTO accounts(username_key, password_hash, display_name, app_version, "
          "created_ms, mmr, money, tokens) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
          "ON CONFLICT(username_key) DO NOTHING")
      .Bind(1, usernameKey)
      .Bind(2, passwordHash)
      .Bind(3, displayName)
      .Bind(4, appVersion)
      .Bind(5, NowMs())
      .Bind(6, rules_.startingMmr)
      .Bind(7, rules_.startingMoney)
      .Bind(8, rules_.startingTokens)
      .Run();
  // Must come before the id is read: a skipped insert raises no error, and the last insert id
  // would then belong to some earlier row.
  if (session.Changes() == 0) return 0;
  // Taken before the inserts below, which would replace it with the id of their own row.
  const int64_t id = session.LastInsertId();
  // The fallback name contains the id, so it can only be written once the row exists: account 42
  // becomes "Driver 42".
  if (displayName.empty()) {
    session.Prepare("UPDATE accounts SET display_name = ?1 WHERE id = ?2")
        .Bind(1, "Driver " + std::to_string(id))
        .Bind(2, id)
        .Run();
  }
  // Each part starts at level 1, and the one bound value ?3 serves as the blueprint count of all
  // three.
  session
      .Prepare(
          "INSERT INTO cars(account_id, position, name, suspensions_level, "
          "suspensions_blueprints, engine_level, engine_blueprints, gearbox_level, "
          "gearbox_blueprints, selected_skin) VALUES(?1, 0, ?2, 1, ?3, 1, ?3, 1, ?3, 0)")
      .Bind(1, id)
      .Bind(2, rules_.car.name)
      .Bind(3, rules_.startingBlueprints)
      .Run();
  // The car above has skin 0 selected, so the player must own it from the start.
  session.Prepare("INSERT INTO skins_owned(account_id, car_name, skin_id) VALUES(?1, ?2, 0)")
      .Bind(1, id)
      .Bind(2, rules_.car.name)
      .Run();
  // The first tour gets its row whatever its trophy threshold, because FillUser lists only tours
  // that have one.
  if (!rules_.tours.empty()) {
    session.Prepare("INSERT INTO tour_progress(account_id, tour_id) VALUES(?1, ?2)")
        .Bind(1, id)
        .Bind(2, rules_.tours.front().serverId)
        .Run();
  }
  DuelRecords records(session);
  // With 0 trophies this opens the tours whose threshold is 0 or less.
  UnlockTours(records, id, 0);
  return id;
}

// Returns the seed driver of this name, adding it on first use, so repeated imports do not
// duplicate drivers. The caller commits.
int64_t BackendService::SeedAccount(Session& session, const std::string& displayName) {
  {
    // The seed = 1 condition keeps a real player with the same display name from being taken for
    // the seed driver.
    auto statement =
        session.Prepare("SELECT id FROM accounts WHERE seed = 1 AND display_name = ?1");
    statement.Bind(1, displayName);
    if (statement.Step()) return statement.Int(0);
  }
  // The username key is NULL, and SQL equality does not match NULL, so the lookups in Login and
  // Authenticate cannot find a seed account.
  session
      .Prepare(
          "INSERT INTO accounts(username_key, password_hash, display_name, seed, created_ms, "
          "mmr, money, tokens) VALUES(NULL, NULL, ?1, 1, ?2, ?3, 0, 0)")
      .Bind(1, displayName)
      .Bind(2, NowMs())
      .Bind(3, rules_.startingMmr)
      .Run();
  const int64_t id = session.LastInsertId();
  // A seed driver's car and paint follow from the name, so every import gives the same ones.
  const Digest digest = Sha256(displayName);
  // Maps a digest byte to a level from 1 to 6: byte 200 leaves 2 after division by 6, which gives
  // level 3. Bytes 0 to 2 set the three parts and byte 3 the skin.
  auto level = [&](int i) { return 1 + digest[static_cast<size_t>(i)] % 6; };
  // The empty test avoids a remainder by zero. With five skins, a byte of 12 picks the one at
  // position 2, and its id, not its position, is stored.
  const int skin = rules_.skins.empty() ? 0 : rules_.skins[digest[3] % rules_.skins.size()].id;
  session
      .Prepare(
          "INSERT INTO cars(account_id, position, name, suspensions_level, "
          "suspensions_blueprints, engine_level, engine_blueprints, gearbox_level, "
          "gearbox_blueprints, selected_skin) VALUES(?1, 0, ?2, ?3, 0, ?4, 0, ?5, 0, ?6)")
      .Bind(1, id)
      .Bind(2, rules_.car.name)
      .Bind(3, level(0))
      .Bind(4, level(1))
      .Bind(5, level(2))
      .Bind(6, skin)
      .Run();
  session.Prepare("INSERT INTO skins_owned(account_id, car_name, skin_id) VALUES(?1, ?2, ?3)")
      .Bind(1, id)
      .Bind(2, rules_.car.name)
      .Bind(3, skin)
      .Run();
  return id;
}

// Fills the DTO from the account's car at position 0. Only levels, blueprint counts, name and skin
// are stored; stats, costs and rating are computed from the rules, so a change to the rules
// reaches existing cars without touching their rows.
void BackendService::FillCar(Session& session, int64_t accountId, CarDto& car) const {
  auto statement = session.Prepare(
      "SELECT name, suspensions_level, suspensions_blueprints, engine_level, engine_blueprints, "
      "gearbox_level, gearbox_blueprints, selected_skin FROM cars "
      "WHERE account_id = ?1 AND position = 0");
  statement.Bind(1, accountId);
  // Without a car row the DTO stays as it was passed in.
  if (!statement.Step()) return;
  const std::string name = statement.Text(0);
  const int shocks = static_cast<int>(statement.Int(1));
  const int engine = static_cast<int>(statement.Int(3));
  const int gearbox = static_cast<int>(statement.Int(5));
  const auto& gain = rules_.car.gainPerLevel;
  // The order must match the part index of gainPerLevel, because stat uses one index for both
  // arrays.
  const std::array<int, 3> levels = {shocks, engine, gearbox};  // by CarPart
  // Stat i (acceleration, top speed, handling) is its base plus what every level above 1 of
  // every part adds to it.
  auto stat = [&](int i, float base) {
    float value = base;
    for (size_t part = 0; part < levels.size(); ++part) {
      // With levels 3, 1 and 2 a stat is its base plus twice the first part's gain, nothing from
      // the second and once the third's.
      value += gain[part][static_cast<size_t>(i)] * static_cast<float>(levels[part] - 1);
    }
    return value;
  };
  const auto& shocksGain = gain[static_cast<int>(CarPart::Shocks)];
  const auto& engineGain = gain[static_cast<int>(CarPart::Engine)];
  const auto& gearboxGain = gain[static_cast<int>(CarPart::Gearbox)];
  car.set_name(name);
  car.set_acceleration(stat(0, rules_.car.baseAcceleration));
  car.set_topspeed(stat(1, rules_.car.baseTopSpeed));
  car.set_grip(stat(2, rules_.car.baseGrip));
  car.set_tire(rules_.TireFor(shocks));
  car.set_suspensionslevel(shocks);
  car.set_suspensionsblueprints(static_cast<int>(statement.Int(2)));
  car.set_suspensionsupgradecost(rules_.UpgradeCost(shocks));
  car.set_suspensionsblueprintsrequired(rules_.BlueprintsRequired(shocks));
  car.set_enginelevel(engine);
  car.set_engineblueprints(static_cast<int>(statement.Int(4)));
  car.set_engineupgradecost(rules_.UpgradeCost(engine));
  car.set_engineblueprintsrequired(rules_.BlueprintsRequired(engine));
  car.set_gearboxlevel(gearbox);
  car.set_gearboxblueprints(static_cast<int>(statement.Int(6)));
  car.set_gearboxupgradecost(rules_.UpgradeCost(gearbox));
  car.set_gearboxblueprintsrequired(rules_.BlueprintsRequired(gearbox));
  // What the next level brings; nothing once a part is at the top level.
  auto upgrade = [this](CarStatsDto* stats, const std::array<float, 3>& g, int level) {
    // At the top level the three gains are sent as 0, the level itself being still reported as it
    // is.
    const bool more = level < rules_.maxLevel;
    stats->set_acceleration(more ? g[0] : 0.0f);
    stats->set_topspeed(more ? g[1] : 0.0f);
    stats->set_handling(more ? g[2] : 0.0f);
  };
  upgrade(car.mutable_suspensionsupgradestats(), shocksGain, shocks);
  upgrade(car.mutable_engineupgradestats(), engineGain, engine);
  upgrade(car.mutable_gearboxupgradestats(), gearboxGain, gearbox);
  car.set_selectedskin(static_cast<int>(statement.Int(7)));
  car.set_performancerating(rules_.PerformanceRating(shocks, engine, gearbox));
}

// Builds the whole profile: account fields, the one car with its skins, opened tours and the state
// of the ad limit. The username comes from the caller because the database holds only its hash.
void BackendService::FillUser(Session& session, int64_t accountId, const std::string& username,
                              UserDto& user) const {
  auto statement = session.Prepare(
      "SELECT display_name, mmr, money, tokens, trophies, basic_tutorial_done, "
      "overlap_tutorial_done, jump_tutorial_done, duel_tutorial_done, next_daily_index, "
      "last_daily_ms, app_version, country, region, city FROM accounts WHERE id = ?1");
  statement.Bind(1, accountId);
  // The id came from a login or an authenticated request, so a missing row is treated as a
  // database error rather than as an empty profile.
  if (!statement.Step()) throw DatabaseError("account " + std::to_string(accountId) + " vanished");
  user.set_displayname(statement.Text(0));
  user.set_username(username);
  user.set_mmr(static_cast<int>(statement.Int(1)));
  // Always 0, matching the single car added below, which is the first in the list.
  user.set_selectedcar(0);
  user.set_money(static_cast<int>(statement.Int(2)));
  user.set_tokens(static_cast<int>(statement.Int(3)));
  user.set_trophies(static_cast<int>(statement.Int(4)));
  const bool basic = statement.Int(5) != 0;
  const bool overlap = statement.Int(6) != 0;
  user.set_basictutorialdone(basic);
  user.set_opponentoverlaptutorialdone(overlap);
  user.set_jumpgaspedaltutorialdone(statement.Int(7) != 0);
  user.set_dueltutorialdone(statement.Int(8) != 0);
  // The phases run in order: BASIC until the basic tutorial is done, then OVERLAP_OPPONENT until
  // that one is, then NONE. The jump and duel flags do not affect it.
  user.set_tutorialphase(!basic ? BASIC : !overlap ? OVERLAP_OPPONENT : NONE);
  user.set_nextdailyrewardindex(static_cast<int>(statement.Int(9)));
  user.set_lastdailyrewardstimestamp(statement.Int(10));
  user.set_appversion(statement.Text(11));
  user.set_country(statement.Text(12));
  user.set_region(statement.Text(13));
  user.set_city(statement.Text(14));

  CarDto* car = user.add_cardto();
  FillCar(session, accountId, *car);
  {
    auto owned =
        session.Prepare("SELECT skin_id FROM skins_owned WHERE account_id = ?1 AND car_name = ?2");
    // Uses the name FillCar has just set, so the car must be filled before its skins are read.
    owned.Bind(1, accountId).Bind(2, car->name());
    std::vector<int64_t> ownedIds;
    while (owned.Step()) ownedIds.push_back(owned.Int(0));
    // Each skin in the rules is sent, owned or not, so the game can show prices for the rest. An
    // owned id that the rules no longer list is left out.
    for (const SkinRule& rule : rules_.skins) {
      const bool purchased = std::find(ownedIds.begin(), ownedIds.end(), rule.id) != ownedIds.end();
      SkinDto* skin = car->add_skins();
      skin->set_externalid(rule.id);
      skin->set_carname(car->name());
      skin->set_purchased(purchased);
      skin->set_locked(!purchased);
      skin->set_price(rule.price);
    }
  }
  for (const TourRule& tour : rules_.tours) {
    auto progress = session.Prepare(
        "SELECT trophies FROM tour_progress WHERE account_id = ?1 AND tour_id = ?2");
    progress.Bind(1, accountId).Bind(2, tour.serverId);
    // A tour without a progress row has not been opened, and its absence from the reply tells the
    // game so; an opened one with 0 trophies is still listed.
    if (!progress.Step()) continue;
    TourProgressDto* entry = user.add_tourprogressdto();
    entry->set_tourid(tour.serverId);
    entry->set_trophies(static_cast<int>(progress.Int(0)));
  }
  {
    // A day has 86400000 milliseconds, so the product is the first millisecond of the current UTC
    // day, and the count starts afresh at midnight UTC.
    const int64_t dayStart = UtcDay(NowMs()) * 86400000;
    auto ads = session.Prepare(
        "SELECT COUNT(*) FROM ad_rewards WHERE account_id = ?1 AND created_ms >= ?2");
    ads.Bind(1, accountId).Bind(2, dayStart);
    // COUNT yields one row even when nothing matches, so the result of Step need not be tested.
    ads.Step();
    user.set_adsrewardsdailylimit(ads.Int(0) >= rules_.adRewardsPerDay);
  }
}

Reply BackendService::UserReply(Session& session, const Caller& caller) const {
  UserDto user;
  FillUser(session, caller.accountId, caller.username, user);
  return Reply::Message(user);
}

bool BackendService::TourUnlocked(DuelRecords& records, int64_t accountId,
                                  const TourRule& tour) const {
  // Compares addresses, not ids: the argument must refer to an element of rules_.tours. A copy of
  // the first tour would fall through to the progress lookup.
  if (!rules_.tours.empty() && &tour == &rules_.tours.front()) return true;
  return records.HasTourProgress(accountId, tour.serverId);
}

void BackendService::UnlockTours(DuelRecords& records, int64_t accountId, int trophies) {
  for (const TourRule& tour : rules_.tours) {
    // Reaching the threshold exactly is enough: 100 trophies open a tour that asks for 100.
    // Nothing here checks for an existing row, so OpenTour is also called for tours that are open
    // already.
    if (trophies >= tour.trophiesToUnlock) records.OpenTour(accountId, tour.serverId);
  }
}

// Marks tutorials as done and answers with the full profile, so the game sees the stored state
// rather than its own request.
Reply BackendService::UpdateUser(const Caller& caller, std::string_view body) {
  UserDto request;
  if (!request.ParseFromArray(body.data(), static_cast<int>(body.size()))) {
    return Reply::Error(400, "the body is not a UserDto");
  }
  // Only the tutorial flags change here, and only towards done: money, name and the rest belong
  // to the server.
  if (!request.basictutorialdone() && !request.opponentoverlaptutorialdone() &&
      !request.jumpgaspedaltutorialdone() && !request.dueltutorialdone()) {
    return Reply::Error(400, "the update sets none of the tutorial flags");
  }
  Session session = database_.Begin(Database::Write);
  // MAX keeps a flag that is already 1 when the request leaves it unset: stored 1 and sent 0 stay
  // 1, stored 0 and sent 1 become 1. A late or repeated request therefore cannot undo a tutorial.
  session
      .Prepare(
          "UPDATE accounts SET basic_tutorial_done = MAX(basic_tutorial_done, ?1), "
          "overlap_tutorial_done = MAX(overlap_tutorial_done, ?2), "
          "jump_tutorial_done = MAX(jump_tutorial_done, ?3), "
          "duel_tutorial_done = MAX(duel_tutorial_done, ?4) WHERE id = ?5")
      .Bind(1, request.basictutorialdone())
      .Bind(2, request.opponentoverlaptutorialdone())
      .Bind(3, request.jumpgaspedaltutorialdone())
      .Bind(4, request.dueltutorialdone())
      .Bind(5, caller.accountId)
      .Run();
  // Built in the same session before the commit, so it contains the update; if building it throws,
  // the commit is not reached.
  Reply reply = UserReply(session, caller);
  session.Commit();
  return reply;
}

}  // namespace kolvex::devbackend
