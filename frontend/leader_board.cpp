/*
 * Shows one ranking at a time and lets the player page through them. `boardIndex` says which: 0 is
 * money, 1 is trophies, and 2 + i is the track `trackKeys[i]`. `Start` asks for the track list,
 * whose answer sets the header and requests the first board; arrows and tabs later go through
 * `ReloadBoard`, which delays the request so that quick clicks share one. `requestTag` names the
 * latest request, and answers with another tag are dropped. `selectedTrack` follows from
 * `boardIndex` in `UpdateBoardHeader`, so the header has to be updated before a board is
 * requested.
 */
#include "frontend/leader_board.h"

#include <charconv>

#include "backend/api_client.h"
#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "frontend/screen_util.h"
#include "platform/analytics.h"
#include "platform/services.h"
#include "race/duel_session.h"

namespace kolvex {

using screen::SetActive;
using screen::SetText;

namespace {

// Accepts null, so a row whose layout lacks an icon is still filled.
void ShowObject(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A row

bool LeaderBoardRow::SetData(const LeaderboardEntryDto& entry, bool showTime, bool showTrophies,
                             const std::string& playerUsername) {
  // Other players' rows come without a username: an empty one is nobody's.
  const bool mine = !playerUsername.empty() && entry.username() == playerUsername;
  if (engine::Image* image = background.get()) {
    // The player's own colour comes first, then the stripes by place: 3 gets `backgroundColor`, 4
    // gets `EvenRowColor`.
    image->SetColor(mine ? playerSelectedColor : entry.position() % 2 != 0 ? backgroundColor : EvenRowColor);
  }
  SetText(positionText, Format("{0}.", entry.position()));
  SetText(nameText, entry.displayname());
  // Each branch sets both icons, the hidden one too: rows are used again for other boards, and an
  // icon from the last one would otherwise stay. Time wins over trophies if both flags are set.
  if (showTime) {
    ShowObject(moneyImage.get(), false);
    ShowObject(trophyImage.get(), false);
    SetText(valueText, Format("{0:F2}sec", entry.laptime()));
  } else if (showTrophies) {
    ShowObject(trophyImage.get(), true);
    ShowObject(moneyImage.get(), false);
    SetText(valueText, Format("{0}", entry.trophies()));
  } else {
    ShowObject(moneyImage.get(), true);
    ShowObject(trophyImage.get(), false);
    SetText(valueText, Format("{0}", entry.money()));
  }
  // The caller uses this to find the row to scroll to.
  return mine;
}

// ---------------------------------------------------------------------------------------------
// The screen

void LeaderBoard::Start() {
  DuelSession& session = DuelSession::Instance();
  // Without a record or a country the three tab captions keep the texts of the layout.
  if (const std::shared_ptr<const UserDto> user = session.user(); user && !user->country().empty()) {
    SetText(textCountry, user->country());
    SetText(textRegion, user->region());
    SetText(textCity, user->city());
  }
  SelectTab(worldTab);
  // A one-time request from another scene to open on a given track. It is cleared even when
  // `UploadReplays` is off and it is not followed, so it can't affect a later visit.
  if (session.leaderboardTrack) {
    const GameplaySettings& gameplay = settings ? *settings : GameplaySettings::Get();
    // Written like the backend's keys, because `OnTracksReceived` compares texts: track 7 becomes
    // "007".
    if (gameplay.UploadReplays()) selectedTrack = Format("{0:000}", *session.leaderboardTrack);
    session.leaderboardTrack.reset();
  }
  RequestTracks();
  platform::Services::analytics()->ScreenVisit("Leaderboard");
}

// The first step of the screen, and the one Retry returns to. No board is asked for until the list
// is here, since the track boards are numbered by it.
void LeaderBoard::RequestTracks() {
  ShowLoading(true);
  ShowRows(false);
  engine::Ref<LeaderBoard> self(this);
  ApiClient::GetLeaderboardTracks(
      [self](const TrackListDto& list) {
        if (LeaderBoard* board = self.get()) board->OnTracksReceived(list);
      },
      [self](const std::string& message) {
        if (LeaderBoard* board = self.get()) board->OnTracksError(message);
      });
}

void LeaderBoard::OnTracksReceived(const TrackListDto& list) {
  trackKeys.assign(list.track().begin(), list.track().end());
  for (size_t i = 0; i < trackKeys.size(); ++i) {
    // Two boards come before the tracks, so the first key is board 2. If the wanted key is not in
    // the list, `boardIndex` stays as it was and the header update replaces `selectedTrack` to
    // match.
    if (selectedTrack && trackKeys[i] == *selectedTrack) boardIndex = static_cast<int>(i) + 2;
  }
  UpdateBoardHeader();
  // Called directly, without the delay of `ReloadBoard`: there are no clicks to gather here.
  RequestLeaderboard();
}

void LeaderBoard::OnTracksError(const std::string& message) {
  engine::Log::Error("Failed to get tracks: " + message);
  SetActive(errorPanel, true);
}

// Turns a backend key into a name: "007" is read as 7 and looked up in the track list. The whole
// key has to be a number inside the list, so "7a", "-1", an empty key and one too large for an
// `int` all give "Unknown".
std::string LeaderBoard::GetTrackDisplayName(const std::string& key) const {
  int number = 0;
  const char* end = key.data() + key.size();
  const auto [stop, error] = std::from_chars(key.data(), end, number);
  const Tracks& list = tracks ? *tracks : Tracks::Get();
  if (key.empty() || error != std::errc() || stop != end || number < 0 || number >= list.Length())
    return "Unknown";
  const Tracks::Track& track = list.Item(number);
  // A track without a scene still shows its name if it has one; "Unknown" is for entries with
  // neither.
  if (!track.hasScene() && track.name.find_first_not_of(" \t\r\n") == std::string::npos) return "Unknown";
  return track.Name();
}

// Gives the default picture when the key is no track of the list, the track has no scene or its
// picture can't be loaded.
std::shared_ptr<engine::Texture> LeaderBoard::TrackBackground(const std::string& key) const {
  // A key from the backend is used only as a track of the list: "TrackImages/" + any text would
  // let the backend pick a resource path.
  const std::optional<int> number = Tracks::TryIndexOfKey(key);
  const Tracks& list = tracks ? *tracks : Tracks::Get();
  if (number && *number >= 0 && *number < list.Length() && list.Item(*number).hasScene()) {
    // The path is built from the parsed number and not from the key, as in "TrackImages/007" for
    // 7.
    if (std::shared_ptr<engine::Texture2D> texture =
            engine::Resources::LoadTexture(Format("TrackImages/{0:000}", *number))) {
      return texture;
    }
  }
  return defaultBackground;
}

// Brings title, arrows, background and `selectedTrack` in line with `boardIndex`. Callers change
// the index first and leave the limits to this method.
void LeaderBoard::UpdateBoardHeader() {
  const int keyCount = static_cast<int>(trackKeys.size());
  // With three keys the range is 0 to 4. This also catches an index left over from a longer track
  // list.
  boardIndex = std::clamp(boardIndex, 0, keyCount + 1);
  std::shared_ptr<engine::Texture> background = defaultBackground;
  if (boardIndex == 0) {
    // `selectedTrack` is more than a caption: it goes into the request, and the rows show lap
    // times while it is set.
    selectedTrack.reset();
    SetText(textTitle, MoneyTitle);
    SetActive(previousButton, false);
  } else if (boardIndex == 1) {
    selectedTrack.reset();
    SetText(textTitle, TrophiesTitle);
    SetActive(previousButton, true);
    SetText(textPrevious, MoneyTitle);
  } else {
    // Within bounds thanks to the clamp: an index of 2 or more is at most `keyCount + 1`, so the
    // subscript is at most `keyCount - 1`.
    const std::string& key = trackKeys[static_cast<size_t>(boardIndex - 2)];
    selectedTrack = key;
    SetText(textTitle, GetTrackDisplayName(key));
    // Board 2 follows trophies; from board 3 on the previous board is a track, so board 3 names
    // key 0.
    SetText(textPrevious, boardIndex == 2
                              ? std::string(TrophiesTitle)
                              : GetTrackDisplayName(trackKeys[static_cast<size_t>(boardIndex - 3)]));
    SetActive(previousButton, true);
    background = TrackBackground(key);
  }
  if (engine::RawImage* image = backgroundImage.get()) image->SetTexture(background);

  const Tracks& list = tracks ? *tracks : Tracks::Get();
  const bool trackBoard = boardIndex >= 2;
  // With three keys the last board is 4, as 4 - 2 == 3 - 1. On the trophies board with no keys
  // both sides are -1, which is why `trackBoard` is tested as well and that case has a condition
  // of its own.
  const bool lastBoard = boardIndex - 2 == keyCount - 1;
  if ((trackBoard && (list.Length() == 0 || lastBoard)) || (boardIndex == 1 && keyCount == 0)) {
    SetActive(nextButton, false);
  } else {
    SetActive(nextButton, true);
    // The next board's key is at `boardIndex + 1 - 2`: from trophies, board 1, that is key 0.
    SetText(textNext, boardIndex == 0 ? std::string(TrophiesTitle)
                                      : GetTrackDisplayName(trackKeys[static_cast<size_t>(boardIndex - 1)]));
  }
}

// Sends the request for the state as it is now: board, filters and page size are read here and not
// when the player clicked.
void LeaderBoard::RequestLeaderboard() {
  // Cleared first, so that a click made while this request is under way can schedule a new one.
  reloadPending = false;
  ShowLoading(true);
  ShowRows(false);
  // A new tag makes the answers to all earlier requests outdated.
  requestTag = ApiClient::NewRequestId();
  engine::Ref<LeaderBoard> self(this);
  // A copy for the error callback: a failure arrives with a message alone, so the tag it belongs
  // to has to be remembered. An answer brings its own.
  const std::string tag = requestTag;
  // Money and trophies both go out without a track; the last argument, true for board 1, tells
  // them apart.
  ApiClient::GetLeaderboard(
      selectedTrack, countryFilter, regionFilter, cityFilter, pageSize,
      [self](const LeaderboardDto& board, const std::string& answeredTag) {
        if (LeaderBoard* screen = self.get()) screen->OnLeaderboardReceived(board, answeredTag);
      },
      [self, tag](const std::string& message) {
        if (LeaderBoard* screen = self.get()) screen->OnLeaderboardError(message, tag);
      },
      tag, boardIndex == 1);
}

// Gathers quick changes: the first call starts the delay and later ones return early. Three fast
// clicks on Next thus end in a single request, for the board reached last.
void LeaderBoard::ReloadBoard() {
  if (reloadPending) return;
  if (friendsMode) {
    // No social login: a friends board is empty, and nothing is asked.
    requestTag = ApiClient::NewRequestId();
    ShowRows(false);
    OnLeaderboardReceived(LeaderboardDto(), requestTag);
    return;
  }
  reloadPending = true;
  ShowLoading(true);
  ShowRows(false);
  Invoke("RequestLeaderboard", 0.5f, [this] { RequestLeaderboard(); });
}

// Refills the list from an answer, reusing the objects that are there, then shows it and scrolls
// to the player's own row if it has one.
void LeaderBoard::OnLeaderboardReceived(const LeaderboardDto& board, const std::string& tag) {
  if (tag != requestTag) return;  // a newer request is under way
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  // Without a player record the name is empty, and `SetData` then marks no row as the player's
  // own.
  const std::string username = user ? user->username() : std::string();
  engine::GameObject* own = nullptr;
  if (engine::Transform* rows = rootPanel.get()) {
    // The rows and separators of the last answer are taken off the list and made again from the
    // new answer. The objects themselves are kept and filled again (in the answer's order; what
    // it does not need is hidden): made anew, a page of 100 rows cost more than two frames of the
    // screen at rest.
    std::vector<engine::GameObject*> freeRows, freeSeparators;
    for (int i = 0; i < rows->childCount(); ++i) {
      engine::GameObject& child = rows->GetChild(i).gameObject();
      (child.GetComponent<LeaderBoardRow>() ? freeRows : freeSeparators).push_back(&child);
    }
    size_t nextRow = 0, nextSeparator = 0;
    int place = 0;
    // Gives the next object for the list: a kept one while there are any, then a new one from the
    // prefab, or null without a prefab, in which case the entry is left out.
    auto take = [&](std::vector<engine::GameObject*>& free, size_t& next,
                    const std::shared_ptr<engine::Prefab>& prefab) -> engine::GameObject* {
      engine::GameObject* object = next < free.size() ? free[next++]
                                   : prefab           ? &prefab->Instantiate(rows)
                                                      : nullptr;
      if (!object) return nullptr;
      object->SetActive(true);
      // `place` counts rows and separators together, so the used children end up at the front in
      // the answer's order, with spare ones behind them. An object already in its place is not
      // moved.
      if (object->transform().GetSiblingIndex() != place) object->transform().SetSiblingIndex(place);
      ++place;
      return object;
    };
    for (const LeaderboardEntryDto& entry : board.leaderboardentry()) {
      // Both fields have to match, so a player who merely picked "SEPARATOR" as display name still
      // gets a normal row.
      if (entry.displayname() == "SEPARATOR" && entry.username() == "SEPARATOR") {
        engine::GameObject* separator = take(freeSeparators, nextSeparator, separatorPrefab);
        if (!separator) continue;
        if (engine::Text* text = separator->GetComponentInChildren<engine::Text>(true)) {
          // In a separator `position` holds a count and not a place: 12 is shown as "12 more".
          text->SetText(Format("{0} more", entry.position()));
        }
        continue;
      }
      engine::GameObject* made = take(freeRows, nextRow, rowPrefab);
      if (!made) continue;
      if (LeaderBoardRow* row = made->GetComponent<LeaderBoardRow>()) {
        // A selected track means lap times, board 1 means trophies, and what remains is money.
        if (row->SetData(entry, selectedTrack.has_value(), boardIndex == 1, username)) own = made;
      }
    }
    // Hides what is left from a longer answer: with 50 kept rows and 20 needed, rows 20 to 49 go
    // off but stay for later use.
    for (size_t i = nextRow; i < freeRows.size(); ++i) freeRows[i]->SetActive(false);
    for (size_t i = nextSeparator; i < freeSeparators.size(); ++i) freeSeparators[i]->SetActive(false);
  }
  ShowLoading(false);
  // The friends board keeps its list hidden, and there is no own row to scroll to.
  ShowRows(!friendsMode);
  if (friendsMode) return;
  // Comes after `ShowRows`, so that the list is active when its positions are measured.
  if (own) ScrollTo(*own);
}

// Moves the list so that `row` stands in the middle of the visible part.
void LeaderBoard::ScrollTo(engine::GameObject& row) {
  // The rows have just been filled and moved. Without this update the rectangles read below would
  // still be those of the old layout.
  engine::Canvas::ForceUpdateCanvases();
  engine::ScrollRect* scroll = scrollRect.get();
  engine::RectTransform* view = scrollContainer.get();
  engine::RectTransform* rowRect = engine::RectTransform::Of(row);
  if (!scroll || !view || !rowRect || !scroll->content) return;
  // The content moves so that the row's centre meets the centre of the view (in the view's units:
  // the content is not scaled against it).
  const float scale = view->lossyScale().y;
  // Guards the division below; a view scaled to nothing has no position to scroll to.
  if (scale <= 0) return;
  const float viewCentre = view->worldRect().center().y;
  const float rowCentre = rowRect->worldRect().center().y;
  engine::RectTransform& content = *scroll->content;
  // Speed left from an earlier drag would otherwise carry the list on past the row.
  scroll->StopMovement();
  // World distances are divided by the scale to get the view's units: with the view's centre at
  // 300, the row's at 100 and a scale of 2, the content moves up by 100.
  content.SetAnchoredPositionY(content.anchoredPosition().y + (viewCentre - rowCentre) / scale);
}

void LeaderBoard::OnLeaderboardError(const std::string& message, const std::string& tag) {
  if (tag != requestTag) return;  // the failure of a request that was superseded
  ShowLoading(false);
  engine::Log::Error("Failed to get leader board: " + message);
  SetActive(errorPanel, true);
}

// Begins with the track list again, whichever request failed. `selectedTrack` is kept, so the same
// track is found by its key even if its place in the list has changed.
void LeaderBoard::OnRetryClicked() {
  SetActive(errorPanel, false);
  RequestTracks();
}

void LeaderBoard::OnBackClicked() { engine::SceneManager::LoadScene("Initial"); }

// Steps without testing the end, as the header update clamps the index. The header changes at
// once, while the rows follow after the delay.
void LeaderBoard::OnNextClicked() {
  ++boardIndex;
  UpdateBoardHeader();
  ReloadBoard();
}

void LeaderBoard::OnPreviousClicked() {
  --boardIndex;
  UpdateBoardHeader();
  ReloadBoard();
}

// Puts the tabs back to a state with no filter and no friends mode. The tab handlers call it first
// and then set their own choice, so at most one filter is set; called afterwards it would wipe
// that choice.
void LeaderBoard::ResetFilterTabs() {
  for (const engine::Ref<engine::Image>* tab : {&worldTab, &countryTab, &regionTab, &cityTab, &friendsTab}) {
    if (engine::Image* image = tab->get()) image->SetSprite(tabNotSelectedSprite);
  }
  SetActive(noFriendsText, false);
  countryFilter.reset();
  regionFilter.reset();
  cityFilter.reset();
  friendsMode = false;
  ShowRows(true);
}

void LeaderBoard::SelectTab(const engine::Ref<engine::Image>& tab) {
  if (engine::Image* image = tab.get()) image->SetSprite(tabSelectedSprite);
}

void LeaderBoard::OnWorldClicked() {
  ResetFilterTabs();
  SelectTab(worldTab);
  ReloadBoard();
}

void LeaderBoard::OnCountryClicked() {
  ResetFilterTabs();
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  // Without a player record the filter is set but empty, which is not the same as no filter. The
  // region and city tabs do likewise.
  countryFilter = user ? user->country() : std::string();
  SelectTab(countryTab);
  ReloadBoard();
}

void LeaderBoard::OnRegionClicked() {
  ResetFilterTabs();
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  regionFilter = user ? user->region() : std::string();
  SelectTab(regionTab);
  ReloadBoard();
}

void LeaderBoard::OnCityClicked() {
  ResetFilterTabs();
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  cityFilter = user ? user->city() : std::string();
  SelectTab(cityTab);
  ReloadBoard();
}

void LeaderBoard::OnFriendsClicked() {
  ResetFilterTabs();
  // Set before the empty board is handed over below, because `OnLeaderboardReceived` reads it to
  // keep the list hidden.
  friendsMode = true;
  SelectTab(friendsTab);
  SetActive(noFriendsText, true);
  ShowRows(false);
  // The new tag serves twice: the empty board passes the tag check, and an answer still on its way
  // no longer does.
  requestTag = ApiClient::NewRequestId();
  OnLeaderboardReceived(LeaderboardDto(), requestTag);
}

void LeaderBoard::OnMineClicked() { ReloadBoard(); }

void LeaderBoard::OnTopClicked() { ReloadBoard(); }

// Switches the whole scroll view, so the rows keep their own active state.
void LeaderBoard::ShowRows(bool shown) {
  if (engine::ScrollRect* scroll = scrollRect.get()) scroll->gameObject().SetActive(shown);
}

void LeaderBoard::ShowLoading(bool shown) { SetActive(loadingPanel, shown); }

// ---------------------------------------------------------------------------------------------
// The scene

namespace {

struct LeaderBoardTuning {
  // Stands when the tuning file can't be loaded.
  int pageSize = 50;
};

LeaderBoardTuning LoadTuning() {
  LeaderBoardTuning tuning;
  try {
    const nlohmann::json json = engine::LoadTuningJson("LeaderBoard");
    const engine::TuningReader r(json, "LeaderBoard.json");
    r.Required("pageSize", tuning.pageSize);
    if (tuning.pageSize < 1) r.Fail("pageSize", "expected at least 1");
  } catch (const engine::TuningError& e) {
    engine::Log::Error("LeaderBoard screen: {}", e.what());
  }
  return tuning;
}

}  // namespace

// Registers a builder that runs at each load of the scene: values and prefabs first, then the
// widgets of the canvas, then the buttons.
void RegisterLeaderBoardScene() {
  engine::SceneRegistry::Register("scenes/LeaderBoard.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui = screen::BuildCanvas("LeaderBoard");
    engine::GameObject& object = engine::GameObject::Create("LeaderBoard");
    LeaderBoard& board = object.AddComponent<LeaderBoard>();
    board.pageSize = LoadTuning().pageSize;
    board.tracks = std::make_shared<const Tracks>(Tracks::Get());
    board.settings = std::make_shared<const GameplaySettings>(GameplaySettings::Get());
    board.tabSelectedSprite = engine::Resources::LoadSprite("ui/sprites/tabSelected");
    board.tabNotSelectedSprite = engine::Resources::LoadSprite("ui/sprites/tabNotSelected");
    board.defaultBackground = engine::Resources::LoadTexture("ui/backgrounds/LeaderBoard");
    board.rowPrefab = screen::LayoutPrefab(
        "LeaderBoardRow", "row", [](engine::GameObject& made, const engine::UiLayoutObjects& parts) {
          // This component also marks the object as a row when `OnLeaderboardReceived` sorts the
          // children.
          LeaderBoardRow& row = made.AddComponent<LeaderBoardRow>();
          row.background = made.GetComponent<engine::Image>();
          row.positionText = parts.Get<engine::Text>("row/positionText");
          row.nameText = parts.Get<engine::Text>("row/nameText");
          // Names are the players' own: drawn as typed, never as markup.
          if (engine::Text* name = row.nameText.get()) name->richText = false;
          row.valueText = parts.Get<engine::Text>("row/valueText");
          row.moneyImage = parts.GetObject("row/moneyImage");
          row.trophyImage = parts.GetObject("row/trophyImage");
        });
    // Gets no setup of its own: its text is looked up when a separator is filled.
    board.separatorPrefab = screen::LayoutPrefab("LeaderBoardSeparator", "separator", {});
    // Without a canvas the component stays with its values and prefabs but no widgets.
    if (!ui.root()) return;
    board.textTitle = ui.Get<engine::Text>("header/textTitle");
    board.previousButton = ui.GetObject("header/previousButton");
    board.textPrevious = ui.Get<engine::Text>("header/previousButton/textPrevious");
    board.nextButton = ui.GetObject("header/nextButton");
    board.textNext = ui.Get<engine::Text>("header/nextButton/textNext");
    board.worldTab = ui.Get<engine::Image>("tabs/worldTab");
    board.countryTab = ui.Get<engine::Image>("tabs/countryTab");
    board.regionTab = ui.Get<engine::Image>("tabs/regionTab");
    board.cityTab = ui.Get<engine::Image>("tabs/cityTab");
    board.friendsTab = ui.Get<engine::Image>("tabs/friendsTab");
    board.textCountry = ui.Get<engine::Text>("tabs/countryTab/textCountry");
    board.textRegion = ui.Get<engine::Text>("tabs/regionTab/textRegion");
    board.textCity = ui.Get<engine::Text>("tabs/cityTab/textCity");
    board.noFriendsText = ui.GetObject("noFriendsText");
    board.loadingPanel = ui.GetObject("loadingPanel");
    board.errorPanel = ui.GetObject("errorPanel");
    if (engine::GameObject* picture = ui.GetObject("backgroundImage")) {
      engine::RawImage& raw = picture->AddComponent<engine::RawImage>();
      // Darkened, so the rows read over the track's picture.
      raw.SetColor(engine::Color(0.32f, 0.36f, 0.45f, 1.0f));
      // The picture is only a backdrop and must not catch clicks.
      raw.raycastTarget = false;
      board.backgroundImage = &raw;
    }
    if (engine::GameObject* view = ui.GetObject("scrollRect")) {
      // Cuts off the rows that reach beyond the scroll view.
      view->AddComponent<engine::RectMask2D>();
      engine::ScrollRect& scroll = view->AddComponent<engine::ScrollRect>();
      scroll.horizontal = false;
      scroll.movementType = engine::ScrollRect::MovementType::Clamped;
      board.scrollRect = &scroll;
      // The fixed window and not the moving content: `ScrollTo` centres the row in this rectangle.
      board.scrollContainer = engine::RectTransform::Of(*view);
      if (engine::GameObject* rows = ui.GetObject("scrollRect/rootPanel")) {
        // The same object is the parent of the rows and the content that the scroll view moves.
        board.rootPanel = &rows->transform();
        scroll.content = engine::RectTransform::Of(*rows);
        engine::VerticalLayoutGroup& list = rows->AddComponent<engine::VerticalLayoutGroup>();
        list.childControlWidth = true;
        list.spacing = 4;
        // Lets the content's height follow the rows the layout group stacks, which gives the
        // scroll view its range.
        rows->AddComponent<engine::ContentSizeFitter>().verticalFit =
            engine::ContentSizeFitter::FitMode::PreferredSize;
      }
    }
    // Both panels start hidden; the error handlers and the friends tab bring them up.
    screen::SetActive(board.errorPanel, false);
    screen::SetActive(board.noFriendsText, false);
    screen::Bind(ui.Get<engine::Button>("backButton"), board, &LeaderBoard::OnBackClicked);
    screen::Bind(ui.Get<engine::Button>("errorPanel/retryButton"), board, &LeaderBoard::OnRetryClicked);
    screen::Bind(ui.Get<engine::Button>("header/nextButton"), board, &LeaderBoard::OnNextClicked);
    screen::Bind(ui.Get<engine::Button>("header/previousButton"), board, &LeaderBoard::OnPreviousClicked);
    screen::Bind(ui.Get<engine::Button>("tabs/worldTab"), board, &LeaderBoard::OnWorldClicked);
    screen::Bind(ui.Get<engine::Button>("tabs/countryTab"), board, &LeaderBoard::OnCountryClicked);
    screen::Bind(ui.Get<engine::Button>("tabs/regionTab"), board, &LeaderBoard::OnRegionClicked);
    screen::Bind(ui.Get<engine::Button>("tabs/cityTab"), board, &LeaderBoard::OnCityClicked);
    screen::Bind(ui.Get<engine::Button>("tabs/friendsTab"), board, &LeaderBoard::OnFriendsClicked);
    screen::Bind(ui.Get<engine::Button>("mineButton"), board, &LeaderBoard::OnMineClicked);
    screen::Bind(ui.Get<engine::Button>("topButton"), board, &LeaderBoard::OnTopClicked);
  });
}

}  // namespace kolvex
