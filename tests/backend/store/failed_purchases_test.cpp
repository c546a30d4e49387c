/*
 * Tests the list of purchases that were paid for but not yet credited, kept as one settings value
 * with a "pack;transaction" record on each line. Add, Remove and Contains work by transaction id
 * alone, and every test starts with an empty list in a settings file of its own. The tests fix
 * what the stored text may contain, how older or damaged text is read, and that the list outlives
 * both a log-out and a restart.
 */
#include "backend/store/failed_purchases.h"

#include <gtest/gtest.h>

#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/settings_store.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

class FailedPurchasesTest : public ::testing::Test {
 protected:
  // Runs after dir and app are built, so the credential store set here is not lost to the
  // application's own start.
  FailedPurchasesTest() {
    platform::Services::Reset();
    platform::Services::SetCredentials(std::make_shared<platform::MemoryCredentialStore>());
  }
  ~FailedPurchasesTest() override { platform::Services::Reset(); }

  kolvex_test::ScratchFolder dir;
  engine::Application app{engine::ApplicationOptions::InFolder(dir.path())};
};

TEST_F(FailedPurchasesTest, ALineIsAPackAndATransactionSplitAtTheFirstSemicolon) {
  // Only the first semicolon separates, so "2;GPA.1;extra" is pack 2 with transaction
  // "GPA.1;extra". Either half being empty makes the line no record. Parse does not check that the
  // pack exists: "9" passes.
  const std::vector<std::pair<std::string, std::optional<FailedPurchase>>> cases = {
      {"3;TX9", FailedPurchase{"3", "TX9"}},
      {"9;TX", FailedPurchase{"9", "TX"}},
      {"2;GPA.1;extra", FailedPurchase{"2", "GPA.1;extra"}},
      {"3;", std::nullopt},
      {";TX", std::nullopt},
      {"3TX", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, record] : cases) EXPECT_EQ(FailedPurchases::Parse(line), record) << line;
}

TEST_F(FailedPurchasesTest, RecordsAreAListEachTransactionOnce) {
  EXPECT_TRUE(FailedPurchases::Lines().empty());
  EXPECT_TRUE(FailedPurchases::Add({"2", "TX1"}));
  EXPECT_TRUE(FailedPurchases::Add({"3", "TX2"}));
  // True means the transaction is on record, not that a line was added. The id alone decides, so
  // the next call, with pack 1, leaves "2;TX1" as it was.
  EXPECT_TRUE(FailedPurchases::Add({"2", "TX1"}));
  EXPECT_TRUE(FailedPurchases::Add({"1", "TX1"})) << "a transaction already kept is kept as it is";
  EXPECT_EQ(FailedPurchases::Lines(), (std::vector<std::string>{"2;TX1", "3;TX2"}));
  EXPECT_EQ(StoredSettings::GetFailedPurchase(), "2;TX1\n3;TX2");
  EXPECT_TRUE(FailedPurchases::Contains("TX2"));

  FailedPurchases::Remove("TX1");
  EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"3;TX2"});
  // Removing an unknown transaction changes nothing.
  FailedPurchases::Remove("TX-unknown");
  FailedPurchases::Remove("TX2");
  EXPECT_TRUE(FailedPurchases::Lines().empty());
  EXPECT_FALSE(StoredSettings::HasKey(keys::kFailedPurchase)) << "an empty list is no record";
}

TEST_F(FailedPurchasesTest, WhatCannotBeKeptOnOneLineIsRefused) {
  // Each of these would read back as something else: the first as two records, the second without
  // its '\r', the last as pack 2 with transaction "3;TX". The two in between have an empty half,
  // which Parse rejects.
  for (const FailedPurchase& bad : std::vector<FailedPurchase>{
           {"2", "TX\n3;EVIL"}, {"2", "TX\r"}, {"", "TX"}, {"2", ""}, {"2;3", "TX"}}) {
    EXPECT_FALSE(FailedPurchases::CanRecord(bad)) << bad.packId << " " << bad.transactionId;
    EXPECT_FALSE(FailedPurchases::Add(bad));
  }
  EXPECT_TRUE(FailedPurchases::Lines().empty());
}

TEST_F(FailedPurchasesTest, ARecordStoredBeforeTheListReadsAsAListOfOne) {
  StoredSettings::SetFailedPurchase("3;TX9");
  EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"3;TX9"});
  // Lines of another platform's line ends, and blank ones, read too.
  StoredSettings::SetFailedPurchase("3;TX9\r\n\n1;TX1\n");
  EXPECT_EQ(FailedPurchases::Lines(), (std::vector<std::string>{"3;TX9", "1;TX1"}));
  // Lines that are not records stay where they are.
  StoredSettings::SetFailedPurchase("junk\n1;TX1");
  // Rewriting the list must carry over lines it cannot parse, not drop them.
  FailedPurchases::Remove("TX1");
  EXPECT_EQ(StoredSettings::GetFailedPurchase(), "junk");
}

TEST_F(FailedPurchasesTest, TheRecordsSurviveALogOutAndARestart) {
  FailedPurchases::Add({"2", "TX1"});
  StoredSettings::SetString(keys::kPlayerName, "Abc1");
  // ClearAll wipes the player name but has to spare this key, since the records stand for money
  // already paid.
  StoredSettings::ClearAll();
  EXPECT_FALSE(StoredSettings::HasKey(keys::kPlayerName));
  EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"2;TX1"});
  ASSERT_TRUE(app.settings().Flush());
  // A second store opened on the same file shows what reached the disk, not what the application
  // holds in memory.
  engine::SettingsStore reread;
  reread.Open(dir / "settings.json");
  EXPECT_EQ(reread.GetString(keys::kFailedPurchase), "2;TX1");
}

TEST_F(FailedPurchasesTest, TheCreditRequestNamesThePackTheTransactionAndThePlatform) {
  const BuyTokensDto dto = BuyTokensRequest({"3", "TX9"});
  EXPECT_EQ(dto.packid(), "3");
  EXPECT_EQ(dto.externalpurchaseid(), "TX9");
  EXPECT_EQ(dto.platform(), iOS) << "the desktop is not Android";
}

}  // namespace
}  // namespace kolvex
