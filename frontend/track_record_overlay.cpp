/*
 * Steps a pop-up through the new track records of the duel session and builds its widgets from a
 * layout. Start moves the records into the component, and from then on currentIndex alone says
 * which one is shown. Closing hides the pop-up and, while a record is left, queues the step that
 * switches it on, raises the index and fills the widgets again.
 */
#include "frontend/track_record_overlay.h"

#include "core/format.h"
#include "core/main_thread_invoker.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "kolvex.pb.h"

namespace kolvex {

namespace {

// A label the layout did not supply is passed over, which lets ShowRecord run on a pop-up without
// widgets.
void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.get()) t->SetText(std::move(text));
}

}  // namespace

void TrackRecordOverlay::Start() {
  DuelSession& duel = Session();
  records = std::move(duel.trackBests);
  // A moved-from list is valid but its content is unspecified; this assignment is what makes the
  // session's list certain to be empty.
  duel.trackBests = {};
  if (records.empty()) {
    // Nothing to announce: the pop-up closes.
    gameObject().SetActive(false);
    return;
  }
  currentIndex = 0;
  ShowRecord(records[static_cast<size_t>(currentIndex)]);
}

// Expects currentIndex to point at the record already, because the counter is worked out from the
// index: index 1 of three records gives "2/3". A single record hides the counter.
void TrackRecordOverlay::ShowRecord(const TrackBest& record) {
  if (engine::Text* progress = progressText.get()) {
    progress->gameObject().SetActive(records.size() > 1);
    progress->SetText(Format("{0}/{1}", currentIndex + 1, records.size()));
  }
  SetText(timeText, Format(TimeFormat, record.bestTime) + "s");
  // A previous record of 0 counts as no earlier time, so the whole new time becomes the gain: 92.5
  // gives -92.50. Against a previous record of 95 the result is 92.5 - 95 = -2.50; a negative
  // number means faster.
  const float difference =
      record.previousRecord == 0 ? -record.bestTime : record.bestTime - record.previousRecord;
  SetText(oldRecordText,
          Format(TimeFormat, record.previousRecord) + " (" + Format(TimeFormat, difference) + ")");

  // A track the list does not have shows its key and no picture.
  const Tracks::Track* track = nullptr;
  // The bounds come first, so that Item is not called for an id of -1 or one equal to Length().
  if (tracks && record.trackId >= 0 && record.trackId < tracks->Length() &&
      tracks->Item(record.trackId).hasScene()) {
    track = &tracks->Item(record.trackId);
  }
  SetText(trackNameText, track ? track->Name() : Tracks::FormatKey(record.trackId));
  if (engine::RawImage* image = trackImage.get()) {
    std::shared_ptr<engine::Texture2D> picture =
        track ? engine::Resources::LoadTexture(Format("TrackImages/{0:000}", record.trackId))
              : nullptr;
    // Set for each record, since an earlier one without a picture may have switched the image off.
    // The test has to stand before the move, which empties `picture`.
    image->SetEnabled(picture != nullptr);
    image->SetTexture(std::move(picture));
  }

  if (const std::shared_ptr<const MatchCompletedRewardsDto> rewards = Session().rewards()) {
    const int change = rewards->leaderboardpositionchange();
    // Only a climb of one place or more is worded as one: a change of 3 gives "Up by 3 places",
    // while 0 at place 5 gives "Secured 5. position." Without rewards the label keeps its text.
    SetText(positionText, change >= 1
                              ? Format("Up by {0} places", change)
                              : Format("Secured {0}. position.", rewards->leaderboardposition()));
  }
}

void TrackRecordOverlay::ShowNextRecord() {
  gameObject().SetActive(true);
  ++currentIndex;
  if (currentIndex < static_cast<int>(records.size())) {
    ShowRecord(records[static_cast<size_t>(currentIndex)]);
  }
}

void TrackRecordOverlay::OnLeaderboardClicked() {
  // Also covers a pop-up that holds no records, where index 0 is not below size 0.
  if (currentIndex < 0 || currentIndex >= static_cast<int>(records.size())) return;
  Session().leaderboardTrack = records[static_cast<size_t>(currentIndex)].trackId;
  engine::SceneManager::LoadScene("LeaderBoard");
}

void TrackRecordOverlay::OnCloseClicked() {
  // With two records, index 0 gives 1 < 2 and queues the second; index 1 gives 2 < 2 and the
  // pop-up just closes.
  if (currentIndex + 1 < static_cast<int>(records.size())) {
    // Shown in the next frame: the pop-up closes and opens again on the next record.
    engine::Ref<TrackRecordOverlay> self(this);
    // The queued call holds a Ref and looks the pop-up up again, so nothing runs if it is gone by
    // then.
    MainThreadInvoker::Instance().Invoke(
        [self] {
          if (TrackRecordOverlay* overlay = self.get()) overlay->ShowNextRecord();
        },
        0.0f);
  }
  gameObject().SetActive(false);
}

void TrackRecordOverlay::OnOutsideClicked() {
  engine::Log::Info("On outside");
  gameObject().SetActive(false);
}

TrackRecordOverlay& CreateTrackRecordOverlay(engine::Transform& parent) {
  engine::ConstructionScope scope;
  engine::UiLayoutObjects ui;
  try {
    ui = engine::UiLayout::Shared("TrackRecordOverlay")->Build(parent);
  } catch (const engine::TuningError& e) {
    engine::Log::Error("Track record pop-up: {}", e.what());
  }
  engine::GameObject* root = ui.GetObject("TrackRecordOverlay");
  // After a layout error `ui` is still empty, so a bare root is made here and the caller gets a
  // valid reference either way.
  if (!root)
    root = &engine::GameObject::CreateWith<engine::RectTransform>("TrackRecordOverlay", &parent);
  TrackRecordOverlay& overlay = root->AddComponent<TrackRecordOverlay>();
  overlay.tracks = std::make_shared<const Tracks>(Tracks::Get());
  overlay.progressText = ui.Get<engine::Text>("TrackRecordOverlay/Panel/progressText");
  overlay.timeText = ui.Get<engine::Text>("TrackRecordOverlay/Panel/timeText");
  overlay.oldRecordText = ui.Get<engine::Text>("TrackRecordOverlay/Panel/oldRecordText");
  overlay.trackNameText = ui.Get<engine::Text>("TrackRecordOverlay/Panel/trackNameText");
  overlay.positionText = ui.Get<engine::Text>("TrackRecordOverlay/Panel/positionText");
  overlay.trackImage = ui.Get<engine::RawImage>("TrackRecordOverlay/Panel/trackImage");

  auto bind = [&overlay](engine::Button* button, void (TrackRecordOverlay::*handler)()) {
    if (!button) return;
    engine::Ref<TrackRecordOverlay> target(&overlay);
    // Target and handler are captured by value because the listener outlives the locals of this
    // function.
    button->onClick.AddListener(overlay, [target, handler] {
      if (target) ((*target).*handler)();
    });
  };
  bind(ui.Get<engine::Button>("TrackRecordOverlay/outsideButton"),
       &TrackRecordOverlay::OnOutsideClicked);
  bind(ui.Get<engine::Button>("TrackRecordOverlay/Panel/closeButton"),
       &TrackRecordOverlay::OnCloseClicked);
  bind(ui.Get<engine::Button>("TrackRecordOverlay/Panel/leaderboardButton"),
       &TrackRecordOverlay::OnLeaderboardClicked);
  // Comes last, so the pop-up already has its widgets and handlers when it is switched on.
  root->SetActive(false);
  return overlay;
}

}  // namespace kolvex
