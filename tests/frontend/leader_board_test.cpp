// The leaderboards: the board headers as the player pages, one request for quick paging, the
// separators and the player's own row, the tabs (the friends tab asks nothing), a board opened on
// a track, keys the screen cannot place, failures and Retry, late answers dropped; against a
// scripted backend and against the real devbackend with several accounts in it.

#include "frontend/leader_board.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "backend/backend_test_support.h"
#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "frontend/screen_test_support.h"
#include "support/fault_server.h"

namespace kolvex {
namespace {

using kolvex_test::Bytes;
using kolvex_test::Parse;
using testsupport::Answer;
using testsupport::FaultServer;

// A path that finds no object counts as not shown, just like an object that is switched off itself
// or through a parent.
bool Shown(const std::string& path) {
  const engine::GameObject* object = engine::UiDriver::Find(path);
  return object && object->activeInHierarchy();
}

// Looked up anew on each call, so a wait can start before the scene has its screen; the result is
// null until then, and the waits test for that first.
LeaderBoard* Board() { return engine::FindObjectOfType<LeaderBoard>(); }

// The board's rows and separators as the player reads them: "<position> <name> <value>" or the
// separator's text.
std::vector<std::string> Lines() {
  // Without a screen or a rows panel the list is empty, so a caller that expects lines fails on
  // the comparison and not on a null pointer.
  std::vector<std::string> lines;
  LeaderBoard* board = Board();
  if (!board || !board->rootPanel) return lines;
  engine::Transform& rows = *board->rootPanel;
  for (int i = 0; i < rows.childCount(); ++i) {
    engine::GameObject& row = rows.GetChild(i).gameObject();
    // Rows that stay under the panel but are switched off are not on the board for the player, so
    // they are left out here.
    if (!row.activeSelf()) continue;
    // The component tells the two kinds of child apart: a child with LeaderBoardRow is a player's
    // row, and one without it is read as a separator with a single text.
    if (const LeaderBoardRow* r = row.GetComponent<LeaderBoardRow>()) {
      lines.push_back(r->positionText->text() + " " + r->nameText->text() + " " + r->valueText->text());
    } else {
      lines.push_back(engine::UiDriver::TextOf(row));
    }
  }
  return lines;
}

// Returns the first row whose raw name text matches exactly, tags included, or null. Unlike Lines
// it does not look at whether the row is active.
const LeaderBoardRow* RowNamed(const std::string& name) {
  LeaderBoard* board = Board();
  if (!board || !board->rootPanel) return nullptr;
  for (int i = 0; i < board->rootPanel->childCount(); ++i) {
    const LeaderBoardRow* row = board->rootPanel->GetChild(i).gameObject().GetComponent<LeaderBoardRow>();
    if (row && row->nameText->text() == name) return row;
  }
  return nullptr;
}

// Derives all three board values from two numbers, so a test can tell which one a row shows.
// Trophies 90 give money 900; position 1 gives a lap time of 30 + 1/8 = 30.125 and position 2
// gives 30.25. Eighths are exact in a float, so the expected texts don't hang on representation
// error.
LeaderboardEntryDto Entry(int position, const std::string& name, int trophies,
                          const std::string& username = "") {
  LeaderboardEntryDto entry;
  entry.set_position(position);
  entry.set_displayname(name);
  entry.set_trophies(trophies);
  entry.set_money(trophies * 10);
  entry.set_laptime(30.0f + static_cast<float>(position) / 8);
  entry.set_username(username);
  return entry;
}

// The order of the keys is kept, and it is the order in which the track boards follow the money
// and trophy boards.
TrackListDto TrackList(std::vector<std::string> keys) {
  TrackListDto list;
  for (const std::string& key : keys) list.add_track(key);
  return list;
}

// Fixture for the scripted backend. SetUp scripts a good answer for both endpoints, and a test
// that needs another one replaces it with server.Always before it opens the board.
class LeaderBoardTest : public kolvex_test::ScreenTest {
 protected:
  // The session's user has to be in place before the screen opens: its country, region and city
  // label the tabs, and its username decides which row is the player's own.
  void SetUp() override {
    ScreenTest::SetUp();
    PointAt(server.baseUrl());
    UserDto me;
    me.set_username("me_0123456789abcdef0123456789abcdef");
    me.set_displayname("Me");
    me.set_country("Finland");
    me.set_region("Uusimaa");
    me.set_city("Espoo");
    DuelSession::Instance().SetUser(std::make_shared<UserDto>(me));
    // Three tracks make five boards: index 0 is money, 1 is trophies, and 2 to 4 are the tracks in
    // this order.
    server.Always("GET", "leaderboard/tracks", Answer::Ok(Bytes(TrackList({"001", "002", "003"}))));
    LeaderboardDto board;
    *board.add_leaderboardentry() = Entry(1, "Ann", 90);
    *board.add_leaderboardentry() = Entry(2, "Bo", 80);
    // The same two entries answer each board request, whatever board or tab was asked for, so the
    // values shown differ only by what the screen picks from them.
    server.Always("POST", "leaderboard/get", Answer::Ok(Bytes(board)));
  }
  // Opens the screen and waits until its first board has loaded. A hidden loading panel is not
  // enough by itself, because Shown is also false before the panel exists; a non-empty requestTag
  // shows that a board request was really made.
  void OpenBoard() {
    Open("LeaderBoard");
    ASSERT_TRUE(PumpUntil([] { return Board() && !Board()->requestTag.empty() && !Shown("loadingPanel"); }));
  }
  // The board request the screen sent last.
  LeaderboardRequestDto LastRequest() {
    // When nothing was sent, an empty message comes back, and its text fields read as empty
    // strings.
    const auto requests = server.RequestsTo("POST", "leaderboard/get");
    return requests.empty() ? LeaderboardRequestDto() : Parse<LeaderboardRequestDto>(requests.back().body);
  }
  void Click(const std::string& path) {
    engine::UiDriver ui(*app);
    ui.Click(path);
  }

  // googletest builds a new fixture for each test, so the scripted answers and the recorded
  // requests start afresh every time.
  FaultServer server;
};

// Walks from the first board to the last and compares the header, the arrows with their
// neighbours' titles and the background at each stop. The first board has no previous button and
// the last has no next one.
TEST_F(LeaderBoardTest, TheHeaderFollowsTheBoardsAsThePlayerPages) {
  OpenBoard();
  struct Header {
    std::string title;
    bool previous;
    std::string previousText;
    bool next;
    std::string nextText;
  };
  const std::vector<Header> boards = {
      {"PRIZE MONEY EARNED", false, "", true, "TOTAL TROPHIES"},
      {"TOTAL TROPHIES", true, "PRIZE MONEY EARNED", true, "Canyon"},
      {"Canyon", true, "TOTAL TROPHIES", true, "Harbor"},
      {"Harbor", true, "Canyon", true, "Quarry"},
      {"Quarry", true, "Harbor", false, ""},
  };
  LeaderBoard* board = Board();
  for (size_t i = 0; i < boards.size(); ++i) {
    SCOPED_TRACE("board " + std::to_string(i));
    const Header& h = boards[i];
    EXPECT_EQ(board->boardIndex, static_cast<int>(i));
    EXPECT_EQ(engine::UiDriver::TextOf("header/textTitle"), h.title);
    EXPECT_EQ(Shown("header/previousButton"), h.previous);
    if (h.previous) {
      EXPECT_EQ(engine::UiDriver::TextOf("header/previousButton/textPrevious"), h.previousText);
    }
    EXPECT_EQ(Shown("header/nextButton"), h.next);
    if (h.next) {
      EXPECT_EQ(engine::UiDriver::TextOf("header/nextButton/textNext"), h.nextText);
    }
    // The track boards show the track's picture, the others the default background.
    const std::shared_ptr<engine::Texture> expected =
        i < 2 ? board->defaultBackground
              : std::shared_ptr<engine::Texture>(
                    engine::Resources::LoadTexture(Format("TrackImages/{0:000}", i - 1)));
    // Track boards start at index 2, so the picture's number is i - 1: board 2 loads
    // TrackImages/001 and board 4 loads TrackImages/003. The comparison is by pointer, so it
    // relies on the loader giving the same texture object for the same path.
    EXPECT_EQ(board->backgroundImage->texture(), expected);
    if (h.next) {
      Click("header/nextButton");
      // A press moves the header at once and the reload follows later, so the wait covers the
      // pending reload as well as the loading panel.
      ASSERT_TRUE(PumpUntil([] { return !Board()->reloadPending && !Shown("loadingPanel"); }));
    }
  }
  // Each board was asked for as it came: money, trophies, then each track.
  const auto requests = server.RequestsTo("POST", "leaderboard/get");
  // One request from opening and one for each of the four clicks, so an index into the requests is
  // also the board's index: 1 is trophies and 3 is Harbor.
  ASSERT_EQ(requests.size(), 5u);
  const LeaderboardRequestDto trophies = Parse<LeaderboardRequestDto>(requests[1].body);
  EXPECT_TRUE(trophies.trophies());
  EXPECT_TRUE(trophies.track().empty());
  const LeaderboardRequestDto harbor = Parse<LeaderboardRequestDto>(requests[3].body);
  EXPECT_EQ(harbor.track(), "002");
  EXPECT_FALSE(harbor.trophies());
  EXPECT_EQ(harbor.pagesize(), 50);
  // The world tab is on when the screen opens, so no place filter is sent.
  EXPECT_TRUE(harbor.country().empty());
  // Rows of a track board show lap times.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1. Ann 30.13sec", "2. Bo 30.25sec"}));
}

// Presses that come faster than the reload must be merged: the header follows each press, but only
// the board where the player stops is asked for.
TEST_F(LeaderBoardTest, QuickPagingSendsOneRequestForTheBoardReached) {
  OpenBoard();
  // Drops the request made by opening, so that the count below covers the paging only.
  server.ClearRecords();
  engine::UiDriver ui(*app, 0.02f);
  // Three presses from index 0 pass trophies and Canyon and end at index 3, Harbor, whose key is
  // 002.
  for (int i = 0; i < 3; ++i) ui.Click("header/nextButton");
  // Every press moved the header at once.
  EXPECT_EQ(engine::UiDriver::TextOf("header/textTitle"), "Harbor");
  EXPECT_TRUE(Shown("loadingPanel"));
  ASSERT_TRUE(PumpUntil([] { return !Board()->reloadPending && !Shown("loadingPanel"); }));
  // The extra frames give a second, late request time to turn up before the requests are counted.
  PumpFrames(30);
  const auto requests = server.RequestsTo("POST", "leaderboard/get");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Parse<LeaderboardRequestDto>(requests[0].body).track(), "002");
}

// The answer holds 40 top rows, a separator, the player's row and 20 rows after it, which makes
// the 62 lines expected.
TEST_F(LeaderBoardTest, SeparatorsCountTheRowsLeftOutAndTheOwnRowIsMarkedAndCentred) {
  LeaderboardDto board;
  for (int i = 1; i <= 40; ++i) *board.add_leaderboardentry() = Entry(i, "P" + std::to_string(i), 100 - i);
  LeaderboardEntryDto separator;
  // A separator travels as an ordinary entry marked by this name, with its position field holding
  // a count of rows. Here the places 41 to 82 are left out, which is 42, and the screen shows "42
  // more".
  separator.set_displayname("SEPARATOR");
  separator.set_username("SEPARATOR");
  separator.set_position(42);
  *board.add_leaderboardentry() = separator;
  *board.add_leaderboardentry() = Entry(83, "Me", 5, "me_0123456789abcdef0123456789abcdef");
  for (int i = 84; i <= 103; ++i) *board.add_leaderboardentry() = Entry(i, "Q" + std::to_string(i), 4);
  server.Always("POST", "leaderboard/get", Answer::Ok(Bytes(board)));
  OpenBoard();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 62u);
  // The board opened first is the money board, so the value is ten times the trophies: P40 has 100
  // - 40 = 60 trophies and shows 600.
  EXPECT_EQ(lines[39], "40. P40 600");
  EXPECT_EQ(lines[40], "42 more");
  EXPECT_EQ(lines[41], "83. Me 50");
  const LeaderBoardRow* mine = RowNamed("Me");
  ASSERT_TRUE(mine);
  // Position 83 is odd and would get the plain background, but the player's own colour takes
  // precedence over the odd and even colours.
  EXPECT_EQ(mine->background->color(), mine->playerSelectedColor);
  EXPECT_EQ(RowNamed("P1")->background->color(), RowNamed("P1")->backgroundColor) << "odd position";
  EXPECT_EQ(RowNamed("P2")->background->color(), LeaderBoardRow::EvenRowColor);
  // The icon beside the value follows the board: money is on here, and the trophy image is on only
  // when the trophy board is shown.
  EXPECT_TRUE(mine->moneyImage->activeSelf());
  EXPECT_FALSE(mine->trophyImage->activeSelf());
  // The own row is scrolled to the middle of the view.
  PumpFrames(2);
  const engine::RectTransform* view = Board()->scrollContainer.get();
  const engine::RectTransform* row = engine::RectTransform::Of(mine->gameObject());
  // Both centres are taken in world space, because the row and the view have different parents;
  // one unit of tolerance absorbs layout rounding.
  EXPECT_NEAR(row->worldRect().center().y, view->worldRect().center().y, 1.0f);
}

// The user here has no username, and neither do the two entries, so a bare comparison would match
// both rows. Empty must never count as equal to the player.
TEST_F(LeaderBoardTest, AnEmptyUsernameIsNobodysRowAndNamesAreNoMarkup) {
  UserDto nameless;
  nameless.set_displayname("Me");
  DuelSession::Instance().SetUser(std::make_shared<UserDto>(nameless));
  LeaderboardDto board;
  *board.add_leaderboardentry() = Entry(1, "<color=red>Ann</color>", 90);
  *board.add_leaderboardentry() = Entry(2, "Bo", 80);
  server.Always("POST", "leaderboard/get", Answer::Ok(Bytes(board)));
  OpenBoard();
  const LeaderBoardRow* ann = RowNamed("<color=red>Ann</color>");
  ASSERT_TRUE(ann);
  EXPECT_NE(ann->background->color(), ann->playerSelectedColor);
  EXPECT_NE(RowNamed("Bo")->background->color(), ann->playerSelectedColor);
  // Names come from players, so tags in them must appear as typed: rich text is off, and the plain
  // text still holds the whole tag.
  EXPECT_FALSE(ann->nameText->richText);
  EXPECT_EQ(ann->nameText->plainText(), "<color=red>Ann</color>");
}

// Each place tab sends its own field and leaves the other two empty. The world tab comes last in
// the list to show that the filter of the tab before it is cleared.
TEST_F(LeaderBoardTest, TheTabsFilterTheBoardAndFriendsAskNothing) {
  OpenBoard();
  LeaderBoard* board = Board();
  EXPECT_EQ(engine::UiDriver::TextOf("tabs/countryTab/textCountry"), "Finland");
  EXPECT_EQ(engine::UiDriver::TextOf("tabs/regionTab/textRegion"), "Uusimaa");
  EXPECT_EQ(engine::UiDriver::TextOf("tabs/cityTab/textCity"), "Espoo");
  EXPECT_EQ(board->worldTab->sprite(), board->tabSelectedSprite);
  struct Tab {
    std::string button;
    std::string country, region, city;
  };
  const std::vector<Tab> tabs = {{"tabs/countryTab", "Finland", "", ""},
                                 {"tabs/regionTab", "", "Uusimaa", ""},
                                 {"tabs/cityTab", "", "", "Espoo"},
                                 {"tabs/worldTab", "", "", ""}};
  for (const Tab& tab : tabs) {
    Click(tab.button);
    ASSERT_TRUE(PumpUntil([&] { return !board->reloadPending && !Shown("loadingPanel"); }));
    const LeaderboardRequestDto request = LastRequest();
    EXPECT_EQ(request.country(), tab.country) << tab.button;
    EXPECT_EQ(request.region(), tab.region) << tab.button;
    EXPECT_EQ(request.city(), tab.city) << tab.button;
    EXPECT_EQ(engine::UiDriver::Find(tab.button)->GetComponent<engine::Image>()->sprite(),
              board->tabSelectedSprite);
    // Selecting a tab must also deselect the others; the world tab may have the selected sprite
    // only in the last round.
    EXPECT_EQ(board->worldTab->sprite() == board->tabSelectedSprite, tab.button == "tabs/worldTab");
  }
  // The count before the friends tab is the baseline; it must be the same after the tab and after
  // the Mine button.
  const size_t asked = server.RequestsTo("POST", "leaderboard/get").size();
  Click("tabs/friendsTab");
  PumpFrames(60);
  EXPECT_EQ(server.RequestsTo("POST", "leaderboard/get").size(), asked)
      << "no social login: nothing is asked";
  EXPECT_TRUE(Shown("noFriendsText"));
  EXPECT_FALSE(Shown("scrollRect"));
  EXPECT_FALSE(Shown("loadingPanel"));
  // The rows of the world board loaded before must be gone, not just hidden behind the text.
  EXPECT_TRUE(Lines().empty());
  // Mine and Top ask again, the friends tab still on: an empty board again.
  Click("mineButton");
  PumpFrames(60);
  EXPECT_EQ(server.RequestsTo("POST", "leaderboard/get").size(), asked);
  Click("tabs/worldTab");
  ASSERT_TRUE(PumpUntil([&] { return !board->reloadPending && !Shown("loadingPanel"); }));
  EXPECT_FALSE(Shown("noFriendsText"));
  EXPECT_EQ(Lines().size(), 2u);
}

// The backend decides which track keys are listed, so the screen must cope with one that is not a
// number or has no track behind it. Such a board can still be paged to and asked for.
TEST_F(LeaderBoardTest, KeysTheScreenCannotPlaceShowUnknownOverTheDefaultBackground) {
  server.Always("GET", "leaderboard/tracks", Answer::Ok(Bytes(TrackList({"abc", "999", "002"}))));
  OpenBoard();
  LeaderBoard* board = Board();
  EXPECT_EQ(board->GetTrackDisplayName("abc"), "Unknown");
  EXPECT_EQ(board->GetTrackDisplayName("999"), "Unknown");
  EXPECT_EQ(board->GetTrackDisplayName("-1"), "Unknown");
  EXPECT_EQ(board->GetTrackDisplayName("004"), "Unknown") << "a track without a scene or name";
  // The key is read as a number, so 2 and 002 name the same track.
  EXPECT_EQ(board->GetTrackDisplayName("2"), "Harbor");
  engine::UiDriver ui(*app);
  auto next = [&] {
    ui.Click("header/nextButton");
    ASSERT_TRUE(PumpUntil([&] { return !board->reloadPending && !Shown("loadingPanel"); }));
  };
  // This first step only goes from money to trophies; the two steps in the loop then reach abc and
  // 999, and the one after it reaches 002.
  next();
  for (const char* key : {"abc", "999"}) {
    next();
    EXPECT_EQ(board->selectedTrack.value_or(""), key);
    EXPECT_EQ(engine::UiDriver::TextOf("header/textTitle"), "Unknown") << key;
    EXPECT_EQ(board->backgroundImage->texture(), board->defaultBackground) << key;
    // The key goes to the backend unchanged even though the screen has no name for it.
    EXPECT_EQ(LastRequest().track(), key);
  }
  next();
  EXPECT_EQ(board->selectedTrack.value_or(""), "002");
  EXPECT_EQ(engine::UiDriver::TextOf("header/textTitle"), "Harbor");
  EXPECT_EQ(engine::UiDriver::TextOf("header/previousButton/textPrevious"), "Unknown");
}

// The board request comes after the track list, so when the list fails no board is asked for, and
// Retry has to start again from the list.
TEST_F(LeaderBoardTest, AFailedTrackListShowsTheErrorAndRetryAsksForTheWholeChain) {
  server.Always("GET", "leaderboard/tracks", Answer::Status(500));
  engine::LogCapture log;
  Open("LeaderBoard");
  ASSERT_TRUE(PumpUntil([] { return Shown("errorPanel"); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to get tracks: InternalServerError"));
  EXPECT_TRUE(Shown("loadingPanel")) << "the loading panel stays";
  EXPECT_EQ(server.Attempts("GET", "leaderboard/tracks"), 1) << "the track list is asked once";
  EXPECT_EQ(server.RequestsTo("POST", "leaderboard/get").size(), 0u);

  // The answer is replaced before the click, since Retry sends its request with whatever is
  // scripted by then.
  server.Always("GET", "leaderboard/tracks", Answer::Ok(Bytes(TrackList({"001"}))));
  Click("errorPanel/retryButton");
  ASSERT_TRUE(PumpUntil([] { return !Shown("loadingPanel"); }));
  EXPECT_FALSE(Shown("errorPanel"));
  EXPECT_EQ(server.Attempts("GET", "leaderboard/tracks"), 2);
  // The rows show that Retry went on from the track list to the board without another click.
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(LeaderBoardTest, AFailedBoardShowsTheErrorAndRetryLoadsIt) {
  server.Always("POST", "leaderboard/get", Answer::Status(503));
  engine::LogCapture log;
  Open("LeaderBoard");
  ASSERT_TRUE(PumpUntil([] { return Shown("errorPanel"); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to get leader board: ServiceUnavailable"));
  EXPECT_FALSE(Shown("loadingPanel"));
  // One first attempt and three resends make four, whereas a failed track list is asked for just
  // once.
  EXPECT_EQ(server.Attempts("POST", "leaderboard/get"), 4) << "the board request is resent three times";
  LeaderboardDto board;
  *board.add_leaderboardentry() = Entry(1, "Ann", 90);
  server.Always("POST", "leaderboard/get", Answer::Ok(Bytes(board)));
  Click("errorPanel/retryButton");
  // The loading panel is already hidden when Retry is clicked, so waiting for the panel alone
  // could end before the new answer; the rows must be there too.
  ASSERT_TRUE(PumpUntil([] { return !Shown("loadingPanel") && !Lines().empty(); }));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1. Ann 900"}));
}

// Each board request has its own tag, and an answer counts only if it carries the current one. The
// test calls the two handlers itself with the old tag, so it doesn't depend on network timing.
TEST_F(LeaderBoardTest, AnAnswerOrAFailureOfASupersededRequestIsDropped) {
  OpenBoard();
  LeaderBoard* board = Board();
  const std::string old = board->requestTag;
  board->RequestLeaderboard();
  ASSERT_NE(board->requestTag, old);
  LeaderboardDto stale;
  *stale.add_leaderboardentry() = Entry(1, "Stale", 1);
  board->OnLeaderboardReceived(stale, old);
  board->OnLeaderboardError("Late failure", old);
  // No frame has run since the stale calls, so these checks see only their effect and not that of
  // the live request.
  EXPECT_FALSE(Shown("errorPanel"));
  EXPECT_FALSE(RowNamed("Stale"));
  // The current request must survive the dropped ones: its answer still arrives and fills the two
  // rows.
  ASSERT_TRUE(PumpUntil([] { return !Shown("loadingPanel"); }));
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(LeaderBoardTest, TheVisitIsCounted) {
  OpenBoard();
  // The size is asserted first because the next line reads element 0.
  ASSERT_EQ(analytics->events().size(), 1u);
  EXPECT_EQ(analytics->events()[0], (platform::AnalyticsEvent{"screen_visit", {{"screen_name", "Leaderboard"}}}));
}

// ---------------------------------------------------------------------------------------------
// Against the devbackend, with accounts whose places the test sets in its database.

class LeaderBoardDevbackendTest : public kolvex_test::DevbackendScreenTest {
 protected:
  // device is only the tail of the device identity; SetUp pads it with zeros on the left.
  struct Account {
    std::string name;
    std::string device;
    int trophies;
    std::string country;
  };

  // The order matters. The accounts must exist before SetAccount can update them, and the player's
  // record is fetched again after the update so that the session has the country the database now
  // holds.
  void SetUp() override {
    DevbackendScreenTest::SetUp();
    const std::vector<Account> others = {{"Aino", "a1", 300, "Finland"},
                                         {"Bruno", "b2", 250, "Italy"},
                                         {"Chen", "c3", 200, "Finland"},
                                         {"Dana", "d4", 150, "Finland"},
                                         {"Emil", "e5", 100, "Sweden"}};
    for (const Account& a : others) {
      // Pads to 32 characters: "a1" becomes 30 zeros followed by a1, so each account has a device
      // of its own.
      CreateAccount(a.name, std::string(32 - a.device.size(), '0') + a.device);
    }
    // The player last, so the credential stored is the player's.
    platform::Services::SetDevice(std::make_shared<kolvex_test::FixedDevice>());
    // The authorization left by the last account created is removed, so the login below is made
    // for the player's device and name.
    StoredSettings::DeleteAuthorization();
    StoredSettings::SetString(keys::kPlayerName, "Tester");
    LogIn();
    for (const Account& a : others) SetAccount(a.name, a.trophies, a.country);
    // With 50 trophies the player ranks below the five others, which makes place 6 overall.
    SetAccount("Tester", 50, "Finland");
    // The record read again: the country comes from the database.
    DuelSession::Instance().SetUser(std::make_shared<UserDto>(FreshUser()));
    ASSERT_EQ(DuelSession::Instance().user()->country(), "Finland");
  }

  // Logs in once as a new device under the given name. The device, the cleared authorization and
  // the stored player name must all be set before Login is called.
  void CreateAccount(const std::string& name, const std::string& device) {
    platform::Services::SetDevice(std::make_shared<kolvex_test::FixedDevice>(device));
    StoredSettings::DeleteAuthorization();
    StoredSettings::SetString(keys::kPlayerName, name);
    kolvex_test::Outcome<UserDto> login;
    ApiClient::Login(login.Success(), login.Failure());
    ASSERT_TRUE(PumpUntil([&] { return login.done(); }));
    ASSERT_TRUE(login.value) << login.error.value_or("");
    // Kept for the check that no text on the screen contains a username.
    usernames.push_back(login.value->username());
  }

  // No geolocation here: a test puts a player in a country in the devbackend's file.
  void SetAccount(const std::string& name, int trophies, const std::string& country) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((scratch / "backend.db").c_str(), &db), SQLITE_OK);
    // The running backend uses the same file, so a locked database is waited for, up to 5000 ms,
    // before the call fails.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    // The country parameter is used three times: Finland also gives the region "Finland South" and
    // the city "Finland City".
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "UPDATE accounts SET trophies = ?1, country = ?2, region = ?2 || ' South', "
                                 "city = ?2 || ' City' WHERE display_name = ?3",
                                 -1, &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_bind_int(statement, 1, trophies);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long the
    // string lives.
    sqlite3_bind_text(statement, 2, country.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // An UPDATE that matches no row also ends with SQLITE_DONE, so the change count is what proves
    // that exactly one account had this name.
    EXPECT_EQ(sqlite3_changes(db), 1) << name;
    // The statement is finalized first, because sqlite3_close refuses to close a connection that
    // still has one open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  // One frame is run so that the screen exists, then the page size is set before waiting, so that
  // the first board request can already use it.
  void OpenBoard(int pageSize) {
    engine::SceneManager::LoadScene("LeaderBoard");
    PumpFrames(1);
    ASSERT_TRUE(Board());
    Board()->pageSize = pageSize;
    ASSERT_TRUE(PumpUntil([] { return Board() && !Board()->requestTag.empty() && !Shown("loadingPanel"); }));
  }
  // Pages forward only; an index at or below the current one does nothing. Each press waits for
  // its board, so the rows belong to the board shown when this returns.
  void ToBoard(int index) {
    engine::UiDriver ui(*app);
    while (Board()->boardIndex < index) {
      ui.Click("header/nextButton");
      ASSERT_TRUE(PumpUntil([] { return !Board()->reloadPending && !Shown("loadingPanel"); }));
    }
  }

  // Holds the other accounts' usernames; the player's own is read from the session where it is
  // needed.
  std::vector<std::string> usernames;
};

// With a page size of 3 the board shows places 1 to 3, then skips Dana and Emil at 4 and 5 as "2
// more", then shows the player at 6.
TEST_F(LeaderBoardDevbackendTest, TheTrophyBoardRanksThePlayersAndCutsToThePlayersRow) {
  OpenBoard(3);
  ToBoard(1);
  EXPECT_EQ(engine::UiDriver::TextOf("header/textTitle"), "TOTAL TROPHIES");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1. Aino 300", "2. Bruno 250", "3. Chen 200", "2 more",
                                               "6. Tester 50"}));
  const LeaderBoardRow* mine = RowNamed("Tester");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->background->color(), mine->playerSelectedColor);
  EXPECT_TRUE(mine->trophyImage->activeSelf());
  EXPECT_NE(RowNamed("Aino")->background->color(), mine->playerSelectedColor);

  // The country tab: the players of Finland only.
  engine::UiDriver ui(*app);
  EXPECT_EQ(engine::UiDriver::TextOf("tabs/countryTab/textCountry"), "Finland");
  EXPECT_EQ(engine::UiDriver::TextOf("tabs/cityTab/textCity"), "Finland City");
  ui.Click("tabs/countryTab");
  ASSERT_TRUE(PumpUntil([] { return !Board()->reloadPending && !Shown("loadingPanel"); }));
  // Places are counted within the country, so Chen moves from 3 to 2. The player's place 4 follows
  // directly on the page of three, so no separator stands between them.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1. Aino 300", "2. Chen 200", "3. Dana 150", "4. Tester 50"}));

  // No text on the screen holds a username (the device identity and password of the player).
  const std::string mineName = DuelSession::Instance().user()->username();
  // An empty string is found in every text, so the search below means something only with a real
  // username.
  ASSERT_FALSE(mineName.empty());
  for (const engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    for (const std::string& username : usernames) {
      EXPECT_EQ(text->text().find(username), std::string::npos) << text->gameObject().name();
    }
    EXPECT_EQ(text->text().find(mineName), std::string::npos) << text->gameObject().name();
  }
}

TEST_F(LeaderBoardDevbackendTest, ATrackRecordOpensItsTracksBoardAndAnUnlistedTrackTheMoneyBoard) {
  // The session hands the track over as a number, and the screen matches it to the listed key 002.
  // It must be set before the board opens.
  DuelSession::Instance().leaderboardTrack = 2;
  OpenBoard(10);
  EXPECT_FALSE(DuelSession::Instance().leaderboardTrack.has_value()) << "read once";
  EXPECT_EQ(Board()->selectedTrack.value_or(""), "002");
  EXPECT_EQ(engine::UiDriver::TextOf("header/textTitle"), "Harbor");
  // The seed drivers' runs on the track, fastest first, with their times.
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 can match only at the start, so this checks that the first line begins
  // with place 1.
  EXPECT_EQ(lines[0].rfind("1. ", 0), 0u);
  EXPECT_NE(lines[0].find("sec"), std::string::npos) << lines[0];

  // Leaves the leaderboard, so the second OpenBoard starts from a new screen and reads the
  // session's track again.
  Open("Initial");
  DuelSession::Instance().leaderboardTrack = 7;
  OpenBoard(10);
  // Track 7 is not in the backend's list, so no track is selected and the screen starts at index
  // 0.
  EXPECT_FALSE(Board()->selectedTrack.has_value());
  EXPECT_EQ(Board()->boardIndex, 0);
  EXPECT_EQ(engine::UiDriver::TextOf("header/textTitle"), "PRIZE MONEY EARNED");
}

}  // namespace
}  // namespace kolvex
