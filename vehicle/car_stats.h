#pragma once
// The car tuning records: `CarStats` (what sets one car or one upgrade stage apart),
// `CarStatsCommon` (what every car shares: mass, springs, steering, gearbox, launch, collision
// response) and `CarUpgradeStages`. Values live in resources/tuning/ (see docs/tuning.md).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/math.h"

namespace kolvex {

struct CarStats {
  float acceleration = 0;            // m/s²
  float topSpeed = 0;                // m/s
  float grip = 0;
  float deceleration = 0;            // m/s²
  float steerRotationSpeedMax = 70;  // degrees/s

  // resources/tuning/cars/<name>.json, or a full path.
  static CarStats Load(const std::filesystem::path& fileOrName);
};

struct CarUpgradeStages {
  std::vector<CarStats> stages;

  static CarUpgradeStages Load(const std::filesystem::path& fileOrName = "CarUpgradeStages");
};

struct CarStatsCommon {
  float Mass = 0;
  engine::Vector3 CenterOfMass = engine::kZero;
  float forwardTilt = 0;  // cm
  engine::Vector3 InertiaTensor = engine::kOne;
  float inertiaTensorStrength = 0;
  engine::Vector3 drag = engine::kZero;  // 1/s per ground-frame axis
  float airBrakeStrength = 0;
  engine::Vector3 angularDrag = engine::kZero;  // 1/s per car-frame axis
  float WheelRadius = 0;
  float WheelWidth = 0;
  float uphillHelpAcceleration = 0;
  float uphillHelpMaxSpeed = 0;
  float airBrakeMaxRotation = 0;
  float airBrakeRotationSpeed = 0;
  float airBrakeReturnRotationSpeed = 0;
  float airBrakeMinCarSpeed = 0;
  float startHelpPowerMultiplier = 0;
  float dragCoefficient = 0;
  float roadBrakeMinSpeed = 0;
  float springs = 0;
  float shockAbsorption = 0;
  float springsTiltCar = 0;
  float springsLanding = 0;
  float shockAbsorptionTiltCar = 0;
  float WheelCamberMax = 0;
  float WheelCamberChangeSpeed = 0;
  float ExtraNormalForceMaxPercent = 0;
  float longitudinalTiltLever = 0;
  float lateralTiltLever = 0;
  float tiltCarHeightTolerance = 0;
  float tiltCarStabilizationTimeSpan = 0;
  float WheelspinRevLimitMargin = 0;
  float ABSLockTime = 0;
  float ABSReleaseTime = 0;
  float sideslipRegular = 0;
  float wheelspinRevChangeSpeedMin = 0;
  float wheelspinRevChangeSpeedMax = 0;
  float steerAngleMax = 0;
  float steerSpeedMax = 0;
  float steerRotationEaseInTime = 0;
  float steerRotationSpeedMin = 0;
  float groundMaxAngularDeceleration = 0;
  float steerAnglePrecision = 0;
  float steerClampMaxSpeed = 0;
  float gripLossFromBraking = 0;
  float oversteerFromBraking = 0;
  float downshiftRPM = 0;
  float upshiftRPM = 0;
  float idleRPM = 0;
  float maxRPM = 0;
  float finalDriveRatio = 0;
  float nextGearRatioDrop = 0;
  float shiftTime = 0;
  float freeRevIncreaseSpeed = 0;
  float freeRevDecreaseSpeed = 0;
  float inGearRevIncreaseSpeed = 0;
  float inGearRevDecreaseSpeed = 0;
  float setOffRPM = 0;
  float clutchStrength = 0;
  engine::AnimationCurve clutchRelease;
  float clutchReleaseTime = 0;
  std::vector<float> gearRatios;
  float reverseGearRatio = 0;
  float imperfectLaunchPowerMultiplier = 0;
  float launchMaxEndRmp = 0;
  float perfectLaunchMinRpm = 0;
  float perfectLaunchMaxRpm = 0;
  float launchWheelspinGripMultiplier = 0;
  float launchTiltMultiplier = 0;
  float tireWarmUpSpeed = 0;
  float tireCooldownSpeed = 0;
  float wheelspinSkidThreshold = 0;
  float maxAngularVelocityX = 0;
  float maxAngularVelocityZ = 0;
  float groundTimeMax = 0;
  float groundCollisionBounciness = 0;
  float groundCollisionTorqueBounciness = 0;
  float groundCollisionLever = 0;
  float obstacleCollisionBounciness = 0;
  float obstacleCollisionTorqueBounciness = 0;
  float obstacleCollisionLever = 0;
  float collisionFriction = 0;
  float obstacleSlideSpeed = 0;
  float obstacleSlideTorque = 0;

  // Every field is required: a missing or mistyped one fails the load naming file and field.
  static CarStatsCommon Load(const std::filesystem::path& fileOrName = "CarStatsCommon");
};

// The folder of the per-car records: resources/tuning/cars.
std::filesystem::path CarStatsFolder();

}  // namespace kolvex
