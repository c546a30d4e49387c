/*
 * Tests the component that buys token packs, from the store's start to the point where a purchase
 * is recorded and handed to subscribers. The frames matter: the first one asks the local store to
 * initialise, the next brings its answer, and a purchase is answered in the frame after
 * BuyProductID. A paid purchase is first written to the FailedPurchases list on disk, then raised
 * as an event, and the store holds it as finished only if that record could be kept. The fixture
 * shares one LocalStore between the purchaser and the checks, so a test can compare what the game
 * believes with what the store holds.
 */
#include "backend/store/purchaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "backend/store/failed_purchases.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "platform/credential_store.h"
#include "platform/local_store.h"
#include "platform/services.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

using platform::LocalStore;
using platform::PurchaseProcessingResult;

constexpr const char* kHub = "scenes/PurchaserTestHub.scene";

class PurchaserTest : public ::testing::Test {
 protected:
  // The store must be in place before a Purchaser runs its first frame, because that is when it
  // asks for it.
  void SetUp() override {
    platform::Services::Reset();
    platform::Services::SetCredentials(std::make_shared<platform::MemoryCredentialStore>());
    UseCatalogue(LocalStore::LoadCatalogue(LocalStore::DefaultCatalogueFile()));
    engine::SceneRegistry::Register(kHub, [](engine::Scene&) { CreatePurchaser(); });
  }
  void TearDown() override {
    engine::SceneRegistry::Unregister(kHub);
    // The application goes first, so its objects are destroyed while the store and the credentials
    // are still set.
    app.reset();
    platform::Services::Reset();
  }

  // Replaces the store for Purchasers created from here on; call it before the first frame of one.
  // The pointer is kept so that tests can script the store and read its payments.
  void UseCatalogue(std::vector<LocalStore::CatalogueEntry> catalogue) {
    store = std::make_shared<LocalStore>(std::move(catalogue), dir / "local-store.json");
    platform::Services::SetStore(store);
  }

  // A Purchaser of the shipped products whose store has answered, and a recording subscriber.
  Purchaser& ReadyPurchaser() {
    Purchaser& purchaser = CreatePurchaser();
    Subscribe(purchaser);
    // One frame to ask the store, one for its answer.
    app->RunFrames(2, 0.02f);
    EXPECT_TRUE(Purchaser::IsInitialized());
    return purchaser;
  }

  // The set holds the subscriptions, and the callbacks copy what they receive into the fixture's
  // lists. Calling it twice on one purchaser would record each event twice.
  void Subscribe(Purchaser& purchaser) {
    subscriptions += purchaser.purchaseCompletedListener.Subscribe(
        [this](const StorePurchase& p) { completed.push_back(p); });
    subscriptions += purchaser.purchaseErrorListener.Subscribe(
        [this](const std::string& reason) { failures.push_back(reason); });
  }

  // Reads the file without flushing, so it shows only what the code under test has itself written.
  std::string SettingsOnDisk() { return kolvex_test::ReadText(dir / "settings.json"); }

  kolvex_test::ScratchFolder dir;
  std::unique_ptr<engine::Application> app =
      std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(dir.path()));
  std::shared_ptr<LocalStore> store;
  engine::SubscriptionSet subscriptions;
  std::vector<StorePurchase> completed;
  std::vector<std::string> failures;
};

TEST_F(PurchaserTest, ItsProductsAreTheDevbackendsTokenPacksInOrderAtTheStoresPrices) {
  // Three sources have to agree, since a purchase is credited by pack number: the purchaser's
  // product list, the token packs in Economy.json and the store's catalogue. Product 0 is pack
  // "1", product 1 is pack "2", and so on, so changing the order of one list alone would credit
  // the wrong pack.
  const std::vector<std::string> products = LoadPurchaserProducts();
  EXPECT_EQ(products, (std::vector<std::string>{"tokens_10", "tokens_60", "tokens_130"}));
  const nlohmann::json economy = nlohmann::json::parse(
      kolvex_test::ReadText(engine::Paths::ResourcePath("economy/Economy.json")));
  const auto catalogue = LocalStore::LoadCatalogue(LocalStore::DefaultCatalogueFile());
  const nlohmann::json& packs = economy["tokenPacks"];
  ASSERT_EQ(packs.size(), products.size());
  for (size_t i = 0; i < products.size(); ++i) {
    // Product i is pack i + 1, and says how many tokens it is.
    EXPECT_EQ(packs[i]["id"], std::to_string(i + 1));
    EXPECT_EQ(products[i], "tokens_" + std::to_string(packs[i]["tokens"].get<int>()));
    const auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const auto& e) { return e.id == products[i]; });
    ASSERT_NE(entry, catalogue.end()) << products[i];
    char price[32];
    // Two decimals are always printed, so a price of 5 has to appear in the catalogue as "$5.00".
    std::snprintf(price, sizeof price, "$%.2f", packs[i]["price"].get<double>());
    EXPECT_EQ(entry->priceText, price) << products[i];
  }
}

TEST_F(PurchaserTest, AProductIsBoughtOnlyFromAReadyStoreThatSellsIt) {
  std::vector<LocalStore::CatalogueEntry> catalogue =
      LocalStore::LoadCatalogue(LocalStore::DefaultCatalogueFile());
  // Relies on the third entry being tokens_130, the product refused below.
  catalogue[2].availableToPurchase = false;
  UseCatalogue(catalogue);
  engine::LogCapture log;
  Purchaser& purchaser = CreatePurchaser();
  Subscribe(purchaser);
  app->Frame(0.02f);  // Start: the store is asked
  EXPECT_FALSE(Purchaser::IsInitialized());
  purchaser.BuyProductID("tokens_60");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "BuyProductID FAIL. Not initialized."));
  app->Frame(0.02f);
  ASSERT_TRUE(Purchaser::IsInitialized());
  EXPECT_EQ(Purchaser::storeController, store);

  const std::string refusal =
      "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for "
      "purchase";
  // One product the store does not know and one it knows but does not sell. Both get the same
  // message, so it is counted and not just looked for.
  purchaser.BuyProductID("tokens_999");
  purchaser.BuyProductID("tokens_130");
  const std::vector<engine::LogLine> lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const engine::LogLine& l) { return l.text == refusal; }),
            2);
  // Gives a purchase that was started by mistake the frames it would need to show up.
  app->RunFrames(2, 0.02f);
  EXPECT_TRUE(completed.empty() && failures.empty()) << "a refusal only logs";
  EXPECT_TRUE(store->payments().empty());
}

TEST_F(PurchaserTest, APaidPurchaseIsRecordedOnDiskBeforeTheStoreIsToldComplete) {
  Purchaser& purchaser = ReadyPurchaser();
  engine::LogCapture log;
  // Filled inside the event, because the order can be seen only at that moment: after the frame
  // the record is on disk whichever step came first.
  std::string onDiskWhenRaised;
  subscriptions += purchaser.purchaseCompletedListener.Subscribe(
      [&](const StorePurchase&) { onDiskWhenRaised = SettingsOnDisk(); });
  purchaser.BuyProductID("tokens_60");
  EXPECT_TRUE(log.Contains("Purchasing product asynchronously: 'tokens_60'"));
  app->Frame(0.02f);
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_TRUE(log.Contains("ProcessPurchase: PASS. Product: 'tokens_60'"));
  const StorePurchase& p = completed[0];
  EXPECT_EQ(p.productId, "tokens_60");
  EXPECT_EQ(p.packId, "2");
  ASSERT_EQ(store->payments().size(), 1u);
  EXPECT_EQ(p.transactionId, store->payments()[0].transactionId);
  EXPECT_TRUE(store->payments()[0].finished);
  EXPECT_NE(onDiskWhenRaised.find("2;" + p.transactionId), std::string::npos) << onDiskWhenRaised;
  // Finishing with the store does not take the record away; it stays until something removes it by
  // its transaction.
  EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"2;" + p.transactionId});
}

TEST_F(PurchaserTest, EachPurchaseCarriesThePackOfItsOwnProduct) {
  Purchaser& purchaser = ReadyPurchaser();
  purchaser.BuyProductID("tokens_10");
  app->Frame(0.02f);
  // Two purchases are open at once and are answered in the same frame, in the order they were
  // made. The pack has to come from each product's id: one remembered from the latest request
  // would give both of them "2".
  purchaser.BuyProductID("tokens_130");
  purchaser.BuyProductID("tokens_60");
  app->Frame(0.02f);
  ASSERT_EQ(completed.size(), 3u);
  EXPECT_EQ(completed[0].packId, "1");
  EXPECT_EQ(completed[1].packId, "3");
  EXPECT_EQ(completed[2].packId, "2");
  EXPECT_EQ(FailedPurchases::Lines().size(), 3u);
}

TEST_F(PurchaserTest, APurchaseWithNoSubscriberIsStillRecordedAndCompleted) {
  CreatePurchaser();
  app->RunFrames(2, 0.02f);
  // Nothing subscribes here, so recording and finishing cannot depend on a listener.
  Purchaser::Instance()->BuyProductID("tokens_10");
  app->Frame(0.02f);
  ASSERT_EQ(store->payments().size(), 1u);
  EXPECT_TRUE(store->payments()[0].finished);
  EXPECT_EQ(FailedPurchases::Lines().size(), 1u);
}

TEST_F(PurchaserTest, FailuresReachTheSubscribersWithTheStoresReason) {
  Purchaser& purchaser = ReadyPurchaser();
  engine::LogCapture log;
  // Sets the outcome before the purchase it is meant for; each of the two is answered before the
  // next is set.
  store->SetNextPurchase(LocalStore::NextPurchase::Cancel);
  purchaser.BuyProductID("tokens_60");
  app->Frame(0.02f);
  store->SetNextPurchase(LocalStore::NextPurchase::Decline);
  purchaser.BuyProductID("tokens_10");
  app->Frame(0.02f);
  EXPECT_EQ(failures, (std::vector<std::string>{"Cancelled", "PaymentDeclined"}));
  EXPECT_TRUE(log.Contains(
      "OnPurchaseFailed: FAIL. Product: 'tokens_60', PurchaseFailureReason: Cancelled"));
  EXPECT_TRUE(completed.empty());
  // A cancelled or declined payment leaves no record, as there is nothing to credit.
  EXPECT_TRUE(FailedPurchases::Lines().empty());
}

TEST_F(PurchaserTest, AStoreThatFailsToStartIsLoggedAndNeverReady) {
  // Has to come before the purchaser's first frame, when the store is asked to start.
  store->FailNextInitialize();
  engine::LogCapture log;
  Purchaser& purchaser = CreatePurchaser();
  app->RunFrames(2, 0.02f);
  EXPECT_TRUE(log.Contains("OnInitializeFailed InitializationFailureReason:StoreUnavailable"));
  EXPECT_FALSE(Purchaser::IsInitialized());
  purchaser.BuyProductID("tokens_10");
  EXPECT_TRUE(log.Contains("BuyProductID FAIL. Not initialized."));
}

// What the purchaser cannot keep a durable record of, the store keeps unfinished instead.
TEST_F(PurchaserTest, APurchaseThatCannotBeRecordedIsLeftPending) {
  Purchaser& purchaser = ReadyPurchaser();
  engine::LogCapture log;
  // Called directly, as the store would call it, with input that cannot form a record: a product
  // with no pack, a transaction that would break the line, and an empty one. Pending leaves the
  // purchase with the store, and each case logs one error.
  EXPECT_EQ(purchaser.ProcessPurchase("gems_5", "TX1"), PurchaseProcessingResult::Pending);
  EXPECT_EQ(purchaser.ProcessPurchase("tokens_10", "TX\n9;FORGED"), PurchaseProcessingResult::Pending);
  EXPECT_EQ(purchaser.ProcessPurchase("tokens_10", ""), PurchaseProcessingResult::Pending);
  EXPECT_TRUE(completed.empty()) << "nothing to credit";
  EXPECT_TRUE(FailedPurchases::Lines().empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 3u);

  // The settings cannot be written (a folder in the file's place).
  std::filesystem::remove(dir / "settings.json");
  // The file had to be removed first, since a folder cannot be created under a name that is taken.
  // With the folder there, this valid record cannot be written to disk.
  std::filesystem::create_directories(dir / "settings.json" / "in-the-way");
  EXPECT_EQ(purchaser.ProcessPurchase("tokens_130", "TX2"), PurchaseProcessingResult::Pending);
  // Unlike the three cases above, the event is raised even though the result is Pending.
  ASSERT_EQ(completed.size(), 1u) << "the credit may go ahead: the store still holds the purchase";
  EXPECT_EQ(completed[0].packId, "3");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "could not be written; left pending"));
  // Frees the path again for later writes of the settings.
  std::filesystem::remove_all(dir / "settings.json");
}

TEST_F(PurchaserTest, ASecondPurchaserInALaterSceneRemovesItselfAndTheFirstKeepsItsSubscribers) {
  engine::SceneManager::LoadScene(kHub);
  // Enough frames for the scene to load, the purchaser to start and the store to answer.
  app->RunFrames(3, 0.02f);
  Purchaser* first = Purchaser::Instance();
  ASSERT_NE(first, nullptr);
  // Subscribed once, before the reloads. If a reload put a new purchaser in place of this one, the
  // purchase below would reach nobody.
  Subscribe(*first);
  for (int i = 0; i < 2; ++i) {
    engine::SceneManager::LoadScene(kHub);
    app->RunFrames(3, 0.02f);
  }
  EXPECT_EQ(Purchaser::Instance(), first);
  EXPECT_EQ(engine::FindObjectsOfType<Purchaser>(true), std::vector<Purchaser*>{first});
  first->BuyProductID("tokens_10");
  app->Frame(0.02f);
  EXPECT_EQ(completed.size(), 1u);
}

TEST_F(PurchaserTest, PurchasesAnsweredAfterThePurchaserIsGoneStayWithTheStore) {
  Purchaser& purchaser = ReadyPurchaser();
  purchaser.BuyProductID("tokens_10");
  // Destroyed at once and before any further frame, so the store's answer to the purchase is still
  // to come.
  engine::DestroyImmediate(purchaser.gameObject());
  // Both statics must be cleared with the object, although the store itself is still running;
  // otherwise callers would reach a destroyed purchaser.
  EXPECT_FALSE(Purchaser::IsInitialized());
  EXPECT_EQ(Purchaser::Instance(), nullptr);
  app->Frame(0.02f);
  // The payment itself went through in the store. It stays unfinished because no purchaser was
  // there to record it.
  ASSERT_EQ(store->payments().size(), 1u);
  EXPECT_FALSE(store->payments()[0].finished) << "offered again at the next start";
}

}  // namespace
}  // namespace kolvex
