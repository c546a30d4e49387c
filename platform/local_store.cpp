#include "platform/local_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/file_util.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/tuning.h"
#include "platform/device.h"
#include "platform/next_frame.h"

namespace platform {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kFileVersion = 1;

std::string NewTransactionId() { return "LOCAL." + MakeRandomIdentifier(); }

}  // namespace

LocalStore::LocalStore(std::vector<CatalogueEntry> catalogue, fs::path paymentsFile)
    : catalogue_(std::move(catalogue)), paymentsFile_(std::move(paymentsFile)) {
  Load();
}

std::shared_ptr<LocalStore> LocalStore::CreateDefault() {
  std::vector<CatalogueEntry> catalogue;
  try {
    catalogue = LoadCatalogue(DefaultCatalogueFile());
  } catch (const std::exception& e) {
    engine::Log::Error("The local store's catalogue could not be read: {}", e.what());
  }
  return std::make_shared<LocalStore>(std::move(catalogue), DefaultPaymentsFile());
}

std::vector<LocalStore::CatalogueEntry> LocalStore::LoadCatalogue(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::optional<std::string> text = engine::ReadFile(file);
  if (!text) throw engine::TuningError(name + ": cannot be read");
  json document = json::parse(*text, nullptr, false);
  if (document.is_discarded()) throw engine::TuningError(name + ": not JSON");
  const engine::TuningReader reader(document, name);
  if (!reader.Has("products") || !document["products"].is_array()) {
    reader.Fail("products", "expected an array");
  }
  std::vector<CatalogueEntry> catalogue;
  const json& products = document["products"];
  for (size_t i = 0; i < products.size(); ++i) {
    const engine::TuningReader entry(products[i], name, "products[" + std::to_string(i) + "]");
    CatalogueEntry e;
    entry.Required("id", e.id);
    entry.Required("price", e.priceText);
    entry.Optional("available", e.availableToPurchase);
    if (e.id.empty()) entry.Fail("id", "empty");
    for (const CatalogueEntry& earlier : catalogue) {
      if (earlier.id == e.id) entry.Fail("id", "listed twice");
    }
    catalogue.push_back(std::move(e));
  }
  return catalogue;
}

fs::path LocalStore::DefaultCatalogueFile() {
  return engine::Paths::ResourcePath("store/LocalStore.json");
}

fs::path LocalStore::DefaultPaymentsFile() {
  return engine::Paths::DataFolder() / "local-store.json";
}

// ---------------------------------------------------------------------------------------------

void LocalStore::Initialize(const std::vector<std::string>& consumableIds,
                            std::weak_ptr<StoreListener> listener) {
  consumableIds_ = consumableIds;
  listener_ = std::move(listener);
  RunNextFrame([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->FinishInitialize();
  });
}

void LocalStore::FinishInitialize() {
  std::shared_ptr<StoreListener> listener = listener_.lock();
  if (failNextInitialize_) {
    failNextInitialize_ = false;
    ready_ = false;
    if (listener) listener->OnInitializeFailed(store_reasons::kStoreUnavailable);
    return;
  }
  ready_ = true;
  // What another run of the game left in the file counts from here.
  Load();
  if (!listener) return;
  listener->OnInitialized();
  std::vector<std::string> unfinished;
  for (const Payment& p : payments_) {
    if (!p.finished) unfinished.push_back(p.transactionId);
  }
  for (const std::string& transaction : unfinished) Deliver(transaction, NextPurchase::Succeed);
}

std::vector<StoreProduct> LocalStore::products() const {
  std::vector<StoreProduct> list;
  if (!ready_) return list;
  for (const std::string& id : consumableIds_) {
    StoreProduct product;
    product.id = id;
    if (const CatalogueEntry* entry = FindEntry(id)) {
      product.priceText = entry->priceText;
      product.availableToPurchase = entry->availableToPurchase;
    }
    list.push_back(std::move(product));
  }
  return list;
}

void LocalStore::Purchase(const std::string& productId) {
  const NextPurchase outcome = nextPurchase_;
  nextPurchase_ = NextPurchase::Succeed;
  RunNextFrame([weak = weak_from_this(), productId, outcome] {
    if (auto self = weak.lock()) self->FinishPurchase(productId, outcome);
  });
}

void LocalStore::FinishPurchase(const std::string& productId, NextPurchase outcome) {
  if (!ready_) return Fail(productId, store_reasons::kStoreUnavailable);
  const CatalogueEntry* entry = FindEntry(productId);
  const bool listed = std::find(consumableIds_.begin(), consumableIds_.end(), productId) !=
                      consumableIds_.end();
  if (entry == nullptr || !listed || !entry->availableToPurchase) {
    return Fail(productId, store_reasons::kProductUnavailable);
  }
  if (outcome == NextPurchase::Cancel) return Fail(productId, store_reasons::kCancelled);
  if (outcome == NextPurchase::Decline) return Fail(productId, store_reasons::kPaymentDeclined);

  Payment payment;
  payment.transactionId = NewTransactionId();
  payment.productId = productId;
  payments_.push_back(payment);
  if (!Save()) {
    // Not recorded, so not charged.
    payments_.pop_back();
    return Fail(productId, store_reasons::kStoreUnavailable);
  }
  engine::Log::Info("Local store: {} paid ({})", productId, payment.transactionId);
  if (outcome == NextPurchase::ExitAfterPaymentWritten) ExitAt("after the payment was written");
  Deliver(payment.transactionId, outcome);
}

void LocalStore::Deliver(const std::string& transactionId, NextPurchase outcome) {
  auto find = [&]() -> Payment* {
    for (Payment& p : payments_) {
      if (p.transactionId == transactionId) return &p;
    }
    return nullptr;
  };
  Payment* payment = find();
  if (payment == nullptr || payment->finished) return;
  const std::string productId = payment->productId;
  std::shared_ptr<StoreListener> listener = listener_.lock();
  const PurchaseProcessingResult result =
      listener ? listener->ProcessPurchase(productId, transactionId)
               : PurchaseProcessingResult::Pending;
  if (outcome == NextPurchase::ExitAfterAnswer) ExitAt("after the game's answer");
  if (result != PurchaseProcessingResult::Complete) {
    engine::Log::Info("Local store: {} ({}) left unfinished", productId, transactionId);
    return;
  }
  // The listener may have started another initialisation meanwhile (which re-reads the file).
  payment = find();
  if (payment == nullptr || payment->finished) return;
  payment->finished = true;
  if (!Save()) {
    // Offered again after the next initialisation.
    payment->finished = false;
    return;
  }
  engine::Log::Info("Local store: {} ({}) finished", productId, transactionId);
  if (outcome == NextPurchase::ExitAfterFinished) ExitAt("after the payment was marked finished");
}

void LocalStore::Fail(const std::string& productId, const char* reason) {
  if (std::shared_ptr<StoreListener> listener = listener_.lock()) {
    listener->OnPurchaseFailed(productId, reason);
  }
}

const LocalStore::CatalogueEntry* LocalStore::FindEntry(const std::string& productId) const {
  for (const CatalogueEntry& entry : catalogue_) {
    if (entry.id == productId) return &entry;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

void LocalStore::Load() {
  std::error_code error;
  const std::optional<std::string> text = engine::ReadFile(paymentsFile_, &error);
  if (!text) {
    if (error != std::errc::no_such_file_or_directory) {
      engine::Log::Error("Local store: {} cannot be read: {}", paymentsFile_.string(),
                         error.message());
    }
    payments_.clear();
    return;
  }
  const json document = json::parse(*text, nullptr, false);
  std::vector<Payment> loaded;
  bool usable = document.is_object() && document.value("version", 0) == kFileVersion &&
                document.contains("payments") && document["payments"].is_array();
  if (usable) {
    for (const json& entry : document["payments"]) {
      const std::optional<std::string> transaction =
          entry.is_object() && entry.contains("transactionId")
              ? engine::TextFromJson(entry["transactionId"])
              : std::nullopt;
      const std::optional<std::string> product =
          entry.is_object() && entry.contains("productId")
              ? engine::TextFromJson(entry["productId"])
              : std::nullopt;
      if (!transaction || !product || !entry.contains("finished") ||
          !entry["finished"].is_boolean()) {
        usable = false;
        break;
      }
      loaded.push_back({*transaction, *product, entry["finished"].get<bool>()});
    }
  }
  if (!usable) {
    // Kept for a person to look at; the store starts again with no payments.
    engine::Log::Error("Local store: {} is not a payments file; moved aside",
                       paymentsFile_.string());
    engine::MoveAside(paymentsFile_, "corrupt");
    payments_.clear();
    return;
  }
  payments_ = std::move(loaded);
}

bool LocalStore::Save() const {
  json list = json::array();
  for (const Payment& p : payments_) {
    list.push_back({{"transactionId", engine::TextToJson(p.transactionId)},
                    {"productId", engine::TextToJson(p.productId)},
                    {"finished", p.finished}});
  }
  const json document = {{"version", kFileVersion}, {"payments", std::move(list)}};
  return engine::WriteFileAtomic(paymentsFile_, document.dump(2) + "\n", 0600);
}

void LocalStore::ExitAt(const char* point) {
  engine::Log::Warning("Local store: ending the process {}, as asked", point);
  std::fflush(nullptr);
  ::_exit(kExitStatus);
}

}  // namespace platform
