/*
 * Turns the economy file into a Rules value and answers lookups on it. Load opens the document and
 * passes its root to one reading function per section, each of which checks field names and ranges
 * before it fills its part of the same Rules. Amounts that get multiplied are also checked at
 * their largest product, so later int arithmetic on them has room. The lookups rely on what
 * loading has established, such as unique ids and tyres in rising order of level, and the Find
 * methods return pointers into the Rules they are called on.
 */
#include "devbackend/rules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>

#include "core/gameplay_settings.h"
#include "devbackend/service_util.h"
#include "engine/paths.h"
#include "engine/tuning.h"

namespace kolvex::devbackend {
namespace {

using engine::TuningReader;
using nlohmann::json;

// Every field of an object must be one the rules read: a misspelt or a retired figure would
// otherwise be ignored without a word.
void OnlyFields(const TuningReader& r, std::initializer_list<const char*> known) {
  for (const auto& [name, value] : r.json().items()) {
    // The field name is a std::string, so this compares text and not pointers.
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == k; })) {
      r.Fail(name, "not a field of the economy");
    }
  }
}

// A nested object, checked to be one.
TuningReader Object(const TuningReader& r, const char* field) {
  auto it = r.json().find(field);
  // A null counts as missing, not as a wrong type. The lines below dereference the iterator, so
  // they rely on Fail not returning.
  if (it == r.json().end() || it->is_null()) r.Fail(field, "missing field");
  if (!it->is_object()) r.Fail(field, "expected an object");
  // The new reader carries the qualified name, so a failure deeper down still names the whole path
  // to its field.
  return TuningReader(*it, r.file(), r.Qualified(field));
}

// A list field; `min` entries at least.
const json& List(const TuningReader& r, const char* field, size_t min) {
  auto it = r.json().find(field);
  if (it == r.json().end() || it->is_null()) r.Fail(field, "missing field");
  if (!it->is_array()) r.Fail(field, "expected an array");
  // With a min of 0 an empty list passes, yet the field itself must still be there.
  if (it->size() < min) {
    r.Fail(field, "expected at least " + std::to_string(min) +
                      (min == 1 ? " entry" : " entries"));
  }
  // A reference into the reader's JSON, not a copy, so it must not be used after that JSON is
  // gone.
  return *it;
}

// Makes a reader for entry i of a list that the caller got from the same field of r. The index
// becomes part of the path, so a failure in the second tour is reported under "tours[1]". The
// caller keeps i below the list's size.
TuningReader Entry(const TuningReader& r, const char* field, const json& list, size_t i) {
  const std::string path = r.Qualified(field) + "[" + std::to_string(i) + "]";
  if (!list[i].is_object()) throw engine::TuningError(r.file() + ": field '" + path +
                                                      "': expected an object");
  return TuningReader(list[i], r.file(), path);
}

template <class T>
T Read(const TuningReader& r, const char* field) {
  T value{};
  r.Required(field, value);
  return value;
}

// A whole number from `min` up to what the database's counters and the wire's int32 hold.
int AtLeast(const TuningReader& r, const char* field, int min) {
  // Read as 64 bits and narrowed after both checks: 3000000000 is seen at its real value and
  // refused as too large, where a plain int could not hold it.
  const int64_t value = Read<int64_t>(r, field);
  if (value < min) r.Fail(field, "expected at least " + std::to_string(min));
  if (value > std::numeric_limits<int>::max()) r.Fail(field, "too large");
  return static_cast<int>(value);
}

// Figures that are multiplied before they are paid must stay within an int32 at their largest.
void ProductFits(const TuningReader& r, const char* field, int64_t largest, const char* what) {
  // The product must reach this check already computed in 64 bits, which is why callers widen a
  // factor with int64_t{...} first; multiplied as int it would overflow before it could be
  // compared.
  if (largest > std::numeric_limits<int>::max()) r.Fail(field, std::string("too large: ") + what);
}

float NotNegative(const TuningReader& r, const char* field) {
  const float value = Read<float>(r, field);
  // Written as a negated test so that NaN fails too, since every comparison with NaN is false.
  // Infinity passes the first test and is caught by isfinite.
  if (!(value >= 0.0f) || !std::isfinite(value)) r.Fail(field, "expected a number of 0 or more");
  return value;
}

std::string Text(const TuningReader& r, const char* field) {
  std::string value = Read<std::string>(r, field);
  if (value.empty()) r.Fail(field, "expected a text that is not empty");
  return value;
}

// Ids of a list are told apart by their text: a second entry of one id would never be found.
template <class Id>
void Unique(const TuningReader& r, const char* field, std::set<Id>& seen, const Id& id,
            size_t index) {
  // The set belongs to the caller and must live for the whole loop over one list; insert reports
  // false when the id is already in it.
  if (!seen.insert(id).second) {
    throw engine::TuningError(r.file() + ": field '" + r.Qualified(field) + "[" +
                              std::to_string(index) + "].id': a second entry of one id");
  }
}

// These are the JSON field names and, by position, the index into gainPerLevel. Reordering them
// would give one part's gains to another.
constexpr const char* kPartNames[] = {"SHOCKS", "ENGINE", "GEARBOX"};  // by CarPart
// The position is the index into startMoney. ReadDuelRewards loops up to that array's size, so
// there must be at least as many names here as it has elements.
constexpr const char* kStartGrades[] = {"BAD", "GOOD_START", "GREAT_START",
                                        "PERFECT_START"};  // by ReactionTime

// Each amount may be 0, so an account can start with nothing, but not negative.
void ReadNewAccount(const TuningReader& root, Rules& rules) {
  const TuningReader r = Object(root, "newAccount");
  OnlyFields(r, {"money", "tokens", "blueprints", "mmr"});
  rules.startingMoney = AtLeast(r, "money", 0);
  rules.startingTokens = AtLeast(r, "tokens", 0);
  rules.startingBlueprints = AtLeast(r, "blueprints", 0);
  rules.startingMmr = AtLeast(r, "mmr", 0);
}

void ReadCar(const TuningReader& root, Rules& rules) {
  const TuningReader r = Object(root, "car");
  OnlyFields(r, {"name", "base", "perLevel", "maxLevel", "upgradeCostPerLevel",
                 "blueprintsPerLevel", "performanceRating", "tyres"});
  CarRule& car = rules.car;
  car.name = Text(r, "name");
  {
    const TuningReader base = Object(r, "base");
    OnlyFields(base, {"acceleration", "topSpeed", "grip"});
    car.baseAcceleration = NotNegative(base, "acceleration");
    car.baseTopSpeed = NotNegative(base, "topSpeed");
    car.baseGrip = NotNegative(base, "grip");
  }
  {
    const TuningReader perLevel = Object(r, "perLevel");
    OnlyFields(perLevel, {kPartNames[0], kPartNames[1], kPartNames[2]});
    for (size_t part = 0; part < 3; ++part) {
      const TuningReader gain = Object(perLevel, kPartNames[part]);
      OnlyFields(gain, {"acceleration", "topSpeed", "grip"});
      car.gainPerLevel[part] = {NotNegative(gain, "acceleration"), NotNegative(gain, "topSpeed"),
                                NotNegative(gain, "grip")};
    }
  }
  // Read before the checks below because they multiply by it. The minimum of 1 keeps maxLevel - 1
  // in the rating check from going negative.
  rules.maxLevel = AtLeast(r, "maxLevel", 1);
  rules.upgradeCostPerLevel = AtLeast(r, "upgradeCostPerLevel", 0);
  rules.blueprintsPerLevel = AtLeast(r, "blueprintsPerLevel", 0);
  // The largest cost is taken as the figure times the top level: 500 per level with a maxLevel of
  // 10 is checked as 5000. Blueprints are checked the same way.
  ProductFits(r, "upgradeCostPerLevel", int64_t{rules.upgradeCostPerLevel} * rules.maxLevel,
              "the top level's cost");
  ProductFits(r, "blueprintsPerLevel", int64_t{rules.blueprintsPerLevel} * rules.maxLevel,
              "the top level's blueprints");
  {
    const TuningReader rating = Object(r, "performanceRating");
    OnlyFields(rating, {"base", "perLevel"});
    rules.basePerformanceRating = AtLeast(rating, "base", 0);
    rules.performanceRatingPerLevel = AtLeast(rating, "perLevel", 0);
    // The same sum as PerformanceRating with all three parts at maxLevel. With base 100, 5 per
    // level and maxLevel 10 it is 100 + 5 * 3 * 9 = 235, and PerformanceRating(10, 10, 10) gives
    // 100 + 5 * 27 = 235. A change to one formula needs the other changed too.
    ProductFits(rating, "perLevel",
                rules.basePerformanceRating +
                    int64_t{rules.performanceRatingPerLevel} * 3 * (rules.maxLevel - 1),
                "the rating at the top level");
  }
  const json& tyres = List(r, "tyres", 1);
  for (size_t i = 0; i < tyres.size(); ++i) {
    const TuningReader tyre = Entry(r, "tyres", tyres, i);
    OnlyFields(tyre, {"name", "fromSuspensionLevel"});
    TyreRule rule{Text(tyre, "name"), AtLeast(tyre, "fromSuspensionLevel", 1)};
    // Starting at level 1 leaves no level without a tyre of its own.
    if (i == 0 && rule.fromSuspensionLevel != 1) {
      tyre.Fail("fromSuspensionLevel", "the first tyre must be from level 1");
    }
    // Levels must rise strictly because TireFor keeps the last entry that matches. The entry
    // before is already in car.tyres, so back() is valid from the second one on.
    if (i > 0 && rule.fromSuspensionLevel <= car.tyres.back().fromSuspensionLevel) {
      tyre.Fail("fromSuspensionLevel", "expected a higher level than the tyre before");
    }
    car.tyres.push_back(std::move(rule));
  }
}

void ReadSkins(const TuningReader& root, Rules& rules) {
  const json& skins = List(root, "skins", 1);
  // Serves twice: to refuse a repeated id, and after the loop to see whether id 0 was among them.
  std::set<int> ids;
  for (size_t i = 0; i < skins.size(); ++i) {
    const TuningReader skin = Entry(root, "skins", skins, i);
    OnlyFields(skin, {"id", "price"});
    SkinRule rule{AtLeast(skin, "id", 0), AtLeast(skin, "price", 0)};
    Unique(root, "skins", ids, rule.id, i);
    rules.skins.push_back(rule);
  }
  // Every account owns skin 0 from the start.
  if (!ids.count(0)) root.Fail("skins", "expected an entry of id 0 (the skin every car has)");
}

void ReadShop(const TuningReader& root, Rules& rules) {
  std::set<std::string> tokenIds;
  // The list may be empty, which leaves the shop without token packs; the same goes for money
  // packs below.
  const json& tokenPacks = List(root, "tokenPacks", 0);
  for (size_t i = 0; i < tokenPacks.size(); ++i) {
    const TuningReader pack = Entry(root, "tokenPacks", tokenPacks, i);
    OnlyFields(pack, {"id", "name", "price", "tokens"});
    TokenPackRule rule{Text(pack, "id"), Text(pack, "name"), NotNegative(pack, "price"),
                       AtLeast(pack, "tokens", 1)};
    Unique(root, "tokenPacks", tokenIds, rule.id, i);
    rules.tokenPacks.push_back(std::move(rule));
  }
  // A set of its own, since ids need to differ within one list: a money pack may share its id with
  // a token pack.
  std::set<std::string> moneyIds;
  const json& moneyPacks = List(root, "moneyPacks", 0);
  for (size_t i = 0; i < moneyPacks.size(); ++i) {
    const TuningReader pack = Entry(root, "moneyPacks", moneyPacks, i);
    OnlyFields(pack, {"id", "name", "priceInTokens", "money"});
    // The price is kept as the fraction the file gives; TokenCost rounds it to whole tokens.
    MoneyPackRule rule{Text(pack, "id"), Text(pack, "name"), NotNegative(pack, "priceInTokens"),
                       AtLeast(pack, "money", 1)};
    Unique(root, "moneyPacks", moneyIds, rule.id, i);
    rules.moneyPacks.push_back(std::move(rule));
  }
  {
    const TuningReader advert = Object(root, "advertReward");
    OnlyFields(advert, {"money", "perDay"});
    rules.adRewardMoney = AtLeast(advert, "money", 0);
    rules.adRewardsPerDay = AtLeast(advert, "perDay", 0);
  }
  const json& daily = List(root, "dailyRewards", 1);
  for (size_t i = 0; i < daily.size(); ++i) {
    // The entries are bare numbers and not objects, so they get no reader of their own; the path
    // is built by hand and the range is the one AtLeast would apply with a minimum of 0.
    const std::string field = "dailyRewards[" + std::to_string(i) + "]";
    // The type test must come first: get on a text would throw the JSON library's own error, which
    // does not name the field. It also refuses fractions such as 2.5.
    if (!daily[i].is_number_integer() || daily[i].get<int64_t>() < 0 ||
        daily[i].get<int64_t>() > std::numeric_limits<int>::max()) {
      root.Fail(field, "expected a whole amount of 0 or more");
    }
    rules.dailyRewards.push_back(daily[i].get<int>());
  }
}

void ReadTours(const TuningReader& root, Rules& rules) {
  const json& tours = List(root, "tours", 1);
  std::set<std::string> ids;
  for (size_t i = 0; i < tours.size(); ++i) {
    const TuningReader r = Entry(root, "tours", tours, i);
    OnlyFields(r, {"serverId", "displayName", "tracks", "entryFee", "trophiesForWinning",
                   "trophiesForLoosing", "trophiesToComplete", "trophiesToUnlock"});
    TourRule tour;
    tour.serverId = Text(r, "serverId");
    // Checked here and not through Unique, whose message names a field called "id".
    if (!ids.insert(tour.serverId).second) r.Fail("serverId", "a second tour of one id");
    tour.displayName = Text(r, "displayName");
    const json& tracks = List(r, "tracks", 1);
    for (size_t t = 0; t < tracks.size(); ++t) {
      const std::string field = "tracks[" + std::to_string(t) + "]";
      // The type is tested before get, which would throw the JSON library's own error for an entry
      // that is not a string.
      if (!tracks[t].is_string() || !IsTrackKey(tracks[t].get<std::string>())) {
        r.Fail(field, "expected a track key (1 to 6 digits)");
      }
      tour.tracks.push_back(tracks[t].get<std::string>());
    }
    tour.entryFee = AtLeast(r, "entryFee", 0);
    // A fee of 500 is checked as a prize of 1000, so the highest fee that passes is 1073741823.
    ProductFits(r, "entryFee", int64_t{2} * tour.entryFee, "the prize (twice the fee)");
    tour.trophiesForWinning = AtLeast(r, "trophiesForWinning", 0);
    tour.trophiesForLoosing = AtLeast(r, "trophiesForLoosing", 0);
    tour.trophiesToComplete = AtLeast(r, "trophiesToComplete", 1);
    tour.trophiesToUnlock = AtLeast(r, "trophiesToUnlock", 0);
    // The first tour is open to every player from the start, whatever its mark says.
    if (i == 0 && tour.trophiesToUnlock != 0) {
      r.Fail("trophiesToUnlock", "the first tour is open from the start: expected 0");
    }
    rules.tours.push_back(std::move(tour));
  }
  rules.tutorialTourId = Text(root, "tutorialTour");
  // Checked after the loop, once every serverId is known, so the tutorial may name a tour at any
  // place in the list.
  if (!ids.count(rules.tutorialTourId)) root.Fail("tutorialTour", "no tour has this serverId");
}

void ReadDuelRewards(const TuningReader& root, Rules& rules) {
  const TuningReader r = Object(root, "duelRewards");
  OnlyFields(r, {"raceWonMoney", "checkpointMoney", "checkpointsPaid", "startMoney",
                 "timeDiffMoneyPerSecond", "timeDiffMoneyMax", "winBlueprints", "mmrChange"});
  rules.raceWonMoney = AtLeast(r, "raceWonMoney", 0);
  // Checked at twice the figure, so the money for two won races still fits an int.
  ProductFits(r, "raceWonMoney", int64_t{2} * rules.raceWonMoney, "two races won");
  rules.checkpointWonMoney = AtLeast(r, "checkpointMoney", 0);
  rules.maxCheckpointsPaid = AtLeast(r, "checkpointsPaid", 0);
  // 50 money for each of 20 checkpoints is checked as 1000. A failure is reported on
  // checkpointMoney even when checkpointsPaid is the figure that is too high.
  ProductFits(r, "checkpointMoney", int64_t{rules.checkpointWonMoney} * rules.maxCheckpointsPaid,
              "every checkpoint paid");
  {
    const TuningReader start = Object(r, "startMoney");
    OnlyFields(start, {kStartGrades[0], kStartGrades[1], kStartGrades[2], kStartGrades[3]});
    // The loop follows the size of startMoney, while the field check above lists four names; a new
    // grade has to be added to both and to kStartGrades.
    for (size_t grade = 0; grade < rules.startMoney.size(); ++grade) {
      rules.startMoney[grade] = AtLeast(start, kStartGrades[grade], 0);
      ProductFits(start, kStartGrades[grade], int64_t{2} * rules.startMoney[grade],
                  "two races' starts");
    }
  }
  rules.timeDiffMoneyPerSecond = AtLeast(r, "timeDiffMoneyPerSecond", 0);
  rules.timeDiffMoneyMax = AtLeast(r, "timeDiffMoneyMax", 0);
  rules.winBlueprints = AtLeast(r, "winBlueprints", 0);
  rules.mmrChange = AtLeast(r, "mmrChange", 0);
}

}  // namespace

// The price in whole tokens: 2.6 costs 3, while the ties 2.5 and 3.5 cost 2 and 4.
int MoneyPackRule::TokenCost() const {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  return static_cast<int>(std::nearbyint(priceInTokens));
}

std::filesystem::path Rules::DefaultFile() {
  return engine::Paths::ResourceFolder() / "economy" / "Economy.json";
}

// Builds the rules in a local value, so a failure in any section leaves the caller with an
// exception and no half-filled Rules. The tutorial track comes from the caller and not from the
// document, which is why its error names no file.
Rules Rules::Load(const std::filesystem::path& file, const std::string& tutorialTrack) {
  // An absolute path, so a bare file name is read where it is and not among the tuning files.
  const std::filesystem::path path = std::filesystem::absolute(file);
  const json document = engine::LoadTuningJson(path);
  const TuningReader root(document, path.string());
  // Runs before the sections are read, so a misspelt section is reported by the name it has in the
  // file and not as a missing one.
  OnlyFields(root, {"newAccount", "car", "skins", "tokenPacks", "moneyPacks", "advertReward",
                    "dailyRewards", "tours", "tutorialTour", "duelRewards"});
  Rules rules;
  ReadNewAccount(root, rules);
  ReadCar(root, rules);
  ReadSkins(root, rules);
  ReadShop(root, rules);
  ReadTours(root, rules);
  ReadDuelRewards(root, rules);
  if (!IsTrackKey(tutorialTrack)) {
    throw engine::TuningError("the tutorial track \"" + tutorialTrack + "\" is not a track key");
  }
  rules.tutorialTrack = tutorialTrack;
  return rules;
}

// Loaded on the first call and shared from then on; the language makes that first call safe
// between threads. When Load throws, the exception reaches the caller and the next call tries
// again.
const Rules& Rules::Default() {
  static const Rules rules = Load(DefaultFile(), GameplaySettings::Get().tutorialTrackNumber);
  return rules;
}

// Returns a pointer into this Rules, or nullptr for an unknown id, so it must not outlive the
// Rules or a change to its list. Loading refuses repeated ids, so the first match is the sole one.
// The other Find methods work the same way.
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

// The set drops tracks that several tours share and orders the keys as text, so "10" comes before
// "9". The tutorial track is left out even when a tour lists it.
std::vector<std::string> Rules::LeaderboardTracks() const {
  std::set<std::string> keys;
  for (const TourRule& tour : tours) {
    for (const std::string& track : tour.tracks) {
      if (track != tutorialTrack) keys.insert(track);
    }
  }
  return {keys.begin(), keys.end()};
}

// Levels count from 1, so subtracting 3 makes a car with all three parts at level 1 rate exactly
// the base. Levels 3, 2 and 1 add three times the per-level figure.
int Rules::PerformanceRating(int shocks, int engine, int gearbox) const {
  return basePerformanceRating + performanceRatingPerLevel * (shocks + engine + gearbox - 3);
}

// Keeps the last tyre whose starting level is reached, which is the highest because loading
// enforces rising levels. With tyres from levels 1, 4 and 8, level 5 gives the second. A level
// below 1 falls back to the first tyre, and an empty list gives an empty name.
std::string Rules::TireFor(int suspensionsLevel) const {
  const TyreRule* shown = car.tyres.empty() ? nullptr : &car.tyres.front();
  for (const TyreRule& tyre : car.tyres) {
    if (suspensionsLevel >= tyre.fromSuspensionLevel) shown = &tyre;
  }
  return shown != nullptr ? shown->name : std::string();
}

int Rules::DailyReward(int index) const {
  if (dailyRewards.empty()) return 0;
  // The index counts from 0 and is held within the list: with rewards 100, 200 and 300, index 5
  // pays 300 and -1 pays 100. max comes before the cast, as a negative int would turn into a huge
  // size_t. The empty list has to be handled first, or size() - 1 would wrap.
  const size_t i = std::min(static_cast<size_t>(std::max(index, 0)), dailyRewards.size() - 1);
  return dailyRewards[i];
}

}  // namespace kolvex::devbackend
