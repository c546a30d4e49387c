#pragma once
// The tutorial road of the start-up scene: a new player's first duel is started from "Initial"
// directly on the tutorial track, without the duel screen. `StartTutorial` makes the player the
// chaser of race 1 and asks for an opponent of tour "1"; the opponent answers; the duel is reset
// and reported started with the opponent's two runs; the opponent's skin is loaded (either way
// the road goes on); the three runs (the opponent's Head and Tail runs, the player's best) are
// downloaded into the duel session; then the track of the Head run is loaded, its shaders warmed
// first where memory allows, its activation held until the load stands at 0.9 (analytics
// "InitialTrackLoaded", once).
//
// The start-up scene shows its loading texts and its error view around it: it is told which
// loading message to show (1 while the shaders warm, 2 while the track loads) and every failure
// ("Failed to fetch tutorial opponent: " + why is the scene's to log): the opponent or the runs
// not fetched, an opponent without a car or with fewer than two runs, a track key no track of the
// list has a scene for. After a failure nothing is loaded; a retry starts again from the login.
//
// The backend's answers hold this component by `Ref`: an answer for a start-up scene that is gone
// is dropped.

#include <functional>
#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "kolvex.pb.h"

namespace engine {
class AsyncOperation;
class ShaderVariantCollection;
}  // namespace engine

namespace kolvex {

struct Skins;

class TutorialDuel : public engine::Component {
 public:
  // The tour the tutorial duel is played in.
  static constexpr const char* kTourId = "1";
  // Indexes into the start-up scene's loading messages.
  static constexpr int kWarmingShadersMessage = 1;
  static constexpr int kLoadingTrackMessage = 2;
  static constexpr const char* kTrackLoadedEvent = "InitialTrackLoaded";

  // ----- Set by the start-up scene (the game's own when left empty).
  std::shared_ptr<const Tracks> tracks;
  std::shared_ptr<Skins> skins;
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  // Which loading message to show now.
  std::function<void(int)> showLoadingMessage;
  // A failure's text.
  std::function<void(const std::string&)> onError;

  // ----- Run-time.
  // The held load of the track scene.
  std::shared_ptr<engine::AsyncOperation> loadOperation;
  // The collection warmed before the load (kept while the scene loads).
  std::shared_ptr<engine::ShaderVariantCollection> warmedShaders;
  bool trackLoadedSent = false;

  // The player chases in race 1; the opponent of tour "1" is asked for.
  void StartTutorial();
  // Backend answers.
  void OnTutorialOpponentLoaded(const OpponentDto& opponent);
  void OnOpponentSkinLoaded();
  void OnTutorialReplayLoaded();
  // Warms the shader collection of the track of `key` when it has one and the device's memory
  // is above `lowLevelRam`; true when it did.
  bool WarmUpTrackShaders(const std::string& key);

  void Awake() override;

 private:
  engine::Routine LoadTutorialTrack();
  void Fail(const std::string& why);
  void ShowMessage(int index);
};

}  // namespace kolvex
