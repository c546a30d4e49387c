/*
 * Takes the player from a tutorial request into the race scene through a chain of asynchronous
 * steps. The opponent is fetched and checked, then its skin materials and replays are loaded, and
 * at last a routine loads the track scene. The steps hand data on through DuelSession rather than
 * through arguments, so their order matters. A step that cannot go on reports through Fail and
 * ends the chain, except for skin materials and shader warm-up, which the duel can do without.
 */
#include "frontend/tutorial_duel.h"

#include <chrono>
#include <optional>

#include "backend/api_client.h"
#include "core/format.h"
#include "core/skins.h"
#include "engine/log.h"
#include "engine/render/shader_variant_collection.h"
#include "engine/scene.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"
#include "race/track_loading.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex {

// Fills in only what was not set beforehand. WarmUpTrackShaders reads gameplaySettings without a
// null check and so depends on this having run; skins may stay null, which the later steps allow
// for.
void TutorialDuel::Awake() {
  if (!tracks) tracks = std::make_shared<Tracks>(Tracks::Get());
  if (!gameplaySettings) gameplaySettings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  if (!skins) skins = PresentationAssets::Current().skins;
}

void TutorialDuel::ShowMessage(int index) {
  if (showLoadingMessage) showLoadingMessage(index);
}

// Only reports the error. It does not stop the caller, so a step that has more code after this
// call must return by itself.
void TutorialDuel::Fail(const std::string& why) {
  if (onError) onError(why);
}

void TutorialDuel::StartTutorial() {
  // The player chases in the first race of the tutorial duel (the role is kept by ResetDuel).
  DuelSession::Instance().playerLeads = false;
  engine::Ref<TutorialDuel> self(this);
  ApiClient::GetOpponent(
      kTourId,
      [self](const OpponentDto& opponent) {
        // The reply can arrive after the component is gone; the Ref is then empty and the reply is
        // dropped.
        if (self) self->OnTutorialOpponentLoaded(opponent);
      },
      [self](const std::string& error) {
        if (self) self->Fail(error);
      });
}

void TutorialDuel::OnTutorialOpponentLoaded(const OpponentDto& opponent) {
  engine::Log::Info("Loaded opponent " + opponent.playername());
  // A duel the race could not run is not started: no car to show, or a run missing.
  if (!opponent.has_car()) {
    Fail("the opponent " + opponent.playername() + " has no car");
    return;
  }
  if (opponent.leadreplay().empty() || opponent.tailreplay().empty()) {
    Fail("the opponent " + opponent.playername() + " has fewer than two runs");
    return;
  }
  DuelSession& session = DuelSession::Instance();
  // Runs after the checks, so a refused opponent does not reset the session, and before the new
  // values are stored, so it cannot clear them.
  session.ResetDuel();
  // A copy is kept because the later steps read the opponent from the session after this
  // callback's reference has ended.
  session.opponent = std::make_shared<const OpponentDto>(opponent);

  MatchStartedDto match;
  match.set_opponentleadreplayid(opponent.leadreplay());
  match.set_opponentchasereplayid(opponent.tailreplay());
  match.set_tourid(kTourId);
  ApiClient::ReportRaceStarted(match);

  session.trackRecord = opponent.playertrackrecord();
  // A skin id outside the catalogue gives skin 0 (logged).
  session.opponentSkin = skins ? skins->EntryFor(opponent.car().selectedskin(), "the tutorial opponent's car") : nullptr;
  // With no skin to load there is no callback to wait for, so the next step is called directly.
  if (!session.opponentSkin) {
    OnOpponentSkinLoaded();
    return;
  }
  engine::Ref<TutorialDuel> self(this);
  // Loaded or not, the road goes on (a failed skin leaves the car in its own look).
  auto next = [self] {
    if (self) self->OnOpponentSkinLoaded();
  };
  session.opponentSkin->LoadMaterials(next, next);
}

void TutorialDuel::OnOpponentSkinLoaded() {
  engine::Log::Info("OnOpponentSkinLoaded");
  // Holding the shared pointer keeps the opponent alive here even if the session's own is
  // replaced.
  const std::shared_ptr<const OpponentDto> opponent = DuelSession::Instance().opponent;
  if (!opponent) {
    Fail("no opponent");
    return;
  }
  // An empty id means there is no best run of the player to fetch, and is passed on as no value.
  const std::optional<std::string> best =
      opponent->playerbestreplay().empty() ? std::nullopt : std::optional<std::string>(opponent->playerbestreplay());
  engine::Ref<TutorialDuel> self(this);
  ApiClient::DownloadReplays(
      opponent->leadreplay(), opponent->tailreplay(), best,
      [self](std::shared_ptr<const ReplayDto>) {
        if (self) self->OnTutorialReplayLoaded();
      },
      [self](const std::string& error) {
        if (self) self->Fail(error);
      });
}

void TutorialDuel::OnTutorialReplayLoaded() {
  const DuelSession& session = DuelSession::Instance();
  if (!session.opponentLeadReplayDto() || !session.opponentTailReplayDto()) {
    Fail("the opponent's two runs did not both arrive");
    return;
  }
  StartRoutine(LoadTutorialTrack());
}

// Returns false when the warm-up was skipped or its collection did not load. That is no error:
// LoadTutorialTrack ignores the result and loads the track anyway.
bool TutorialDuel::WarmUpTrackShaders(const std::string& key) {
  const Tracks::Track* track = tracks ? tracks->Find(key) : nullptr;
  if (!track || track->shaderVariantCollection.empty()) return false;
  const std::shared_ptr<platform::Device> device = platform::Services::device();
  // The limit itself counts as too little memory: with lowLevelRam at 3000, a device reporting
  // 3000 skips the warm-up and one reporting 3001 does it.
  if (!device || device->systemMemorySize() <= gameplaySettings->lowLevelRam) return false;
  ShowMessage(kWarmingShadersMessage);
  const auto started = std::chrono::steady_clock::now();
  warmedShaders = engine::ShaderVariantCollection::Load(track->shaderVariantCollection);
  if (!warmedShaders) return false;
  warmedShaders->WarmUp();
  const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
  engine::Log::Info(Format("Shaders loading time {0}", seconds));
  return true;
}

engine::Routine TutorialDuel::LoadTutorialTrack() {
  // Gives up one frame first, so the heavy work below does not run inside the replay callback.
  co_await engine::NextFrame();
  const std::shared_ptr<const ReplayDto> lead = DuelSession::Instance().opponentLeadReplayDto();
  // The opponent's lead run decides which track is loaded.
  const std::string key = lead ? lead->trackid() : std::string();
  // Points into `tracks`, which must stay unchanged while the routine waits, since the scene path
  // is read again after the loop.
  const Tracks::Track* track = tracks ? tracks->Find(key) : nullptr;
  if (!track || !track->hasScene()) {
    Fail("no track scene for the key \"" + key + "\"");
    co_return;
  }
  TrackLoading::activeTrackSceneNumber = key;
  WarmUpTrackShaders(key);
  ShowMessage(kLoadingTrackMessage);

  loadOperation = engine::SceneManager::LoadSceneAsync(track->scene.scenePath);
  // Holds the new scene back until the loop below releases it, so the analytics event goes out
  // before activation.
  loadOperation->allowSceneActivation = false;
  // The waits hold a plain pointer: the compiler's co_await temporaries must own nothing.
  engine::AsyncOperation* operation = loadOperation.get();
  while (!operation->isDone()) {
    // At a progress of 0.85 the loop waits another frame; from 0.9 on it releases the scene. The
    // second condition lets this block run once per load.
    if (operation->progress() >= 0.9f && !operation->allowSceneActivation) {
      // The flag is a member, so a second run of the routine on this component does not send the
      // event again.
      if (!trackLoadedSent) {
        trackLoadedSent = true;
        platform::Services::analytics()->Send(kTrackLoadedEvent);
      }
      operation->allowSceneActivation = true;
    }
    co_await engine::NextFrame();
  }
  // Being done does not mean having loaded, so the outcome is checked separately after the loop.
  if (!operation->succeeded()) Fail("the track scene " + track->scene.scenePath + " did not load");
}

}  // namespace kolvex
