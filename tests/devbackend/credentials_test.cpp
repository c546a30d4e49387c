// The devbackend's credential handling: libcrypto's SHA-256 and HMAC against the published
// vectors (FIPS 180-2 examples, RFC 4231), Base64 and the Basic header, UTF-8 checks, the
// password KDF and the cache of verified credentials.

#include <gtest/gtest.h>

#include <string>

#include "devbackend/basic_credential.h"
#include "devbackend/credential_cache.h"
#include "devbackend/password_hasher.h"
#include "devbackend/digest.h"

namespace kolvex::devbackend {
namespace {

// Checks the credential code from the bottom up, with no server or database: digests and the MAC
// first, then text encoding, header parsing, password hashing and the cache. Several tests walk a
// table of cases and print the input on failure, so a broken row can be told from its neighbours.
// The header cases build their input with Base64Encode, so a fault in the codec also shows in the
// header test. No state passes between tests, so they can run in any order.
struct HashCase {
  std::string message;
  // 64 digits for the 32 bytes of a digest, compared as text: ToHex must write lower case or these
  // rows fail.
  const char* hex;
};

TEST(Sha256Test, MatchesTheFips180Examples) {
  const HashCase cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the padding needs a second block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const HashCase& c : cases) {
    // Prints the size and not the message, because one message is a million bytes long.
    EXPECT_EQ(ToHex(Sha256(c.message)), c.hex) << "message of " << c.message.size() << " bytes";
  }
}

TEST(HmacSha256Test, MatchesRfc4231) {
  struct Case {
    std::string key;
    std::string data;
    const char* hex;
  };
  std::string countingKey;
  // Builds the 25 bytes 0x01 to 0x19; the range fits char whether it is signed or not.
  for (char b = 1; b <= 25; ++b) countingKey.push_back(b);
  // 131 bytes is past SHA-256's 64-byte block, so HMAC puts the key's 32-byte digest in its place.
  const std::string longKey(131, '\xaa');
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {countingKey, std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      // Keys longer than a block are hashed first.
      {longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {longKey,
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      // No key and no message at all.
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToHex(HmacSha256(c.key, c.data)), c.hex) << c.data;
}

TEST(ConstantTimeEqualsTest, ComparesWholeTexts) {
  EXPECT_TRUE(ConstantTimeEquals(std::string_view("secret"), std::string_view("secret")));
  // The texts differ in the last byte only, so a comparison that skips the end would pass them as
  // equal.
  EXPECT_FALSE(ConstantTimeEquals(std::string_view("secret"), std::string_view("secreT")));
  // One text is a prefix of the other: comparing just the shorter length would wrongly answer
  // true.
  EXPECT_FALSE(ConstantTimeEquals(std::string_view("secret"), std::string_view("secret2")));
  EXPECT_TRUE(ConstantTimeEquals(std::string_view(), std::string_view()));
}

TEST(Base64Test, EncodesAndDecodesTheRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    // Comparing with an optional makes a refused decode fail as a mismatch. For the first row,
    // empty text must decode to an empty string, not to no value.
    EXPECT_EQ(Base64Decode(encoded), std::optional<std::string>(plain)) << encoded;
  }
  // The explicit length keeps the leading NUL; without it the string would be empty. The bytes 00
  // ff 10 3a encode to "AP8QOg==".
  const std::string bytes("\x00\xff\x10:", 4);
  EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
}

TEST(Base64Test, RefusesWhatIsNotStrictBase64) {
  // The rows cover missing, misplaced and surplus padding, a character of the URL alphabet, and
  // white space at either end. \x3d is '=', so "Zm9vYg=\x3d\x3d" carries three pads where two
  // belong.
  for (const char* text : {"Zg=", "Zg=a", "Z===", "====", "Zm9v====", "Zm-v", "Zm9v\n", " Zm9v",
                           "Zm9vYg=\x3d\x3d", "Zm9"}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}

TEST(Utf8Test, TellsWellFormedTextFromTheRest) {
  // A decoder that only followed the bit layout would accept some of the refused rows: c0 af gives
  // 0x2F, ed a0 80 gives U+D800 and f4 90 80 80 gives U+110000, one past the last code point.
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},
      {"Jos\xc3\xa9", true},
      {"\xf0\x9f\x98\x80", true},   // U+1F600
      {"Jos\xc3", false},           // cut inside a character
      {"\x80", false},              // a stray continuation byte
      {"\xc0\xaf", false},          // an overlong '/'
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xff", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << text;
}

TEST(BasicCredentialTest, ParsesWhatTheGameSends) {
  struct Case {
    std::string header;
    bool parses;
    std::string username;
    std::string password;
  };
  // The split is at the first colon, an empty password is allowed and an empty name is not. The
  // "\xff:\xfe" row is good Base64 with a colon, and is refused for its UTF-8 alone.
  const Case cases[] = {
      {BasicCredential::Header("Ann_dev1", "dev1"), true, "Ann_dev1", "dev1"},
      {"basic " + Base64Encode("u:p"), true, "u", "p"},
      {"BASIC   " + Base64Encode("u:p") + " ", true, "u", "p"},
      // Later colons belong to the password.
      {"Basic " + Base64Encode("u:p:q"), true, "u", "p:q"},
      // UTF-8 names are names, not question marks.
      {"Basic " + Base64Encode("Jos\xc3\xa9_d:d"), true, "Jos\xc3\xa9_d", "d"},
      {"Basic " + Base64Encode("u:"), true, "u", ""},
      {"Basic " + Base64Encode(":p"), false, "", ""},
      {"Basic " + Base64Encode("no colon"), false, "", ""},
      {"Basic " + Base64Encode("\xff:\xfe"), false, "", ""},
      {"Basic ", false, "", ""},
      {"", false, "", ""},
      {"Bearer " + Base64Encode("u:p"), false, "", ""},
      {"Basic !!!!", false, "", ""},
      {"Basic" + Base64Encode("u:p"), false, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<BasicCredential> parsed = BasicCredential::Parse(c.header);
    // Stops the test at the first wrong verdict. In refused rows the expected name and password
    // are never compared.
    ASSERT_EQ(parsed.has_value(), c.parses) << c.header;
    if (parsed) {
      EXPECT_EQ(parsed->username, c.username);
      EXPECT_EQ(parsed->password, c.password);
    }
  }
}

TEST(PasswordHasherTest, HashesAreSaltedYescryptAndVerifyOnlyTheirPassword) {
  const std::string first = PasswordHasher::Hash("device-1");
  const std::string second = PasswordHasher::Hash("device-1");
  // rfind from position 0 can match only at the start, so 0 means the prefix is there; "$y$" marks
  // a yescrypt hash.
  EXPECT_EQ(first.rfind("$y$", 0), 0u) << first;
  // Because of the salt, hashing a password again and comparing strings cannot check it; Verify
  // has to work from the stored hash.
  EXPECT_NE(first, second) << "two hashes of one password share a salt";
  EXPECT_EQ(first.find("device-1"), std::string::npos);
  EXPECT_TRUE(PasswordHasher::Verify("device-1", first));
  EXPECT_TRUE(PasswordHasher::Verify("device-1", second));
  EXPECT_FALSE(PasswordHasher::Verify("device-2", first));
  EXPECT_FALSE(PasswordHasher::Verify("", first));
  // crypt would stop at the NUL and see "device-1".
  EXPECT_FALSE(PasswordHasher::Verify(std::string("device-1\0tail", 13), first));
  // A stored hash that is empty or malformed answers false and does not throw.
  EXPECT_FALSE(PasswordHasher::Verify("device-1", ""));
  EXPECT_FALSE(PasswordHasher::Verify("device-1", "not a hash"));
  // Hash throws on a NUL where Verify just answers false: such a password cannot be stored, while
  // a login attempt with one is simply wrong.
  EXPECT_THROW(PasswordHasher::Hash(std::string("a\0b", 3)), std::invalid_argument);
}

TEST(CredentialCacheTest, AnswersOnlyTheVerifiedPasswordOfTheUser) {
  CredentialCache cache;
  cache.Remember("user-key", "right", 7);
  EXPECT_EQ(cache.Find("user-key", "right"), std::optional<int64_t>(7));
  // A wrong password and an unknown key give the same empty answer, so a caller cannot tell them
  // apart.
  EXPECT_FALSE(cache.Find("user-key", "wrong").has_value());
  EXPECT_FALSE(cache.Find("other-key", "right").has_value());
  // Remembering the same pair twice must leave it findable with the same id.
  cache.Remember("user-key", "right", 7);
  EXPECT_EQ(cache.Find("user-key", "right"), std::optional<int64_t>(7));
}

}  // namespace
}  // namespace kolvex::devbackend
