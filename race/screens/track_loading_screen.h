#pragma once
// The loading screen between the duel screen (or the local track picker) and the track scene:
// the component of the scene "TrackLoading". It decides which track scene to load (in Server
// mode the track of the opponent's Head run, otherwise the track the picker chose), loads it in
// the background with its activation held, and lets it replace the loading screen no earlier
// than `tipsPresentationMinTime` seconds after the screen started. The chosen key is kept in
// `TrackLoading::activeTrackSceneNumber`, which the recorder writes into the player's runs.

#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "engine/component.h"
#include "engine/routine.h"

namespace kolvex {

class TrackLoadingScreen : public engine::Component {
 public:
  std::shared_ptr<const Tracks> tracks;
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  // Seconds since the scene was loaded when the screen started.
  float loadStartTime = 0;
  // The failure that keeps the screen up; empty while loading goes on.
  std::string lastError;

  void Start() override;

 private:
  engine::Routine LoadTrack();
};

// Registers the scene "scenes/TrackLoading.scene" with the screen's component.
void RegisterTrackLoadingScene();

}  // namespace kolvex
