#pragma once
// The race half of every track scene: what turns a track's plain objects into a race. A
// track-scene extension (race/track_scene.h) adds, after the track's own objects and the race
// camera and skid-mark holders of the presentation's extension:
//
//   Race            Race (the controller), RaceTimer, ReplayRecorder
//   DrivingInput    DrivingInput, reading the HUD's driving buttons
//   HUD             Canvas; DrivingButtons (vehicle/driving_controls_layout.h)
//   StartLights     the start-light gantry; StartBanners the start-grade and reaction banners
//
// and the race components on the track's objects (race/track_components.h). The Race gets the
// car template (resources/tuning/RaceScene.json names the car), the track list, the gameplay
// tuning, the race camera, the three tilt rigs and the two skid-mark holders of the scene.
// See docs/architecture.md, "The race scene".

namespace kolvex {

// Adds the extension; returns its id (RemoveTrackSceneExtension). The presentation's extension
// (RegisterTrackPresentation) must be registered before it, so its objects exist when this runs.
int RegisterRaceScene();

}  // namespace kolvex
