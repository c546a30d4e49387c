/*
 * Loads the car tuning records from JSON files. Each Load parses a file, wraps it in a reader that
 * carries the file name for error messages, fills a default-constructed record, checks it and
 * returns it by value. Single cars and upgrade stages go through the same field reader, so they
 * share defaults and checks. The common record is stricter: each field is required, and range
 * checks follow once the whole record has been read. The loads keep no state between calls.
 */
#include "vehicle/car_stats.h"

#include <cmath>
#include <string>

#include "engine/tuning.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

namespace {

// Fills s over whatever it already holds, so the caller must pass a freshly constructed record.
// The fields are optional here, unlike those of CarStatsCommon. The checks come after the reads
// and so look at the final value of each field, whether it came from the file or is the struct's
// default, such as 70 for steerRotationSpeedMax.
void ReadCarStats(const engine::TuningReader& r, CarStats& s) {
  r.Optional("acceleration", s.acceleration);
  r.Optional("topSpeed", s.topSpeed);
  r.Optional("grip", s.grip);
  r.Optional("deceleration", s.deceleration);
  r.Optional("steerRotationSpeedMax", s.steerRotationSpeedMax);
  RequireNonNegative(r, "acceleration", s.acceleration);
  RequireNonNegative(r, "topSpeed", s.topSpeed);
  RequireNonNegative(r, "grip", s.grip);
  RequireNonNegative(r, "deceleration", s.deceleration);
  RequireNonNegative(r, "steerRotationSpeedMax", s.steerRotationSpeedMax);
}

// A bare name is looked up in the cars folder: both "coupe" and "coupe.json" become
// cars/coupe.json. Anything with a folder part is returned untouched, so such a path must already
// carry its extension.
std::filesystem::path CarStatsPath(const std::filesystem::path& fileOrName) {
  if (fileOrName.has_parent_path()) return fileOrName;
  std::filesystem::path p = CarStatsFolder() / fileOrName;
  // The suffix is appended rather than swapped in, so a dot inside a name survives: "coupe.v2"
  // becomes "coupe.v2.json", not "coupe.json".
  if (p.extension() != ".json") p += ".json";
  return p;
}

}  // namespace

std::filesystem::path CarStatsFolder() { return engine::TuningFolder() / "cars"; }

// The path is resolved before the reader is made, so errors name the file that was opened rather
// than the short name passed in.
CarStats CarStats::Load(const std::filesystem::path& fileOrName) {
  const std::filesystem::path path = CarStatsPath(fileOrName);
  const nlohmann::json json = engine::LoadTuningJson(path);
  const engine::TuningReader r(json, path.string());
  CarStats s;
  ReadCarStats(r, s);
  return s;
}

// Stages keep the order of the array, so an index into the result is the index in the file. An
// empty array is accepted and gives no stages.
CarUpgradeStages CarUpgradeStages::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const std::string file = fileOrName.string();
  const engine::TuningReader root(json, file);
  auto it = json.find("stages");
  // The end test must come first, because is_array dereferences the iterator. Fail must not return
  // either, since the loop below uses the iterator.
  if (it == json.end() || !it->is_array()) root.Fail("stages", "expected an array of car stats");
  CarUpgradeStages out;
  for (size_t i = 0; i < it->size(); ++i) {
    // The prefix tells which entry an error belongs to, counted from 0: the second stage is
    // reported as stages[1].
    const engine::TuningReader r((*it)[i], file, "stages[" + std::to_string(i) + "]");
    // A new record for each entry keeps a value from one stage from leaking into the next one that
    // omits it.
    CarStats s;
    ReadCarStats(r, s);
    out.stages.push_back(s);
  }
  return out;
}

CarStatsCommon CarStatsCommon::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(json, fileOrName.string());
  CarStatsCommon s;
// The JSON key is the member's own name turned into a string, so spelling and case must match
// exactly, and renaming a member also renames the key expected in the file.
#define REQ(field) r.Required(#field, s.field)
#define VEC(field) ReadVector3(r, #field, s.field, true)
  REQ(Mass);
  VEC(CenterOfMass);
  REQ(forwardTilt);
  VEC(InertiaTensor);
  REQ(inertiaTensorStrength);
  VEC(drag);
  REQ(airBrakeStrength);
  VEC(angularDrag);
  REQ(WheelRadius);
  REQ(WheelWidth);
  REQ(uphillHelpAcceleration);
  REQ(uphillHelpMaxSpeed);
  REQ(airBrakeMaxRotation);
  REQ(airBrakeRotationSpeed);
  REQ(airBrakeReturnRotationSpeed);
  REQ(airBrakeMinCarSpeed);
  REQ(startHelpPowerMultiplier);
  REQ(dragCoefficient);
  REQ(roadBrakeMinSpeed);
  REQ(springs);
  REQ(shockAbsorption);
  REQ(springsTiltCar);
  REQ(springsLanding);
  REQ(shockAbsorptionTiltCar);
  REQ(WheelCamberMax);
  REQ(WheelCamberChangeSpeed);
  REQ(ExtraNormalForceMaxPercent);
  REQ(longitudinalTiltLever);
  REQ(lateralTiltLever);
  REQ(tiltCarHeightTolerance);
  REQ(tiltCarStabilizationTimeSpan);
  REQ(WheelspinRevLimitMargin);
  REQ(ABSLockTime);
  REQ(ABSReleaseTime);
  REQ(sideslipRegular);
  REQ(wheelspinRevChangeSpeedMin);
  REQ(wheelspinRevChangeSpeedMax);
  REQ(steerAngleMax);
  REQ(steerSpeedMax);
  REQ(steerRotationEaseInTime);
  REQ(steerRotationSpeedMin);
  REQ(groundMaxAngularDeceleration);
  REQ(steerAnglePrecision);
  REQ(steerClampMaxSpeed);
  REQ(gripLossFromBraking);
  REQ(oversteerFromBraking);
  REQ(downshiftRPM);
  REQ(upshiftRPM);
  REQ(idleRPM);
  REQ(maxRPM);
  REQ(finalDriveRatio);
  REQ(nextGearRatioDrop);
  REQ(shiftTime);
  REQ(freeRevIncreaseSpeed);
  REQ(freeRevDecreaseSpeed);
  REQ(inGearRevIncreaseSpeed);
  REQ(inGearRevDecreaseSpeed);
  REQ(setOffRPM);
  REQ(clutchStrength);
  REQ(clutchRelease);
  REQ(clutchReleaseTime);
  REQ(gearRatios);
  REQ(reverseGearRatio);
  REQ(imperfectLaunchPowerMultiplier);
  REQ(launchMaxEndRmp);
  REQ(perfectLaunchMinRpm);
  REQ(perfectLaunchMaxRpm);
  REQ(launchWheelspinGripMultiplier);
  REQ(launchTiltMultiplier);
  REQ(tireWarmUpSpeed);
  REQ(tireCooldownSpeed);
  REQ(wheelspinSkidThreshold);
  REQ(maxAngularVelocityX);
  REQ(maxAngularVelocityZ);
  REQ(groundTimeMax);
  REQ(groundCollisionBounciness);
  REQ(groundCollisionTorqueBounciness);
  REQ(groundCollisionLever);
  REQ(obstacleCollisionBounciness);
  REQ(obstacleCollisionTorqueBounciness);
  REQ(obstacleCollisionLever);
  REQ(collisionFriction);
  REQ(obstacleSlideSpeed);
  REQ(obstacleSlideTorque);
#undef REQ
#undef VEC

  // Values the physics divides by or bisects with: a zero here would stall or poison the step.
  RequirePositive(r, "Mass", s.Mass);
  RequirePositive(r, "WheelRadius", s.WheelRadius);
  RequirePositive(r, "finalDriveRatio", s.finalDriveRatio);
  RequirePositive(r, "nextGearRatioDrop", s.nextGearRatioDrop);
  RequirePositive(r, "reverseGearRatio", s.reverseGearRatio);
  RequirePositive(r, "steerAngleMax", s.steerAngleMax);
  RequirePositive(r, "steerAnglePrecision", s.steerAnglePrecision);
  RequirePositive(r, "inGearRevIncreaseSpeed", s.inGearRevIncreaseSpeed);
  // Zero is allowed for these, unlike the group above.
  RequireNonNegative(r, "inertiaTensorStrength", s.inertiaTensorStrength);
  RequireNonNegative(r, "shiftTime", s.shiftTime);
  RequireNonNegative(r, "clutchReleaseTime", s.clutchReleaseTime);
  RequireNonNegative(r, "groundTimeMax", s.groundTimeMax);
  RequireNonNegative(r, "steerRotationEaseInTime", s.steerRotationEaseInTime);
  RequireNonNegative(r, "steerSpeedMax", s.steerSpeedMax);
  RequireNonNegative(r, "idleRPM", s.idleRPM);
  // Written as a negated "all are at least 0" so that a NaN, which fails each comparison, is
  // rejected too.
  if (!(s.InertiaTensor.x >= 0 && s.InertiaTensor.y >= 0 && s.InertiaTensor.z >= 0)) {
    r.Fail("InertiaTensor", "moments must be 0 or more");
  }
  // Equal values fail as well: idleRPM 1000 needs a maxRPM above 1000, so the rev range is never
  // empty.
  if (!(s.maxRPM > s.idleRPM)) r.Fail("maxRPM", "must be above idleRPM");
  if (s.gearRatios.empty()) r.Fail("gearRatios", "needs at least one forward gear");
  for (float g : s.gearRatios) {
    // An infinite ratio would pass the first test, hence the separate finite check.
    if (!(g > 0) || !std::isfinite(g)) r.Fail("gearRatios", "every ratio must be above 0");
  }
  return s;
}

}  // namespace kolvex
