#pragma once
// The presentation half of the car template and of the track scenes: what the car factory and
// the track scene builder add so that a car looks, sounds and is filmed as the data in
// resources/ says (docs/presentation.md).
//
// Added to a car (under its root, beside the physics objects):
//
//   Car                    CarVisuals, CarAudio (+ the physics components)
//   ├─ BodyRenderer        the visible body (follows the Body collider's local pose)
//   │  ├─ BodyMesh         MeshRenderer: paint, glass, trim
//   │  ├─ BrakeLightL/R    CarLight; children Lamp (MeshRenderer), Glow (SpriteRenderer)
//   │  └─ ExhaustFires     the flames' root (active while the car's alpha is above 0)
//   │     ├─ FlamesSmall   ExhaustFires (small revs); Flame0..n: ExhaustFire, sprite with
//   │     │                ExhaustFirePivot
//   │     └─ FlamesBig     ExhaustFires (big revs), with its flash light
//   ├─ Wheels              the four wheels (moved here from the root, poses unchanged); each Rim
//   │                      gets a Tyre MeshRenderer, each wheel a TireParticles child with one
//   │                      particle system per surface
//   ├─ CameraPosition, CameraPositionIntro, CameraPositionOutro, CameraPositionOverview,
//   │  CameraPosition3rdPerson   the camera mounts
//   └─ Audio               EngineSound (synthesizer + EngineSoundController), ExhaustSounds,
//                          SkidAudio, DirtSkidAudio, DirtAudio, ScratchingSounds, CollisionSounds
//
// Every part reads what it needs of the car when it runs and skips what is absent, so a car
// whose physics was stripped (the showroom) keeps its skins and alpha.

#include <memory>

#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

class CarMovement;
struct CarAssets;
class ConfettiGenerator;
class FollowCamera;
class MusicPlayer;
class PresentationAssets;

// Adds the presentation objects and components to a car the factory is building (inside its
// construction scope). Uses PresentationAssets::Current().
void AttachCarPresentation(CarMovement& car, const CarAssets& assets);

// The race scene's camera object ("RaceCamera", tagged "MainCamera"): a Camera and a FollowCamera
// with the tuning of resources/tuning/FollowCamera.json.
FollowCamera& CreateRaceCamera(PresentationAssets& assets);

// The track scene extension: the race camera, the player's and the opponent's skid-mark holders
// ("CarVisualEffects", "OpponentCarVisualEffects") and a CameraSwitch with its Sensor on every
// camera switch of the track. Returns the extension's id (RemoveTrackSceneExtension).
int RegisterTrackPresentation();

// The menu music player, with its looping source (already playing unless "music" is 0).
MusicPlayer& CreateMusicPlayer(PresentationAssets& assets);

// A confetti generator spreading its pieces over `area` (a canvas panel), the pieces parented to
// `container` (the area itself when none).
ConfettiGenerator& CreateConfettiGenerator(PresentationAssets& assets, engine::RectTransform& area,
                                           engine::Transform* container, engine::Camera* camera);

}  // namespace kolvex
