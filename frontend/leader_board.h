#pragma once
// The leaderboards: the component `LeaderBoard` of the scene "LeaderBoard". It pages through the
// prize-money board, the trophy board and one board per track the backend lists, each filtered by
// one of five tabs (world, country, region, city, friends), asks the backend for one page of the
// board shown, lays the rows out (`LeaderBoardRow`, with separators where the ranking skips),
// marks the player's own row and scrolls to it. Quick paging and tab changes send one request
// for the board reached; an answer or failure of a request that was superseded is dropped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/prefab.h"
#include "kolvex.pb.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RawImage;
class RectTransform;
class ScrollRect;
class Text;
class Texture;
struct Sprite;
}  // namespace engine

namespace kolvex {

class LeaderBoardRow : public engine::Component {
 public:
  // Odd positions take `backgroundColor`, even ones this.
  static constexpr engine::Color EvenRowColor{1, 1, 1, 0};

  engine::Ref<engine::Image> background;
  engine::Ref<engine::Text> positionText, nameText, valueText;
  engine::Ref<engine::GameObject> moneyImage, trophyImage;
  engine::Color playerSelectedColor{0, 1, 0, 0.2f};
  engine::Color backgroundColor{1, 1, 1, 0.06f};

  // Fills the row: the player's own row (the entry's `userName` is the player's, which is never
  // empty) in `playerSelectedColor`; a track board shows the lap time, the trophy board the
  // trophies, the money board the money. Returns whether it is the player's row.
  bool SetData(const LeaderboardEntryDto& entry, bool showTime, bool showTrophies,
               const std::string& playerUsername);
};

class LeaderBoard : public engine::Component {
 public:
  static constexpr const char* MoneyTitle = "PRIZE MONEY EARNED";
  static constexpr const char* TrophiesTitle = "TOTAL TROPHIES";

  // ----- Set in the scene (resources/ui/LeaderBoard.json, resources/tuning/LeaderBoard.json).
  engine::Ref<engine::Transform> rootPanel;
  std::shared_ptr<engine::Sprite> tabSelectedSprite, tabNotSelectedSprite;
  engine::Ref<engine::Image> worldTab, countryTab, regionTab, cityTab, friendsTab;
  engine::Ref<engine::Text> textTitle, textPrevious, textNext;
  engine::Ref<engine::GameObject> previousButton, nextButton;
  engine::Ref<engine::Text> textCountry, textRegion, textCity;
  std::shared_ptr<const Tracks> tracks;
  engine::Ref<engine::GameObject> noFriendsText, loadingPanel, errorPanel;
  // A row (a LeaderBoardRow) and a separator (a text "{0} more") made under `rootPanel`.
  std::shared_ptr<engine::Prefab> rowPrefab, separatorPrefab;
  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::RectTransform> scrollContainer;
  std::shared_ptr<const GameplaySettings> settings;
  engine::Ref<engine::RawImage> backgroundImage;
  std::shared_ptr<engine::Texture> defaultBackground;
  int pageSize = 50;

  // ----- Run-time.
  std::optional<std::string> selectedTrack;
  std::optional<std::string> countryFilter, regionFilter, cityFilter;
  bool reloadPending = false;
  std::string requestTag;
  bool friendsMode = false;
  std::vector<std::string> trackKeys;
  // 0: money, 1: trophies, 2 + i: the track board of trackKeys[i].
  int boardIndex = 0;

  // Buttons.
  void OnBackClicked();
  void OnRetryClicked();
  void OnNextClicked();
  void OnPreviousClicked();
  void OnWorldClicked();
  void OnCountryClicked();
  void OnRegionClicked();
  void OnCityClicked();
  void OnFriendsClicked();
  void OnMineClicked();
  void OnTopClicked();

  // The steps (public: the backend client calls them back).
  void OnTracksReceived(const TrackListDto& list);
  void OnTracksError(const std::string& message);
  void UpdateBoardHeader();
  void RequestLeaderboard();
  void ReloadBoard();
  void OnLeaderboardReceived(const LeaderboardDto& board, const std::string& tag);
  void OnLeaderboardError(const std::string& message, const std::string& tag);
  // The track's display name for a board key: a whole decimal number that is a track of the list,
  // else "Unknown".
  std::string GetTrackDisplayName(const std::string& key) const;

  void Start() override;

 private:
  void RequestTracks();
  void ResetFilterTabs();
  void SelectTab(const engine::Ref<engine::Image>& tab);
  void ShowRows(bool shown);
  void ShowLoading(bool shown);
  void ScrollTo(engine::GameObject& row);
  // The track board's background: "TrackImages/{0:000}" of a listed track, else the default.
  std::shared_ptr<engine::Texture> TrackBackground(const std::string& key) const;
};

// Registers "scenes/LeaderBoard.scene".
void RegisterLeaderBoardScene();

}  // namespace kolvex
