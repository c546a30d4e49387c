#pragma once
// The race half of every track scene: what turns a track's plain objects into a race. A
// track-scene extension (race/track_scene.h) adds, after the track's own objects and the race
// camera and skid-mark holders of the presentation's extension:
//
//   Race            Race (the controller), RaceTimer, ReplayRecorder
//   DrivingInput    DrivingInput, reading the HUD's driving buttons
//   HUD             Canvas; DrivingButtons (vehicle/driving_controls_layout.h)
//   Semafor         the start-light gantry by the Head start; on the HUD the start-grade and
//                   reaction-time banners (race/start_judging.h)
//
// and the race components on the track's objects (race/track_components.h). The Race gets the
// car template (resources/tuning/RaceScene.json names the car), the track list, the gameplay
// tuning, the race camera, the three tilt rigs and the two skid-mark holders of the scene.
// See docs/architecture.md, "The race scene".

#include <memory>

namespace kolvex {

struct CarAssets;

// The car template of the race (the car record resources/tuning/RaceScene.json names), loaded
// once; null (logged) when the record is bad. The duel screen's stands show the same car.
std::shared_ptr<const CarAssets> RaceCarTemplate();

// Adds the extension; returns its id (RemoveTrackSceneExtension). The presentation's extension
// (RegisterTrackPresentation) must be registered before it, so its objects exist when this runs.
int RegisterRaceScene();

}  // namespace kolvex
