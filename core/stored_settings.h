#pragma once
// Typed access to the player's stored settings. Every key the game uses is named here. The
// credential ("authorization") never goes to the settings file: it lives in the platform's
// credential storage, and the pass-through accessors route that key there too.

#include <optional>
#include <string>
#include <string_view>

namespace kolvex {

namespace keys {
inline constexpr std::string_view kPlayerName = "kolvex.Name";
inline constexpr std::string_view kAuthorization = "authorization";
inline constexpr std::string_view kGameMode = "game_mode";
inline constexpr std::string_view kLead = "lead";
inline constexpr std::string_view kControls = "controls";
inline constexpr std::string_view kResolution = "resolution";
inline constexpr std::string_view kFps = "fps";
inline constexpr std::string_view kQuality = "quality";
inline constexpr std::string_view kSound = "sound";
inline constexpr std::string_view kMusic = "music";
inline constexpr std::string_view kParticles = "particles";
inline constexpr std::string_view kTips = "tips";
inline constexpr std::string_view kFailedPurchase = "failed_purchase";
}  // namespace keys

// Defaults of the keys that readers share.
namespace defaults {
inline constexpr std::string_view kGameMode = "Server";
inline constexpr int kLead = 1;
inline constexpr int kControls = 0;
inline constexpr int kResolution = 50;
inline constexpr int kFps = 30;
inline constexpr std::string_view kQuality = "Medium";
inline constexpr int kSound = 1;
inline constexpr int kMusic = 1;
inline constexpr int kParticles = 4;
inline constexpr int kTips = 0;
// The player name a recorded replay gets when none is stored.
inline constexpr std::string_view kReplayPlayerName = "RoruzU";
}  // namespace defaults

inline constexpr std::string_view kServerMode = "Server";
inline constexpr std::string_view kLocalMode = "Local";

class StoredSettings {
 public:
  // Pass-through accessors.
  static int GetInt(std::string_view key, int def = 0);
  static void SetInt(std::string_view key, int value);
  static std::string GetString(std::string_view key, std::string_view def = "");
  static void SetString(std::string_view key, std::string_view value);
  static bool GetBool(std::string_view key, int def);
  static void SetBool(std::string_view key, bool flag);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);

  // The credential, through the credential storage (none when not stored).
  static std::optional<std::string> GetAuthorization();
  static bool SetAuthorization(std::string_view credential);
  static void DeleteAuthorization();

  static bool GetLead();
  static void SetLead(bool lead);
  static std::string GetGameMode();
  static void SetGameMode(std::string_view mode);
  static bool IsServerMode();
  static bool IsLocalMode();
  static int GetControls();
  static void SetControls(int value);
  static void ToggleControls();
  static int GetResolution();
  static void SetResolution(int percent);
  static int GetTipIndex();
  static void SetTipIndex(int index);
  static std::optional<std::string> GetFailedPurchase();
  static void SetFailedPurchase(std::optional<std::string_view> purchase);

  // Logout: deletes the player's name, fps, resolution, sound, music, quality, game mode,
  // credential, lead and particles; controls, tips and a failed purchase survive.
  static void ClearAll();

  // Forgets the cached game mode (a new run of the app); for tests.
  static void ResetCache();

 private:
  static inline std::optional<std::string> gameModeCache;
};

}  // namespace kolvex
