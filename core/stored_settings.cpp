/*
 * Reads and writes the player's settings, with the engine's settings store behind ordinary keys
 * and the platform's credential storage behind the authorization key. Typed accessors build on the
 * generic ones, supplying the key and its default and, for some settings, normalising the value.
 * Apart from those two stores, the only state is the cached game mode, which the first read or a
 * set through SetGameMode fills and ResetCache empties.
 */
#include "core/stored_settings.h"

#include "engine/application.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "platform/credential_store.h"
#include "platform/services.h"

namespace kolvex {

namespace {
// Looks up the current application's store on each call, so an Application must exist before a
// setting is touched.
engine::SettingsStore& Store() { return engine::Application::Current().settings(); }
bool IsCredentialKey(std::string_view key) { return key == keys::kAuthorization; }
}  // namespace

int StoredSettings::GetInt(std::string_view key, int def) { return Store().GetInt(key, def); }

void StoredSettings::SetInt(std::string_view key, int value) { Store().SetInt(key, value); }

// The default replaces a credential that is absent; a stored one is returned as it is, even if
// empty.
std::string StoredSettings::GetString(std::string_view key, std::string_view def) {
  if (IsCredentialKey(key)) {
    std::optional<std::string> v = GetAuthorization();
    return v ? *v : std::string(def);
  }
  return Store().GetString(key, def);
}

void StoredSettings::SetString(std::string_view key, std::string_view value) {
  if (IsCredentialKey(key)) {
    // The result is dropped because this accessor returns nothing; a failed write shows up only in
    // the log, so a caller that must know calls SetAuthorization.
    SetAuthorization(value);
    return;
  }
  Store().SetString(key, value);
}

// The default is an int like the stored value: 0 means false and any other number, negative ones
// included, means true.
bool StoredSettings::GetBool(std::string_view key, int def) { return GetInt(key, def) != 0; }

void StoredSettings::SetBool(std::string_view key, bool flag) { SetInt(key, flag ? 1 : 0); }

bool StoredSettings::HasKey(std::string_view key) {
  if (IsCredentialKey(key)) return GetAuthorization().has_value();
  return Store().HasKey(key);
}

void StoredSettings::DeleteKey(std::string_view key) {
  if (IsCredentialKey(key)) {
    DeleteAuthorization();
    return;
  }
  Store().DeleteKey(key);
}

std::optional<std::string> StoredSettings::GetAuthorization() {
  return platform::Services::credentials()->Read(keys::kAuthorization);
}

bool StoredSettings::SetAuthorization(std::string_view credential) {
  const bool ok = platform::Services::credentials()->Write(keys::kAuthorization, credential);
  if (!ok) engine::Log::Error("The credential could not be stored");
  return ok;
}

void StoredSettings::DeleteAuthorization() {
  if (!platform::Services::credentials()->Delete(keys::kAuthorization)) {
    engine::Log::Error("The stored credential could not be deleted");
  }
}

bool StoredSettings::GetLead() { return GetInt(keys::kLead, defaults::kLead) != 0; }

void StoredSettings::SetLead(bool lead) { SetInt(keys::kLead, lead ? 1 : 0); }

std::string StoredSettings::GetGameMode() {
  // The default is cached too when nothing is stored, so later calls do not go back to the store.
  if (!gameModeCache) gameModeCache = GetString(keys::kGameMode, defaults::kGameMode);
  return *gameModeCache;
}

void StoredSettings::SetGameMode(std::string_view mode) {
  gameModeCache = std::string(mode);
  SetString(keys::kGameMode, mode);
}

// The comparison is exact and case-sensitive; a mode that is neither constant makes both this and
// IsLocalMode false.
bool StoredSettings::IsServerMode() { return GetGameMode() == kServerMode; }

bool StoredSettings::IsLocalMode() { return GetGameMode() == kLocalMode; }

int StoredSettings::GetControls() {
  // Modulo that stays in 0..1 for a stored negative value too.
  return ((GetInt(keys::kControls, defaults::kControls) % 2) + 2) % 2;
}

// Normalised on writing as well: 3 is stored as 1, and -1 gives -1, then 1, then 1.
void StoredSettings::SetControls(int value) { SetInt(keys::kControls, ((value % 2) + 2) % 2); }

// From 1 the sum is 2, which SetControls folds back to 0.
void StoredSettings::ToggleControls() { SetControls(GetControls() + 1); }

int StoredSettings::GetResolution() {
  const int value = GetInt(keys::kResolution, defaults::kResolution);
  // 50 is the floor. A stored 30 is returned as 50 and also overwritten, so a read can write to
  // the store.
  if (value < 50) {
    SetInt(keys::kResolution, 50);
    return 50;
  }
  return value;
}

void StoredSettings::SetResolution(int percent) { SetInt(keys::kResolution, percent); }

int StoredSettings::GetTipIndex() { return GetInt(keys::kTips, defaults::kTips); }

void StoredSettings::SetTipIndex(int index) { SetInt(keys::kTips, index); }

std::optional<std::string> StoredSettings::GetFailedPurchase() {
  // The key is tested first so that a stored empty string stays distinct from no failed purchase.
  if (!Store().HasKey(keys::kFailedPurchase)) return std::nullopt;
  return Store().GetString(keys::kFailedPurchase);
}

void StoredSettings::SetFailedPurchase(std::optional<std::string_view> purchase) {
  if (purchase) {
    Store().SetString(keys::kFailedPurchase, *purchase);
  } else {
    Store().DeleteKey(keys::kFailedPurchase);
  }
}

void StoredSettings::ClearAll() {
  for (std::string_view key : {keys::kPlayerName, keys::kFps, keys::kResolution, keys::kSound,
                               keys::kMusic, keys::kQuality, keys::kGameMode, keys::kAuthorization,
                               keys::kLead, keys::kParticles}) {
    // DeleteKey rather than the store's own call, since the list holds the authorization key,
    // which must reach the credential storage.
    DeleteKey(key);
  }
}

void StoredSettings::ResetCache() { gameModeCache.reset(); }

}  // namespace kolvex
