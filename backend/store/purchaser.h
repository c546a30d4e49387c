#pragma once
// The game's one connection to the device's purchase store. It starts the store with the token
// packs' product ids, buys a product on request and hands each paid purchase to its subscribers
// (the shop's token cards, which have the backend credit the tokens).
//
// A paid purchase is kept as a "failed_purchase" record (backend/store/failed_purchases.h) and
// the settings are written before the store hears Complete; the record goes when a credit of
// its transaction succeeds. Whatever fails or ends the game in between, the start-up's
// RetryFailedPurchase (or the store offering the purchase again) credits it later, and the
// backend credits a transaction once.
//
// One Purchaser lives as long as the app (kept across scene loads); one in a later scene removes
// itself before its first frame. Main thread only: the store answers there.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/api_client.h"
#include "engine/component.h"
#include "engine/event.h"
#include "platform/store.h"

namespace engine {
class GameObject;
}

namespace kolvex {

// A paid purchase as the store reported it, with the token pack its product is.
struct StorePurchase {
  std::string productId;
  std::string transactionId;
  // 1 + the product's index in Purchaser::products, in decimal.
  std::string packId;
};

class Purchaser : public engine::Component {
 public:
  // The store's product ids of the token packs, in the order of the backend's packs: the
  // product at index i is pack i + 1.
  std::vector<std::string> products;

  // A paid purchase (raised before the store is answered).
  engine::Event<const StorePurchase&> purchaseCompletedListener;
  // A purchase that failed: the store's reason.
  engine::Event<const std::string&> purchaseErrorListener;

  // The live Purchaser, or nullptr.
  static Purchaser* Instance() { return instance.get(); }
  // The store, once it reported ready.
  static inline std::shared_ptr<platform::Store> storeController;
  static bool IsInitialized() { return storeController != nullptr; }

  // Starts the store with `products` unless it is ready already.
  void InitializePurchasing();
  // Starts buying that product; only logs when the store is not ready or does not sell it.
  void BuyProductID(const std::string& productId);

  // Store callbacks.
  void OnInitialized();
  void OnInitializeFailed(const std::string& reason);
  // Records the purchase (durably), tells the subscribers, answers Complete; Pending when the
  // record could not be written, the product is none of `products` or the transaction id
  // cannot be kept on a record's line.
  platform::PurchaseProcessingResult ProcessPurchase(const std::string& productId,
                                                     const std::string& transactionId);
  void OnPurchaseFailed(const std::string& productId, const std::string& reason);

  // Has the backend credit a purchase's tokens: `ApiClient::BuyTokens` with its pack and
  // transaction, and once more after a failure (each attempt with the client's own resends).
  // Success removes its record, keeps the answered user in `DuelSession` and calls onSuccess;
  // after the second failure onError gets the failure text and the record stays for the next
  // start. Either callback may be empty.
  static void CreditTokens(const StorePurchase& purchase, ApiClient::OnSuccess<UserDto> onSuccess,
                           ApiClient::OnError onError);
  // Attempts CreditTokens makes.
  static constexpr int kCreditAttempts = 2;

  void Start() override;
  void OnDestroy() override;

 private:
  class Listener;
  static inline engine::Ref<Purchaser> instance;
  std::shared_ptr<Listener> listener_;
  std::shared_ptr<platform::Store> store_;
};

// The "Purchaser" object of the start-up scene, its products from resources/tuning/Purchaser.json
// ({"products": [...]}). Throws engine::TuningError when the file is unusable.
Purchaser& CreatePurchaser();
std::vector<std::string> LoadPurchaserProducts();

}  // namespace kolvex
