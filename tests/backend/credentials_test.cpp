/*
 * Tests the login identity a client sends and the helpers that put it, a replay or a query on the
 * wire. Most cases follow one path: a player name goes into StoredSettings, BuildLoginUser derives
 * a user from it and the device identifier, StoreUser saves the encoded pair, and a second
 * BuildLoginUser reads that pair back in place of deriving it. A stored credential that cannot be
 * parsed must lead back to the device identity. The fixture's base gives each test a scratch
 * folder, its own credential store and a fixed device. The Base64, replay and query tests need
 * none of that and run without the fixture.
 */
#include "backend/credentials.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "backend/backend_test_support.h"
#include "engine/log.h"
#include "race/replay.h"

namespace kolvex {
namespace {

using kolvex_test::BackendClientTest;

class CredentialsTest : public BackendClientTest {
 protected:
  // Read from the base class's device, which is already built when this member is initialised.
  const std::string deviceId = device->uniqueIdentifier();
};

UserDto User(std::string username, std::string password, std::string displayName = "") {
  UserDto user;
  user.set_username(std::move(username));
  user.set_password(std::move(password));
  user.set_displayname(std::move(displayName));
  return user;
}

TEST(Base64Test, KnownVectorsRoundTrip) {
  // The plain texts run from 0 to 6 bytes, so each padding length occurs: one byte over a group of
  // three gives two '=', two bytes over give one. The last entry passes its length because the
  // text starts with a NUL byte; its bits 00 ff fe regroup to 0, 15, 63, 62, which reaches both
  // '/' and '+'.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(EncodeBase64(plain), encoded);
    // The result is an optional, so the first pair also demands that empty input decodes to an
    // empty string and not to a failure.
    EXPECT_EQ(DecodeBase64(encoded), plain) << encoded;
  }
}

TEST(Base64Test, RefusesWhatIsNotStrictBase64) {
  // "Zh==" and "Zm9=" have a valid length and alphabet but leave nonzero bits behind the last
  // whole byte: 'h' is 100001, of which only the leading 10 belongs to the byte, where "Zg=="
  // leaves zeros. Accepting them would give one text several encodings. The others have wrong or
  // misplaced padding, whitespace, or the '-' and '_' of the URL alphabet.
  for (const char* text : {"Zg=", "Zm9vY", "Zh==", "Zm9=", "Z===", "====", "Zg==Zg==", "Zm9*",
                           " Zm9", "Zm9v\n", "Zm-v", "Zm_v"}) {
    EXPECT_FALSE(DecodeBase64(text)) << text;
  }
}

TEST_F(CredentialsTest, NewPlayerLogsInWithTheDeviceIdentity) {
  StoredSettings::SetString(keys::kPlayerName, "P");
  UserDto user = Credentials::BuildLoginUser();
  EXPECT_EQ(user.displayname(), "P");
  EXPECT_EQ(user.username(), "P_" + deviceId);
  EXPECT_EQ(user.password(), deviceId);
  EXPECT_EQ(user.appversion(), "1.2.3");
  // Nothing else is set, so nothing else goes on the wire.
  UserDto expected = User("P_" + deviceId, deviceId, "P");
  expected.set_appversion("1.2.3");
  EXPECT_EQ(user.SerializeAsString(), expected.SerializeAsString());

  // With no name the prefix is empty but the separator stays, so the username is still unique to
  // the device.
  StoredSettings::DeleteKey(keys::kPlayerName);
  EXPECT_EQ(Credentials::BuildLoginUser().username(), "_" + deviceId);
}

TEST_F(CredentialsTest, AColonInThePlayerNameNeverReachesTheUsername) {
  // HTTP Basic ends the username at the first ':', so "a:b_<id>" would be read back as "a".
  StoredSettings::SetString(keys::kPlayerName, "a:b");
  UserDto user = Credentials::BuildLoginUser();
  EXPECT_EQ(user.displayname(), "a:b");
  // Only the username has its colon replaced; the display name above keeps it.
  EXPECT_EQ(user.username(), "a_b_" + deviceId);
  ASSERT_TRUE(Credentials::StoreUser(user));
  // This call reads the stored pair. It matches the first user because the only colon before the
  // password is the separator.
  UserDto again = Credentials::BuildLoginUser();
  EXPECT_EQ(again.username(), user.username());
  EXPECT_EQ(again.password(), user.password());
}

TEST_F(CredentialsTest, StoredCredentialSplitsAtTheFirstColon) {
  StoredSettings::SetString(keys::kPlayerName, "P");
  // "u:p:q" must give "u" and "p:q": a password may contain colons, a username may not. The
  // display name is not part of the credential and still comes from the settings.
  ASSERT_TRUE(StoredSettings::SetAuthorization(EncodeBase64("u:p:q")));
  UserDto user = Credentials::BuildLoginUser();
  EXPECT_EQ(user.username(), "u");
  EXPECT_EQ(user.password(), "p:q");
  EXPECT_EQ(user.displayname(), "P");
}

TEST_F(CredentialsTest, EncodeBasicAndStoreUserRoundTripInUtf8) {
  EXPECT_EQ(Credentials::EncodeBasic(User("u", "p")), EncodeBase64("u:p"));
  EXPECT_EQ(Credentials::EncodeBasic(User("u", "p")), "dTpw");
  // "José" keeps its accent: the bytes are UTF-8, not '?' for every character outside ASCII.
  const UserDto jose = User("José_" + deviceId, "pässwörd", "José");
  EXPECT_EQ(*DecodeBase64(Credentials::EncodeBasic(jose)),
            "Jos\xc3\xa9_" + deviceId + ":p\xc3\xa4ssw\xc3\xb6rd");

  // Opened before StoreUser and kept through BuildLoginUser, so the checks below cover what both
  // of them log.
  engine::LogCapture log;
  ASSERT_TRUE(Credentials::StoreUser(jose));
  EXPECT_EQ(StoredSettings::GetAuthorization(), Credentials::EncodeBasic(jose));
  UserDto back = Credentials::BuildLoginUser();
  EXPECT_EQ(back.username(), jose.username());
  EXPECT_EQ(back.password(), jose.password());
  // The log names the display name only: the username carries the device identifier.
  EXPECT_TRUE(log.Contains("Received user data for: José"));
  EXPECT_EQ(log.Text().find(deviceId), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("pässwörd"), std::string::npos);
}

TEST_F(CredentialsTest, UnreadableStoredCredentialFallsBackAndIsKept) {
  StoredSettings::SetString(keys::kPlayerName, "P");
  // Each entry breaks a different step of reading: decoding, finding the separator, having any
  // content, and the character set. The last one does have a separator, so its password half could
  // slip into a message on its own.
  const std::string unreadable[] = {
      "not base64!",                      // not the alphabet
      EncodeBase64("no colon here"),      // no separator
      "",                                 // empty
      EncodeBase64("\xff\xfe:secret9"),   // not UTF-8
  };
  for (const std::string& stored : unreadable) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(StoredSettings::SetAuthorization(stored));
    // A new capture for each entry, so an error logged for an earlier one cannot satisfy the
    // check.
    engine::LogCapture log;
    UserDto user = Credentials::BuildLoginUser();
    EXPECT_EQ(user.username(), "P_" + deviceId);
    EXPECT_EQ(user.password(), deviceId);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Issue with parsing authStr: "));
    // Searching for an empty string succeeds at position 0, so this check would fail for the empty
    // entry whatever was logged.
    if (!stored.empty()) {
      EXPECT_EQ(log.Text().find(stored), std::string::npos) << "the credential was logged";
    }
    EXPECT_EQ(log.Text().find("secret9"), std::string::npos);
    // Left as it was until a login stores a new one.
    EXPECT_EQ(StoredSettings::GetAuthorization(), stored);
  }
}

TEST_F(CredentialsTest, TheCredentialStaysOutOfTheSettingsFile) {
  const UserDto user = User("someone_" + deviceId, "hunter2-password", "Someone");
  ASSERT_TRUE(Credentials::StoreUser(user));
  const std::string credential = Credentials::EncodeBasic(user);
  // SettingsFileText flushes first, so a credential that was only waiting in memory to be written
  // would show up too.
  const std::string settings = SettingsFileText();
  EXPECT_EQ(settings.find(credential), std::string::npos);
  EXPECT_EQ(settings.find("hunter2"), std::string::npos);
  EXPECT_EQ(credentials->Read(keys::kAuthorization), credential);
}

TEST(CredentialsReplayTest, ToReplayDtoCarriesCompletionInTheSignOfTheLapTime) {
  Replay replay;
  replay.trackName = "3";
  replay.time = 41.2f;
  replay.finished = true;
  replay.timestamp = 1700000000123;
  replay.samplesPerSecond = 10;
  replay.points.resize(2);
  replay.points[1].time = 0.1f;
  replay.checkpointTimes = std::vector<float>{12.5f};

  ReplayDto dto = Credentials::ToReplayDto(replay, true);
  EXPECT_EQ(dto.trackid(), "3");
  EXPECT_FLOAT_EQ(dto.laptime(), 41.2f);
  EXPECT_EQ(dto.timestamp(), 1700000000123u);
  EXPECT_TRUE(dto.lead());
  // The payload must be byte for byte what Replay::Write produces.
  std::vector<uint8_t> body;
  replay.Write(body);
  EXPECT_EQ(dto.data(), std::string(body.begin(), body.end()));
  // Identity and completion are the server's to fill.
  EXPECT_TRUE(dto.externalid().empty());
  EXPECT_FALSE(dto.has_player());
  EXPECT_FALSE(dto.racecompleted());

  replay.finished = false;
  // The track id is the part before the first underscore, kept as text so that the zeros of "003"
  // survive. A name without an underscore, such as "3" above, is used whole.
  replay.trackName = "003_Canyon_Night";
  dto = Credentials::ToReplayDto(replay, false);
  EXPECT_FLOAT_EQ(dto.laptime(), -41.2f);
  EXPECT_EQ(dto.trackid(), "003");
  EXPECT_FALSE(dto.lead());
}

TEST(CredentialsQueryTest, AddQueryParameter) {
  // An absent value leaves the path untouched. The first parameter present brings the '?', later
  // ones an '&', so skipping the absent trackId below must not disturb the separators. An empty
  // string counts as a value and is written as "k=".
  EXPECT_EQ(Credentials::AddQueryParameter("race/replay", "time", std::nullopt), "race/replay");
  std::string path = Credentials::AddQueryParameter("race/replay", "time", "12.5");
  path = Credentials::AddQueryParameter(path, "trackId", std::nullopt);
  path = Credentials::AddQueryParameter(path, "trackId", "3");
  path = Credentials::AddQueryParameter(path, "lead", "False");
  EXPECT_EQ(path, "race/replay?time=12.5&trackId=3&lead=False");
  EXPECT_EQ(Credentials::AddQueryParameter("a", "k", ""), "a?k=");
}

}  // namespace
}  // namespace kolvex
