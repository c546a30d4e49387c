/*
 * Drives a LocalStore through stepped engine frames and checks what it leaves behind: the calls a
 * recording listener received and the JSON payments file on disk. Initialize and Purchase return
 * without an answer, which comes while a frame runs, so a test steps app->Frame before it expects
 * one. The stores that the fixture makes share one payments file per test, and building a second
 * store over it plays a restart. The last test buys in child processes, because there the store
 * ends the process it runs in.
 */
#include "platform/local_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/tuning.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

using kolvex_test::ReadText;
using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;
using Payment = LocalStore::Payment;

// Turns each callback into one line of text, so order and arguments can be checked with a single
// vector comparison: a paid tokens_10 becomes "process tokens_10". Transaction ids go to a list of
// their own, since a test cannot know them beforehand.
class RecordingListener final : public StoreListener {
 public:
  void OnInitialized() override { events.push_back("initialized"); }
  void OnInitializeFailed(const std::string& reason) override {
    events.push_back("initialize failed " + reason);
  }
  PurchaseProcessingResult ProcessPurchase(const std::string& productId,
                                           const std::string& transactionId) override {
    events.push_back("process " + productId);
    transactions.push_back(transactionId);
    // The hook runs after the event is recorded and before the answer is returned, so it sees the
    // state in which the store still waits for the game. An empty std::function throws when
    // called, hence the check.
    if (onProcess) onProcess(productId, transactionId);
    return answer;
  }
  void OnPurchaseFailed(const std::string& productId, const std::string& reason) override {
    events.push_back("failed " + productId + " " + reason);
  }

  std::vector<std::string> events;
  std::vector<std::string> transactions;
  // Complete unless a test changes it, and it is read at the end of ProcessPurchase, so it has to
  // be set before the frame that answers the purchase.
  PurchaseProcessingResult answer = PurchaseProcessingResult::Complete;
  std::function<void(const std::string&, const std::string&)> onProcess;
};

// tokens_999 is not among these, which is why buying it later fails as ProductUnavailable.
const std::vector<std::string> kProducts = {"tokens_10", "tokens_60", "tokens_130"};

class LocalStoreTest : public ::testing::Test {
 protected:
  // The store comes back uninitialised. It reads the shipped catalogue, so the prices expected
  // below are those of the real file, and it uses the same payments file as the stores made before
  // it.
  std::shared_ptr<LocalStore> MakeStore() {
    return std::make_shared<LocalStore>(LocalStore::LoadCatalogue(LocalStore::DefaultCatalogueFile()),
                                        paymentsFile);
  }
  // A store started with the three token products, one frame stepped for its answer.
  std::shared_ptr<LocalStore> ReadyStore() {
    auto store = MakeStore();
    store->Initialize(kProducts, listener);
    app->Frame(0.02f);
    // EXPECT rather than ASSERT: the fatal gtest macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(store->isReady());
    // Drops "initialized", so a test can compare the whole event list with just what it caused
    // itself.
    listener->events.clear();
    listener->transactions.clear();
    return store;
  }
  // The payments file as written.
  std::vector<Payment> PaymentsOnDisk() {
    std::vector<Payment> list;
    // Reads the file instead of asking store->payments(), so the checks cover what another run
    // would find, not what the store holds in memory. Text that is not JSON makes parse throw.
    const nlohmann::json document = nlohmann::json::parse(ReadText(paymentsFile));
    EXPECT_EQ(document["version"], 1);
    for (const auto& p : document["payments"]) {
      // Keeps the order of the file; the tests index the result by order of purchase.
      list.push_back({p["transactionId"], p["productId"], p["finished"]});
    }
    return list;
  }

  // Has to stay the first member: paymentsFile and app are initialised from it, and members are
  // destroyed in reverse order, so the application is gone before the folder object is.
  ScratchFolder dir;
  std::filesystem::path paymentsFile = dir / "local-store.json";
  // MakeStore is not handed this application, yet its frames are what deliver a store's answers. A
  // test that needs another Application resets this one first.
  std::unique_ptr<engine::Application> app =
      std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(dir.path()));
  // Shared, so that a test can let go of it while a purchase is still unanswered.
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(LocalStoreTest, TheShippedCatalogueSellsTheThreeTokenPacks) {
  const auto catalogue = LocalStore::LoadCatalogue(LocalStore::DefaultCatalogueFile());
  // Fatal, because the loop below indexes three entries. The order of the packs is checked as well
  // as their content.
  ASSERT_EQ(catalogue.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"tokens_10", "$0.99"}, {"tokens_60", "$4.99"}, {"tokens_130", "$9.99"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(catalogue[i].id, expected[i].first);
    EXPECT_EQ(catalogue[i].priceText, expected[i].second);
    EXPECT_TRUE(catalogue[i].availableToPurchase);
  }
}

// Pairs a broken catalogue with a part of the message it must cause. A first product without a
// price, for example, must be reported as 'products[0].price', with the file name in the same
// message.
TEST_F(LocalStoreTest, ABadCatalogueNamesItsFileAndField) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "field 'products'"},
      {R"({"products": [{"id": "a"}]})", "field 'products[0].price'"},
      {R"({"products": [{"id": "a", "price": "$1"}, {"id": "a", "price": "$2"}]})", "listed twice"},
      {R"({"products": [{"id": "a", "price": 1}]})", "expected a string"},
      {"not json", "not JSON"},
  };
  for (const auto& [text, fault] : cases) {
    WriteText(dir / "Catalogue.json", text);
    try {
      LocalStore::LoadCatalogue(dir / "Catalogue.json");
      // Reached when loading did not throw. It records a failure without leaving the loop, so the
      // remaining cases still run; an exception of another type than TuningError would end the
      // test instead.
      ADD_FAILURE() << text << " was accepted";
    } catch (const engine::TuningError& e) {
      EXPECT_NE(std::string(e.what()).find("Catalogue.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
    }
  }
}

TEST_F(LocalStoreTest, InitialisingAnswersInTheNextFrameWithTheProductsInTheOrderAsked) {
  auto store = MakeStore();
  // The order differs from the catalogue's (10, 60, 130), so a store that simply returned its
  // catalogue would fail. gems_5 is asked for but not in the catalogue; tokens_60 is in the
  // catalogue but not asked for.
  store->Initialize({"tokens_130", "tokens_10", "gems_5"}, listener);
  EXPECT_TRUE(listener->events.empty()) << "not in the frame it was asked";
  EXPECT_FALSE(store->isReady());
  EXPECT_TRUE(store->products().empty());
  app->Frame(0.02f);
  EXPECT_EQ(listener->events, std::vector<std::string>{"initialized"});
  ASSERT_TRUE(store->isReady());
  const std::vector<StoreProduct> products = store->products();
  ASSERT_EQ(products.size(), 3u);
  EXPECT_EQ(products[0].id, "tokens_130");
  EXPECT_EQ(products[0].priceText, "$9.99");
  EXPECT_TRUE(products[0].availableToPurchase);
  EXPECT_EQ(products[1].priceText, "$0.99");
  EXPECT_EQ(products[2].id, "gems_5");
  EXPECT_FALSE(products[2].availableToPurchase) << "a product the catalogue lacks is not sold";
  EXPECT_EQ(store->FindProduct("tokens_10")->priceText, "$0.99");
  EXPECT_EQ(store->FindProduct("tokens_60"), std::nullopt) << "not asked for";
}

TEST_F(LocalStoreTest, AFailedInitialisationSaysWhyAndTheNextOneCanSucceed) {
  auto store = MakeStore();
  // Holds for one Initialize: the second call further down succeeds without any reset.
  store->FailNextInitialize();
  store->Initialize(kProducts, listener);
  app->Frame(0.02f);
  EXPECT_EQ(listener->events, std::vector<std::string>{"initialize failed StoreUnavailable"});
  EXPECT_FALSE(store->isReady());
  // A purchase made while the store is not ready is still answered in the next frame, with a
  // failure, so the game is not left waiting.
  store->Purchase("tokens_10");
  app->Frame(0.02f);
  EXPECT_EQ(listener->events.back(), "failed tokens_10 StoreUnavailable");
  store->Initialize(kProducts, listener);
  app->Frame(0.02f);
  EXPECT_EQ(listener->events.back(), "initialized");
}

TEST_F(LocalStoreTest, APaymentIsOnDiskAsPaidBeforeTheGameHearsOfItAndFinishedOnComplete) {
  auto store = ReadyStore();
  std::vector<Payment> seenWhileProcessing;
  // Reads the file from inside ProcessPurchase, the one moment when the payment must already be
  // written and not yet finished. After the frame the same entry must read finished.
  listener->onProcess = [&](const std::string&, const std::string&) {
    seenWhileProcessing = PaymentsOnDisk();
  };
  store->Purchase("tokens_60");
  EXPECT_TRUE(listener->events.empty());
  app->Frame(0.02f);
  EXPECT_EQ(listener->events, std::vector<std::string>{"process tokens_60"});
  ASSERT_EQ(listener->transactions.size(), 1u);
  const std::string transaction = listener->transactions[0];
  // rfind with position 0 can match at the very start only, so this is a prefix test: 0 for
  // "LOCAL." and whatever follows, npos for anything else.
  EXPECT_EQ(transaction.rfind("LOCAL.", 0), 0u) << transaction;
  ASSERT_EQ(seenWhileProcessing.size(), 1u);
  EXPECT_EQ(seenWhileProcessing[0].transactionId, transaction);
  EXPECT_EQ(seenWhileProcessing[0].productId, "tokens_60");
  EXPECT_FALSE(seenWhileProcessing[0].finished);
  const std::vector<Payment> after = PaymentsOnDisk();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].finished);
  // Octal: the owner may read and write, nobody else may do either.
  EXPECT_EQ(kolvex_test::ModeOf(paymentsFile), 0600u);

  // A finished payment is never offered again; every purchase gets its own transaction.
  store->Purchase("tokens_60");
  app->Frame(0.02f);
  ASSERT_EQ(listener->transactions.size(), 2u);
  EXPECT_NE(listener->transactions[1], transaction);
  // A new store over the same file, with a listener of its own so that earlier events do not mix
  // in. Both payments are finished, so "initialized" is all it may hear.
  auto restarted = MakeStore();
  auto second = std::make_shared<RecordingListener>();
  restarted->Initialize(kProducts, second);
  app->Frame(0.02f);
  EXPECT_EQ(second->events, std::vector<std::string>{"initialized"});
}

TEST_F(LocalStoreTest, APendingOrUnansweredPaymentComesAgainAfterTheNextInitialisation) {
  {
    // The inner scope lets go of this store before the next run begins.
    auto store = ReadyStore();
    listener->answer = PurchaseProcessingResult::Pending;
    store->Purchase("tokens_10");
    app->Frame(0.02f);
    // The listener is gone before the next purchase is answered.
    store->Purchase("tokens_130");
    // The payment for tokens_130 is taken all the same: two entries are expected on disk, and the
    // second stays unfinished because nobody answered for it.
    listener.reset();
    app->Frame(0.02f);
  }
  std::vector<Payment> stored = PaymentsOnDisk();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_FALSE(stored[0].finished);
  EXPECT_FALSE(stored[1].finished);

  // The next run.
  app.reset();
  // The reset comes first because make_unique would otherwise build the new application while the
  // old one still exists.
  app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(dir.path()));
  listener = std::make_shared<RecordingListener>();
  auto store = MakeStore();
  store->Initialize(kProducts, listener);
  app->Frame(0.02f);
  // Readiness is announced before old payments are offered, and those come in the order they were
  // taken.
  EXPECT_EQ(listener->events, (std::vector<std::string>{"initialized", "process tokens_10",
                                                        "process tokens_130"}));
  // The ids are those of the first run, not new ones, so a game can recognise a payment it has
  // already seen.
  EXPECT_EQ(listener->transactions,
            (std::vector<std::string>{stored[0].transactionId, stored[1].transactionId}));
  for (const Payment& p : PaymentsOnDisk()) EXPECT_TRUE(p.finished) << p.productId;
  // The new listener answers Complete, which finished both payments. Initialising again therefore
  // adds one "initialized" to the three events above, which makes four.
  store->Initialize(kProducts, listener);
  app->Frame(0.02f);
  EXPECT_EQ(listener->events.size(), 4u) << "nothing is left to offer";
}

TEST_F(LocalStoreTest, PurchasesThatAreNotPaidSayWhyAndLeaveNoPayment) {
  auto store = ReadyStore();
  // Set anew before each purchase and followed by its own frame, so each outcome belongs to one
  // product.
  store->SetNextPurchase(LocalStore::NextPurchase::Cancel);
  store->Purchase("tokens_10");
  app->Frame(0.02f);
  store->SetNextPurchase(LocalStore::NextPurchase::Decline);
  store->Purchase("tokens_60");
  app->Frame(0.02f);
  store->Purchase("tokens_999");
  app->Frame(0.02f);
  EXPECT_EQ(listener->events, (std::vector<std::string>{"failed tokens_10 Cancelled",
                                                        "failed tokens_60 PaymentDeclined",
                                                        "failed tokens_999 ProductUnavailable"}));
  // Absent, not just empty: starting a store and refusing purchases must not create the file.
  EXPECT_FALSE(std::filesystem::exists(paymentsFile));
  // The controls hold for one purchase.
  store->Purchase("tokens_10");
  app->Frame(0.02f);
  EXPECT_EQ(listener->events.back(), "process tokens_10");
}

TEST_F(LocalStoreTest, APaymentThatCannotBeWrittenIsNotTaken) {
  auto store = ReadyStore();
  // A folder where the file should go: the write fails.
  std::filesystem::create_directories(paymentsFile / "in-the-way");
  // The folder was put in place after ReadyStore, so the store had started normally and it is the
  // write during the purchase that fails.
  engine::LogCapture log;
  store->Purchase("tokens_10");
  app->Frame(0.02f);
  EXPECT_EQ(listener->events, std::vector<std::string>{"failed tokens_10 StoreUnavailable"});
  // The payment must not live on in memory either, where it would be lost when the process ends.
  EXPECT_TRUE(store->payments().empty());
}

TEST_F(LocalStoreTest, AnUnreadablePaymentsFileIsMovedAsideAndTheStoreStartsEmpty) {
  // Valid JSON with the right version, but the payment lacks transactionId and finished. The store
  // has to check the shape of the entries, not just the syntax.
  WriteText(paymentsFile, R"({"version": 1, "payments": [{"productId": "tokens_10"}]})");
  // In place before MakeStore, because the file is read, and the error logged, while the store is
  // being constructed.
  engine::LogCapture log;
  auto store = MakeStore();
  EXPECT_TRUE(store->payments().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not a payments file"));
  const std::vector<std::string> names = dir.Names();
  // Matches the start of the name and leaves open what follows "corrupt-".
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) {
    return n.rfind("local-store.json.corrupt-", 0) == 0;
  })) << testing::PrintToString(names);
}

// The store can end the process at three points of a paid purchase, as a crash or a killed app
// would; what the file holds then is what the next start finds.
TEST_F(LocalStoreTest, TheProcessEndsWhereAskedWithThePaymentAsFarAsItGot) {
  // gameAnswered says whether ProcessPurchase was reached, finished what the file must hold
  // afterwards. With ExitAfterAnswer the game has said Complete but the file still says
  // unfinished, so the two differ.
  struct Case {
    LocalStore::NextPurchase exit;
    bool gameAnswered;
    bool finished;
  };
  const std::vector<Case> cases = {
      {LocalStore::NextPurchase::ExitAfterPaymentWritten, false, false},
      {LocalStore::NextPurchase::ExitAfterAnswer, true, false},
      {LocalStore::NextPurchase::ExitAfterFinished, true, true},
  };
  app.reset();  // each child makes its own
  for (const Case& c : cases) {
    // Without this, the unfinished tokens_60 of the first case would be offered again in the
    // second child's Initialize. It would write "answered" too early, and the file would hold two
    // payments instead of one.
    std::filesystem::remove(paymentsFile);
    std::filesystem::remove(dir / "answered");
    const int status = kolvex_test::RunInChildProcessUntilItExits([&] {
      engine::Application child(engine::ApplicationOptions::InFolder(dir.path()));
      auto store = MakeStore();
      auto recorder = std::make_shared<RecordingListener>();
      recorder->onProcess = [&](const std::string&, const std::string&) {
        // A file, because what the child changes in its own memory does not reach the parent.
        WriteText(dir / "answered", "yes");
      };
      store->Initialize(kProducts, recorder);
      child.Frame(0.02f);
      // Set after the store is ready and just before the purchase, so the exit falls in the second
      // frame.
      store->SetNextPurchase(c.exit);
      store->Purchase("tokens_60");
      child.Frame(0.02f);
      // Reached if the frame returns, which means that the store did not end the process.
      ADD_FAILURE() << "the process went on";
    });
    EXPECT_EQ(status, LocalStore::kExitStatus);
    EXPECT_EQ(std::filesystem::exists(dir / "answered"), c.gameAnswered);
    const std::vector<Payment> stored = PaymentsOnDisk();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].productId, "tokens_60");
    EXPECT_EQ(stored[0].finished, c.finished);
  }
}

}  // namespace
}  // namespace platform
