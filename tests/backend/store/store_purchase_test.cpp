// Token purchases end to end: the shop's token cards on the purchaser and the desktop store,
// credited by the real kolvex-devbackend on loopback, with the backend down, the settings
// unwritable and the game ended at each point of a purchase; then the next start's retry.
//
// Built only where the devbackend's test helper is part of the tree.
#if __has_include("support/devbackend_process.h")

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

#include "backend/api_client.h"
#include "backend/backend_test_support.h"
#include "backend/devbackend_client_test.h"
#include "backend/store/failed_purchases.h"
#include "backend/store/purchaser.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "frontend/shop.h"
#include "platform/credential_store.h"
#include "platform/local_store.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "support/child_process.h"
#include "support/devbackend_process.h"
#include "support/refusing_port.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;
using platform::LocalStore;
using Next = LocalStore::NextPurchase;

constexpr auto kPatience = std::chrono::seconds(60);

// One run of the game in a data folder: the application, the device services of a player whose
// device id is `deviceId`, the desktop store (steered by the test), the backend client at `url`.
class GameRun {
 public:
  GameRun(const fs::path& folder, const std::string& deviceId, const std::string& url)
      : app(engine::ApplicationOptions::InFolder(folder)) {
    StoredSettings::ResetCache();
    platform::Services::Reset();
    platform::Services::SetCredentials(
        std::make_shared<platform::FileCredentialStore>(folder / "credentials"));
    platform::Services::SetDevice(std::make_shared<kolvex_test::FixedDevice>(deviceId));
    store = std::make_shared<LocalStore>(LocalStore::LoadCatalogue(LocalStore::DefaultCatalogueFile()),
                                         folder / "local-store.json");
    platform::Services::SetStore(store);
    DuelSession::Instance().SetUser(nullptr);
    PointAt(url);
  }
  ~GameRun() {
    // What is still in flight ends before the application does.
    ApiClient::Configure({});
    platform::Services::Reset();
  }

  static void PointAt(const std::string& url) {
    ApiClient::Settings settings;
    settings.backendBaseUrl = url;
    ApiClient::Configure(settings);
  }

  template <class Predicate>
  bool PumpUntil(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!predicate()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app.Frame(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::optional<UserDto> Login() {
    kolvex_test::Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    EXPECT_TRUE(PumpUntil([&] { return login.done(); }));
    EXPECT_TRUE(login.value) << login.error.value_or("");
    return login.value;
  }

  // The purchaser of the start-up scene, its store ready.
  Purchaser& StartPurchaser() {
    Purchaser& purchaser = CreatePurchaser();
    EXPECT_TRUE(PumpUntil([] { return Purchaser::IsInitialized(); }));
    return purchaser;
  }

  engine::Application app;
  std::shared_ptr<LocalStore> store;
};

std::string DeviceId(int n) {
  char id[40];
  std::snprintf(id, sizeof id, "5702e000000000000000000000%06x", n);
  return id;
}

// The pack each stored credit of these transactions was booked with, by the backend.
std::map<std::string, std::string> CreditedPacks(const fs::path& db,
                                                 const std::vector<LocalStore::Payment>& payments) {
  std::map<std::string, std::string> packs;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << db;
    sqlite3_close(handle);
    return packs;
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(handle, "SELECT pack_id FROM token_purchases WHERE transaction_id = ?1", -1,
                     &statement, nullptr);
  for (const LocalStore::Payment& p : payments) {
    sqlite3_reset(statement);
    sqlite3_bind_text(statement, 1, p.transactionId.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      ++rows;
      packs[p.transactionId] = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    EXPECT_LE(rows, 1) << p.transactionId;
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return packs;
}

class StorePurchaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::DevbackendProcess::Options options;
    options.db = scratch / "backend.db";
    options.seedReplays = fs::path();
    server = std::make_unique<testsupport::DevbackendProcess>(options);
  }
  void TearDown() override { StoredSettings::ResetCache(); }

  kolvex_test::ScratchFolder scratch;
  std::unique_ptr<testsupport::DevbackendProcess> server;
  kolvex_test::RefusingPort refusing;
};

TEST_F(StorePurchaseTest, NothingPaidIsLostOrCreditedTwice) {
  enum class FirstRun { Credited, NotPaid, CreditFailed, Ended };
  struct Row {
    const char* name;
    std::vector<int> cards;  // token cards pressed, one a frame
    Next steering = Next::Succeed;
    bool backendRefuses = false;
    bool settingsUnwritable = false;
    FirstRun firstRun = FirstRun::Credited;
    const char* reason = "";  // the store's, when nothing was paid
    int paidTokens = 0;
  };
  const std::vector<Row> rows = {
      {"success", {2}, Next::Succeed, false, false, FirstRun::Credited, "", 60},
      {"cancel", {2}, Next::Cancel, false, false, FirstRun::NotPaid, "Cancelled", 0},
      {"decline", {2}, Next::Decline, false, false, FirstRun::NotPaid, "PaymentDeclined", 0},
      {"backend refusing", {2}, Next::Succeed, true, false, FirstRun::CreditFailed, "", 60},
      {"ended after the payment was written", {2}, Next::ExitAfterPaymentWritten, false, false,
       FirstRun::Ended, "", 60},
      {"ended after the game's answer", {2}, Next::ExitAfterAnswer, false, false, FirstRun::Ended,
       "", 60},
      {"ended after the payment was finished", {2}, Next::ExitAfterFinished, false, false,
       FirstRun::Ended, "", 60},
      {"two cards in consecutive frames", {1, 3}, Next::Succeed, false, false, FirstRun::Credited,
       "", 10 + 130},
      {"unwritable settings", {2}, Next::Succeed, false, true, FirstRun::Credited, "", 60},
  };
  const std::string backend = server->baseUrl();
  const std::string refusingUrl = refusing.baseUrl();

  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    SCOPED_TRACE(row.name);
    const fs::path folder = scratch / ("player" + std::to_string(r));
    fs::create_directories(folder);
    const std::string deviceId = DeviceId(static_cast<int>(r));

    // The first run, in a process of its own: it may end in the middle of a purchase.
    ApiClient::Configure({});  // no HTTP worker thread across the fork
    const int status = kolvex_test::RunInChildProcessUntilItExits([&] {
      GameRun run(folder, deviceId, backend);
      StoredSettings::SetString(keys::kPlayerName, "Buyer");
      const std::optional<UserDto> player = run.Login();
      ASSERT_TRUE(player);
      DuelSession::Instance().SetUser(std::make_shared<const UserDto>(*player));
      ApiClient::GetShop();
      ASSERT_TRUE(run.PumpUntil([] { return DuelSession::Instance().shop() != nullptr; }));
      if (row.backendRefuses) GameRun::PointAt(refusingUrl);
      run.StartPurchaser();
      // The shop, as the main menu opens it.
      RegisterShopScene();
      engine::SceneManager::LoadScene("Shop");
      run.app.RunFrames(2, 0.02f);
      run.store->SetNextPurchase(row.steering);
      if (row.settingsUnwritable) {
        // A folder in the settings file's place: every write of the settings fails.
        fs::remove(folder / "settings.json");
        fs::create_directories(folder / "settings.json" / "in-the-way");
      }
      engine::LogCapture log;
      // Each card pressed with a finger of its own; the presses end in consecutive frames.
      engine::UiDriver ui(run.app, 0.02f);
      for (size_t i = 0; i < row.cards.size(); ++i) {
        ui.Press("ShopCanvas/TokenCard" + std::to_string(row.cards[i]), static_cast<int>(i));
      }
      for (size_t i = 0; i < row.cards.size(); ++i) ui.Release(static_cast<int>(i));
      const Shop* shop = engine::FindObjectOfType<Shop>();
      ASSERT_NE(shop, nullptr);
      auto errorShown = [&] { return shop->errorView && shop->errorView->activeInHierarchy(); };
      auto errorText = [&] { return shop->errorText ? shop->errorText->text() : std::string(); };
      const auto& payments = run.store->payments();
      switch (row.firstRun) {
        case FirstRun::Credited:
          ASSERT_TRUE(run.PumpUntil([&] { return DuelSession::Instance().user()->tokens() == 10 + row.paidTokens; }));
          run.app.RunFrames(10, 0.02f);
          EXPECT_EQ(DuelSession::Instance().user()->tokens(), 10 + row.paidTokens);
          EXPECT_EQ(engine::UiDriver::TextOf("ShopCanvas/balances/tokensText"), std::to_string(10 + row.paidTokens));
          EXPECT_FALSE(errorShown());
          EXPECT_TRUE(FailedPurchases::Lines().empty());
          ASSERT_EQ(payments.size(), row.cards.size());
          // Without settings the record is not durable: the store keeps the payment.
          for (const auto& p : payments) EXPECT_EQ(p.finished, !row.settingsUnwritable);
          break;
        case FirstRun::NotPaid:
          ASSERT_TRUE(run.PumpUntil(errorShown));
          EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("Error in buy money call: ") + row.reason));
          EXPECT_TRUE(payments.empty());
          EXPECT_TRUE(FailedPurchases::Lines().empty());
          break;
        case FirstRun::CreditFailed:
          ASSERT_TRUE(run.PumpUntil([&] { return errorShown() && errorText() == Shop::kPurchaseFailedText; }));
          ASSERT_EQ(payments.size(), 1u);
          EXPECT_EQ(FailedPurchases::Lines(), std::vector<std::string>{"2;" + payments[0].transactionId});
          EXPECT_TRUE(payments[0].finished);
          break;
        case FirstRun::Ended:
          run.PumpUntil([] { return false; });
          ADD_FAILURE() << "the store did not end the game";
          break;
      }
      // The player closes the game.
    });
    EXPECT_EQ(status, row.firstRun == FirstRun::Ended ? LocalStore::kExitStatus : 0);
    if (row.settingsUnwritable) fs::remove_all(folder / "settings.json");

    // The next start, on a reachable backend: the store offers what is unfinished, the start-up
    // retries the records (twice: a second start sends nothing new).
    {
      GameRun run(folder, deviceId, backend);
      ASSERT_TRUE(run.Login());
      run.StartPurchaser();
      ASSERT_TRUE(run.PumpUntil([&] {
        const auto& payments = run.store->payments();
        return std::all_of(payments.begin(), payments.end(), [](const auto& p) { return p.finished; });
      })) << "every payment is finished";
      for (int retry = 0; retry < 2; ++retry) {
        RetryFailedPurchase();
        ASSERT_TRUE(run.PumpUntil([] { return FailedPurchases::Lines().empty(); }))
            << "left: " << testing::PrintToString(FailedPurchases::Lines());
        run.app.RunFrames(10, 0.02f);
      }
      const std::optional<UserDto> user = run.Login();
      ASSERT_TRUE(user);
      EXPECT_EQ(user->tokens(), 10 + row.paidTokens);

      // Each payment credited once, with the pack of its own product.
      const std::vector<LocalStore::Payment> payments = run.store->payments();
      EXPECT_EQ(payments.size(), row.paidTokens == 0 ? 0u : row.cards.size());
      const std::map<std::string, std::string> booked = CreditedPacks(scratch / "backend.db", payments);
      for (const LocalStore::Payment& p : payments) {
        const auto product = std::find(Purchaser::Instance()->products.begin(),
                                       Purchaser::Instance()->products.end(), p.productId);
        const std::string pack = std::to_string(product - Purchaser::Instance()->products.begin() + 1);
        EXPECT_EQ(booked.count(p.transactionId) ? booked.at(p.transactionId) : "none", pack)
            << p.productId;
      }
      ASSERT_TRUE(run.app.settings().Flush());
      EXPECT_FALSE(run.app.settings().HasKey(keys::kFailedPurchase)) << "no record left";
    }
  }
}

class RetryFailedPurchaseTest : public kolvex_test::DevbackendClientTest {
 protected:
  std::optional<UserDto> Login() {
    kolvex_test::Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    EXPECT_TRUE(PumpUntil([&] { return login.done(); }));
    return login.value;
  }
};

TEST_F(RetryFailedPurchaseTest, EachRecordIsSentOnceAndClearedWhenCredited) {
  ASSERT_TRUE(Login());
  StoredSettings::SetFailedPurchase("3;TX9\n9;TX\n;TX0\n2;");
  engine::LogCapture log;
  RetryFailedPurchase();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Retry failed purchase for pack 3"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Retry failed purchase for pack 9"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\";TX0\" has no pack id and transaction id"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"2;\" has no pack id and transaction id"));
  ASSERT_TRUE(PumpUntil([] { return FailedPurchases::Lines().size() == 3; }));
  ASSERT_TRUE(DuelSession::Instance().user());
  EXPECT_EQ(DuelSession::Instance().user()->tokens(), 140);
  // Pack "9" is no pack: refused, kept; the unreadable lines are kept as they were.
  PumpFrames(50);
  EXPECT_EQ(FailedPurchases::Lines(), (std::vector<std::string>{"9;TX", ";TX0", "2;"}));

  // The same transaction again (a record the credit's own answer was lost for): credited once.
  FailedPurchases::Add({"3", "TX9"});
  RetryFailedPurchase();
  ASSERT_TRUE(PumpUntil([] { return !FailedPurchases::Contains("TX9"); }));
  EXPECT_EQ(Login()->tokens(), 140);
}

TEST_F(RetryFailedPurchaseTest, WithoutRecordsNothingIsSent) {
  engine::LogCapture log;
  RetryFailedPurchase();
  PumpFrames(5);
  EXPECT_FALSE(log.Contains("Retry failed purchase"));
}

TEST_F(RetryFailedPurchaseTest, ACreditTriesTwiceThenLeavesItsRecordForTheNextStart) {
  ASSERT_TRUE(Login());
  FailedPurchases::Add({"1", "TX-A"});
  kolvex_test::RefusingPort refusingPort;
  PointAt(refusingPort.baseUrl());
  kolvex_test::Outcome<UserDto> credit;
  engine::LogCapture log;
  Purchaser::CreditTokens({"tokens_10", "TX-A", "1"}, credit.Success(), credit.Failure());
  ASSERT_TRUE(PumpUntil([&] { return credit.done(); }));
  EXPECT_EQ(credit.calls, 1);
  EXPECT_TRUE(credit.error);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "The tokens of pack 1 are not credited yet"));
  EXPECT_TRUE(FailedPurchases::Contains("TX-A"));

  PointAt(server->baseUrl());
  kolvex_test::Outcome<UserDto> again;
  Purchaser::CreditTokens({"tokens_10", "TX-A", "1"}, again.Success(), again.Failure());
  ASSERT_TRUE(PumpUntil([&] { return again.done(); }));
  ASSERT_TRUE(again.value) << again.error.value_or("");
  EXPECT_EQ(again.value->tokens(), 20);
  EXPECT_EQ(DuelSession::Instance().user()->tokens(), 20);
  EXPECT_FALSE(FailedPurchases::Contains("TX-A"));
}

}  // namespace
}  // namespace kolvex

#endif
