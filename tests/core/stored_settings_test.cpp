/*
 * Checks the game's stored settings: the values of a fresh install, the corrections applied to odd
 * values, the cached game mode, what ClearAll removes and where the credential is kept. The cache
 * and the platform services are shared by the whole process, so the fixture resets them before and
 * after each test. Settings file and credential store both live in the test's own scratch folder.
 */
#include "core/stored_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

class StoredSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application member already exists when SetUp runs, so whatever its construction left in
    // the cache is dropped here.
    StoredSettings::ResetCache();
    platform::Services::Reset();
    platform::Services::SetCredentials(credentials);
  }
  void TearDown() override {
    StoredSettings::ResetCache();
    platform::Services::Reset();
  }
  std::string SettingsFileText() {
    // Settings are flushed first, so that the text read back includes what the test has just set.
    app->settings().Flush();
    std::ifstream in(app->settings().path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Declared first because the credential store and the application take their paths from it;
  // being destroyed last, it also outlives them.
  kolvex_test::ScratchFolder scratch;
  std::shared_ptr<platform::FileCredentialStore> credentials =
      std::make_shared<platform::FileCredentialStore>(scratch.path() / "credentials");
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>(
      engine::ApplicationOptions::InFolder(scratch.path()));
};

TEST_F(StoredSettingsTest, FreshInstallDefaults) {
  EXPECT_EQ(StoredSettings::GetGameMode(), "Server");
  EXPECT_TRUE(StoredSettings::IsServerMode());
  EXPECT_TRUE(StoredSettings::GetLead());
  EXPECT_EQ(StoredSettings::GetResolution(), 50);
  // The general getters take their fallback from the caller, so these lines check the constants in
  // defaults, while getters such as GetResolution bring their own.
  EXPECT_EQ(StoredSettings::GetInt(keys::kFps, defaults::kFps), 30);
  EXPECT_TRUE(StoredSettings::GetBool(keys::kSound, defaults::kSound));
  EXPECT_TRUE(StoredSettings::GetBool(keys::kMusic, defaults::kMusic));
  EXPECT_EQ(StoredSettings::GetInt(keys::kParticles, defaults::kParticles), 4);
  EXPECT_EQ(StoredSettings::GetTipIndex(), 0);
  EXPECT_EQ(StoredSettings::GetString(keys::kPlayerName), "");
  EXPECT_FALSE(StoredSettings::GetAuthorization());
  EXPECT_FALSE(StoredSettings::GetFailedPurchase());
}

TEST_F(StoredSettingsTest, ResolutionBelowFiftyIsRewrittenControlsAlternate) {
  StoredSettings::SetResolution(25);
  EXPECT_EQ(StoredSettings::GetResolution(), 50);
  EXPECT_EQ(StoredSettings::GetInt(keys::kResolution), 50) << "rewritten in the store";
  StoredSettings::SetResolution(75);
  EXPECT_EQ(StoredSettings::GetResolution(), 75);

  StoredSettings::ToggleControls();
  EXPECT_EQ(StoredSettings::GetInt(keys::kControls), 1);
  StoredSettings::ToggleControls();
  EXPECT_EQ(StoredSettings::GetInt(keys::kControls), 0);
  // Written past the toggle: a stored 7 still reads as 1, so code that uses GetControls need not
  // handle other numbers.
  StoredSettings::SetInt(keys::kControls, 7);
  EXPECT_EQ(StoredSettings::GetControls(), 1);
}

TEST_F(StoredSettingsTest, GameModeIsCachedAndEmptyModeIsNeither) {
  StoredSettings::SetGameMode("Local");
  EXPECT_TRUE(StoredSettings::IsLocalMode());
  StoredSettings::SetGameMode("");
  EXPECT_FALSE(StoredSettings::IsServerMode());
  EXPECT_FALSE(StoredSettings::IsLocalMode());
  StoredSettings::SetGameMode("Local");
  // Clears the stored key but not the cached mode, so the two checks that follow give different
  // answers on purpose.
  StoredSettings::ClearAll();
  EXPECT_TRUE(StoredSettings::IsLocalMode()) << "the run keeps its mode after a logout";
  EXPECT_FALSE(StoredSettings::HasKey(keys::kGameMode));
  StoredSettings::SetGameMode("local");
  EXPECT_FALSE(StoredSettings::IsLocalMode()) << "compared exactly";
}

TEST_F(StoredSettingsTest, CredentialLivesOnlyInTheCredentialStoreAndClearAllDeletesItThere) {
  engine::LogCapture log;
  const std::string secret = "player-0123456789abcdef:0123456789abcdef0123456789abcdef";
  StoredSettings::SetString(keys::kAuthorization, secret);
  StoredSettings::SetString(keys::kPlayerName, "Ada");
  StoredSettings::SetTipIndex(5);
  StoredSettings::SetInt(keys::kControls, 1);
  StoredSettings::SetFailedPurchase("pack1;tx-9");
  StoredSettings::SetInt(keys::kFps, 60);
  EXPECT_EQ(StoredSettings::GetString(keys::kAuthorization), secret);
  EXPECT_EQ(credentials->Read(keys::kAuthorization), secret);
  const std::string file = SettingsFileText();
  EXPECT_EQ(file.find(secret), std::string::npos);
  EXPECT_EQ(file.find("authorization"), std::string::npos);
  // Finding the name shows that the file was written and read; without it the two absences above
  // would prove nothing.
  EXPECT_NE(file.find("Ada"), std::string::npos);

  StoredSettings::ClearAll();
  EXPECT_EQ(StoredSettings::GetString(keys::kPlayerName), "");
  EXPECT_FALSE(StoredSettings::HasKey(keys::kAuthorization));
  EXPECT_FALSE(credentials->Read(keys::kAuthorization));
  // The stored 60 is gone, so the fallback of 30 comes back. Tip index, controls and failed
  // purchase survive the same call.
  EXPECT_EQ(StoredSettings::GetInt(keys::kFps, 30), 30);
  EXPECT_EQ(StoredSettings::GetTipIndex(), 5);
  EXPECT_EQ(StoredSettings::GetControls(), 1);
  EXPECT_EQ(StoredSettings::GetFailedPurchase(), "pack1;tx-9");
  // The capture began before the credential was set, so it covers storing, reading and clearing.
  EXPECT_EQ(log.Text().find(secret), std::string::npos);
}

TEST_F(StoredSettingsTest, ValuesSurviveARestart) {
  StoredSettings::SetLead(false);
  StoredSettings::SetString(keys::kQuality, "High");
  // Ends the first application without an explicit flush. With the cache reset as well, the values
  // read below have to come from the folder.
  app.reset();
  StoredSettings::ResetCache();
  app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(scratch.path()));
  EXPECT_FALSE(StoredSettings::GetLead());
  EXPECT_EQ(StoredSettings::GetString(keys::kQuality, defaults::kQuality), "High");
}

}  // namespace
}  // namespace kolvex
