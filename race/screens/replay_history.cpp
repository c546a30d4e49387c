/*
 * Lists the stored runs and turns a click on Watch into a session that plays one of them. Start
 * requests the list, OnReplaysFetched builds the rows, and a click goes through WatchReplay and
 * the download to OnReplayLoaded, which fills DuelSession and loads the track scene. Whether the
 * history started the watch is kept in a static flag, because it is asked for after this
 * component's scene has been replaced. The registration at the end builds the scene's objects in
 * code and connects them to the component.
 */
#include "race/screens/replay_history.h"

#include "backend/api_client.h"
#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/screen_util.h"
#include "race/duel_session.h"
#include "race/replay.h"

namespace kolvex {

namespace {

// A missing child, or one without a text, is skipped, so a row template may leave columns out.
void SetChildText(engine::GameObject& row, const char* child, const std::string& text) {
  if (engine::Transform* t = row.transform().Find(child)) {
    if (engine::Text* label = t->gameObject().GetComponent<engine::Text>()) label->SetText(text);
  }
}

}  // namespace

// Falls back to the global track list when none was set. A track without a scene counts as
// unknown, since there would be nothing to load for it.
const Tracks::Track* ReplayHistory::TrackOf(const std::string& key) const {
  const Tracks& list = tracks ? *tracks : Tracks::Get();
  const Tracks::Track* track = list.Find(key);
  return track && track->hasScene() ? track : nullptr;
}

void ReplayHistory::Start() {
  // Opening the list ends an earlier watch: WatchingFromHistory needs this flag as well as its
  // own.
  DuelSession::Instance().watchingReplay = false;
  engine::Ref<ReplayHistory> self(this);
  ApiClient::GetReplays([self](const ReplayDtoList& list) {
    if (ReplayHistory* history = self.get()) history->OnReplaysFetched(list);
  });
}

void ReplayHistory::OnReplaysFetched(const ReplayDtoList& list) {
  engine::Log::Info("Replays fetched");
  engine::Transform* parent = rootPanel.get();
  // Without a container or a row template no row can be made, and the list stays empty.
  if (!parent || !rowPrefab) return;
  for (int i = 0; i < list.replaydto_size(); ++i) {
    const ReplayDto& dto = list.replaydto(i);
    engine::GameObject& row = rowPrefab->Instantiate(parent);
    row.SetName(Format("Row{0}", i));
    const Tracks::Track* track = TrackOf(dto.trackid());
    SetChildText(row, "Number", Format("{0}.", i + 1));
    SetChildText(row, "TrackName", track ? track->name : std::string("Unknown"));
    SetChildText(row, "LapTime", Format("{0:F2}", dto.laptime()));
    SetChildText(row, "Player", dto.player().displayname());
    SetChildText(row, "Lead", dto.lead() ? "lead" : "chase");
    if (engine::Transform* watch = row.transform().Find("Watch")) {
      if (engine::Button* button = watch->gameObject().GetComponent<engine::Button>()) {
        engine::Ref<ReplayHistory> self(this);
        // The entry is captured by value, because the list is only borrowed for this callback and
        // the click comes later.
        button->onClick.AddListener(*this, [self, dto] {
          if (ReplayHistory* history = self.get()) history->WatchReplay(dto);
        });
      }
    }
  }
}

void ReplayHistory::WatchReplay(const ReplayDto& dto) {
  // Checked before the download, so a run that cannot be shown costs no request. The row itself is
  // still listed, with "Unknown" as its track.
  if (!TrackOf(dto.trackid())) {
    engine::Log::Error("Unknown track " + dto.trackid());
    return;
  }
  engine::Ref<ReplayHistory> self(this);
  ApiClient::DownloadReplays(dto.externalid(),
                             [self](std::shared_ptr<const ReplayDto> loaded) {
                               if (ReplayHistory* history = self.get(); history && loaded)
                                 history->OnReplayLoaded(*loaded);
                             },
                             {});
}

void ReplayHistory::OnReplayLoaded(const ReplayDto& dto) {
  // Several downloads can be under way after several clicks. The flag is set at the very end, so a
  // run that fails one of the checks below does not block the next.
  if (sceneRequested) return;
  engine::Log::Info("Replay data loaded");
  const Tracks::Track* track = TrackOf(dto.trackid());
  if (!track) {
    engine::Log::Error("Unknown track " + dto.trackid());
    return;
  }
  // Decoded into a local object first, so data that cannot be read leaves the session untouched.
  auto replay = std::make_shared<Replay>();
  try {
    replay->FromDto(dto);
  } catch (const std::exception& e) {
    engine::Log::Error("The replay {} cannot be read ({}): nothing to watch", dto.externalid(), e.what());
    return;
  }
  // The watch is a duel of its own: the previous duel's opponent, runs and recordings go, so the
  // watch neither plays a stale recording of the other role nor reaches the rematch path.
  DuelSession& session = DuelSession::Instance();
  session.playerLeads = dto.lead();
  session.ResetDuel();
  // This flag and the recording below are set after ResetDuel, which clears away the earlier
  // recordings.
  session.watchingReplay = true;
  // The run goes into the slot of the role it was driven in, matching playerLeads above.
  if (dto.lead()) {
    session.playerLeadReplay = std::move(replay);
  } else {
    session.playerTailReplay = std::move(replay);
  }
  watchFromHistory_ = true;
  engine::Log::Info("Loading scene " + track->SceneName());
  engine::SceneManager::LoadScene(track->scene.scenePath);
  sceneRequested = true;
}

void ReplayHistory::OnBackClicked() { engine::SceneManager::UnloadSceneAsync("ReplayHistory"); }

bool ReplayHistory::WatchingFromHistory() {
  // The static flag is cleared only in EndWatching, so it can stay set when a watch ends another
  // way. The session's flag then shows that no replay is being watched.
  return watchFromHistory_ && DuelSession::Instance().watchingReplay;
}

// Static because the list's component no longer exists while the track scene runs. The state is
// cleared before the load, so that "Initial" does not start with a watch still marked.
void ReplayHistory::EndWatching() {
  DuelSession& session = DuelSession::Instance();
  session.ResetDuel();
  session.watchingReplay = false;
  session.watchingOpponent = false;
  watchFromHistory_ = false;
  engine::SceneManager::LoadScene("Initial");
}

void RegisterReplayHistoryScene() {
  engine::SceneRegistry::Register("scenes/ReplayHistory.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui = screen::BuildCanvas("ReplayHistory");
    engine::GameObject& object = engine::GameObject::Create("ReplayHistory");
    ReplayHistory& history = object.AddComponent<ReplayHistory>();
    // A copy of the track list, so the rows and the later clicks look their tracks up in the same
    // data.
    history.tracks = std::make_shared<const Tracks>(Tracks::Get());
    history.rowPrefab = screen::LayoutPrefab(
        "ReplayHistoryRow", "row", [](engine::GameObject& row, const engine::UiLayoutObjects&) {
          // Player names are shown as typed, never as markup.
          if (engine::Transform* player = row.transform().Find("Player")) {
            if (engine::Text* text = player->gameObject().GetComponent<engine::Text>())
              text->richText = false;
          }
        });
    // Without a layout the component still exists but has no container, and OnReplaysFetched then
    // adds no rows.
    if (!ui.root()) return;
    if (engine::GameObject* view = ui.GetObject("scroll")) {
      // Cuts off the rows that reach beyond the visible area.
      view->AddComponent<engine::RectMask2D>();
      engine::ScrollRect& scroll = view->AddComponent<engine::ScrollRect>();
      scroll.horizontal = false;
      scroll.movementType = engine::ScrollRect::MovementType::Clamped;
      if (engine::GameObject* rows = ui.GetObject("scroll/rootPanel")) {
        history.rootPanel = &rows->transform();
        scroll.content = engine::RectTransform::Of(*rows);
        engine::VerticalLayoutGroup& column = rows->AddComponent<engine::VerticalLayoutGroup>();
        column.spacing = 8;
        column.childControlWidth = true;
        // Makes the container as tall as its rows together. The scroll range comes from that
        // height, so without it a long list could not be scrolled to its end.
        rows->AddComponent<engine::ContentSizeFitter>().verticalFit =
            engine::ContentSizeFitter::FitMode::PreferredSize;
      }
    }
    screen::Bind(ui.Get<engine::Button>("backButton"), history, &ReplayHistory::OnBackClicked);
  });
}

}  // namespace kolvex
