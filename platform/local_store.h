#pragma once
// The desktop's purchase store: sells the products of a catalogue file
// (resources/store/LocalStore.json) without charging anyone, and keeps its payments in
// <data folder>/local-store.json as a device's store keeps its transactions.
//
// It behaves as a device's store does where the game can tell:
// - it answers a frame after each call (Initialize, Purchase);
// - a payment is written to the file as paid (atomically) before the game hears of it, and is
//   marked finished only when the game answers Complete. After the next initialisation (in this
//   run or a later one), every payment still unfinished comes to ProcessPurchase again;
// - a purchase of a product it does not list, or before it is ready, fails.
//
// Tests and developers steer the next purchase (succeed, cancel, decline, or end the process at
// one of three points) and the next initialisation (fail).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/store.h"

namespace platform {

class LocalStore final : public Store, public std::enable_shared_from_this<LocalStore> {
 public:
  struct CatalogueEntry {
    std::string id;
    std::string priceText;
    bool availableToPurchase = true;
  };

  struct Payment {
    std::string transactionId;
    std::string productId;
    bool finished = false;
  };

  // How the next purchase ends.
  enum class NextPurchase {
    Succeed,
    Cancel,   // OnPurchaseFailed "Cancelled"; nothing paid
    Decline,  // OnPurchaseFailed "PaymentDeclined"; nothing paid
    // The process ends (_exit with kExitStatus) at this point of a paid purchase:
    ExitAfterPaymentWritten,  // paid, the game not told
    ExitAfterAnswer,          // the game answered, the payment not yet marked finished
    ExitAfterFinished,        // the payment marked finished (when the game answered Complete)
  };
  // The exit status of a process ended by one of the Exit... steps.
  static constexpr int kExitStatus = 86;

  // Made with make_shared (answers hold the store weakly).
  LocalStore(std::vector<CatalogueEntry> catalogue, std::filesystem::path paymentsFile);
  // The catalogue of resources/store/LocalStore.json and the payments file of the data folder. A
  // catalogue that cannot be read is logged, and the store then lists its products as not for
  // sale.
  static std::shared_ptr<LocalStore> CreateDefault();

  // Reads a catalogue file: {"products": [{"id", "price", "available" (default true)}]}. Throws
  // engine::TuningError naming the file and the field.
  static std::vector<CatalogueEntry> LoadCatalogue(const std::filesystem::path& file);
  static std::filesystem::path DefaultCatalogueFile();
  // <data folder>/local-store.json
  static std::filesystem::path DefaultPaymentsFile();

  void Initialize(const std::vector<std::string>& consumableIds,
                  std::weak_ptr<StoreListener> listener) override;
  bool isReady() const override { return ready_; }
  std::vector<StoreProduct> products() const override;
  void Purchase(const std::string& productId) override;

  // Steers the next purchase; later ones succeed again.
  void SetNextPurchase(NextPurchase outcome) { nextPurchase_ = outcome; }
  // The next initialisation fails with "StoreUnavailable".
  void FailNextInitialize() { failNextInitialize_ = true; }

  // The payments as the store holds them (read from the file at construction and at each
  // initialisation), oldest first.
  const std::vector<Payment>& payments() const { return payments_; }
  const std::filesystem::path& paymentsFile() const { return paymentsFile_; }

 private:
  void FinishInitialize();
  void FinishPurchase(const std::string& productId, NextPurchase outcome);
  // Hands a paid payment to the listener and finishes it when answered Complete.
  void Deliver(const std::string& transactionId, NextPurchase outcome);
  void Fail(const std::string& productId, const char* reason);
  const CatalogueEntry* FindEntry(const std::string& productId) const;
  void Load();
  bool Save() const;
  [[noreturn]] static void ExitAt(const char* point);

  std::vector<CatalogueEntry> catalogue_;
  std::filesystem::path paymentsFile_;
  std::vector<Payment> payments_;
  std::vector<std::string> consumableIds_;
  std::weak_ptr<StoreListener> listener_;
  bool ready_ = false;
  bool failNextInitialize_ = false;
  NextPurchase nextPurchase_ = NextPurchase::Succeed;
};

}  // namespace platform
