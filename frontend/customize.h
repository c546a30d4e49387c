#pragma once
// The customise screen "Customize": the player's first car on the showroom stand, wearing the
// skin on show. The player browses the enabled skins of the catalogue in their `order` (both ways,
// wrapping), buys a locked one with money (`ApiClient.BuySkin`; too little money shows
// `noMoneyOverlay` and asks nothing) and puts an owned one on (`ApiClient.SelectSkin`). Every
// enabled skin's materials load when the screen is made, behind `loadingView`, which goes once
// every load has ended (a skin that failed to load shows the car's own look); when the screen
// goes, every skin but the one in use is given back.
//
// The buy and apply answers hold the screen by `Ref`: once it is gone they still write the duel
// session (the player record, the skin in use), and nothing of the screen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "kolvex.pb.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace kolvex {

class CarVisuals;
struct Skin;
struct Skins;

class Customize : public engine::Component {
 public:
  // ----- Set in the scene.
  engine::Ref<CarVisuals> carVisuals;
  engine::Ref<engine::Text> skinName;
  engine::Ref<engine::Button> applyButton;
  engine::Ref<engine::Button> unlockButton;
  std::shared_ptr<Skins> skins;
  engine::Ref<engine::GameObject> usingSkin;
  engine::Ref<engine::Text> skinPriceText;
  engine::Ref<engine::Text> moneyText;
  engine::Ref<engine::Text> tokensText;
  engine::Ref<engine::GameObject> noMoneyOverlay;
  engine::Ref<engine::GameObject> loadingView;

  // ----- Run-time.
  int enabledSkinCount = 0;
  // Catalogue indexes of the skin on show and of the skin in use.
  int viewedSkinIndex = 0;
  int selectedSkinIndex = 0;
  std::vector<int32_t> unlockedSkinIds;
  // The skins of car 0 as the backend lists them, and the one on show.
  std::vector<SkinDto> skinDtos;
  SkinDto viewedSkinDto;
  std::vector<std::shared_ptr<Skin>> sortedSkins;
  int browsePosition = 0;
  // Loads ended so far (failed ones too).
  int loadedSkinCount = 0;

  // A price with three significant digits: "950", "12,300", "1.23M", "2.5B".
  static std::string FormatPrice(int64_t price);

  // Buttons.
  void OnNextSkinClicked();
  void OnPrevSkinClicked();
  void OnUnlockClicked();
  void OnApplyClicked();
  void OnExitClicked();
  void OnShopClicked();
  void OnAddMoreFundsClicked();
  void OnStoreClicked();
  void OnCloseNoMoneyOverlayClicked();
  // Backend answers, for the skin at `skinIndex`.
  void OnSkinBought(const UserDto& user, int skinIndex);
  void OnSkinBuyError(const std::string& error);
  void OnSkinApplied(const UserDto& user, int skinIndex);
  void OnSkinApplyError(const std::string& error);

  void ShowSkin(int index);
  void RefreshSkinButtons();
  void SyncSkinIndex();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // The catalogue index of a skin id from the backend (0, logged, outside the catalogue).
  int CatalogueIndex(int32_t skinId, const char* whose) const;
  std::shared_ptr<Skin> Entry(int index) const;
  void OnSkinLoadEnded();
};

// Registers "scenes/Customize.scene": the showroom (resources/tuning/Showroom.json) and the canvas
// of resources/ui/Customize.json.
void RegisterCustomizeScene();

}  // namespace kolvex
