#include "engine/json_text.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Whether the JSON library itself would write the text as a string: a text judged valid here
// but rejected there would make a whole settings file impossible to write.
bool LibraryWritesAsString(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

TEST(JsonTextTest, Utf8CheckAgreesWithTheJsonLibraryAndEveryTextRoundTrips) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {std::string("nul\0inside", 10), true},
      {"\xc3\xa9", true},                   // é
      {"\xe2\x82\xac", true},               // €
      {"\xf0\x9f\x8f\x8e", true},           // 🏎
      {"\xf4\x8f\xbf\xbf", true},           // U+10FFFF, the last code point
      {"\xc0\x80", false},                  // overlong NUL
      {"\xe0\x80\xaf", false},              // overlong '/'
      {"\xed\xa0\x80", false},              // a lone surrogate
      {"\xf4\x90\x80\x80", false},          // past U+10FFFF
      {"\x80", false},                      // a continuation byte alone
      {"\xe2\x82", false},                  // cut short
      {"ok\xe2", false},                    // cut short at the end
      {"\xf8\x88\x80\x80\x80", false},      // five-byte form
      {"\xff\xfe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    EXPECT_EQ(LibraryWritesAsString(c.text), c.valid);
    nlohmann::json encoded = TextToJson(c.text);
    EXPECT_EQ(encoded.is_string(), c.valid);
    std::string written = encoded.dump();  // must not throw for any text
    EXPECT_EQ(TextFromJson(nlohmann::json::parse(written)), c.text);
  }
}

TEST(JsonTextTest, OnlyStringsAndByteListsReadBackAsText) {
  for (const char* bad : {R"(5)", R"(null)", R"({"bytes": [256]})", R"({"bytes": [-1]})",
                          R"({"bytes": "abc"})", R"({"bytes": [1], "more": 1})", R"([104])",
                          R"({"bytes": [1.5]})"}) {
    EXPECT_EQ(TextFromJson(nlohmann::json::parse(bad)), std::nullopt) << bad;
  }
}

TEST(JsonTextTest, LogQuotingKeepsOneLineAndCutsLongTexts) {
  EXPECT_EQ(QuoteForLog("fps"), "\"fps\"");
  std::string quoted = QuoteForLog("two\nlines\x1b[31m");
  EXPECT_EQ(quoted.find('\n'), std::string::npos);
  EXPECT_EQ(quoted.find('\x1b'), std::string::npos);
  EXPECT_LT(QuoteForLog(std::string(10000, 'k')).size(), 100u);
  EXPECT_NO_THROW(QuoteForLog(std::string(79, 'k') + "\xc3\xa9"));  // cut inside a character
}

}  // namespace
}  // namespace engine
