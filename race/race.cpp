/*
 * Builds each race of a duel from scratch and tears the previous one down. The first Update calls
 * Reset, which destroys the old cars, picks markers and the opponent's run, then creates the
 * player's car, the opponent and the ghost; each step reads what the earlier ones stored. From
 * then on Update only steps the alphas, while the race timer's events lead through ScheduleEnd to
 * EndRaceAfterLinger, which finishes the duel after its second race and calls Reset again unless
 * the tour is completed. DuelSession carries roles, recordings and results across resets.
 */
#include "race/race.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/track.h"
#include "core/tracks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/race_timer.h"
#include "race/replay_recorder.h"
#include "race/track_loading.h"
#include "race/track_markers.h"
#include "race/tutorial_controller.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_visual_effects.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/tire_particles_shuriken.h"
#include "vehicle/presentation/tire_particles_vfx_graph.h"
#include "vehicle/tilt_car.h"
#include "vehicle/tilt_simulation.h"

namespace kolvex {

namespace {

// The first two names only appear in log messages, since those markers are found through their
// types. The two preview names also select the marker in PreviewMarker.
constexpr const char* kHeadMarker = "StartPosition1";
constexpr const char* kTailMarker = "StartPosition2";
constexpr const char* kPlayerPreviewMarker = "OffroadCarStartPosition1";
constexpr const char* kOpponentPreviewMarker = "OffroadCarStartPosition2";

std::string StoredPlayerName() {
  return StoredSettings::GetString(keys::kPlayerName, defaults::kReplayPlayerName);
}

IStartPosition* HeadMarker() { return StartPosition1::Current(); }
IStartPosition* TailMarker() { return StartPosition2::Current(); }

engine::Component* PreviewMarker(const std::string& name) {
  if (name == kPlayerPreviewMarker) return OffroadCarStartPosition1::Current();
  // Any name other than kPlayerPreviewMarker ends here, so a further marker name needs a branch of
  // its own.
  return OffroadCarStartPosition2::Current();
}

// Destroys the whole game object, not just the movement component, and empties the caller's
// reference so that later null checks see no car.
void DestroyCar(engine::Ref<CarMovement>& car) {
  if (CarMovement* c = car.get()) engine::Destroy(c->gameObject());
  car.reset();
}

}  // namespace

// ------------------------------------------------------------------------------------ lifecycle

void Race::OnSingletonAwake() {
  engine::Log::Info("Race awake");
  if (renderCamera) RenderCameraPass();
}

void Race::RenderCameraPass() {
  // One frame drawn early so the first race frame does not pay for preparing every material.
  engine::Camera& camera = *renderCamera;
  camera.SetEnabled(true);
  // The lower bound of 1 keeps the texture size valid when the screen reports no width or height.
  auto texture = engine::RenderTexture::Create(std::max(1, engine::Screen::width()),
                                               std::max(1, engine::Screen::height()), 32,
                                               engine::RenderTextureFormat::ARGB32);
  texture->anisoLevel = 2;
  texture->antiAliasing = 2;
  // Both the active texture and the camera's own target are remembered, because the temporary
  // texture is released below and neither may keep pointing at it.
  const std::shared_ptr<engine::RenderTexture> previous = engine::RenderTexture::active();
  const std::shared_ptr<engine::RenderTexture> previousTarget = camera.targetTexture();
  camera.SetTargetTexture(texture);
  camera.Render();
  camera.SetTargetTexture(previousTarget);
  engine::RenderTexture::SetActive(previous);
  texture->Release();
  camera.SetEnabled(false);
  engine::Log::Info("Render camera done");
}

void Race::Start() {
  gameMode = StoredSettings::GetGameMode();
  // Decided once, here. A template assigned later leaves Update idle and the timer events
  // unsubscribed, although a direct call of Reset would then set up a race.
  passive_ = !carPrefab;
  if (passive_) return;
  if (RaceTimer* timer = RaceTimer::Latest()) {
    timerSubscriptions_ += timer->OnRaceEnd.Subscribe([this] { HandleRaceEnd(); });
    timerSubscriptions_ += timer->OnStoppageTimeEnd.Subscribe([this] { HandleStoppageTimeEnd(); });
    timerSubscriptions_ += timer->OnOpponentRaceEnd.Subscribe([this] { HandleOpponentRaceEnd(); });
  } else {
    engine::Log::Error("Race: no race timer in the scene");
  }
}

void Race::OnSingletonDestroy() {
  // The subscribed handlers capture this object, so they have to be dropped before it goes away.
  timerSubscriptions_.Clear();
  offtrackSubscription_ = {};
}

void Race::Update() {
  if (passive_) return;
  // Nothing in this class clears isSetUp again, so this branch covers the first set-up only; later
  // ones come from explicit calls of Reset.
  if (!isSetUp) {
    Reset();
    return;
  }
  // While a replay is watched the opponent keeps the alpha that SetupOpponent gave it, which is 1
  // in that case. The ghost below is stepped either way.
  if (opponentReplay && !DuelSession::Instance().watchingReplay && opponentCarVisuals) {
    opponentCarVisuals->SetAlpha(StepOpponentAlpha());
  }
  if (ghostCar && ghostCarVisuals) ghostCarVisuals->SetAlpha(StepGhostAlpha());
}

// ---------------------------------------------------------------------------------------- reset

void Race::Reset() {
  engine::Log::Info("Race reset");
  if (!carPrefab) {
    engine::Log::Error("Race reset without a car template: nothing to set up");
    return;
  }
  DuelSession& duel = DuelSession::Instance();
  // Race 2 takes the other role; a watched replay keeps the role it shows.
  if (IsServer() && isSetUp && duel.playerLeads == duel.playerLeadsFirst && !duel.watchingReplay) {
    // The very first set-up keeps the roles because isSetUp is still false. With playerLeadsFirst
    // true, the next Reset turns playerLeads to false; from then on the two differ, so a further
    // Reset does not swap the roles back.
    duel.playerLeads = !duel.playerLeads;
  }

  // An OutroSettling routine still waiting would otherwise find the new cars in the same members
  // and stop their physics as soon as their wheels touch the ground.
  StopAllRoutines();
  if (carVisualEffects) carVisualEffects->Clear();
  if (opponentCarVisualEffects) opponentCarVisualEffects->Clear();

  DestroyCars();

  // Has to be fetched before CreatePlayerCar, which hands this run to the car.
  if (duel.watchingReplay) playerReplay = duel.GetCurrentPlayerReplay();

  ChooseMarkersAndOpponentRun();

  CreatePlayerCar();

  if (opponentReplay && opponentStartPosition.get()) {
    SetupOpponent(opponentReplay);
  } else {
    if (opponentReplay) {
      engine::Log::Warning("{} not set for this track: racing without the opponent's car",
                           opponentMarkerName_);
      // Dropping the run keeps the rest consistent with a race without an opponent: the timer is
      // given a null run below and Update skips the opponent's fade.
      opponentReplay.reset();
    }
    // The rig and the effects object may still be active from an earlier race. CreateTiltTwin
    // switches a rig on again, and SetupOpponent does so for the effects.
    if (opponentTiltSimulation) opponentTiltSimulation->gameObject().SetActive(false);
    if (opponentCarVisualEffects) opponentCarVisualEffects->gameObject().SetActive(false);
  }
  engine::Log::Info("Opponent setup done");

  // The ghost drives the fastest of the player's own recordings of this duel and the downloaded
  // personal best. It needs the opponent's marker, since SetupGhost starts it there, and it must
  // follow the opponent's set-up because it takes over opponentTransform only when there is no
  // opponent car.
  if (IsServer() && settings && settings->enableGhostForServer) {
    const std::shared_ptr<const ReplayDto> best = duel.personalBestReplayDto();
    std::shared_ptr<const Replay> ghostRun =
        PlayableOr(PickFasterReplay(GetFasterOwnReplay(), best.get()), "personal best run");
    if (ghostRun && opponentStartPosition.get()) {
      SetupGhost(ghostRun);
    } else if (ghostTiltSimulation) {
      ghostTiltSimulation->gameObject().SetActive(false);
    }
  }

  // Set even when a marker was missing and no player car exists; otherwise Update would repeat the
  // whole set-up, and its log messages, every frame.
  isSetUp = true;
  fadeStarted = false;
  if (RaceTimer* timer = RaceTimer::Latest()) {
    // An intro of 5 resets the timer with 8; without a follow camera it is reset with 3.
    const float intro = followCamera ? followCamera->introDuration : 0.0f;
    timer->SetReplay(opponentReplay);
    timer->Reset(intro + 3.0f);
  }
  // Listeners find the cars, the markers and the timer ready. Before the tutorial has been seen,
  // the opponent car still holds its run at this point and is parked only afterwards.
  OnReset.Raise();
  engine::Log::Info("OnReset signalized");

  if (!TutorialController::TutorialSeen() && opponentCar) {
    // The tutorial hands the opponent its run at the start signal; until then the car stands
    // parked on its wheels. Nobody drives it: it must not take the player's input.
    opponentCar->replay.reset();
    // The control flag is cleared after this call so that nothing SetupForDriving does can
    // override it. The member opponentReplay keeps the run, so it remains available for handing to
    // the car later.
    opponentCar->SetupForDriving();
    opponentCar->isPlayerControlled = false;
  }
}

// Undoes everything that refers to a car before the car goes: effects let go of it, twins leave
// their rigs, references are emptied. Each part is tested separately, because a race may have
// lacked an opponent, a ghost or a preview marker.
void Race::DestroyCars() {
  if (car) {
    // The comparison leaves the effects alone when they are attached to a different car.
    if (carVisualEffects && carVisualEffects->Car() == car.get()) carVisualEffects->SetCar(nullptr);
    carAudio.reset();
    DestroyCar(car);
  }
  if (TiltCar* twin = tiltCar.get()) {
    // Unregister takes the twin itself, so it has to run before the twin's game object is
    // destroyed. The opponent's and the ghost's twins below follow the same order.
    if (tiltSimulation) tiltSimulation->Unregister(*twin);
    engine::Destroy(twin->gameObject());
    tiltCar.reset();
  }
  if (opponentCar) {
    if (opponentCarVisualEffects && opponentCarVisualEffects->Car() == opponentCar.get()) {
      opponentCarVisualEffects->SetCar(nullptr);
    }
    opponentCarAudio.reset();
    opponentCarVisuals.reset();
    DestroyCar(opponentCar);
  }
  if (TiltCar* twin = opponentTiltCar.get()) {
    if (opponentTiltSimulation) opponentTiltSimulation->Unregister(*twin);
    engine::Destroy(twin->gameObject());
    opponentTiltCar.reset();
  }
  if (ghostCar) {
    ghostCarVisuals.reset();
    ghostCarAudio.reset();
    DestroyCar(ghostCar);
  }
  if (TiltCar* twin = ghostTiltCar.get()) {
    if (ghostTiltSimulation) ghostTiltSimulation->Unregister(*twin);
    engine::Destroy(twin->gameObject());
    ghostTiltCar.reset();
  }
  playerCarVisuals.reset();
  opponentTransform.reset();
  // The subscription belongs to the player's car that was just destroyed; CreatePlayerCar makes a
  // new one where it is needed.
  offtrackSubscription_ = {};
}

std::string Race::ActiveTrackKey() const { return TrackLoading::ActiveTrackKey(); }

std::shared_ptr<const Replay> Race::PlayableOr(std::shared_ptr<const Replay> run,
                                              const std::string& what) {
  // An absent run is a normal case and passes through without a log entry; only a run that exists
  // but reports a playback problem is logged as an error.
  if (!run) return nullptr;
  if (std::optional<std::string> problem = run->PlaybackProblem()) {
    engine::Log::Error("The {} cannot be played ({}): racing without it", what, *problem);
    return nullptr;
  }
  return run;
}

// A run named by opponentReplayId takes precedence, and if it is unplayable there is no fallback
// to the track's best run. Finding and reading both happen inside the try block, so a
// std::exception from either ends in a race without an opponent instead of an aborted Reset.
std::shared_ptr<const Replay> Race::LoadLocalOpponentRun() const {
  try {
    if (!opponentReplayId.empty()) {
      return PlayableOr(std::make_shared<const Replay>(ReplayRecorder::Find(opponentReplayId)),
                        "stored run " + opponentReplayId);
    }
    const std::string key = ActiveTrackKey();
    if (key.empty()) {
      engine::Log::Warning("The active scene is not in the track list: no stored run to race");
      return nullptr;
    }
    std::optional<Replay> best = ReplayRecorder::FindBestRun(key);
    if (!best) return nullptr;
    return PlayableOr(std::make_shared<const Replay>(std::move(*best)), "best stored run of track " + key);
  } catch (const std::exception& e) {
    engine::Log::Error("The stored run cannot be read ({}): racing without it", e.what());
    return nullptr;
  }
}

std::shared_ptr<const Replay> Race::LoadServerOpponentRun() const {
  const DuelSession& duel = DuelSession::Instance();
  // Both of the opponent's recordings must be present, even though just the one for the current
  // role is raced.
  if (!duel.opponentLeadReplayDto() || !duel.opponentTailReplayDto()) return nullptr;
  const std::shared_ptr<const ReplayDto> dto = duel.GetCurrentOpponentReplayDto();
  if (!dto) return nullptr;
  try {
    auto run = std::make_shared<Replay>();
    run->FromDto(*dto);
    return PlayableOr(std::move(run), "opponent's run");
  } catch (const std::exception& e) {
    engine::Log::Error("The opponent's run cannot be read ({}): racing without it", e.what());
    return nullptr;
  }
}

void Race::ChooseMarkersAndOpponentRun() {
  const DuelSession& duel = DuelSession::Instance();
  opponentReplay.reset();
  if (IsLocal()) {
    opponentReplay = LoadLocalOpponentRun();
    // The stored choice moves only the player's marker. The local opponent starts at the head
    // marker in either case, so a leading player shares the place with it, and currentRoundOrder
    // stays true.
    const bool lead = StoredSettings::GetLead();
    startPosition = lead ? HeadMarker() : TailMarker();
    startMarkerName_ = lead ? kHeadMarker : kTailMarker;
    opponentStartPosition = HeadMarker();
    opponentMarkerName_ = kHeadMarker;
    currentRoundOrder = true;
  } else {
    // Every mode other than "Local" takes its roles from the duel. The two cars get opposite
    // markers, and the names are set along with them so that a log message names the marker that
    // is really missing.
    currentRoundOrder = duel.playerLeads;
    startPosition = duel.playerLeads ? HeadMarker() : TailMarker();
    opponentStartPosition = duel.playerLeads ? TailMarker() : HeadMarker();
    startMarkerName_ = duel.playerLeads ? kHeadMarker : kTailMarker;
    opponentMarkerName_ = duel.playerLeads ? kTailMarker : kHeadMarker;
    opponentReplay = LoadServerOpponentRun();
  }
}

// Mirrors the mount to the other side of the car by negating its local x: 1.5 becomes -1.5, y and
// z stay. A second call on the same car would undo it, so it is made once, when the car is
// created.
void Race::MirrorIntroMount(CarVisuals& visuals) {
  if (engine::Transform* mount = visuals.cameraPositionIntro.get()) {
    engine::Vector3 p = mount->localPosition();
    p.x = -p.x;
    mount->SetLocalPosition(p);
  }
}

void Race::CreatePlayerCar() {
  IStartPosition* start = startPosition.get();
  if (!start) {
    // Reset carries on after this return, so code that uses car has to cope with it being empty.
    engine::Log::Error("{} not set for this track: racing without the player's car",
                       startMarkerName_);
    return;
  }
  DuelSession& duel = DuelSession::Instance();
  CarMovement& c = CarFactory::Create(*carPrefab, start->Position(), start->Rotation(), "Car");
  car = c;

  // A watched run that cannot be played is logged by PlayableOr, and the car is then set up for
  // driving instead.
  if (duel.watchingReplay && PlayableOr(playerReplay, "watched run")) {
    c.SetupForReplay(playerReplay, false);
  } else {
    c.SetupForDriving();
    if (IsServer()) {
      const std::shared_ptr<const UserDto> user = duel.user();
      // The server's index is checked before use. With two cars in the list 0 and 1 are accepted,
      // while -1 or 2 leave the car with the stats it was built with.
      if (user && user->selectedcar() >= 0 && user->selectedcar() < user->cardto_size() && c.carStats) {
        const CarDto& stats = user->cardto(user->selectedcar());
        c.carStats->acceleration = stats.acceleration();
        c.carStats->grip = stats.grip();
        c.carStats->topSpeed = stats.topspeed();
      }
      // Only a driven car in server mode is put back after too long off the track; a watched car
      // and local races get no such subscription.
      offtrackSubscription_ = c.OnMaxOfftrackTime.Subscribe([this] { HandleMaxOfftrackTime(); });
    } else if (IsLocal()) {
      if (const Track* track = Track::Latest(); track && track->carStats && c.carStats) {
        *c.carStats = *track->carStats;
      }
    }
  }

  if (CarVisuals* visuals = c.GetComponent<CarVisuals>()) {
    playerCarVisuals = visuals;
    if (IsServer()) visuals->ApplySkin(duel.playerSkin.get());
    visuals->PlayerName = StoredPlayerName();
    // The overview camera position belongs to the start marker, not to the car, so it has to be
    // passed on for each new car.
    visuals->cameraPositionOverview = start->CameraOverview();
    if (start->Flip()) MirrorIntroMount(*visuals);
  }
  if (carVisualEffects) carVisualEffects->SetCar(&c);

  if (CarAudio* audio = c.GetComponent<CarAudio>()) {
    carAudio = audio;
    audio->SetupForDriving();
  }

  if (TiltCar* twin = CreateTiltTwin(c, "OffroadCar", kPlayerPreviewMarker, tiltSimulation.get(),
                                     start, IsServer(), false)) {
    tiltCar = twin;
    if (playerCarVisuals) playerCarVisuals->tiltCar = twin;
  }
}

TiltCar* Race::CreateTiltTwin(CarMovement& real, const std::string& name, const std::string& marker,
                              TiltSimulation* simulation, IStartPosition* start, bool skin,
                              bool opponentSkin) {
  // The marker is looked up before anything is built, so a null result leaves no half-made twin
  // behind. Past this point carPrefab is dereferenced without a test; the callers have made sure
  // of it.
  engine::Component* place = PreviewMarker(marker);
  if (!place) {
    engine::Log::Warning("{} not set for this track: no off-road preview for {}", marker,
                         real.gameObject().name());
    return nullptr;
  }
  const DuelSession& duel = DuelSession::Instance();
  CarMovement& twinCar = CarFactory::Create(*carPrefab, place->transform().position(),
                                            place->transform().rotation(), name);
  twinCar.SetupForTilting(real);
  TiltCar& twin = twinCar.gameObject().AddComponent<TiltCar>();
  // The twin keeps a link to the car it previews; the callers add the link from that car's visuals
  // back to the twin.
  twin.realCar = real;
  if (CarVisuals* visuals = twinCar.GetComponent<CarVisuals>()) {
    visuals->SetupForTilting();
    if (skin) visuals->ApplySkin(opponentSkin ? duel.opponentSkin.get() : duel.playerSkin.get());
  }
  if (CarAudio* audio = twinCar.GetComponent<CarAudio>()) audio->SetupForOffroad();
  if (simulation) {
    // The rig may have been switched off by an earlier Reset, so it is activated before the twin
    // is registered.
    simulation->gameObject().SetActive(true);
    try {
      twin.groundHeight = simulation->Register(twin, start);
    } catch (const std::exception& e) {
      // A failed registration costs only the ground height: the twin stays in the scene and is
      // still returned.
      engine::Log::Error("{}: {}", name, e.what());
    }
  }
  return &twin;
}

// ------------------------------------------------------------------------------ opponent, ghost

void Race::SetupOpponent(std::shared_ptr<const Replay> run) {
  // This method is public, so it checks its own preconditions. It does not store the run in
  // opponentReplay; Update tests that member before fading the car, so a caller other than Reset
  // has to set it.
  IStartPosition* start = opponentStartPosition.get();
  if (!run || !start || !carPrefab) return;
  const DuelSession& duel = DuelSession::Instance();
  CarMovement& c = CarFactory::Create(*carPrefab, start->Position(), start->Rotation(), "OpponentCar");
  opponentCar = c;
  c.SetupForReplay(run, IsLocal());
  if (RaceTimer* timer = RaceTimer::Latest()) timer->SetReplay(run);

  if (CarVisuals* visuals = c.GetComponent<CarVisuals>()) {
    opponentCarVisuals = visuals;
    visuals->cameraPositionOverview = start->CameraOverview();
    visuals->PlayerName = IsLocal() ? StoredPlayerName()
                                    : (duel.opponent ? duel.opponent->playername() : std::string());
    if (IsLocal()) {
      visuals->SetUpAsGhost();
    } else {
      visuals->ApplySkin(duel.opponentSkin.get());
    }
    // The target alpha is applied at once, so a new car does not fade in from its template's
    // value. GetOpponentTargetAlpha reads opponentCar, which is why that member is assigned before
    // this point.
    visuals->SetAlpha(GetOpponentTargetAlpha());
    if (start->Flip()) MirrorIntroMount(*visuals);
  }

  if (IsLocal() || !currentRoundOrder) {
    if (opponentCarVisualEffects) {
      opponentCarVisualEffects->gameObject().SetActive(true);
      opponentCarVisualEffects->SetCar(&c);
    }
  } else {
    // A leading player in server mode gets an opponent whose target alpha is 0 while it runs, so
    // its particle emitters are removed rather than left visible behind an invisible car.
    DestroyOpponentComponents(c);
  }

  if (CarAudio* audio = c.GetComponent<CarAudio>()) {
    opponentCarAudio = audio;
    audio->SetupForReplay();
  }

  if (TiltCar* twin = CreateTiltTwin(c, "OpponentOffroadCar", kOpponentPreviewMarker,
                                     opponentTiltSimulation.get(), start, IsServer(), true)) {
    opponentTiltCar = twin;
    if (opponentCarVisuals) opponentCarVisuals->tiltCar = twin;
  }

  // Only a tailing player in server mode is given the opponent's collider. The player's car must
  // exist already, which holds because Reset creates it first.
  if (!IsLocal() && !currentRoundOrder && car) {
    car->SetOpponentCollider(c.bodyCollider.get());
  }
  opponentTransform = c.transform();
}

void Race::DestroyOpponentComponents(CarMovement& opponent) {
  // Each kind of component is collected into a list first and destroyed afterwards, so the
  // hierarchy does not change while it is being searched.
  std::vector<engine::ParticleSystem*> systems;
  opponent.gameObject().GetComponentsInChildren(systems, true);
  for (engine::ParticleSystem* s : systems) engine::Destroy(*s);
  std::vector<TireParticlesShuriken*> shuriken;
  opponent.gameObject().GetComponentsInChildren(shuriken, true);
  for (TireParticlesShuriken* s : shuriken) engine::Destroy(*s);
  std::vector<TireParticlesVFXGraph*> graphs;
  opponent.gameObject().GetComponentsInChildren(graphs, true);
  for (TireParticlesVFXGraph* g : graphs) engine::Destroy(*g);
}

void Race::SetupGhost(std::shared_ptr<const Replay> run) {
  // The ghost mixes the two markers: it starts at the opponent's, while its overview camera, its
  // mirroring and its off-road twin follow the player's. A missing player marker skips the camera
  // settings only.
  IStartPosition* start = opponentStartPosition.get();
  IStartPosition* playerStart = startPosition.get();
  if (!run || !start || !carPrefab) return;
  CarMovement& c = CarFactory::Create(*carPrefab, start->Position(), start->Rotation(), "PersonalBest");
  ghostCar = c;
  c.SetupForReplay(run, IsLocal());

  if (CarVisuals* visuals = c.GetComponent<CarVisuals>()) {
    ghostCarVisuals = visuals;
    if (playerStart) visuals->cameraPositionOverview = playerStart->CameraOverview();
    visuals->PlayerName = StoredPlayerName();
    visuals->SetUpAsGhost();
    visuals->SetAlpha(GetGhostTargetAlpha());
    if (playerStart && playerStart->Flip()) MirrorIntroMount(*visuals);
  }
  if (CarAudio* audio = c.GetComponent<CarAudio>()) {
    ghostCarAudio = audio;
    audio->SetupForReplay();
  }
  if (TiltCar* twin = CreateTiltTwin(c, "PlayerRecordOffroadCar", kPlayerPreviewMarker,
                                     ghostTiltSimulation.get(), playerStart, false, false)) {
    ghostTiltCar = twin;
    if (ghostCarVisuals) ghostCarVisuals->tiltCar = twin;
  }
  // The opponent's transform has priority, so this depends on SetupOpponent having run before.
  if (!opponentCar) opponentTransform = c.transform();
}

std::shared_ptr<const Replay> Race::GetFasterOwnReplay() {
  const DuelSession& duel = DuelSession::Instance();
  const std::shared_ptr<const Replay>& lead = duel.playerLeadReplay;
  const std::shared_ptr<const Replay>& tail = duel.playerTailReplay;
  if (lead && tail) return lead->time < tail->time ? lead : tail;
  // With one recording missing the other is returned, and with both missing the result is null.
  return lead ? lead : tail;
}

std::shared_ptr<const Replay> Race::PickFasterReplay(std::shared_ptr<const Replay> run,
                                                     const ReplayDto* dto) {
  // Dereferences dto, so it may only be called when dto is not null. A run that cannot be read
  // gives null instead of an exception.
  auto fromDto = [dto]() -> std::shared_ptr<const Replay> {
    try {
      auto r = std::make_shared<Replay>();
      r->FromDto(*dto);
      return r;
    } catch (const std::exception& e) {
      engine::Log::Error("The personal best run cannot be read: {}", e.what());
      return nullptr;
    }
  };
  if (run && dto) {
    // The downloaded run is decoded only if it is strictly faster. Against an own run of 62.0, a
    // lap time of 61.5 is decoded and chosen, while 62.0 keeps the own run. If decoding fails, the
    // own run is used although it is slower.
    if (dto->laptime() < run->time) {
      std::shared_ptr<const Replay> r = fromDto();
      return r ? r : run;
    }
    return run;
  }
  if (dto) return fromDto();
  return run;
}

// ------------------------------------------------------------------------------------ visibility

float Race::GetOpponentTargetAlpha() {
  const DuelSession& duel = DuelSession::Instance();
  // This flag is sticky: once a result has been seen nothing in this class clears it, so the
  // opponent stays fully visible in server mode.
  if (IsServer() && duel.duelResult) opponentRevealed = true;
  if ((IsServer() && opponentRevealed) || duel.watchingReplay) return 1.0f;
  const RaceTimer* timer = RaceTimer::Latest();
  const bool started = timer && timer->raceStarted;
  if (!IsLocal()) {
    if (currentRoundOrder) {
      // For a leading player the opponent is fully hidden only while it is running. Before the
      // start, and again after its finish, it gets the configured faint alpha.
      const bool opponentRunning = started && timer->opponentInProgress;
      return opponentRunning ? 0.0f : settings->opponentInvisibleAlpha;
    }
    // A tailing player sees the opponent at full alpha, except while the cars overlap, when the
    // separate overlap alpha applies.
    return opponentCar && opponentCar->OverlappingOpponent() ? settings->overlapOpponentAlpha : 1.0f;
  }
  if (!car || !opponentCar) return 0.0f;
  // In local mode alpha grows with distance, so a car right on top of the player's does not block
  // the view. With distances 5 to 25 and a minimum alpha of 0.2, a gap of 15 is halfway and gives
  // 0.2 + 0.8 * 0.5 = 0.6; a gap below 5 gives 0.
  const float d = engine::Distance(car->transform().position(), opponentCar->transform().position());
  if (d < settings->opponentMinDistance || !started || !opponentCar->replay) return 0.0f;
  return settings->opponentMinAlpha +
         (1.0f - settings->opponentMinAlpha) *
             engine::InverseLerp(settings->opponentMinDistance, settings->opponentMaxDistance, d);
}

float Race::StepOpponentAlpha() {
  const float current = opponentCarVisuals ? opponentCarVisuals->alpha() : 0.0f;
  // The target may jump, for instance from 0 to the minimum alpha; limiting the change per frame
  // turns the jump into a fade.
  float a = engine::MoveTowards(current, GetOpponentTargetAlpha(),
                                settings->carAlphaChangeSpeed * engine::Time::deltaTime());
  const RaceTimer* timer = RaceTimer::Latest();
  const bool seen = TutorialController::TutorialSeen();
  // The fade before the start concerns only a leading player in server mode. Its moment comes from
  // the timer once the tutorial has been seen, and from the tutorial controller until then.
  const bool fade = IsServer() && currentRoundOrder && timer && !timer->raceStarted &&
                    ((timer->currentTime >= settings->carAlphaFadeDurationStart && seen) ||
                     (!seen && TutorialController::FadeOutOpponent()));
  if (fade) {
    // Starts again from current, not from a, so this step replaces the normal one instead of
    // adding to it. Unscaled time keeps the fade moving while the game's time is slowed or
    // stopped. At speed 2 and a frame of 0.02 the alpha falls by 0.04.
    a = engine::MoveTowards(current, 0.0f,
                            settings->carAlphaFadeSpeed * engine::Time::unscaledDeltaTime());
    // The start event comes once per race, since Reset clears the flag. The finish event is tested
    // against the alpha from before this step and is raised in every frame that finds it near 0
    // while the fade condition holds, so listeners must accept repeats.
    if (!fadeStarted) {
      fadeStarted = true;
      OnOpponentFadeStarted.Raise();
    } else if (engine::Approximately(current, 0.0f)) {
      OnOpponentFadeFinished.Raise();
    }
  }
  return a;
}

float Race::GetGhostTargetAlpha() const {
  if (!car || !ghostCar) return 0.0f;
  const engine::Vector3 ghost = ghostCar->transform().position();
  float d = engine::Distance(car->transform().position(), ghost);
  // The ghost yields to whichever car is nearer, but an opponent that is itself barely visible
  // does not count.
  if (opponentCar && opponentCarVisuals && opponentCarVisuals->alpha() > settings->opponentMinAlpha) {
    d = std::min(d, engine::Distance(opponentCar->transform().position(), ghost));
  }
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer || !timer->raceStarted || d < settings->ghostMinDistance ||
      d > settings->ghostMaxDistanceToShow || !ghostCar->replay) {
    // Distance 0 stands for hidden, as InverseLerp then returns 0. With ghostMaxDistance 20, a
    // nearest car 10 away gives 0.5. A ghost closer than the minimum, or farther than the limit
    // for showing it, ends up at 0.
    d = 0;
  }
  return engine::InverseLerp(0.0f, settings->ghostMaxDistance, d);
}

float Race::StepGhostAlpha() const {
  const float current = ghostCarVisuals ? ghostCarVisuals->alpha() : 0.0f;
  return engine::MoveTowards(current, GetGhostTargetAlpha(),
                             settings->carAlphaChangeSpeed * engine::Time::deltaTime());
}

// ------------------------------------------------------------------------------------- race end

void Race::LogSurfaceReport() const {
  const CarMovement* c = car.get();
  if (!c) return;
  engine::Log::Info("Surface report start");
  float total = 0;
  // The sum has to be complete before any share can be computed: 300 and 100 give a total of 400
  // and shares of 75% and 25%. A total of 0 reports 0% and avoids the division.
  for (const auto& [name, metres] : c->surfaceDistances) total += metres;
  for (const auto& [name, metres] : c->surfaceDistances) {
    const float share = total > 0 ? 100.0f * metres / total : 0.0f;
    engine::Log::Info("Surface report {}: {}%", name, share);
  }
}

void Race::HandleRaceEnd() {
  // The surface tally is a development aid: it is kept, and reported, only when switched on.
  if (CarMovement::trackSurfaceDistances) LogSurfaceReport();
  const RaceTimer* timer = RaceTimer::Latest();
  // Without an opponent run nobody else is coming: the end need not wait for the stoppage time.
  const bool opponentDone = !timer || !timer->OpponentStillComing();
  // Local races and watched replays never schedule an end from here. A missing timer counts as an
  // opponent who is done.
  if (!IsLocal() && !DuelSession::Instance().watchingReplay && opponentDone) ScheduleEnd();
}

void Race::HandleOpponentRaceEnd() {
  const RaceTimer* timer = RaceTimer::Latest();
  // Counterpart of the test in HandleRaceEnd: whichever car finishes last schedules the end, and
  // the earlier event does nothing.
  const bool playerDone = !timer || !timer->inProgress;
  if (!IsLocal() && !DuelSession::Instance().watchingReplay && playerDone) ScheduleEnd();
}

void Race::HandleStoppageTimeEnd() {
  DuelSession& duel = DuelSession::Instance();
  if (IsLocal() || duel.watchingReplay) return;
  const RaceTimer* timer = RaceTimer::Latest();
  if (timer && timer->RaceEnded()) {
    // The opponent ran out of time: its run gets the player's time plus the stoppage time.
    const ReplayRecorder* recorder = ReplayRecorder::Latest();
    const std::shared_ptr<const Replay> saved = recorder ? recorder->savedReplay : nullptr;
    if (saved) {
      // A saved time of 62.5 with a stoppage time of 10 records 72.5 for the opponent. This
      // happens before the end is scheduled, so the value is in the duel when FinishDuel runs.
      duel.SetCurrentOpponentLapTime(saved->time + settings->stoppageTime);
    } else {
      engine::Log::Warning("Stoppage time over without the player's saved run");
    }
    if (opponentCar) {
      // The run is taken off the car before it changes to driving, so the recording no longer
      // moves it during the linger.
      opponentCar->replay.reset();
      opponentCar->SetupForDriving();
    }
  }
  ScheduleEnd();
}

void Race::ScheduleEnd() {
  // Several timer events can ask for the end of the same race; the first one fixes the moment and
  // the others are ignored.
  if (lingerPending) return;
  lingerPending = true;
  Invoke("EndRaceAfterLinger", settings->raceLingerTime, [this] { EndRaceAfterLinger(); });
}

void Race::EndRaceAfterLinger() {
  DuelSession& duel = DuelSession::Instance();
  if (duel.IsSecondRace()) duel.FinishDuel(settings->stoppageTime);
  // The tour state is read after FinishDuel, so a change made by that call decides whether another
  // race is set up.
  if (duel.tourState != TourSelectionState::Completed) Reset();
  // Cleared last, so a request for an end that arrives during Reset is still ignored.
  lingerPending = false;
}

void Race::HandleMaxOfftrackTime() {
  const RaceTimer* timer = RaceTimer::Latest();
  // Time spent off the track before the start or after the finish has no effect, since the timer
  // is not in progress then.
  if (!timer || !timer->inProgress || !car) return;
  car->SoftReset(timer->lastCompletedCheckpoint.get(), false);
}

// ------------------------------------------------------------------------------- watching, outro

void Race::SwapGhostAndMainCar() {
  if (!opponentCar) return;
  // Only the cars and their visuals change places; audio, effects and off-road twins keep their
  // members. The timer, opponentTransform and the camera are updated after the swap because they
  // must follow the cars in their new roles.
  std::swap(car, opponentCar);
  std::swap(playerCarVisuals, opponentCarVisuals);
  if (RaceTimer* timer = RaceTimer::Latest()) timer->SetReplay(opponentCar->replay);
  opponentTransform = opponentCar->transform();
  if (followCamera) followCamera->SetTarget(car.get());
}

void Race::MoveToOutroPosition() {
  const DuelSession& duel = DuelSession::Instance();
  OutroPositionWinner* winner = OutroPositionWinner::Current();
  OutroPositionLooser* loser = OutroPositionLooser::Current();
  // It is all or nothing: without both markers and a result neither car is moved and no settling
  // starts.
  if (!winner || !loser || !duel.duelResult) {
    engine::Log::Info("Outro positions not set for this track");
    return;
  }
  // Every outcome other than PlayerWon puts the player on the loser's marker and turns the camera
  // to the opponent.
  const bool playerWon = duel.duelResult->outcome == DuelOutcome::PlayerWon;
  auto place = [](CarMovement* c, const engine::Vector3& p, const engine::Quaternion& r) {
    if (c) c->transform().SetPositionAndRotation(p, r);
  };
  if (playerWon) {
    place(car.get(), winner->Position(), winner->Rotation());
    place(opponentCar.get(), loser->Position(), loser->Rotation());
  } else {
    place(car.get(), loser->Position(), loser->Rotation());
    place(opponentCar.get(), winner->Position(), winner->Rotation());
    if (followCamera && opponentCar) followCamera->SetTarget(opponentCar.get());
  }
  if (followCamera && playerCarVisuals && playerCarVisuals->cameraPositionIntro) {
    // Read after the cars have been placed, because the mount moves with the car. The camera is
    // set straight to it, and so is its separate camera transform if there is one.
    const engine::Vector3 mount = playerCarVisuals->cameraPositionIntro->position();
    followCamera->transform().SetPosition(mount);
    if (followCamera->followCameraTransform) followCamera->followCameraTransform->SetPosition(mount);
  }
  StartRoutine(OutroSettling());
}

engine::Routine Race::OutroSettling() {
  // Wheel contacts read in the same frame as the move could still describe the old place, so the
  // first test waits a frame.
  co_await engine::NextFrame();
  auto allGrounded = [this] {
    // An absent car counts as settled. A car that never gets four wheels down keeps the loop
    // waiting until Reset stops the routine.
    const bool playerDown = !car || car->groundedWheels >= 4;
    const bool opponentDown = !opponentCar || opponentCar->groundedWheels >= 4;
    return playerDown && opponentDown;
  };
  while (!allGrounded()) co_await engine::NextFrame();
  co_await engine::NextFrame();
  // The cars are tested again because either may have gone while the routine was waiting.
  if (car) car->StopPhysics();
  if (opponentCar) opponentCar->StopPhysics();
}

}  // namespace kolvex
