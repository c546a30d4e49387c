#pragma once
// The upgrade screen "Upgrade" (`UpgradeMenu`): the player's selected car, and a tab per part
// (suspension, engine, gearbox) with its blueprints (collected and required), its level out of
// 18, the price of the next level, what that level adds, and three stat bars (acceleration, top
// speed, handling) whose back bar shows the value after the upgrade behind the front bar's value
// now. The backend performs the upgrade (`ApiClient.BuyStatLevel`, one attempt) and answers the
// updated player.
//
// The bars place `CarDto.acceleration`, `topSpeed` and `grip` on scales set in
// resources/tuning/UpgradeMenu.json: the scale of the values the backend serves (the car's
// physics values, levels 1 to 18). Each bar's fraction is kept within 0..1.
//
// A tab switch stops the screen's running tweens and restarts the title's slide, the part
// picture's cross-slide (`AnimatedPartImage`), the tab's arrow and, `animationDurationSeconds`
// later, the bars. Back goes to "Initial", Shop to "Shop".

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "kolvex.pb.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Material;
class RawImage;
class RenderTexture;
class Sprite;
class Text;
class Texture;
class Texture2D;
}  // namespace engine

namespace kolvex {

class AnimatedPartImage;
class AnimatedProgressImage;
class CarStand;
struct Skins;

// A bar's scale: the car value at the bar's empty end (beyond the always-filled baseline) and at
// its full end.
struct StatScale {
  float minimum = 0;
  float maximum = 1;
  float span() const { return maximum - minimum; }
};

class UpgradeMenu : public engine::Component {
 public:
  // ----- Fixed values.
  static constexpr int maxLevel = 18;
  static constexpr int baseAccelerationDisplay = 80, accelerationIncrementDisplay = 2;
  static constexpr int baseTopSpeedDisplay = 576, topSpeedIncrementDisplay = 9;
  static constexpr int baseGripDisplay = 112, gripIncrementDisplay = 1;
  static constexpr float displayBaselinePercentage = 0.2f;
  static constexpr std::array<const char*, 3> partTitles = {"Suspension", "Engine", "Gearbox"};
  static inline const engine::Color transparentWhite{1, 1, 1, 0};

  // ----- Set in the scene (resources/tuning/UpgradeMenu.json, resources/ui/Upgrade.json).
  float animationDurationSeconds = 0.3f;
  float arrowButtonsAnimationOffset = 60.0f;
  StatScale accelerationScale{7.0f, 8.7f};
  StatScale topSpeedScale{62.0f, 70.5f};
  StatScale gripScale{1.0f, 1.17f};
  std::shared_ptr<engine::Sprite> greenProgressSprite, redProgressSprite;
  std::shared_ptr<engine::Sprite> buttonUnselectedSprite, buttonSelectedSprite;
  std::shared_ptr<const Skins> skins;
  engine::Ref<engine::Text> moneyText, tokensText, carNameText, prText, prUpgradeText, upgradeTypeText;
  engine::Ref<engine::Text> accelerationText, topSpeedText, handlingText;
  engine::Ref<engine::Text> accelerationUpgradeText, topSpeedUpgradeText, handlingUpgradeText;
  engine::Ref<engine::Text> upgradePriceText, blueprintsRequiredText, levelText, blueprintsText;
  // The bars' frame: its width less 4 is a full bar.
  engine::Ref<engine::Image> backgroundStatsLine;
  engine::Ref<AnimatedProgressImage> accelerationFrontImage, accelerationBackImage;
  engine::Ref<AnimatedProgressImage> topSpeedFrontImage, topSpeedBackImage;
  engine::Ref<AnimatedProgressImage> handlingFrontImage, handlingBackImage;
  engine::Ref<engine::GameObject> errorPanel, loadingImage, upgradeButton, upgradeButtonDisabled;
  engine::Ref<AnimatedPartImage> animatedPartImage;
  engine::Ref<engine::GameObject> noMoneyOverlay;
  std::shared_ptr<engine::Material> greenFontMaterial, redFontMaterial;
  // The three tab buttons and their arrows, in tab order.
  std::vector<engine::Ref<engine::Button>> partButtons;
  std::vector<engine::Ref<engine::Image>> arrowButtonImages;
  engine::Ref<engine::Image> sketchImage;
  std::shared_ptr<engine::Sprite> shocksSprite, engineSprite, gearboxSprite;
  std::shared_ptr<engine::Texture> suspensionsBlueprintTexture, engineBlueprintTexture, gearboxBlueprintTexture;
  engine::Ref<engine::RawImage> blueprintsImage;
  engine::Ref<engine::Image> blueprintsProgressImage;
  engine::Ref<engine::Image> levelProgress;
  // Shows the car's snapshot.
  engine::Ref<engine::RawImage> car;
  engine::Ref<CarStand> carStandLeft;

  // ----- Run-time state.
  // The shown car: `user.carDto` at `user.selectedCar`.
  CarDto carDto;
  Part selectedPart = SHOCKS;
  int selectedPartIndex = 0;
  // What the selected part's next level adds.
  CarStatsDto selectedPartStats;
  float statBarWidth = 0;
  bool canUpgrade = false;
  int upgradePrice = 0;
  bool titleAnimating = false;
  engine::Vector2 titleHomePosition{0.0f};

  // ----- Buttons (refresh: shown again without the animations, as after an upgrade).
  void OnSuspensionsClicked(bool refresh = false);
  void OnEngineClicked(bool refresh = false);
  void OnGearboxClick(bool refresh = false);
  void OnUpgradeClicked();
  void OnBackClicked();
  void OnShopClicked();
  void OnCloseNoMoneyOverlayClicked();

  // ----- Backend answers.
  void OnUpgradeSuccess(const UserDto& user);
  void OnUpgradeError(const std::string& text);

  // The snapshot the car image shows.
  const std::shared_ptr<engine::Texture2D>& carSnapshot() const { return carSnapshot_; }

  void Start() override;
  void OnDestroy() override;

  // The tween id of the screen's own tweens (the title, the tabs, the arrows, the bars' delay).
  static constexpr const char* kTweenId = "UpgradeMenu";

 private:
  void ShowFigures();
  void ShowPart(int blueprints, int required, int level, int price, bool refresh);
  void ShowSelectedPart(bool refresh);
  void AnimateStatBars();
  void AnimateBackBar(AnimatedProgressImage* bar, float fraction);
  void AnimateFrontBar(AnimatedProgressImage* bar, float fraction);
  void AnimateTitleOut();
  void ResetTitle();
  void AnimateTitleIn();
  void SetTitleColor(const engine::Color& color);
  void OnTitleAnimationDone();
  void SlideArrowIn(engine::Image& arrow);
  void RenderCarSnapshot();
  // Takes the car of a player record; false (logged) when the record has none.
  bool TakeCar(const UserDto& user);

  std::shared_ptr<engine::RenderTexture> carTarget_;
  std::shared_ptr<engine::Texture2D> carSnapshot_;
  // Where each tab's arrow stands when shown.
  std::vector<float> arrowHomeX_;
  bool hasCar_ = false;
};

// The screen's editor-set values from resources/tuning/UpgradeMenu.json (sprites and textures by
// resource path). Throws engine::TuningError naming the file and the field.
void LoadUpgradeMenuTuning(UpgradeMenu& menu, AnimatedPartImage* partImage, const std::string& fileOrName = "UpgradeMenu");

// Registers "scenes/Upgrade.scene": the canvas of resources/ui/Upgrade.json, the `UpgradeMenu`
// bound to it, and the car stand the snapshot is taken from.
void RegisterUpgradeScene();

}  // namespace kolvex
