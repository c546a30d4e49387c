#pragma once
// The device's in-app purchase store: consumable products bought with real money.
//
// The game starts the store once with the ids of its products and a listener. The store answers
// on the main thread, in a later frame: OnInitialized (ready) or OnInitializeFailed (a reason).
// Once ready it lists the products and sells them: each purchase ends in ProcessPurchase (paid)
// or OnPurchaseFailed (not paid, with the reason). A paid purchase stays unfinished until the
// listener answers Complete; one left Pending, or never answered (the game ended first), comes to
// ProcessPurchase again after the next initialisation, so a payment is never lost on the way to
// the game.
//
// The store holds its listener weakly: once the listener is gone, answers are dropped and paid
// purchases stay unfinished.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct StoreProduct {
  std::string id;
  // The price as the store shows it to the player, in their currency ("$4.99").
  std::string priceText;
  // False for a product the store does not sell (unknown to it, or withdrawn).
  bool availableToPurchase = false;
};

enum class PurchaseProcessingResult {
  // The game has what it needs of the purchase: the store finishes it.
  Complete,
  // Not yet: the store keeps it unfinished and offers it again after the next initialisation.
  Pending,
};

// Failure reasons the stores give.
namespace store_reasons {
inline constexpr const char* kStoreUnavailable = "StoreUnavailable";
inline constexpr const char* kCancelled = "Cancelled";
inline constexpr const char* kPaymentDeclined = "PaymentDeclined";
inline constexpr const char* kProductUnavailable = "ProductUnavailable";
}  // namespace store_reasons

class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnInitialized() = 0;
  virtual void OnInitializeFailed(const std::string& reason) = 0;
  // A paid purchase of `productId`, with the store's id of the transaction.
  virtual PurchaseProcessingResult ProcessPurchase(const std::string& productId,
                                                   const std::string& transactionId) = 0;
  virtual void OnPurchaseFailed(const std::string& productId, const std::string& reason) = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // Starts the store with these consumable products (answers in a later frame). Starting again
  // answers again, and offers the unfinished purchases again.
  virtual void Initialize(const std::vector<std::string>& consumableIds,
                          std::weak_ptr<StoreListener> listener) = 0;
  // True once OnInitialized was sent (and until a later initialisation fails).
  virtual bool isReady() const = 0;
  // One entry per id given to Initialize, in that order; empty while not ready.
  virtual std::vector<StoreProduct> products() const = 0;
  // The product with that id; nullopt when the store does not list it.
  std::optional<StoreProduct> FindProduct(const std::string& productId) const;
  // Starts a purchase; the outcome comes to the listener in a later frame.
  virtual void Purchase(const std::string& productId) = 0;
};

}  // namespace platform
