#pragma once
// The shop scene "Shop" (`Shop`, one `ShopCard` per offer). It sells the packs of the backend's
// `ShopDto` that start-up fetched into `DuelSession.shop`: money packs paid with tokens
// (`ApiClient.BuyMoneyWithTokens`, after a confirmation pop-up) and token packs paid with real
// money in the platform store (`Purchaser`), whose tokens the backend then credits; and a free
// rewarded video that earns money while the player has less than 50.
//
// Card n shows the pack whose `externalId` is n. A token card's price is the store's price of the
// product that pack n buys (`Purchaser.products[n - 1]`), so what the card shows is what the
// store charges. A pack whose id is no card (not a number from 1 to the number of cards) or that
// has no product is logged and its card left out; a card no pack fills is left out too.
//
// A paid token purchase is credited by `Purchaser::CreditTokens` with the pack of the product
// the store sold, twice at most; the purchase's record (kept by the Purchaser before the store
// finishes it) stays when both fail, and start-up retries it ("Purchase failed, but we'll try
// again later").
//
// Without a shop (the start-up's fetch has not answered) the cards are inert, the error view
// says "Shop not loaded" and the shop is fetched again; when it arrives the cards are set up and
// the error view hidden.
//
// Every failure of a request opens `errorView`; a late answer for a screen that is gone is
// dropped. Exit goes to "MainMenu".

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "kolvex.pb.h"
#include "platform/adverts.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace kolvex {

class Shop;
struct StorePurchase;

class ShopCard : public engine::Component {
 public:
  static constexpr const char* kCash = "cash";
  static constexpr const char* kToken = "token";

  // The pack id: a decimal number counted from 1.
  std::string publicCardID;
  // kCash for a money pack, kToken for a token pack.
  std::string cardName;
  // What the pack gives, and its price.
  engine::Ref<engine::Text> cardAmount;
  engine::Ref<engine::Text> buttonAmount;
  engine::Ref<Shop> shop;

  // The card's button.
  void OnShopCardClicked();
};

class Shop : public engine::Component {
 public:
  static constexpr const char* kPurchaseFailedText = "Purchase failed, but we'll try again later";
  static constexpr const char* kShopNotLoadedText = "Shop not loaded";
  static constexpr const char* kStoreNotInitialized = "Store not initialized";
  // The free video is offered below this much money.
  static constexpr int kFreeVideoMoneyLimit = 50;
  // How long the two short messages stay, in seconds of game time.
  static constexpr float kMessageSeconds = 2.0f;

  // ----- Set in the scene (resources/ui/Shop.json, resources/tuning/Shop.json).
  engine::Ref<engine::GameObject> errorView;
  engine::Ref<engine::GameObject> popUpConfirmation;
  engine::Ref<engine::Text> popUpConfirmationMessage;
  engine::Ref<engine::Text> tokensText;
  engine::Ref<engine::Text> moneyText;
  // The daily-limit message, and the not-enough-tokens message.
  engine::Ref<engine::GameObject> popUpMessage;
  engine::Ref<engine::GameObject> popUpNoTokens;
  engine::Ref<engine::GameObject> spinner;
  engine::Ref<engine::Image> darkOverlay;
  float darkOverlayFadeInTime = 0.3f;
  engine::Ref<engine::Text> errorText;
  engine::Ref<engine::Button> buttonFreeVideo;
  // In pack order: card n shows the pack whose id is n.
  std::vector<engine::Ref<ShopCard>> CashCards;
  std::vector<engine::Ref<ShopCard>> TokenCards;

  // ----- Run-time state.
  // A rewarded video was asked for and no result has come.
  bool adInProgress = false;
  // The money card in the confirmation pop-up.
  std::string pendingPackId;
  engine::Ref<engine::Text> pendingAmountText;
  engine::Ref<engine::Text> pendingPriceText;
  std::string pendingCardName;
  // The cards are set up from a shop; false while waiting for one.
  bool cardsSetUp = false;

  // ----- Buttons.
  void OnShopOkClicked();
  void OnShopCancelClicked();
  void OnWatchFreeVideoClicked();
  void OnExitClicked();
  // The error view's close button.
  void OnCloseErrorClicked();

  // ----- What the cards and the services call.
  void ShowBuyPopup(const std::string& packId, engine::Text* amountText, engine::Text* priceText,
                    const std::string& cardName);
  void BuyTokens(const std::string& packId);
  void RemoveOverlay();
  void OnStorePurchaseCompleted(const StorePurchase& purchase);
  void OnStorePurchaseFailed(const std::string& reason);
  void OnAdvertFinished(const std::string& placementId, platform::ShowResult result);
  void OnAdvertError(const std::string& message);

  // ----- Backend answers.
  void OnBuySuccess(const UserDto& user);
  void OnBuyError(const std::string& text);
  void OnBuyTokensError(const std::string& text);
  void OnAdRewardGranted(const UserDto& user);
  void OnAdRewardError(const std::string& text);

  void RefreshBalances(const UserDto* user);
  void SetUpCards(const ShopDto& shop);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowOverlay();
  void ShowNoTokensPopup();
  engine::Routine NoTokensMessage();
  void HidePopUpMessage();
  void ShowErrorView(const std::string& message);
  void SetCardsInteractable(bool interactable);
  // The card of pack id `id` in `cards`; nullptr (logged) when the id is no card's.
  ShopCard* CardOf(const std::vector<engine::Ref<ShopCard>>& cards, const std::string& id, const char* kind) const;
  void AskForReward();

  // The error view's text as the scene has it: what a failure shows unless it says more.
  std::string defaultErrorText_;
  engine::SubscriptionSet subscriptions_;
};

// Registers "scenes/Shop.scene": the canvas of resources/ui/Shop.json with the `Shop` and its six
// cards bound to their widgets, the timings of resources/tuning/Shop.json.
void RegisterShopScene();

}  // namespace kolvex
