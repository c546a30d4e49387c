#pragma once
// The main menu's pop-up that announces the track records of the last duel, one at a time: the
// new time, the old record and the gain, the track's name and picture, and the player's place on
// the leaderboard from the duel's rewards. Close shows the next record (a frame later, the pop-up
// switched off between), a click outside drops the rest, Leaderboard opens that track's board.
// It takes the duel session's records when it is first switched on and leaves the session's list
// empty, so each record is announced once.
//
// Built from resources/ui/TrackRecordOverlay.json under the menu's canvas, switched off; the menu
// switches it on when there are records to announce.

#include <memory>
#include <vector>

#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "race/duel_session.h"

namespace engine {
class RawImage;
class Text;
class Transform;
}  // namespace engine

namespace kolvex {

class TrackRecordOverlay : public engine::Component {
 public:
  // The same number format as the results screens'.
  static constexpr const char* TimeFormat = "{0:0.00}";

  // ----- Set by the builder.
  engine::Ref<engine::Text> progressText, timeText, oldRecordText, trackNameText, positionText;
  engine::Ref<engine::RawImage> trackImage;
  std::shared_ptr<const Tracks> tracks;
  // The duel session read and written; null: DuelSession::Instance().
  DuelSession* duelSession = nullptr;

  // ----- Run-time state.
  std::vector<TrackBest> records;
  int currentIndex = 0;

  void ShowRecord(const TrackBest& record);
  // Switches the pop-up on again with the next record.
  void ShowNextRecord();

  // Buttons.
  void OnLeaderboardClicked();
  void OnCloseClicked();
  void OnOutsideClicked();

  void Start() override;

 private:
  DuelSession& Session() const { return duelSession ? *duelSession : DuelSession::Instance(); }
};

// Builds the pop-up under `parent` (an element of a canvas), switched off, its buttons bound.
// A layout that cannot be read is logged and gives a pop-up without widgets.
TrackRecordOverlay& CreateTrackRecordOverlay(engine::Transform& parent);

}  // namespace kolvex
