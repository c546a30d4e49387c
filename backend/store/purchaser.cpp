/*
 * Connects the store's callbacks to the durable purchase records and to the backend that credits
 * tokens. Start hands the product ids and a Listener to the store, and OnInitialized then
 * publishes storeController, which BuyProductID requires. A paid purchase comes back through
 * ProcessPurchase, which records it, flushes the settings, raises the event and only then answers
 * the store. CreditTokens is a separate step that callers start themselves; its success deletes
 * the record.
 */
#include "backend/store/purchaser.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "backend/store/failed_purchases.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/tuning.h"
#include "platform/services.h"
#include "race/duel_session.h"

namespace kolvex {

using platform::PurchaseProcessingResult;

// The store's listener: answers for the Purchaser while it lives. Once it is gone the store's
// answers find no listener, and paid purchases stay unfinished for the next start.
class Purchaser::Listener final : public platform::StoreListener {
 public:
  explicit Listener(Purchaser& owner) : owner_(owner) {}

  void OnInitialized() override {
    if (Purchaser* p = owner_.get()) p->OnInitialized();
  }
  void OnInitializeFailed(const std::string& reason) override {
    if (Purchaser* p = owner_.get()) p->OnInitializeFailed(reason);
  }
  PurchaseProcessingResult ProcessPurchase(const std::string& productId,
                                           const std::string& transactionId) override {
    Purchaser* p = owner_.get();
    // With the owner gone nobody can record the payment, so it must not be reported as complete.
    return p ? p->ProcessPurchase(productId, transactionId) : PurchaseProcessingResult::Pending;
  }
  void OnPurchaseFailed(const std::string& productId, const std::string& reason) override {
    if (Purchaser* p = owner_.get()) p->OnPurchaseFailed(productId, reason);
  }

 private:
  engine::Ref<Purchaser> owner_;
};

void Purchaser::Start() {
  // A duplicate leaves before touching the store, so only the live Purchaser initializes it.
  if (Purchaser* live = instance.get(); live && live != this) {
    engine::Destroy(gameObject());
    return;
  }
  instance = this;
  InitializePurchasing();
  engine::DontDestroyOnLoad(gameObject());
}

void Purchaser::OnDestroy() {
  // storeController is static and shared, so a duplicate being destroyed must not reset it under
  // the live Purchaser.
  if (instance.get() != this) return;
  instance.reset();
  storeController.reset();
}

void Purchaser::InitializePurchasing() {
  if (IsInitialized()) return;
  // A repeated call before the store is ready reuses the same listener.
  if (!listener_) listener_ = std::make_shared<Listener>(*this);
  store_ = platform::Services::store();
  store_->Initialize(products, listener_);
}

// Publishing the store only here is what makes IsInitialized mean ready; until then it is held in
// store_ alone.
void Purchaser::OnInitialized() { storeController = store_; }

void Purchaser::OnInitializeFailed(const std::string& reason) {
  engine::Log::Info("OnInitializeFailed InitializationFailureReason:" + reason);
}

void Purchaser::BuyProductID(const std::string& productId) {
  if (!IsInitialized()) {
    engine::Log::Info("BuyProductID FAIL. Not initialized.");
    return;
  }
  const std::optional<platform::StoreProduct> product = storeController->FindProduct(productId);
  if (!product || !product->availableToPurchase) {
    engine::Log::Info(
        "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for "
        "purchase");
    return;
  }
  engine::Log::Info("Purchasing product asynchronously: '" + product->id + "'");
  storeController->Purchase(product->id);
}

PurchaseProcessingResult Purchaser::ProcessPurchase(const std::string& productId,
                                                    const std::string& transactionId) {
  engine::Log::Info("ProcessPurchase: PASS. Product: '" + productId + "'");
  const auto it = std::find(products.begin(), products.end(), productId);
  if (it == products.end()) {
    engine::Log::Error("ProcessPurchase: '{}' is none of the token packs' products; left pending",
                       productId);
    return PurchaseProcessingResult::Pending;
  }
  // The position decides the pack: the third product, at index 2, becomes pack "3". Reordering
  // products would therefore credit different packs.
  StorePurchase purchase{productId, transactionId, std::to_string(it - products.begin() + 1)};
  // Add also returns true for a transaction already on record, so a purchase the store offers
  // again passes through here and can still be completed.
  if (!FailedPurchases::Add({purchase.packId, purchase.transactionId})) {
    engine::Log::Error("ProcessPurchase: the transaction of '{}' cannot be recorded; left pending",
                       productId);
    return PurchaseProcessingResult::Pending;
  }
  // The record must be on disk before the store forgets the purchase.
  const bool stored = engine::Application::Current().settings().Flush();
  // Subscribers hear of the purchase even when the flush failed, so crediting can start now while
  // the Pending answer keeps the purchase open at the store.
  purchaseCompletedListener.Raise(purchase);
  if (!stored) {
    engine::Log::Error("ProcessPurchase: the record of '{}' could not be written; left pending",
                       productId);
    return PurchaseProcessingResult::Pending;
  }
  return PurchaseProcessingResult::Complete;
}

void Purchaser::OnPurchaseFailed(const std::string& productId, const std::string& reason) {
  engine::Log::Info("OnPurchaseFailed: FAIL. Product: '{}', PurchaseFailureReason: {}", productId,
                    reason);
  purchaseErrorListener.Raise(reason);
}

namespace {

// State shared by the attempts of one credit. Both callbacks hold the shared_ptr, so it lives
// until the last answer has been handled.
struct Credit {
  FailedPurchase record;
  ApiClient::OnSuccess<UserDto> onSuccess;
  ApiClient::OnError onError;
  int attempts = 0;
};

void AttemptCredit(const std::shared_ptr<Credit>& credit) {
  // Counted before sending, so the error callback sees 1 after the first failure and tries again
  // (1 < 2), then sees 2 and gives up.
  ++credit->attempts;
  ApiClient::BuyTokens(
      BuyTokensRequest(credit->record),
      [credit](const UserDto& user) {
        FailedPurchases::Remove(credit->record.transactionId);
        DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
        // Runs last, so the caller finds the record removed and DuelSession already holding the
        // new user.
        if (credit->onSuccess) credit->onSuccess(user);
      },
      [credit](const std::string& error) {
        if (credit->attempts < Purchaser::kCreditAttempts) {
          AttemptCredit(credit);
          return;
        }
        engine::Log::Warning("The tokens of pack {} are not credited yet ({}); kept for the next start",
                             credit->record.packId, error);
        if (credit->onError) credit->onError(error);
      });
}

}  // namespace

// Adds no record itself: it relies on ProcessPurchase having stored one, which is what remains for
// the next start if both attempts fail.
void Purchaser::CreditTokens(const StorePurchase& purchase, ApiClient::OnSuccess<UserDto> onSuccess,
                             ApiClient::OnError onError) {
  auto credit = std::make_shared<Credit>();
  credit->record = {purchase.packId, purchase.transactionId};
  credit->onSuccess = std::move(onSuccess);
  credit->onError = std::move(onError);
  AttemptCredit(credit);
}

std::vector<std::string> LoadPurchaserProducts() {
  const nlohmann::json json = engine::LoadTuningJson("Purchaser");
  const engine::TuningReader reader(json, "Purchaser.json");
  std::vector<std::string> products;
  reader.Required("products", products);
  for (size_t i = 0; i < products.size(); ++i) {
    if (products[i].empty()) reader.Fail("products", "an empty product id");
    // Searches only the entries before i: for a, b, a the check at i = 2 finds the first "a". A
    // repeated id would be ambiguous, as ProcessPurchase takes the first match and the later pack
    // could never be reached.
    if (std::find(products.begin(), products.begin() + static_cast<long>(i), products[i]) !=
        products.begin() + static_cast<long>(i)) {
      reader.Fail("products", "'" + products[i] + "' listed twice");
    }
  }
  return products;
}

Purchaser& CreatePurchaser() {
  // Loaded before the object is created, so a bad file throws without leaving a Purchaser that has
  // no products.
  std::vector<std::string> products = LoadPurchaserProducts();
  engine::GameObject& object = engine::GameObject::Create("Purchaser");
  Purchaser& purchaser = object.AddComponent<Purchaser>();
  // Must be set before Start runs, because Start passes the list to the store.
  purchaser.products = std::move(products);
  return purchaser;
}

}  // namespace kolvex
