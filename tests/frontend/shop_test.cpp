// The shop through its widgets, against the real kolvex-devbackend and the desktop store and
// adverts: the cards show what the backend sells at the store's prices (card n the pack whose id
// is n, a token card the price of the product its pack buys), money packs bought after the
// confirmation, the not-enough-tokens message, refusals in the error view, ids that are no
// card's, no store, no shop yet, the free video (one reward per advert asked for, none when
// skipped, the daily limit), and the listeners leaving with the screen. Token cards bought and
// credited are StorePurchaseTest's (tests/backend/store/store_purchase_test.cpp).

#include "frontend/shop.h"

#include <gtest/gtest.h>

#include "backend/store/purchaser.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/local_store.h"
#include "platform/store.h"
#include "support/fault_server.h"
#include "tests/frontend/support/menu_fixture.h"

namespace kolvex {
namespace {

using platform::LocalAdverts;
using platform::LocalStore;

// A store whose product list is in another order than the ids it was started with, with prices
// of its own; it records what it was asked to sell.
class ShuffledStore final : public platform::Store {
 public:
  // The list is rebuilt in reverse and each price carries its product's id, so a text such as "EUR
  // tokens_10" tells which product a card was matched with.
  void Initialize(const std::vector<std::string>& ids, std::weak_ptr<platform::StoreListener> listener) override {
    products_.clear();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) products_.push_back({*it, "EUR " + *it, true});
    // Set before the listener is told, so a listener that asks for the state or the products
    // inside OnInitialized finds both ready. The answer comes within this call, with no frame in
    // between.
    ready_ = true;
    if (auto l = listener.lock()) l->OnInitialized();
  }
  bool isReady() const override { return ready_; }
  std::vector<platform::StoreProduct> products() const override { return products_; }
  // Records the id and reports no outcome to the listener, so a purchase made here stays
  // unanswered.
  void Purchase(const std::string& productId) override { bought.push_back(productId); }

  std::vector<std::string> bought;

 private:
  std::vector<platform::StoreProduct> products_;
  bool ready_ = false;
};

class ShopTest : public kolvex_test::MenuScreenTest {
 protected:
  // The base comes first: it sets up the scratch directory used for the store's file, and it
  // registers the empty "Shop" that UseScene then replaces with the real screen.
  void SetUp() override {
    MenuScreenTest::SetUp();
    UseScene("Shop", [] { RegisterShopScene(); });
    store = std::make_shared<LocalStore>(LocalStore::LoadCatalogue(LocalStore::DefaultCatalogueFile()),
                                         scratch / "local-store.json");
    platform::Services::SetStore(store);
  }

  // The start-up's purchaser, its store answered.
  Purchaser& StartPurchaser(bool ready = true) {
    // With ready false the store is expected to fail, so waiting for IsInitialized would only run
    // out; a few frames pass instead and the caller checks the state itself.
    Purchaser& purchaser = CreatePurchaser();
    if (ready) {
      // EXPECT and not ASSERT, because gtest's fatal macros return without a value and this
      // function returns a reference.
      EXPECT_TRUE(PumpUntil([] { return Purchaser::IsInitialized(); }));
    } else {
      PumpFrames(3);
    }
    return purchaser;
  }
  // GetShop is given no callbacks, so its result is seen through the session. A shop already in
  // the session ends the wait at once.
  void FetchShop() {
    ApiClient::GetShop();
    ASSERT_TRUE(PumpUntil([] { return DuelSession::Instance().shop() != nullptr; }));
  }
  // The player with this much money and these tokens, as the session holds it.
  static void PlayerHas(int money, int tokens) {
    // The session holds a shared const record, so a changed copy replaces it and the other fields
    // survive. The server's account is not touched, which lets a test make the two disagree.
    UserDto user = DuelSession::Instance().user() ? *DuelSession::Instance().user() : UserDto();
    user.set_money(money);
    user.set_tokens(tokens);
    DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
  }
  // Tests that expect filled cards put the shop and the player into the session before this call.
  // Loading again gives a new screen, which the tests that loop over cases rely on.
  void Open() {
    engine::SceneManager::LoadScene("Shop");
    app->Frame(0.02f);
    app->Frame(0.02f);
  }
  // Looks the screen up at each call, since a reference kept over another Open would belong to the
  // screen before it. The throw makes a missing screen a test failure instead of a null
  // dereference.
  static Shop& shop() {
    Shop* s = engine::FindObjectOfType<Shop>();
    if (!s) throw std::runtime_error("no shop");
    return *s;
  }
  static std::string Card(const std::string& card, const char* field) { return "ShopCanvas/" + card + "/" + field; }
  // False also when nothing is found at the path. An object that is found must carry a Button.
  static bool Interactable(const std::string& path) {
    engine::GameObject* object = engine::UiDriver::Find(path);
    return object && object->GetComponent<engine::Button>()->IsInteractable();
  }
  // Reads the server's own database, not the session, so a test can tell what was really booked
  // from what the screen shows. No matching row reads as 0.
  int64_t ServerMoney() { return SqlInt("SELECT money FROM accounts WHERE username_key IS NOT NULL"); }
  int64_t ServerTokens() { return SqlInt("SELECT tokens FROM accounts WHERE username_key IS NOT NULL"); }

  // Kept under its own type because tests make its start fail and look at its payments, which they
  // cannot do through the service interface.
  std::shared_ptr<LocalStore> store;
};

TEST_F(ShopTest, TheCardsShowWhatTheBackendSellsAtTheStoresPrices) {
  LogIn();
  StartPurchaser();
  FetchShop();
  Open();
  // Each row is the amount on the card, then the text on its button. Money cards cost tokens, so
  // the button has a bare number; token cards cost real money, so it has the store's price.
  const std::pair<std::string, std::pair<std::string, std::string>> cards[] = {
      {"CashCard1", {"$500", "5"}},    {"CashCard2", {"$3000", "25"}},   {"CashCard3", {"$7000", "50"}},
      {"TokenCard1", {"10", "$0.99"}}, {"TokenCard2", {"60", "$4.99"}}, {"TokenCard3", {"130", "$9.99"}},
  };
  for (const auto& [card, texts] : cards) {
    EXPECT_TRUE(Visible("ShopCanvas/" + card)) << card;
    EXPECT_TRUE(Interactable("ShopCanvas/" + card)) << card;
    EXPECT_EQ(TextOf(Card(card, "cardAmount")), texts.first) << card;
    EXPECT_EQ(TextOf(Card(card, "buttonAmount")), texts.second) << card;
  }
  EXPECT_EQ(TextOf("ShopCanvas/balances/moneyText"), "500");
  EXPECT_EQ(TextOf("ShopCanvas/balances/tokensText"), "10");
  EXPECT_FALSE(Visible("ShopCanvas/errorView"));
  EXPECT_FALSE(Interactable("ShopCanvas/buttonFreeVideo")) << "500 money";

  ui->Click("ShopCanvas/exitButton");
  app->Frame(0.02f);
  EXPECT_TRUE(In("MainMenu"));
}

TEST_F(ShopTest, TheFreeVideoIsOfferedOnlyBelowFiftyMoney) {
  // The two sides of the limit, 49 and 50, and a value further out on the one side and just past
  // it on the other.
  const std::pair<int, bool> cases[] = {{49, true}, {50, false}, {0, true}, {51, false}};
  // An empty shop rather than none: with no shop in the session the screen would open its error
  // view and fetch one.
  DuelSession::Instance().SetShop(std::make_shared<const ShopDto>());
  for (const auto& [money, offered] : cases) {
    PlayerHas(money, 0);
    Open();
    EXPECT_EQ(Interactable("ShopCanvas/buttonFreeVideo"), offered) << money;
  }
}

TEST_F(ShopTest, MoneyPackPricesAreRoundedHalfToEven) {
  ShopDto offers;
  // 12.5 and 13.5 are exact in a float, so both are true ties: 12.5 goes down to the even 12 and
  // 13.5 up to the even 14. Rounding halves up would give 13 for the first. 2.4 is the ordinary
  // case.
  const std::pair<float, const char*> prices[] = {{12.5f, "12"}, {13.5f, "14"}, {2.4f, "2"}};
  for (size_t i = 0; i < 3; ++i) {
    MoneyPurchasePackDto* pack = offers.add_moneypacks();
    pack->set_externalid(std::to_string(i + 1));
    pack->set_priceintokens(prices[i].first);
    pack->set_moneytoobtain(100);
  }
  DuelSession::Instance().SetShop(std::make_shared<const ShopDto>(offers));
  PlayerHas(0, 0);
  Open();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(TextOf(Card("CashCard" + std::to_string(i + 1), "buttonAmount")), prices[i].second) << prices[i].first;
  }
}

TEST_F(ShopTest, AMoneyPackIsBoughtAfterTheConfirmationWhileTheTokensLast) {
  LogIn();  // 10 tokens, 500 money
  StartPurchaser();
  FetchShop();
  Open();
  ui->Click("ShopCanvas/CashCard1");
  ASSERT_TRUE(Visible("ShopCanvas/popUpConfirmation"));
  EXPECT_EQ(engine::UiDriver::Require("ShopCanvas/popUpConfirmation/message").GetComponent<engine::Text>()->text(),
            "Buy $500$ for 5 <sprite=0> ?");
  ui->Click("ShopCanvas/popUpConfirmation/cancelButton");
  EXPECT_FALSE(Visible("ShopCanvas/popUpConfirmation"));
  EXPECT_EQ(Answered("POST", "/shop/buyMoneyWithTokens"), 0);

  // Twice: 10 tokens, then 5 (the price exactly).
  for (int bought = 1; bought <= 2; ++bought) {
    // The first round starts with 10 tokens and leaves 5 and 1000 money; the second spends the
    // last 5 and leaves 0 and 1500.
    ui->Click("ShopCanvas/CashCard1");
    if (bought == 1) {
      // OK between frames, so the answer cannot have come yet: the overlay covers the screen.
      shop().OnShopOkClicked();
      EXPECT_TRUE(Visible("ShopCanvas/darkOverlay"));
      EXPECT_TRUE(Visible("ShopCanvas/spinner"));
    } else {
      ui->Click("ShopCanvas/popUpConfirmation/okButton");
    }
    // The session's tokens are the sign that the answer has come. The labels and overlays are
    // checked straight after without another frame, so the screen must have caught up by then.
    ASSERT_TRUE(PumpUntil([&] { return DuelSession::Instance().user()->tokens() == 10 - 5 * bought; }));
    EXPECT_EQ(DuelSession::Instance().user()->money(), 500 + 500 * bought);
    EXPECT_EQ(TextOf("ShopCanvas/balances/moneyText"), std::to_string(500 + 500 * bought));
    EXPECT_EQ(TextOf("ShopCanvas/balances/tokensText"), std::to_string(10 - 5 * bought));
    EXPECT_FALSE(Visible("ShopCanvas/popUpConfirmation"));
    EXPECT_FALSE(Visible("ShopCanvas/darkOverlay"));
    EXPECT_FALSE(Visible("ShopCanvas/spinner"));
  }
  EXPECT_EQ(Answered("POST", "/shop/buyMoneyWithTokens"), 2);

  // No tokens left: the message for two seconds, nothing sent.
  ui->Click("ShopCanvas/CashCard1");
  // The session now holds 0 tokens against a price of 5, so the screen refuses by itself and the
  // request count below stays at 2.
  ui->Click("ShopCanvas/popUpConfirmation/okButton");
  EXPECT_TRUE(Visible("ShopCanvas/popUpNoTokens"));
  EXPECT_FALSE(Visible("ShopCanvas/popUpConfirmation"));
  EXPECT_FALSE(Visible("ShopCanvas/darkOverlay"));
  PumpFrames(90);  // 1.8 s
  EXPECT_TRUE(Visible("ShopCanvas/popUpNoTokens"));
  // 105 frames of 0.02 s make 2.1 s, just past the two seconds.
  PumpFrames(15);
  EXPECT_FALSE(Visible("ShopCanvas/popUpNoTokens"));
  EXPECT_EQ(Answered("POST", "/shop/buyMoneyWithTokens"), 2);
  EXPECT_EQ(ServerTokens(), 0);
  EXPECT_EQ(ServerMoney(), 1500);
}

TEST_F(ShopTest, ARefusedPurchaseOpensTheErrorView) {
  LogIn();
  StartPurchaser();
  FetchShop();
  // The third card costs 50, so the screen's own check passes with the session's 50 tokens and the
  // request goes out; the server, which counts 10, is the one to refuse.
  PlayerHas(500, 50);  // a record older than the server's 10 tokens
  Open();
  engine::LogCapture log;
  ui->Click("ShopCanvas/CashCard3");
  ui->Click("ShopCanvas/popUpConfirmation/okButton");
  ASSERT_TRUE(PumpUntil([] { return Visible("ShopCanvas/errorView"); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error in buy money call: PaymentRequired"));
  EXPECT_EQ(TextOf("ShopCanvas/errorView/errorText"), "Something went wrong. Please try again later.");
  EXPECT_FALSE(Visible("ShopCanvas/darkOverlay"));
  EXPECT_EQ(ServerTokens(), 10);
  ui->Click("ShopCanvas/errorView/closeButton");
  EXPECT_FALSE(Visible("ShopCanvas/errorView"));
}

TEST_F(ShopTest, ATokenCardShowsAndBuysTheProductOfItsOwnPack) {
  // The backend lists its packs in another order, the store its products in another order.
  auto shuffled = std::make_shared<ShuffledStore>();
  // Must come before the purchaser is started, which would otherwise initialise the store that
  // SetUp installed.
  platform::Services::SetStore(shuffled);
  StartPurchaser();
  ShopDto offers;
  // Matched by position, the first card would show 130 tokens; matched by id it shows 10.
  const std::pair<const char*, int> packs[] = {{"3", 130}, {"1", 10}, {"2", 60}};
  for (const auto& [id, tokens] : packs) {
    TokenPurchasePackDto* pack = offers.add_tokenpacks();
    pack->set_externalid(id);
    pack->set_tokencount(tokens);
  }
  DuelSession::Instance().SetShop(std::make_shared<const ShopDto>(offers));
  PlayerHas(0, 0);
  Open();
  const std::pair<const char*, const char*> cards[] = {
      {"10", "EUR tokens_10"}, {"60", "EUR tokens_60"}, {"130", "EUR tokens_130"}};
  for (size_t n = 0; n < 3; ++n) {
    const std::string card = "TokenCard" + std::to_string(n + 1);
    EXPECT_EQ(TextOf(Card(card, "cardAmount")), cards[n].first) << card;
    EXPECT_EQ(TextOf(Card(card, "buttonAmount")), cards[n].second) << card;
  }
  ui->Click("ShopCanvas/TokenCard3");
  ui->Click("ShopCanvas/TokenCard1");
  // The clicks were made on card 3 and then card 1, so the order of the ids also shows that each
  // press asked for one product, its own.
  EXPECT_EQ(shuffled->bought, (std::vector<std::string>{"tokens_130", "tokens_10"}));
}

TEST_F(ShopTest, PacksThatAreNoCardsOrHaveNoProductAreLeftOut) {
  Purchaser& purchaser = StartPurchaser();
  purchaser.products.resize(2);  // pack 3 has no product
  ShopDto offers;
  // 0 and 4 lie just outside the cards 1 to 3, -1 is below them, and "x" and the empty id are no
  // numbers. That leaves "2" as the one money pack with a card.
  for (const char* id : {"0", "4", "x", "2", "-1", ""}) {
    MoneyPurchasePackDto* pack = offers.add_moneypacks();
    pack->set_externalid(id);
    pack->set_priceintokens(5);
    pack->set_moneytoobtain(500);
  }
  // Here "1" is a full match, while "3" has a card but lost its product above, so it must be
  // logged with a different message from the ids without a card.
  for (const char* id : {"0", "4", "x", "1", "3"}) {
    TokenPurchasePackDto* pack = offers.add_tokenpacks();
    pack->set_externalid(id);
    pack->set_tokencount(10);
  }
  DuelSession::Instance().SetShop(std::make_shared<const ShopDto>(offers));
  PlayerHas(0, 0);
  // Capturing starts before the screen opens, because the packs are sorted onto the cards, and the
  // bad ones logged, while it opens.
  engine::LogCapture log;
  Open();
  for (const char* id : {"\"0\"", "\"4\"", "\"x\"", "\"-1\"", "\"\""}) {
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("the money pack ") + id + " is no card's")) << id;
  }
  for (const char* id : {"\"0\"", "\"4\"", "\"x\""}) {
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("the token pack ") + id + " is no card's")) << id;
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the token pack \"3\" has no store product"));
  EXPECT_TRUE(Visible("ShopCanvas/CashCard2"));
  EXPECT_EQ(TextOf(Card("CashCard2", "cardAmount")), "$500");
  EXPECT_TRUE(Visible("ShopCanvas/TokenCard1"));
  EXPECT_EQ(TextOf(Card("TokenCard1", "buttonAmount")), "$0.99");
  // CashCard1, CashCard3 and TokenCard2 got no pack at all and TokenCard3 got one that cannot be
  // bought. All four must be hidden, not left showing the scene's own texts.
  for (const char* gone : {"CashCard1", "CashCard3", "TokenCard2", "TokenCard3"}) {
    EXPECT_FALSE(Visible(std::string("ShopCanvas/") + gone)) << gone;
  }
}

TEST_F(ShopTest, WithoutTheStoreTheTokenCardsOnlyLogAndMoneyPacksStillSell) {
  // Applies to the next start of the store, so it has to come before the purchaser is started.
  store->FailNextInitialize();
  StartPurchaser(false);
  ASSERT_FALSE(Purchaser::IsInitialized());
  LogIn();
  FetchShop();
  engine::LogCapture log;
  Open();
  EXPECT_TRUE(Visible("ShopCanvas/errorView"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Error Purchaser is initialized False"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error in buy money call: Store not initialized"));
  // The token cards keep the scene's texts; pressing one asks the store for nothing.
  EXPECT_EQ(TextOf(Card("TokenCard2", "buttonAmount")), "0");
  // Closed here so that the later check can tell that pressing a token card did not open it again.
  ui->Click("ShopCanvas/errorView/closeButton");
  ui->Click("ShopCanvas/TokenCard2");
  PumpFrames(3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "BuyProductID FAIL. Not initialized."));
  EXPECT_TRUE(store->payments().empty());
  EXPECT_FALSE(Visible("ShopCanvas/errorView"));

  ui->Click("ShopCanvas/CashCard1");
  ui->Click("ShopCanvas/popUpConfirmation/okButton");
  // 500 at the start and 500 from the first pack. Money packs are paid in tokens through the
  // backend, so the failed store does not matter to them.
  ASSERT_TRUE(PumpUntil([] { return DuelSession::Instance().user()->money() == 1000; }));
}

TEST_F(ShopTest, WithoutAShopTheCardsWaitForTheOneFetchedAgain) {
  LogIn();
  StartPurchaser();
  // The backend holds its answer to the screen's fetch until the test lets it go.
  ShopDto offers;
  // Pack n gives 100 * n money for n tokens, or 10 * n tokens. These differ from the real
  // backend's offers, so "$200" on card 2 and "30" on token card 3 must come from this answer.
  for (int id = 1; id <= 3; ++id) {
    MoneyPurchasePackDto* money = offers.add_moneypacks();
    money->set_externalid(std::to_string(id));
    money->set_moneytoobtain(100 * id);
    money->set_priceintokens(static_cast<float>(id));
    TokenPurchasePackDto* tokens = offers.add_tokenpacks();
    tokens->set_externalid(std::to_string(id));
    tokens->set_tokencount(10 * id);
  }
  testsupport::FaultServer backend;
  testsupport::Answer held = testsupport::Answer::Ok(offers.SerializeAsString());
  held.held = true;
  backend.Always("GET", "shop", held);
  PointAt(backend.baseUrl());
  ASSERT_EQ(DuelSession::Instance().shop(), nullptr);
  Open();
  EXPECT_TRUE(Visible("ShopCanvas/errorView"));
  EXPECT_EQ(TextOf("ShopCanvas/errorView/errorText"), "Shop not loaded");
  EXPECT_FALSE(Interactable("ShopCanvas/CashCard1"));
  EXPECT_FALSE(Interactable("ShopCanvas/TokenCard1"));
  ui->Click("ShopCanvas/CashCard1");
  EXPECT_FALSE(Visible("ShopCanvas/popUpConfirmation"));

  // Waits until the fetch has arrived before the answer is let go. The same count of 1 after the
  // cards are filled shows that the screen fetched once.
  ASSERT_TRUE(PumpUntil([&] { return backend.Attempts("GET", "shop") == 1; }));
  backend.ReleaseHeld();
  ASSERT_TRUE(PumpUntil([] { return !Visible("ShopCanvas/errorView"); }));
  EXPECT_EQ(backend.Attempts("GET", "shop"), 1);
  EXPECT_TRUE(Interactable("ShopCanvas/CashCard1"));
  EXPECT_EQ(TextOf(Card("CashCard2", "cardAmount")), "$200");
  EXPECT_EQ(TextOf(Card("TokenCard3", "cardAmount")), "30");
  // The price still comes from the desktop store, as the backend's packs carry none for token
  // cards.
  EXPECT_EQ(TextOf(Card("TokenCard3", "buttonAmount")), "$9.99");
  // A later failure says what it is, not that the shop was missing.
  ui->Click("ShopCanvas/CashCard3");
  ui->Click("ShopCanvas/popUpConfirmation/okButton");
  ASSERT_TRUE(PumpUntil([] { return Visible("ShopCanvas/errorView"); }));
  EXPECT_EQ(TextOf("ShopCanvas/errorView/errorText"), "Something went wrong. Please try again later.");
}

TEST_F(ShopTest, EachAdvertAskedForEarnsOneRewardUnlessSkipped) {
  struct Row {
    const char* name;
    LocalAdverts::NextShow show;
    int rewards;
  };
  // Everything but a skip earns the reward, even an advert that failed. "error then failed"
  // reports two events for one advert and must still earn one reward, not two.
  const Row rows[] = {
      {"finished", LocalAdverts::NextShow::Finished, 1},
      {"failed", LocalAdverts::NextShow::Failed, 1},
      {"error before it starts", LocalAdverts::NextShow::ErrorBeforeStart, 1},
      {"error then failed", LocalAdverts::NextShow::ErrorThenFailed, 1},
      {"skipped", LocalAdverts::NextShow::Skipped, 0},
  };
  LogIn();
  FetchShop();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row before may have left 100 money, at which the video is not offered. The login that
    // follows brings the 0 into the session. The four rewards of all rows stay under the five that
    // make up the daily limit.
    Sql("UPDATE accounts SET money = 0");
    LogIn();
    Open();
    ASSERT_TRUE(Interactable("ShopCanvas/buttonFreeVideo"));
    // Rewards and logged requests pile up over the rows, so each row compares with the counts
    // taken just before its click.
    const int64_t before = SqlInt("SELECT COUNT(*) FROM ad_rewards");
    const int sent = Answered("POST", "/auth/addMoney");
    adverts->SetNextShow(row.show);
    engine::LogCapture log;
    ui->Click("ShopCanvas/buttonFreeVideo");
    EXPECT_TRUE(shop().adInProgress);
    ASSERT_TRUE(PumpUntil([&] { return !shop().adInProgress && !adverts->isShowing(); }));
    // A skipped advert changes no money, so there is nothing to wait for; the frames below give a
    // wrong reward the time to show up.
    if (row.rewards) {
      ASSERT_TRUE(PumpUntil([] { return DuelSession::Instance().user()->money() == 100; }));
    }
    PumpFrames(20);  // room for a second reward, were one asked for
    EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM ad_rewards") - before, row.rewards);
    EXPECT_EQ(Answered("POST", "/auth/addMoney") - sent, row.rewards);
    EXPECT_EQ(ServerMoney(), 100 * row.rewards);
    EXPECT_EQ(TextOf("ShopCanvas/balances/moneyText"), std::to_string(100 * row.rewards));
    // A reward of 100 lifts the player over the 50 limit and locks the button; after a skip the
    // money is still 0 and the video is offered again.
    EXPECT_EQ(Interactable("ShopCanvas/buttonFreeVideo"), row.rewards == 0);
    EXPECT_TRUE(log.Contains("Free Video"));
    if (row.show == LocalAdverts::NextShow::Skipped) {
      EXPECT_TRUE(log.Contains("Add skipped"));
    }
    // The warning belongs to an advert that ends as failed with no error before it. After an error
    // the later failed end must not log it.
    if (row.show == LocalAdverts::NextShow::Failed || row.show == LocalAdverts::NextShow::ErrorThenFailed) {
      EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "The ad did not finish due to an error."),
                row.show == LocalAdverts::NextShow::Failed);
    }
  }
}

TEST_F(ShopTest, AtTheDailyLimitTheMessageShowsOnceAndNoAdvertPlays) {
  Sql("UPDATE accounts SET money = 0");
  LogIn();
  // The rows are selected from the account, so the login above has to have created it. Each
  // request id is different, and strftime gives seconds, hence the 1000 for a time in milliseconds
  // that counts for today.
  for (int n = 0; n < 5; ++n) {
    Sql("INSERT INTO ad_rewards(account_id, request_id, created_ms) SELECT id, 'limit-" + std::to_string(n) +
        "', CAST(strftime('%s', 'now') AS INTEGER) * 1000 FROM accounts WHERE username_key IS NOT NULL");
  }
  // Keeps the player below 50 so that the button can be pressed at all; the second login then
  // fetches the record that carries the daily limit flag.
  Sql("UPDATE accounts SET money = 0");
  const UserDto user = LogIn();
  ASSERT_TRUE(user.adsrewardsdailylimit());
  FetchShop();
  Open();
  ui->Click("ShopCanvas/buttonFreeVideo");
  EXPECT_TRUE(Visible("ShopCanvas/popUpMessage"));
  // A few frames in which an advert would have started, had one been asked for.
  PumpFrames(3);
  EXPECT_FALSE(adverts->isShowing());
  // With the three frames above this makes 103 frames, or 2.06 s, after which the message must be
  // gone.
  PumpFrames(100);  // 2 s
  EXPECT_FALSE(Visible("ShopCanvas/popUpMessage"));
  // Locked for this visit.
  ui->Click("ShopCanvas/buttonFreeVideo");
  EXPECT_FALSE(Visible("ShopCanvas/popUpMessage"));
  PumpFrames(3);
  EXPECT_FALSE(adverts->isShowing());
  EXPECT_EQ(Answered("POST", "/auth/addMoney"), 0);
}

TEST_F(ShopTest, ACardOfNoKnownKindOnlyLogs) {
  DuelSession::Instance().SetShop(std::make_shared<const ShopDto>());
  PlayerHas(0, 10);
  Open();
  // A card the shop left out, given a kind the shop does not know.
  ShopCard& card = *shop().CashCards[0];
  // cardName is what a press goes by to pick the kind of purchase. The card must also be made
  // active, because an empty shop leaves it hidden.
  card.cardName = "gift";
  card.gameObject().SetActive(true);
  engine::LogCapture log;
  ui->Click("ShopCanvas/CashCard1");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error: Shop card name not defined."));
  EXPECT_FALSE(Visible("ShopCanvas/popUpConfirmation"));
  EXPECT_FALSE(Visible("ShopCanvas/darkOverlay"));
}

TEST_F(ShopTest, TheScreenStopsListeningWhenItGoes) {
  Purchaser& purchaser = StartPurchaser();
  DuelSession::Instance().SetShop(std::make_shared<const ShopDto>());
  PlayerHas(0, 10);
  Open();
  // One subscriber on each event: a second would handle the same advert or purchase twice.
  EXPECT_EQ(adverts->onFinish.subscriberCount(), 1u);
  EXPECT_EQ(adverts->onError.subscriberCount(), 1u);
  EXPECT_EQ(purchaser.purchaseCompletedListener.subscriberCount(), 1u);
  EXPECT_EQ(purchaser.purchaseErrorListener.subscriberCount(), 1u);
  ui->Click("ShopCanvas/exitButton");
  app->Frame(0.02f);
  ASSERT_TRUE(In("MainMenu"));
  // The advert service and the purchaser outlive the screen, so a listener left behind would be
  // called for a screen that is gone.
  EXPECT_EQ(adverts->onFinish.subscriberCount(), 0u);
  EXPECT_EQ(adverts->onError.subscriberCount(), 0u);
  EXPECT_EQ(purchaser.purchaseCompletedListener.subscriberCount(), 0u);
  EXPECT_EQ(purchaser.purchaseErrorListener.subscriberCount(), 0u);
  // An advert's end that comes now asks for nothing.
  adverts->onFinish.Raise(platform::placements::kRewardedVideo, platform::ShowResult::Finished);
  // Time for a request to go out and be answered, so that the zero below means that none was sent.
  PumpFrames(10);
  EXPECT_EQ(Answered("POST", "/auth/addMoney"), 0);
}

}  // namespace
}  // namespace kolvex
