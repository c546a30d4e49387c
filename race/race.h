#pragma once
// The controller of a track scene (one per scene, registered as Race::Latest()). It sets up each
// race of a duel: the player's car and the opponent's car at the start markers of the player's
// role, the opponent's recorded run driving the opponent car, the personal-best ghost, the three
// off-road preview cars on their tilt rigs; it sets how visible the opponent and the ghost are
// every frame, ends a race after a short linger and then starts the second race with swapped
// roles or leaves the scene to the results, and moves both cars onto the podium for the outro.
// In the "Local" game mode the player races a run stored in a local replay file instead.
//
// A Race without a car template (`carPrefab`) only holds the references the cars and their tools
// read (test beds and tools place their cars themselves): it sets nothing up and reacts to no
// race event.

#include <memory>
#include <string>

#include "core/component_singleton.h"
#include "core/gameplay_settings.h"
#include "core/stored_settings.h"
#include "engine/event.h"
#include "engine/math.h"
#include "race/replay.h"
#include "race/track_markers.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace kolvex {

struct CarAssets;
class CarAudio;
class CarMovement;
class CarVisualEffects;
class CarVisuals;
class FollowCamera;
class ReplayDto;
class TiltCar;
class TiltSimulation;
class Tracks;

class Race : public LightComponentSingleton<Race> {
 public:
  // ----- Cars, filled by Reset.
  engine::Ref<CarMovement> car;
  engine::Ref<CarMovement> opponentCar;
  engine::Ref<CarMovement> ghostCar;
  engine::Ref<TiltCar> tiltCar;
  engine::Ref<TiltCar> opponentTiltCar;
  engine::Ref<TiltCar> ghostTiltCar;
  engine::Ref<CarAudio> carAudio;
  engine::Ref<CarAudio> opponentCarAudio;
  // The ghost's sound, kept apart from the opponent's so that both can be reached (muted,
  // faded) while both cars drive.
  engine::Ref<CarAudio> ghostCarAudio;
  engine::Ref<CarVisuals> playerCarVisuals;
  engine::Ref<CarVisuals> opponentCarVisuals;
  engine::Ref<CarVisuals> ghostCarVisuals;

  // ----- From the scene.
  engine::Ref<CarVisualEffects> carVisualEffects;
  engine::Ref<CarVisualEffects> opponentCarVisualEffects;
  engine::Ref<TiltSimulation> tiltSimulation;
  engine::Ref<TiltSimulation> opponentTiltSimulation;
  engine::Ref<TiltSimulation> ghostTiltSimulation;
  // The car template: every car of the race is built from it by the car factory.
  std::shared_ptr<const CarAssets> carPrefab;
  std::shared_ptr<const Tracks> tracks;
  engine::Ref<FollowCamera> followCamera;
  engine::Ref<engine::Camera> renderCamera;
  std::shared_ptr<const GameplaySettings> settings;

  // ----- Run-time state.
  // "Server" or "Local", read once from the stored settings when the scene starts.
  std::string gameMode;
  // The player is Head in this race (always in Local mode).
  bool currentRoundOrder = true;
  // Local mode: the file name of the stored run to race; empty: the track's best stored run.
  std::string opponentReplayId;
  // The player's recording being watched, when a stored replay is watched.
  std::shared_ptr<const Replay> playerReplay;
  // The run that drives the opponent car; none when there is no opponent.
  std::shared_ptr<const Replay> opponentReplay;
  // The opponent car's transform (the ghost's when there is no opponent).
  engine::Ref<engine::Transform> opponentTransform;
  bool isSetUp = false;
  bool fadeStarted = false;
  bool lingerPending = false;
  bool opponentRevealed = false;

  // The start markers of the player and of the opponent; none on a track that lacks them.
  engine::Ref<IStartPosition> startPosition;
  engine::Ref<IStartPosition> opponentStartPosition;

  // Raised at the end of every Reset.
  engine::Event<> OnReset;
  engine::Event<> OnOpponentFadeStarted;
  engine::Event<> OnOpponentFadeFinished;

  // ----- Operations.
  // Sets up a race: the first frame of the scene, the end of the linger after a race, the HUD's
  // reset and watch-next buttons.
  void Reset();
  void SetupOpponent(std::shared_ptr<const Replay> run);
  void SetupGhost(std::shared_ptr<const Replay> run);
  // While watching: the player car and the opponent car exchange roles.
  void SwapGhostAndMainCar();
  // Both cars onto the podium markers, then they settle and their physics stops.
  void MoveToOutroPosition();
  void EndRaceAfterLinger();

  // The faster of the player's two recordings of this duel (the Tail one on a tie).
  static std::shared_ptr<const Replay> GetFasterOwnReplay();
  // The faster of a run and a downloaded run, either of which may be absent.
  static std::shared_ptr<const Replay> PickFasterReplay(std::shared_ptr<const Replay> run,
                                                        const ReplayDto* dto);
  float GetOpponentTargetAlpha();
  float GetGhostTargetAlpha() const;
  float StepOpponentAlpha();
  float StepGhostAlpha() const;

  // The track key of the active scene ("001"): the one function the race and the recorder both
  // use to name a track's stored runs.
  std::string ActiveTrackKey() const;

  // ----- Race-timer and car event handlers (public for the HUD and tests).
  void HandleRaceEnd();
  void HandleOpponentRaceEnd();
  void HandleStoppageTimeEnd();
  void HandleMaxOfftrackTime();

  void OnSingletonAwake() override;
  void Start() override;
  void Update() override;
  void OnSingletonDestroy() override;

 private:
  bool IsLocal() const { return gameMode == "Local"; }
  bool IsServer() const { return gameMode == "Server"; }
  void DestroyCars();
  void ChooseMarkersAndOpponentRun();
  std::shared_ptr<const Replay> LoadLocalOpponentRun() const;
  std::shared_ptr<const Replay> LoadServerOpponentRun() const;
  // A run fit to drive a car, or none (logged) for a missing, unreadable or unplayable one.
  static std::shared_ptr<const Replay> PlayableOr(std::shared_ptr<const Replay> run,
                                                  const std::string& what);
  void CreatePlayerCar();
  // A preview twin of `real` on `simulation` at the marker; none when the marker is missing.
  TiltCar* CreateTiltTwin(CarMovement& real, const std::string& name, const std::string& marker,
                          TiltSimulation* simulation, IStartPosition* start, bool skin,
                          bool opponentSkin);
  void ScheduleEnd();
  void LogSurfaceReport() const;
  void RenderCameraPass();
  static void MirrorIntroMount(CarVisuals& visuals);
  static void DestroyOpponentComponents(CarMovement& opponent);
  engine::Routine OutroSettling();

  // Names of the markers this race's roles start from, for the log of a track that lacks one.
  std::string startMarkerName_, opponentMarkerName_;
  engine::SubscriptionSet timerSubscriptions_;
  engine::Subscription offtrackSubscription_;
  bool passive_ = false;
};

}  // namespace kolvex
