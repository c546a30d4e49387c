#pragma once
// The hub scene "Initial" (`InitialScene`): the first scene of the game, and the one every
// Back, Leave and exit of the duel's screens loads again. It logs the player in (each return
// does), keeps the player record in the duel session, and then starts the next duel as a tour
// card does: `DuelSession.ResetDuel`, `tourState` TourSelected, the first tour of
// resources/tuning/Tours.json as `activeTour`, and the scene "Duel". In "Local" mode it needs no
// backend: it opens "TrackLoading" on the track chosen before (`TrackLoading::track`), or the
// first track of the track list.
//
// A login that fails shows `errorView`; its Retry logs in again.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "kolvex.pb.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace kolvex {

class InitialScene : public engine::Component {
 public:
  // Loading texts; element 0 while logging in.
  std::vector<std::string> loadingMessages{"Logging in..."};

  // ----- Widgets (resources/ui/Initial.json; any may be absent).
  engine::Ref<engine::Text> loadingText;
  engine::Ref<engine::GameObject> loadingImage;
  engine::Ref<engine::GameObject> errorView;

  void StartLogin();
  // Backend answers (public: the backend client calls them back).
  void OnUserLoaded(const UserDto& user);
  void OnLoginError(const std::string& error);
  // The Retry button of the error view.
  void OnRetryClicked();

  void Start() override;

 private:
  // The tour card's step and the duel screen.
  void StartDuel();
  // Local mode: the track loading screen on the chosen track, else the first of the list.
  void StartLocalRace();
};

// Registers "scenes/Initial.scene": the canvas of resources/ui/Initial.json and the
// `InitialScene` component bound to its widgets.
void RegisterInitialScene();

}  // namespace kolvex
