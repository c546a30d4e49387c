/*
 * Pins the message schema from two sides: descriptors are compared with tables written out by
 * hand, and serialized bytes with hand-worked hex. Signature flattens a message descriptor into
 * one line of text, and Tag derives a field's leading bytes from its number and type without
 * asking the serializer. The later tests then run generated classes through encoding and decoding.
 * The tests share only constant tables and helpers without state, so they can run in any order. A
 * deliberate schema change must be repeated in the tables, at the same position.
 */
#include "backend/kolvex_reflection.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kolvex.pb.h"

namespace kolvex {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Takes ints so that values above 127, such as 0xBA, can be listed without a narrowing error; each
// is cut to one byte. Zero bytes are kept, because the string grows by push_back and not from a C
// string.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: as a signed char, 0xBA would be negative and the shift below would
  // index before the start of the digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// "number name type", with "repeated" in front where it applies and the message or enum name as
// the type of such fields, joined by "; ".
std::string Signature(const Descriptor* message) {
  std::string out;
  // Fields are visited by index, which is the order of declaration and not of number, so swapping
  // two declarations changes the text even if the numbers stay.
  for (int i = 0; i < message->field_count(); ++i) {
    const FieldDescriptor* f = message->field(i);
    if (!out.empty()) out += "; ";
    out += std::to_string(f->number()) + " " + f->name() + " ";
    if (f->is_repeated()) out += "repeated ";
    // message_type() and enum_type() are null for fields of other kinds. They are tried first
    // because type_name() would only say "message" or "enum": UserDto's field 6 must read "6
    // carDto repeated CarDto".
    if (f->message_type()) out += f->message_type()->name();
    else if (f->enum_type()) out += f->enum_type()->name();
    else out += f->type_name();
  }
  return out;
}

// The first bytes of a field on the wire: its number shifted left by 3 with the wire type,
// as a varint.
std::string Tag(const FieldDescriptor* f) {
  int wire = 0;
  switch (f->type()) {
    case FieldDescriptor::TYPE_FLOAT: wire = 5; break;
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
    case FieldDescriptor::TYPE_MESSAGE: wire = 2; break;
    // The other types in this schema, int32, int64, uint64, bool and the enums, all travel as
    // varints. A fixed-width type such as double would need a case of its own.
    default: wire = 0; break;
  }
  uint32_t v = static_cast<uint32_t>(f->number()) << 3 | static_cast<uint32_t>(wire);
  std::string out;
  // Seven bits go out per byte, lowest first, with the top bit set while more follow. facebookId
  // is field 19 of wire type 2: 19 * 8 + 2 = 154, which is sent as 154 (its low seven bits plus
  // the top bit) and then 154 >> 7 = 1.
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
  return out;
}

struct MessageRow {
  const char* name;
  const char* fields;
};

// Row order is the order of the messages in the schema, and the first test also relies on the
// zero-based positions 3, 9 and 26. The field texts must match Signature's output to the
// character, including the space at the end of a literal that continues on the next line.
const std::vector<MessageRow> kMessages = {
    {"MapFieldEntry", "1 key string; 2 value string"},
    {"Error", "1 errors repeated MapFieldEntry"},
    {"TourProgressDto", "1 tourId string; 2 trophies int32"},
    {"UserDto",
     "1 displayName string; 2 username string; 3 password string; 4 mmr int32; "
     "5 selectedCar int32; 6 carDto repeated CarDto; 7 country string; 8 region string; "
     "9 city string; 10 money int32; 11 trophies int32; 12 tourProgressDto repeated "
     "TourProgressDto; 13 adsRewardsDailyLimit bool; 14 tutorialPhase TutorialPhase; "
     "15 basicTutorialDone bool; 16 opponentOverlapTutorialDone bool; "
     "17 jumpGasPedalTutorialDone bool; 18 tokens int32; 19 facebookId string; "
     "20 duelTutorialDone bool; 21 nextDailyRewardIndex int32; "
     "22 lastDailyRewardsTimestamp int64; 23 appVersion string"},
    {"TutorialProgress", "1 tutorialPhase TutorialPhase"},
    {"CarStatsDto", "1 acceleration float; 2 topSpeed float; 3 handling float"},
    {"SkinDto",
     "1 externalId int32; 2 carName string; 3 purchased bool; 4 locked bool; 5 price int32"},
    {"CarDto",
     "1 acceleration float; 2 topSpeed float; 3 grip float; 4 tire string; 5 name string; "
     "6 suspensionsLevel int32; 7 suspensionsBlueprints int32; 8 suspensionsUpgradeCost int32; "
     "9 suspensionsBlueprintsRequired int32; 10 engineLevel int32; 11 engineBlueprints int32; "
     "12 engineUpgradeCost int32; 13 engineBlueprintsRequired int32; 14 gearboxLevel int32; "
     "15 gearboxBlueprints int32; 16 gearboxUpgradeCost int32; "
     "17 gearboxBlueprintsRequired int32; 18 suspensionsUpgradeStats CarStatsDto; "
     "19 engineUpgradeStats CarStatsDto; 20 gearBoxUpgradeStats CarStatsDto; "
     "21 selectedSkin int32; 22 skins repeated SkinDto; 23 performanceRating int32"},
    {"OpponentDto",
     "1 playerName string; 2 leadReplay string; 3 tailReplay string; 4 mmr int32; "
     "5 car CarDto; 6 image string; 7 trophies int32; 8 playerTrackRecord float; "
     "9 playerBestReplay string; 10 userId int64"},
    {"ReplayDto",
     "1 externalId string; 2 player UserDto; 3 trackId string; 4 timestamp uint64; "
     "5 lapTime float; 6 data bytes; 7 lead bool; 8 raceCompleted bool"},
    {"ReplayDtoList", "1 replayDto repeated ReplayDto"},
    {"MatchCompletedDto",
     "1 trackId string; 2 playerLeadReplayData bytes; 3 playerLeadTimestamp uint64; "
     "4 playerLeadLapTime float; 5 playerTailReplayData bytes; 6 playerTailTimestamp uint64; "
     "7 playerTailLapTime float; 8 opponentLeadReplayId string; "
     "9 opponentTailReplayId string; 10 playerWon bool; 11 racesWon int32; 12 timeDiff float; "
     "13 checkpointsWon int32; 14 race1start ReactionTime; 15 race2start ReactionTime"},
    {"GetReplaysRequestDto", "1 replayIds repeated string"},
    {"LeaderboardEntryDto",
     "1 position int32; 2 displayName string; 3 money int32; 4 lapTime float; "
     "5 userName string; 6 trophies int32"},
    {"LeaderboardDto", "1 leaderboardEntry repeated LeaderboardEntryDto"},
    {"TrackListDto", "1 track repeated string"},
    {"BuyStatLevelDto", "1 carName string; 2 part Part"},
    {"MatchCompletedRewardsDto",
     "1 user UserDto; 2 trophies int32; 3 money int32; 4 part Part; 5 blueprints int32; "
     "6 racesWonMoney int32; 7 timeDiffMoney int32; 8 checkpointsWonMoney int32; "
     "9 perfectStartMoney int32; 10 leaderboardPositionChange int32; "
     "11 leaderboardPosition int32"},
    {"MatchDto",
     "1 playerName string; 2 leadReplay string; 3 tailReplay string; 4 car CarDto; "
     "5 trophies int32; 6 playerTrackRecord float; 7 leadReplay2 string; 8 tailReplay2 string"},
    {"TokenPurchasePackDto",
     "1 externalId string; 2 price float; 3 tokenCount int32; 4 name string"},
    {"MoneyPurchasePackDto",
     "1 externalId string; 2 priceInTokens float; 3 moneyToObtain int32; 4 name string"},
    {"ShopDto", "1 tokenPacks repeated TokenPurchasePackDto; 2 moneyPacks repeated MoneyPurchasePackDto"},
    {"BuyTokensDto", "1 packId string; 2 externalPurchaseId string; 3 platform Platform"},
    {"BuyMoneyDto", "1 packId string"},
    {"LeaderboardRequestDto",
     "1 track string; 2 country string; 3 region string; 4 city string; 5 showMine bool; "
     "6 page int32; 7 pageSize int32; 8 facebookFriendIds repeated string; 9 trophies bool"},
    {"MatchStartedDto",
     "1 tourId string; 2 opponentLeadReplayId string; 3 opponentChaseReplayId string"},
    {"UserDtoResponse", "1 statusCode StatusCode; 2 userDto UserDto"},
};

struct EnumRow {
  const char* name;
  const char* values;
};

// Same rule of order as for the messages. The values are written "name number" and joined by ", ",
// as the first test builds them.
const std::vector<EnumRow> kEnums = {
    {"TutorialPhase", "NONE 0, BASIC 1, OVERLAP_OPPONENT 2"},
    {"ReactionTime", "BAD 0, GOOD_START 1, GREAT_START 2, PERFECT_START 3"},
    {"Part", "SHOCKS 0, ENGINE 1, GEARBOX 2"},
    {"Platform", "Android 0, iOS 1"},
    {"StatusCode", "OK 0, UNKNOWN_ERROR 1, REQUEST_INVALID_ERROR 2"},
};

TEST(WireSchemaTest, FileHoldsTheMessagesAndEnumsInSchemaOrder) {
  const FileDescriptor* file = KolvexReflection::Descriptor();
  // Fatal, since the checks below dereference the pointer.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->name(), "kolvex.proto");
  EXPECT_EQ(file->package(), "kolvex");
  EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3);
  EXPECT_EQ(file->dependency_count(), 0);
  EXPECT_EQ(file->service_count(), 0);

  // Fatal as well: the loop indexes kMessages with the file's own positions, so a surplus message
  // would read past the end of the table.
  ASSERT_EQ(file->message_type_count(), static_cast<int>(kMessages.size()));
  for (int i = 0; i < file->message_type_count(); ++i) {
    const Descriptor* m = file->message_type(i);
    SCOPED_TRACE(m->name());
    EXPECT_EQ(m->name(), kMessages[i].name) << "position " << i;
    EXPECT_EQ(Signature(m), kMessages[i].fields);
    // A map field would show up here, because protobuf generates a nested entry type for it.
    EXPECT_EQ(m->nested_type_count(), 0);
    EXPECT_EQ(m->enum_type_count(), 0);
    // An "optional" scalar would be counted here too, since proto3 wraps it in a synthetic oneof.
    EXPECT_EQ(m->oneof_decl_count(), 0);
    // Message fields have presence even in proto3, which is why the presence check leaves them
    // out.
    for (int f = 0; f < m->field_count(); ++f) {
      // Implicit presence throughout, and nothing packed (no repeated scalars exist).
      EXPECT_FALSE(m->field(f)->has_presence() && !m->field(f)->message_type()) << m->field(f)->name();
      EXPECT_FALSE(m->field(f)->is_packed()) << m->field(f)->name();
    }
  }

  // Guards the indexing of kEnums in the same way.
  ASSERT_EQ(file->enum_type_count(), static_cast<int>(kEnums.size()));
  for (int i = 0; i < file->enum_type_count(); ++i) {
    const EnumDescriptor* e = file->enum_type(i);
    std::string values;
    for (int v = 0; v < e->value_count(); ++v) {
      if (v) values += ", ";
      values += e->value(v)->name() + " " + std::to_string(e->value(v)->number());
    }
    EXPECT_EQ(e->name(), kEnums[i].name) << "position " << i;
    EXPECT_EQ(values, kEnums[i].values) << e->name();
  }

  // Generated classes answer with the descriptor at their position.
  EXPECT_EQ(UserDto::descriptor(), file->message_type(3));
  // These comparisons are of pointers, not of content: they hold only while the reflection class
  // hands out the very descriptors that the generated classes use.
  EXPECT_EQ(ReplayDto::descriptor(), file->message_type(9));
  EXPECT_EQ(UserDtoResponse::descriptor(), file->message_type(26));
  EXPECT_EQ(Part_descriptor(), file->enum_type(2));
}

TEST(WireSchemaTest, TagsOfTheTwoByteFieldsAndOfEachWireType) {
  struct Row {
    const Descriptor* message;
    const char* field;
    std::string tag;
  };
  // Expected tags are number * 8 + wire type. Field 15 as a varint gives 120 and still fits one
  // byte; field 16 gives 128 and is the first to need two, {128, 1}. Floats add 5, as in 8 * 8 + 5
  // = 69 for playerTrackRecord.
  const std::vector<Row> rows = {
      {UserDto::descriptor(), "displayName", Bytes({10})},
      {UserDto::descriptor(), "tutorialPhase", Bytes({112})},
      {UserDto::descriptor(), "opponentOverlapTutorialDone", Bytes({128, 1})},
      {UserDto::descriptor(), "facebookId", Bytes({154, 1})},
      {UserDto::descriptor(), "lastDailyRewardsTimestamp", Bytes({176, 1})},
      {UserDto::descriptor(), "appVersion", Bytes({186, 1})},
      {CarDto::descriptor(), "acceleration", Bytes({13})},
      {CarDto::descriptor(), "gearBoxUpgradeStats", Bytes({162, 1})},
      {CarDto::descriptor(), "skins", Bytes({178, 1})},
      {CarDto::descriptor(), "performanceRating", Bytes({184, 1})},
      {OpponentDto::descriptor(), "playerTrackRecord", Bytes({69})},
      {ReplayDto::descriptor(), "lapTime", Bytes({45})},
      {ReplayDto::descriptor(), "data", Bytes({50})},
      {MatchCompletedDto::descriptor(), "timeDiff", Bytes({101})},
      {MatchCompletedDto::descriptor(), "race2start", Bytes({120})},
  };
  for (const Row& row : rows) {
    const FieldDescriptor* f = row.message->FindFieldByName(row.field);
    // A renamed field gives null here, and Tag would dereference it.
    ASSERT_NE(f, nullptr) << row.field;
    EXPECT_EQ(Hex(Tag(f)), Hex(row.tag)) << row.message->name() << "." << row.field;
  }
}

TEST(WireSchemaTest, EncodesAsTheProtobufBinaryFormat) {
  UserDto user;
  user.set_displayname("a");
  // Tag 0A (field 1, length-delimited), length 1, then the letter "a".
  EXPECT_EQ(Hex(user.SerializeAsString()), "0A 01 61");

  GetReplaysRequestDto request;
  request.add_replayids("x");
  // An empty element of a repeated field is still written, as 0A 00; leaving it out would change
  // the number of elements the reader sees.
  request.add_replayids("");
  EXPECT_EQ(Hex(request.SerializeAsString()), "0A 01 78 0A 00");

  // Defaults are not written; a set message field is, even when empty.
  ReplayDto replay;
  replay.set_laptime(0.0f);
  replay.set_lead(false);
  EXPECT_EQ(replay.SerializeAsString(), "");
  // Merely asking for the mutable message marks the field as set, hence tag 12 with length 0.
  replay.mutable_player();
  EXPECT_EQ(Hex(replay.SerializeAsString()), "12 00");

  // Ascending field numbers whatever the order of setting; floats little-endian.
  ReplayDto run;
  run.set_racecompleted(true);
  run.set_laptime(-52.5f);
  run.set_timestamp(300);
  run.set_trackid("3");
  // Piece by piece: 1A 01 33 is trackId "3"; 20 AC 02 is timestamp 300, as 300 = 2 * 128 + 44 and
  // 44 with the top bit set is AC; 2D starts lapTime, whose bits C2520000 appear reversed; 40 01
  // is raceCompleted.
  EXPECT_EQ(Hex(run.SerializeAsString()), "1A 01 33 20 AC 02 2D 00 00 52 C2 40 01");

  CarDto car;
  car.add_skins()->set_externalid(7);
  car.set_performancerating(1);
  // skins is field 22, so its tag is 178, written B2 01; 02 is the length of the inner message 08
  // 07. performanceRating, field 23, follows as B8 01 with the value 1.
  EXPECT_EQ(Hex(car.SerializeAsString()), "B2 01 02 08 07 B8 01 01");

  MatchCompletedDto match;
  match.set_race1start(PERFECT_START);
  match.set_race2start(BAD);
  // PERFECT_START is 3 under tag 70. BAD is 0, the default, so race2start leaves no bytes although
  // it was set.
  EXPECT_EQ(Hex(match.SerializeAsString()), "70 03");
}

TEST(WireSchemaTest, DecodingKeepsUnknownFieldsAndWritesThemAfterTheKnownOnes) {
  // Field 99 (varint 5) first, then displayName "a" and appVersion "v".
  const std::string wire = Bytes({0x98, 0x06, 0x05, 0x0A, 0x01, 0x61, 0xBA, 0x01, 0x01, 0x76});
  UserDto user;
  ASSERT_TRUE(user.ParseFromString(wire));
  EXPECT_EQ(user.displayname(), "a");
  EXPECT_EQ(user.appversion(), "v");
  // The unknown field came first on the wire but goes out last. Its tag is 99 * 8 = 792, which
  // splits into 98 06.
  EXPECT_EQ(Hex(user.SerializeAsString()), "0A 01 61 BA 01 01 76 98 06 05");

  // Inside a message field too: the unknown field survives the outer round trip.
  ReplayDto replay;
  *replay.mutable_player() = user;
  ReplayDto back;
  ASSERT_TRUE(back.ParseFromString(replay.SerializeAsString()));
  // Had the inner parse dropped field 99, the second serialization would be shorter than the
  // first.
  EXPECT_EQ(back.SerializeAsString(), replay.SerializeAsString());
}

TEST(WireSchemaTest, DecodingAppendsRepeatedMergesMessagesAndKeepsTheLastScalar) {
  // trackId "1", player{displayName "p"}, trackId "2", player{mmr 4}, and one list record each.
  const std::string replayWire =
      Bytes({0x1A, 0x01, '1', 0x12, 0x03, 0x0A, 0x01, 'p', 0x1A, 0x01, '2', 0x12, 0x02, 0x20, 0x04});
  ReplayDto replay;
  ASSERT_TRUE(replay.ParseFromString(replayWire));
  EXPECT_EQ(replay.trackid(), "2");
  // The second player record carries only mmr, so the name from the first must survive the merge;
  // replacing the message would leave it empty.
  EXPECT_EQ(replay.player().displayname(), "p");
  EXPECT_EQ(replay.player().mmr(), 4);

  ReplayDtoList list;
  const std::string record = Bytes({0x0A, 0x03, 0x1A, 0x01, '9'});
  // Joining two serialized lists yields a valid list holding the elements of both, in order.
  ASSERT_TRUE(list.ParseFromString(record + record));
  // Fatal, because element 1 is read next.
  ASSERT_EQ(list.replaydto_size(), 2);
  EXPECT_EQ(list.replaydto(1).trackid(), "9");
}

}  // namespace
}  // namespace kolvex
