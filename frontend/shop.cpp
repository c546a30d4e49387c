/*
 * Runs the shop: money packs paid with tokens, token packs paid through the store, and a free
 * reward for watching an advert. The scene builder numbers the cards from 1, and that number ties
 * a card to its backend pack and, for tokens, to its store product. Answers come back later
 * through callbacks and subscriptions, which hold a Ref to the screen and do nothing once it is
 * gone. A successful one replaces the player record in DuelSession and redraws the balances from
 * it, so amounts are not worked out here.
 */
#include "frontend/shop.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "backend/api_client.h"
#include "backend/store/purchaser.h"
#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "platform/services.h"
#include "platform/store.h"
#include "race/duel_session.h"
#include "vehicle/presentation/image_rotation.h"

namespace kolvex {

namespace {

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->SetText(std::move(value));
}

// A pack id as the cards count them: a decimal number, nothing else.
std::optional<int> PackNumber(std::string_view id) {
  int value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  // The whole text has to be consumed: "12" gives 12, while "12a", an empty text or a number too
  // large for int gives nothing. A minus sign is accepted, so callers that use the number as an
  // index check the lower bound themselves.
  if (id.empty() || error != std::errc() || end != id.data() + id.size()) return std::nullopt;
  return value;
}

// The nearest integer, halves to the even one (the price the backend charges).
int RoundHalfToEven(float value) {
  const double x = value;
  const double down = std::floor(x);
  const double rest = x - down;
  double rounded = down;
  // The fraction decides, and at exactly one half the parity of the lower integer does: 2.5 has
  // the even 2 below it and stays 2, 3.5 has the odd 3 and becomes 4, and 2.6 becomes 3.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0)) rounded = down + 1.0;
  return static_cast<int>(rounded);
}

}  // namespace

// ----- ShopCard

void ShopCard::OnShopCardClicked() {
  Shop* owner = shop.get();
  if (!owner) return;
  // A money pack is confirmed in a popup first; a token pack goes straight to the store.
  if (cardName == kCash) {
    owner->ShowBuyPopup(publicCardID, cardAmount.get(), buttonAmount.get(), cardName);
  } else if (cardName == kToken) {
    owner->BuyTokens(publicCardID);
  } else {
    engine::Log::Error("Error: Shop card name not defined.");
    owner->RemoveOverlay();
  }
}

// ----- Shop: lifecycle

void Shop::Awake() {
  // ShowErrorView overwrites this text, so the scene's own wording is kept for OnBuyError to show
  // again.
  if (errorText) defaultErrorText_ = errorText->text();
  RefreshBalances(DuelSession::Instance().user().get());
}

void Shop::Start() {
  const std::shared_ptr<platform::Adverts> adverts = platform::Services::adverts();
  engine::Ref<Shop> self(this);
  // Kept in subscriptions_, which OnDestroy clears; the Ref covers a call that still comes
  // through.
  subscriptions_ += adverts->onFinish.Subscribe([self](const std::string& placementId, platform::ShowResult result) {
    if (self) self->OnAdvertFinished(placementId, result);
  });
  subscriptions_ += adverts->onError.Subscribe([self](const std::string& message) {
    if (self) self->OnAdvertError(message);
  });

  if (const std::shared_ptr<const ShopDto> shop = DuelSession::Instance().shop()) {
    SetUpCards(*shop);
  } else {
    // The start-up's fetch has not answered (or failed): ask again and wait.
    engine::Log::Warning("No shop yet; fetching it again");
    SetCardsInteractable(false);
    ShowErrorView(kShopNotLoadedText);
    // No callback is passed: Update watches the session until the shop is there.
    ApiClient::GetShop();
  }

  // A store purchase is answered through these listeners, not through the call in BuyTokens that
  // starts it.
  if (Purchaser* purchaser = Purchaser::Instance()) {
    subscriptions_ += purchaser->purchaseCompletedListener.Subscribe([self](const StorePurchase& purchase) {
      if (self) self->OnStorePurchaseCompleted(purchase);
    });
    subscriptions_ += purchaser->purchaseErrorListener.Subscribe([self](const std::string& reason) {
      if (self) self->OnStorePurchaseFailed(reason);
    });
  }
}

// Polls the session each frame until the cards are set up once.
void Shop::Update() {
  if (cardsSetUp) return;
  const std::shared_ptr<const ShopDto> shop = DuelSession::Instance().shop();
  if (!shop) return;
  // The waiting message is hidden before the cards are set up, because SetUpCards may open the
  // same view for a store that is not ready; the other way round that error would vanish at once.
  SetActive(errorView, false);
  SetUpCards(*shop);
}

void Shop::OnDestroy() {
  // The store's and the advert service's events reach this screen no more.
  subscriptions_.Clear();
}

// ----- Balances and cards

void Shop::RefreshBalances(const UserDto* user) {
  // Without a record the balance texts stay as they are and the free video is locked.
  if (!user) {
    engine::Log::Warning("Shop: no player record to show");
    if (buttonFreeVideo) buttonFreeVideo->SetInteractable(false);
    return;
  }
  SetText(tokensText, Format("{0}", user->tokens()));
  SetText(moneyText, Format("{0}", user->money()));
  // The limit itself is excluded: a player whose money equals kFreeVideoMoneyLimit cannot ask for
  // a video.
  if (buttonFreeVideo) buttonFreeVideo->SetInteractable(user->money() < kFreeVideoMoneyLimit);
}

// Turns a pack id into a card by position: with three cards "1" is index 0 and "3" is index 2,
// while "0", "4" or "x" is logged and gives null. A reference whose card is gone gives null as
// well, so callers skip the pack in both cases.
ShopCard* Shop::CardOf(const std::vector<engine::Ref<ShopCard>>& cards, const std::string& id, const char* kind) const {
  const std::optional<int> n = PackNumber(id);
  if (!n || *n < 1 || *n > static_cast<int>(cards.size())) {
    engine::Log::Error("Shop: the {} pack \"{}\" is no card's (cards 1 to {}); left out", kind, id, cards.size());
    return nullptr;
  }
  ShopCard* card = cards[static_cast<size_t>(*n - 1)].get();
  if (!card) engine::Log::Error("Shop: no card for the {} pack \"{}\"", kind, id);
  return card;
}

void Shop::SetUpCards(const ShopDto& shop) {
  // Set before anything can return early, so that Update does not repeat the set-up, and its error
  // message, every frame.
  cardsSetUp = true;
  // A card that no pack fills is not on sale.
  std::vector<bool> cashFilled(CashCards.size(), false);
  for (const MoneyPurchasePackDto& pack : shop.moneypacks()) {
    ShopCard* card = CardOf(CashCards, pack.externalid(), "money");
    if (!card) continue;
    SetText(card->cardAmount, Format("${0}", pack.moneytoobtain()));
    // OnShopOkClicked reads the price back from this very text with PackNumber, so it has to
    // remain a bare whole number; a currency sign or a separator would make the pack impossible to
    // buy.
    SetText(card->buttonAmount, Format("{0}", RoundHalfToEven(pack.priceintokens())));
    // CardOf has already accepted the id, so the number is present and in range. Two packs with
    // the same id share a card, and the later one's texts stay.
    cashFilled[static_cast<size_t>(*PackNumber(pack.externalid()) - 1)] = true;
  }
  for (size_t i = 0; i < CashCards.size(); ++i) {
    if (ShopCard* card = CashCards[i].get()) card->gameObject().SetActive(cashFilled[i]);
  }
  // Lifts the lock that Start sets while it waits, and does so before the store is checked, so
  // money packs do not depend on the store.
  SetCardsInteractable(true);

  Purchaser* purchaser = Purchaser::Instance();
  const bool ready = Purchaser::IsInitialized() && purchaser;
  // The order of the test matters: storeController is only touched once the purchaser is known to
  // be ready. An empty product list takes the same road as a store that is not ready.
  if (!ready || Purchaser::storeController->products().empty()) {
    engine::Log::Info("Error Purchaser is initialized {}", ready ? "True" : "False");
    // The token cards keep the scene's texts; money packs still sell.
    OnBuyError(kStoreNotInitialized);
    return;
  }
  std::vector<bool> tokenFilled(TokenCards.size(), false);
  for (const TokenPurchasePackDto& pack : shop.tokenpacks()) {
    ShopCard* card = CardOf(TokenCards, pack.externalid(), "token");
    if (!card) continue;
    // Pack n is bought as products[n - 1]: the card shows that product's price.
    const size_t index = static_cast<size_t>(*PackNumber(pack.externalid()) - 1);
    // The store may offer fewer products than there are packs; such a card is not marked as filled
    // and is hidden below.
    if (index >= purchaser->products.size()) {
      engine::Log::Error("Shop: the token pack \"{}\" has no store product; left out", pack.externalid());
      continue;
    }
    const std::string& productId = purchaser->products[index];
    const std::optional<platform::StoreProduct> product = Purchaser::storeController->FindProduct(productId);
    if (!product) {
      engine::Log::Error("Shop: the store does not list '{}' (token pack \"{}\"); left out", productId,
                         pack.externalid());
      continue;
    }
    // The token count comes from the backend's pack, but the price is the store's own text, which
    // is what the player will be charged.
    SetText(card->cardAmount, Format("{0}", pack.tokencount()));
    SetText(card->buttonAmount, product->priceText);
    tokenFilled[index] = true;
  }
  for (size_t i = 0; i < TokenCards.size(); ++i) {
    if (ShopCard* card = TokenCards[i].get()) card->gameObject().SetActive(tokenFilled[i]);
  }
}

// Works on the button of each card's own object, in both lists; a card that is gone or has no
// button is passed over.
void Shop::SetCardsInteractable(bool interactable) {
  for (const auto* cards : {&CashCards, &TokenCards}) {
    for (const engine::Ref<ShopCard>& card : *cards) {
      if (!card) continue;
      if (auto* button = card->gameObject().GetComponent<engine::Button>()) button->SetInteractable(interactable);
    }
  }
}

// ----- Money for tokens

void Shop::ShowBuyPopup(const std::string& packId, engine::Text* amountText, engine::Text* priceText,
                        const std::string& cardName) {
  // The choice is remembered until the popup is answered; OnShopOkClicked takes the pack id and
  // the price text from here.
  pendingPackId = packId;
  pendingAmountText = amountText;
  pendingPriceText = priceText;
  pendingCardName = cardName;
  SetActive(popUpConfirmation, true);
  const std::string amount = amountText ? amountText->text() : std::string();
  const std::string price = priceText ? priceText->text() : std::string();
  SetText(popUpConfirmationMessage, "Buy " + amount + "$ for " + price + " <sprite=0> ?");
  engine::Log::Info("Card{}, buy{} for {}", cardName, amount, price);
}

void Shop::OnShopCancelClicked() { SetActive(popUpConfirmation, false); }

// The overlay goes up first and stays until the backend answers: OnBuySuccess and OnBuyError both
// take it down, and so does the refusal below.
void Shop::OnShopOkClicked() {
  ShowOverlay();
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  const std::string priceText = pendingPriceText ? pendingPriceText->text() : std::string();
  const std::optional<int> price = PackNumber(priceText);
  // A missing player record, an unreadable price and too few tokens all end in the same popup.
  // Having exactly the price is enough: 20 tokens buy a pack that costs 20.
  if (!user || !price || user->tokens() < *price) {
    SetActive(popUpConfirmation, false);
    RemoveOverlay();
    ShowNoTokensPopup();
    return;
  }
  BuyMoneyDto purchase;
  // Only the pack id is sent; the price checked above does not go with it.
  purchase.set_packid(pendingPackId);
  engine::Ref<Shop> self(this);
  ApiClient::BuyMoneyWithTokens(
      purchase,
      [self](const UserDto& bought) {
        if (self) self->OnBuySuccess(bought);
      },
      [self](const std::string& error) {
        if (self) self->OnBuyError(error);
      });
}

void Shop::ShowNoTokensPopup() { StartRoutine(NoTokensMessage()); }

// Runs as a routine, so the wait between showing and hiding the popup does not hold up the game.
engine::Routine Shop::NoTokensMessage() {
  SetActive(popUpNoTokens, true);
  co_await engine::Seconds(kMessageSeconds);
  SetActive(popUpNoTokens, false);
}

void Shop::ShowOverlay() {
  SetActive(spinner, true);
  if (engine::Image* overlay = darkOverlay.get()) {
    overlay->gameObject().SetActive(true);
    // A fade still running from an earlier call is stopped first, so two fades do not work on the
    // same image.
    engine::Tweens::Kill(*overlay);
    engine::Tweens::Fade(*overlay, 0.5f, darkOverlayFadeInTime);
  }
}

// Also called when no overlay is up, for instance by OnBuyError during the set-up, and then
// changes nothing visible. The fade is stopped before the image is hidden, so it does not run on
// unseen.
void Shop::RemoveOverlay() {
  if (engine::Image* overlay = darkOverlay.get()) {
    engine::Tweens::Kill(*overlay);
    overlay->gameObject().SetActive(false);
  }
  SetActive(spinner, false);
}

// ----- Tokens for real money

void Shop::BuyTokens(const std::string& packId) {
  Purchaser* purchaser = Purchaser::Instance();
  if (!purchaser) {
    engine::Log::Info("BuyProductID FAIL. Not initialized.");
    return;
  }
  // Uses the same mapping as SetUpCards, pack "2" to products[1], so the product bought is the one
  // whose price the card shows. Change both together.
  const std::optional<int> n = PackNumber(packId);
  if (!n || *n < 1 || *n > static_cast<int>(purchaser->products.size())) {
    engine::Log::Error("Shop: the token pack \"{}\" has no store product", packId);
    return;
  }
  purchaser->BuyProductID(purchaser->products[static_cast<size_t>(*n - 1)]);
}

// The store has taken the payment at this point; the tokens arrive only with the credit asked for
// here, whose answer carries the new player record.
void Shop::OnStorePurchaseCompleted(const StorePurchase& purchase) {
  // The purchase carries its own pack; the credit is retried once more after a failure.
  engine::Ref<Shop> self(this);
  Purchaser::CreditTokens(
      purchase,
      [self](const UserDto& user) {
        if (self) self->OnBuySuccess(user);
      },
      [self](const std::string& error) {
        if (self) self->OnBuyTokensError(error);
      });
}

void Shop::OnBuyTokensError(const std::string& text) {
  // Both attempts failed; the purchase's record stays for the next start.
  OnBuyError(text);
  // Has to come after OnBuyError, which puts the default text into the same field.
  SetText(errorText, kPurchaseFailedText);
}

void Shop::OnStorePurchaseFailed(const std::string& reason) { OnBuyError(reason); }

// ----- Answers

void Shop::OnBuySuccess(const UserDto& user) {
  engine::Log::Info("bought money with tokens: {}, bought tokens: {}", user.money(), user.tokens());
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  RefreshBalances(&user);
  SetActive(popUpConfirmation, false);
  RemoveOverlay();
}

// The reason goes to the log only; the player sees the scene's general error text.
void Shop::OnBuyError(const std::string& text) {
  RemoveOverlay();
  engine::Log::Error("Error in buy money call: " + text);
  ShowErrorView(defaultErrorText_);
}

void Shop::ShowErrorView(const std::string& message) {
  SetText(errorText, message);
  SetActive(errorView, true);
}

void Shop::OnCloseErrorClicked() { SetActive(errorView, false); }

// ----- Free video

void Shop::OnWatchFreeVideoClicked() {
  engine::Log::Info("Free Video");
  // One advert at a time: a second press is ignored until the first has been answered.
  if (adInProgress) return;
  // Set before Show, because both advert handlers drop whatever arrives while it is false, even an
  // answer that comes during the call.
  adInProgress = true;
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  if (user && user->adsrewardsdailylimit()) {
    // The limit road keeps adInProgress: further presses do nothing until the screen opens again.
    SetActive(popUpMessage, true);
    engine::Ref<Shop> self(this);
    Invoke("HidePopUpMessage", kMessageSeconds, [self] {
      if (self) self->HidePopUpMessage();
    });
    return;
  }
  platform::Services::adverts()->Show(platform::placements::kRewardedVideo);
}

void Shop::OnAdvertFinished(const std::string& placementId, platform::ShowResult result) {
  engine::Log::Info("Advert {} finished: {}", placementId, platform::ShowResultName(result));
  // One reward per advert asked for: an error that came first has paid it already.
  if (!adInProgress) return;
  // Cleared before the reward is asked for, so a second event for the same advert finds it false
  // and pays nothing.
  adInProgress = false;
  switch (result) {
    case platform::ShowResult::Finished:
      AskForReward();
      break;
    // A failed advert is rewarded like a finished one, in line with OnAdvertError; only skipping
    // it earns nothing.
    case platform::ShowResult::Failed:
      engine::Log::Warning("The ad did not finish due to an error.");
      AskForReward();
      break;
    case platform::ShowResult::Skipped:
      engine::Log::Info("Add skipped");
      break;
  }
}

// An advert that breaks may report both an error and a failed finish, in either order; the first
// to arrive pays and clears the flag, the other returns here or in OnAdvertFinished.
void Shop::OnAdvertError(const std::string& message) {
  engine::Log::Info(message);
  if (!adInProgress) return;
  adInProgress = false;
  AskForReward();
}

// The backend adds the money and answers with the updated player record.
void Shop::AskForReward() {
  engine::Ref<Shop> self(this);
  ApiClient::AddMoneyForAd(
      [self](const UserDto& user) {
        if (self) self->OnAdRewardGranted(user);
      },
      [self](const std::string& error) {
        if (self) self->OnAdRewardError(error);
      });
}

void Shop::OnAdRewardGranted(const UserDto& user) {
  engine::Log::Info("User data refreshed");
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  // Besides the texts this checks the limit again, so the reward that lifts the money to
  // kFreeVideoMoneyLimit also locks the video button.
  RefreshBalances(&user);
}

// No error view for this one: the balance simply stays as it was.
void Shop::OnAdRewardError(const std::string& text) { engine::Log::Info("Error in add rewards response: " + text); }

void Shop::HidePopUpMessage() { SetActive(popUpMessage, false); }

void Shop::OnExitClicked() { engine::SceneManager::LoadScene("MainMenu"); }

// ----- The scene

namespace {

// A path without a button is skipped. The handler is called through a Ref, so a click after the
// target is gone does nothing.
template <class T>
void OnClick(const engine::UiLayoutObjects& ui, const std::string& path, T& target, void (T::*handler)()) {
  engine::Button* button = ui.Get<engine::Button>(path);
  if (!button) return;
  engine::Ref<T> ref(&target);
  button->onClick.AddListener(target, [ref, handler] {
    if (ref) ((*ref).*handler)();
  });
}

// Both the file and the key are optional, and the value set in the class stays when either is
// missing. A file that exists but cannot be read raises TuningError, which the scene builder
// catches.
void LoadShopTuning(Shop& shop) {
  const std::filesystem::path file = engine::TuningFolder() / "Shop.json";
  if (!std::filesystem::exists(file)) return;
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  r.Optional("darkOverlayFadeInTime", shop.darkOverlayFadeInTime);
}

// Builds paths such as "CashCard1" to "CashCard3". The number becomes publicCardID, and CardOf
// looks for pack n at index n - 1, so the cards have to be added in rising order.
void BindCards(const engine::UiLayoutObjects& ui, Shop& shop, const char* prefix, const char* cardName,
               std::vector<engine::Ref<ShopCard>>& cards) {
  for (int n = 1; n <= 3; ++n) {
    const std::string path = prefix + std::to_string(n);
    engine::GameObject* object = ui.GetObject(path);
    if (!object) continue;
    ShopCard& card = object->AddComponent<ShopCard>();
    card.publicCardID = std::to_string(n);
    card.cardName = cardName;
    card.cardAmount = ui.Get<engine::Text>(path + "/cardAmount");
    card.buttonAmount = ui.Get<engine::Text>(path + "/buttonAmount");
    card.shop = &shop;
    cards.emplace_back(&card);
    OnClick(ui, path, card, &ShopCard::OnShopCardClicked);
  }
}

}  // namespace

void RegisterShopScene() {
  engine::SceneRegistry::Register("scenes/Shop.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui;
    try {
      ui = engine::UiLayout::Shared("Shop")->BuildCanvas();
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Shop: {}", e.what());
    }
    // When the layout failed, `ui` is still empty and a plain object carries the component
    // instead, so the scene has its Shop either way.
    engine::GameObject& object = ui.root() ? *ui.root() : engine::GameObject::Create("Shop");
    Shop& shop = object.AddComponent<Shop>();
    // Caught separately from the layout, so a faulty tuning file costs only the tuned value and
    // the widgets are still bound.
    try {
      LoadShopTuning(shop);
    } catch (const engine::TuningError& e) {
      engine::Log::Error("Shop: {}", e.what());
    }
    if (!ui.root()) return;
    shop.errorView = ui.GetObject("errorView");
    shop.errorText = ui.Get<engine::Text>("errorView/errorText");
    shop.popUpConfirmation = ui.GetObject("popUpConfirmation");
    shop.popUpConfirmationMessage = ui.Get<engine::Text>("popUpConfirmation/message");
    shop.tokensText = ui.Get<engine::Text>("balances/tokensText");
    shop.moneyText = ui.Get<engine::Text>("balances/moneyText");
    shop.popUpMessage = ui.GetObject("popUpMessage");
    shop.popUpNoTokens = ui.GetObject("popUpNoTokens");
    shop.darkOverlay = ui.Get<engine::Image>("darkOverlay");
    shop.spinner = ui.GetObject("spinner");
    if (shop.spinner) shop.spinner->AddComponent<ImageRotation>().rotateSpeed = -270;
    shop.buttonFreeVideo = ui.Get<engine::Button>("buttonFreeVideo");
    if (engine::Text* message = shop.popUpConfirmationMessage.get()) {
      // <sprite=0> in the confirmation is the token icon.
      message->sprites.push_back(engine::Resources::LoadSprite("ui/sprites/IconToken"));
    }
    // Both kinds share one card class; cardName is what later sends a click to the popup or to the
    // store.
    BindCards(ui, shop, "CashCard", ShopCard::kCash, shop.CashCards);
    BindCards(ui, shop, "TokenCard", ShopCard::kToken, shop.TokenCards);
    OnClick(ui, "popUpConfirmation/okButton", shop, &Shop::OnShopOkClicked);
    OnClick(ui, "popUpConfirmation/cancelButton", shop, &Shop::OnShopCancelClicked);
    OnClick(ui, "buttonFreeVideo", shop, &Shop::OnWatchFreeVideoClicked);
    OnClick(ui, "exitButton", shop, &Shop::OnExitClicked);
    OnClick(ui, "errorView/closeButton", shop, &Shop::OnCloseErrorClicked);
  });
}

}  // namespace kolvex
