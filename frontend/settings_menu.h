#pragma once
// The settings screen, loaded on top of the main menu: the component `SettingsMenu` of the scene
// "Settings", over the menu's snapshot of the car. Three tabs: graphics (quality Low, Medium or
// High, the 3-D resolution 50, 75 or 100 %, 30 or 60 frames a second), sound (sound, music) and
// account (version, the player's name, the game mode "Server" or "Local", log-out). Each choice is
// stored at once, except the quality, which is applied when the screen is left and stored 0.2 s
// later (at once when the player logs out).

#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"

namespace engine {
class Dropdown;
class GameObject;
class Image;
class RawImage;
class RenderTexture;
class Text;
class Texture2D;
struct Sprite;
}  // namespace engine

namespace kolvex {

class RDToggle;

class SettingsMenu : public engine::Component {
 public:
  // The menu's snapshot of the car (made by the main menu), shown behind the screen and given
  // back when it closes.
  static inline std::shared_ptr<engine::RenderTexture> renderTextureShowroom;
  static inline std::shared_ptr<engine::Texture2D> texture2DShowroom;

  // ----- Set in the scene (resources/ui/Settings.json).
  engine::Ref<engine::Dropdown> modeDropdown;
  std::string semiBoldFont = "DejaVuSans-Bold";
  std::string regularFont = "DejaVuSans";
  std::shared_ptr<engine::Sprite> selectedNavigationButtonSprite, unselectedNavigationButtonSprite;
  engine::Ref<engine::GameObject> graphicsPanel, soundPanel, accountPanel;
  engine::Ref<engine::Image> graphicsButtonImage, soundButtonImage, accountButtonImage;
  engine::Ref<engine::Text> graphicsText, soundText, accountText;
  engine::Ref<engine::Text> textVersion, textUsername;
  engine::Ref<RDToggle> fpsToggle;
  std::shared_ptr<engine::Sprite> selectedButtonSprite, unselectedButtonSprite;
  engine::Ref<engine::Image> lowImage, mediumImage, highImage;
  engine::Ref<RDToggle> soundToggle, musicToggle;
  engine::Ref<engine::RawImage> showroomTextureImage;
  engine::Ref<engine::Image> resolutionImage;
  std::shared_ptr<const RenderPipelineSettings> renderPipelineSettings;

  // ----- Run-time: the quality chosen in this visit; -1 when none was.
  int selectedQualityLevel = -1;

  // The index of the quality level of that name; 0 when there is none.
  static int FindQualityLevel(const std::string& name);
  // The resolution bar's fill: 50 -> 1/3, 75 -> 2/3, 100 -> 1, anything else 1/3.
  static float ResolutionToFill(int value);

  void OnLowClicked();
  void OnMediumClicked();
  void OnHighClicked();
  void OnResolutionMinusClick();
  void OnResolutionPlusClick();
  void OnGraphicsClick();
  void OnSoundClick();
  void OnAccountClick();
  void OnBackClicked();
  void OnLogoutClicked();
  void OnModeChanged(int value);

  void Start() override;
  void OnDestroy() override;

 private:
  // Applies the quality chosen in this visit; its name is stored `storeDelay` seconds of game
  // time later (0: now).
  void ApplySelectedQuality(float storeDelay);
  void SelectQuality(const std::string& name);
  void ShowQuality(const std::string& name);
  void ShowTab(int tab);
  void SetResolution(int value);

  engine::SubscriptionSet toggleSubscriptions_;
};

// Registers "scenes/Settings.scene".
void RegisterSettingsScene();

}  // namespace kolvex
