#pragma once
// Builds a car's object tree from the car template (CarTemplate.json): the root with its rigid
// body, CarMovement and Gearbox; the ground frame; the body and volume boxes; four wheel colliders
// and the four visible wheels that stand on them; the launch control on its own child object; the
// air-brake flap; the suspension struts and the wings that follow the wheels. Every field and
// reference is set inside one ConstructionScope, so nothing wakes half wired.
//
//   Car                    Rigidbody, CarMovement, Gearbox
//   ├─ GroundTransform     the ground frame (rotation set every physics step)
//   ├─ Body                BoxCollider (trigger): swept against "Ground"
//   ├─ Volume              BoxCollider (trigger, layer "CarVolume"): swept against "Obstacle",
//   │                      and the opponent overlap
//   ├─ WheelColliderFL..RR WheelCollider: spring and ground probe
//   ├─ WheelFL..RR         Wheel; children Rim (spun) and GroundContactPoint
//   ├─ StrutFL..RR         SuspensionPart aiming at its wheel
//   ├─ WingFL, WingFR      VivareWingLookAt following the front wheels
//   ├─ AirBrake            AirBrake (the flap)
//   └─ LaunchControl       LaunchControl
//
// The car's frame: +z forward, +x right, +y up, origin on the road between the wheels when the
// car rests on its springs. Place a new car a little above the road and it settles.

#include <filesystem>
#include <memory>
#include <string>

#include "core/gameplay_settings.h"
#include "engine/math.h"
#include "vehicle/car_stats.h"
#include "vehicle/surfaces.h"

namespace kolvex {

class CarMovement;

// The template's geometry and the CarMovement fields the factory sets from it
// (resources/tuning/CarTemplate.json).
struct CarTemplate {
  // Wheel collider positions in the car's frame: front left, front right, rear left, rear right.
  engine::Vector3 wheelPositions[4] = {
      {-0.8f, 0.48f, 1.3f}, {0.8f, 0.48f, 1.3f}, {-0.8f, 0.48f, -1.3f}, {0.8f, 0.48f, -1.3f}};
  float suspensionDistance = 0.3f;
  float wheelMass = 20;
  engine::Vector3 bodyCenter{0.0f, 0.8f, 0.0f};
  engine::Vector3 bodySize{1.8f, 0.8f, 3.8f};
  engine::Vector3 volumeCenter{0.0f, 0.7f, 0.0f};
  engine::Vector3 volumeSize{1.9f, 1.2f, 4.1f};
  engine::Vector3 airBrakePosition{0.0f, 1.05f, -1.8f};
  float suspensionTargetPosition = 0.5f;
  float rolloverForce = 0;
  float rollOverTorque = 0;
  float spinTorque = 0;

  // Fields left out keep the defaults above.
  static CarTemplate Load(const std::filesystem::path& fileOrName = "CarTemplate");
};

// The tuning a car template references.
struct CarAssets {
  std::shared_ptr<const CarStats> carStats;
  std::shared_ptr<const CarStatsCommon> carStatsCommon;
  std::shared_ptr<const Surfaces> surfaces;
  std::shared_ptr<const GameplaySettings> gameplaySettings;
  std::shared_ptr<const CarTemplate> carTemplate;

  // resources/tuning: CarStatsCommon, cars/<carName>, Surfaces, GameplaySettings, CarTemplate.
  // Throws engine::TuningError naming the file and field of a bad record.
  static CarAssets Load(const std::string& carName);
};

// What the factory builds: the whole car, or only its physics (no look, lights, flames, sound or
// tyre effects; for measuring the physics alone).
enum class CarParts { WithPresentation, PhysicsOnly };

class CarFactory {
 public:
  // Creates a car at the pose (in the scene being built, or the active scene). Each car gets its
  // own copy of the CarStats record, which the race controller may overwrite for the player.
  static CarMovement& Create(const CarAssets& assets, const engine::Vector3& position,
                             const engine::Quaternion& rotation, std::string name = "Car",
                             CarParts parts = CarParts::WithPresentation);
};

}  // namespace kolvex
