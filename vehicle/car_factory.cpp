/*
 * Reads a car's tuning and builds the wired car from it. CarTemplate::Load reads and checks the
 * geometry, CarAssets::Load gathers it with the other tuning records, and CarFactory::Create turns
 * the set into an object tree. Create works from the root outwards, because the child objects need
 * the root's transform as their parent, and it sets the movement's own references near the end,
 * when the parts they point to exist. The parts share the tuning records, except for CarStats,
 * which is copied for each car. The presentation is attached last, to a movement whose references
 * are already filled in.
 */
#include "vehicle/car_factory.h"

#include <array>

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/transform.h"
#include "engine/tuning.h"
#include "vehicle/air_brake.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/suspension_part.h"
#include "vehicle/tuning_fields.h"
#include "vehicle/vivare_wing_look_at.h"
#include "vehicle/wheel.h"

namespace kolvex {

using engine::GameObject;
using engine::Vector3;

CarTemplate CarTemplate::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(json, fileOrName.string());
  // Starts from the defaults in the struct, so the reads below only have to replace what the file
  // supplies.
  CarTemplate t;
  if (r.Has("wheelPositions")) {
    const nlohmann::json& list = json.at("wheelPositions");
    // The list is all or nothing: its length is checked before the loop indexes it, and a file
    // cannot override a single wheel.
    if (!list.is_array() || list.size() != 4) {
      r.Fail("wheelPositions", "expected four positions: front left, front right, rear left, rear right");
    }
    for (size_t i = 0; i < 4; ++i) {
      // ReadVector3 looks a field up by name, but a list element has none, so each one is wrapped
      // in an object under the key "p". The qualified name passed to the reader keeps the index,
      // such as wheelPositions[2], for error messages.
      const nlohmann::json one = {{"p", list[i]}};
      const engine::TuningReader item(one, r.file(), r.Qualified("wheelPositions[" + std::to_string(i) + "]"));
      ReadVector3(item, "p", t.wheelPositions[i], true);
    }
  }
  r.Optional("suspensionDistance", t.suspensionDistance);
  r.Optional("wheelMass", t.wheelMass);
  ReadVector3(r, "bodyCenter", t.bodyCenter, false);
  ReadVector3(r, "bodySize", t.bodySize, false);
  ReadVector3(r, "volumeCenter", t.volumeCenter, false);
  ReadVector3(r, "volumeSize", t.volumeSize, false);
  ReadVector3(r, "airBrakePosition", t.airBrakePosition, false);
  r.Optional("suspensionTargetPosition", t.suspensionTargetPosition);
  r.Optional("rolloverForce", t.rolloverForce);
  r.Optional("rollOverTorque", t.rollOverTorque);
  r.Optional("spinTorque", t.spinTorque);
  // The checks run after all the reads, so they judge the final values, whether these came from
  // the file or from the defaults.
  RequirePositive(r, "suspensionDistance", t.suspensionDistance);
  auto requireBox = [&](const char* field, const Vector3& s) {
    // Written as a negated "all above 0" rather than "one at or below 0", so that a NaN side fails
    // as well: comparisons with NaN are false.
    if (!(s.x > 0 && s.y > 0 && s.z > 0)) r.Fail(field, "every side must be above 0");
  };
  requireBox("bodySize", t.bodySize);
  requireBox("volumeSize", t.volumeSize);
  // Both ends are allowed, and the negated form rejects NaN here too.
  if (!(t.suspensionTargetPosition >= 0 && t.suspensionTargetPosition <= 1)) {
    r.Fail("suspensionTargetPosition", "must lie in 0..1");
  }
  return t;
}

// Only the CarStats record depends on carName; the other four are the same for whichever car is
// loaded.
CarAssets CarAssets::Load(const std::string& carName) {
  CarAssets a;
  a.carStats = std::make_shared<const CarStats>(CarStats::Load(carName));
  a.carStatsCommon = std::make_shared<const CarStatsCommon>(CarStatsCommon::Load());
  a.surfaces = std::make_shared<const Surfaces>(Surfaces::Load());
  a.gameplaySettings = std::make_shared<const GameplaySettings>(GameplaySettings::Get());
  a.carTemplate = std::make_shared<const CarTemplate>(CarTemplate::Load());
  return a;
}

// The assets must hold carStats and carStatsCommon, since both are dereferenced without a check. A
// null carTemplate is allowed and selects the struct's defaults.
CarMovement& CarFactory::Create(const CarAssets& assets, const Vector3& position,
                                const engine::Quaternion& rotation, std::string name,
                                CarParts parts) {
  // Must live as long as tpl, which may refer to it for the rest of the function.
  const CarTemplate defaults;
  const CarTemplate& tpl = assets.carTemplate ? *assets.carTemplate : defaults;
  const CarStatsCommon& common = *assets.carStatsCommon;
  // This order is shared by wheelPositions, the wheels array and the movement's wheel fields; the
  // loop also relies on indices 0 and 1 being the front wheels.
  static const char* const kCorner[4] = {"FL", "FR", "RL", "RR"};

  // Has to exist before the first object and last until the return. CarMovement::Awake, for one,
  // copies the four wheel references, and those are assigned only after the wheel loop.
  engine::ConstructionScope scope;
  GameObject& root = GameObject::Create(std::move(name));
  engine::Transform& rt = root.transform();
  rt.SetPositionAndRotation(position, rotation);

  auto& body = root.AddComponent<engine::Rigidbody>();
  body.SetMass(common.Mass);
  body.SetCenterOfMass(common.CenterOfMass);
  body.SetInertiaTensor(common.InertiaTensor * common.inertiaTensorStrength);
  // The engine adds no gravity to this body, so any downward pull must come from forces the car's
  // own code applies.
  body.SetUseGravity(false);
  body.SetMaxAngularVelocity(50.0f);
  auto& movement = root.AddComponent<CarMovement>();
  auto& gearbox = root.AddComponent<Gearbox>();

  GameObject& ground = GameObject::Create("GroundTransform", rt);

  GameObject& bodyObject = GameObject::Create("Body", rt);
  auto& bodyBox = bodyObject.AddComponent<engine::BoxCollider>();
  bodyBox.SetCenter(tpl.bodyCenter);
  bodyBox.SetSize(tpl.bodySize);
  // The car answers its own contacts; as triggers the boxes are also invisible to other cars'
  // wheel probes.
  bodyBox.SetIsTrigger(true);

  GameObject& volumeObject = GameObject::Create("Volume", rt);
  // OnTriggerEnter and OnTriggerExit of CarMovement recognise another car by this layer name, so
  // the two places must agree.
  volumeObject.SetLayer(engine::LayerMask::NameToLayer("CarVolume"));
  auto& volumeBox = volumeObject.AddComponent<engine::BoxCollider>();
  volumeBox.SetCenter(tpl.volumeCenter);
  volumeBox.SetSize(tpl.volumeSize);
  volumeBox.SetIsTrigger(true);

  std::array<Wheel*, 4> wheels{};
  for (int i = 0; i < 4; ++i) {
    const std::string corner = kCorner[i];
    // The collider object and the visible wheel are siblings that start at the same point, so
    // moving or turning the visible wheel leaves the ground probe where it is.
    GameObject& colliderObject = GameObject::Create("WheelCollider" + corner, rt);
    colliderObject.transform().SetLocalPosition(tpl.wheelPositions[i]);
    auto& collider = colliderObject.AddComponent<engine::WheelCollider>();
    collider.SetRadius(common.WheelRadius);
    collider.SetSuspensionDistance(tpl.suspensionDistance);
    collider.SetMass(tpl.wheelMass);
    collider.SetSuspensionSpring({common.springs, common.shockAbsorption, tpl.suspensionTargetPosition});

    GameObject& wheelObject = GameObject::Create("Wheel" + corner, rt);
    wheelObject.transform().SetLocalPosition(tpl.wheelPositions[i]);
    GameObject& rim = GameObject::Create("Rim", wheelObject.transform());
    GameObject& contact = GameObject::Create("GroundContactPoint", wheelObject.transform());
    // One wheel radius below the hub, at the bottom of the tyre. It hangs on the wheel object and
    // not on the rim, so the rim's spin does not carry it round.
    contact.transform().SetLocalPosition(Vector3(0, -common.WheelRadius, 0));
    auto& wheel = wheelObject.AddComponent<Wheel>();
    wheel.carStatsCommon = assets.carStatsCommon;
    wheel.collider = collider;
    wheel.wheelRenderer = rim.transform();
    wheel.gearbox = gearbox;
    wheel.carMovement = movement;
    wheel.groundContactPoint = contact.transform();
    wheels[static_cast<size_t>(i)] = &wheel;

    GameObject& strut = GameObject::Create("Strut" + corner, rt);
    // Halves the sideways offset and raises the strut by 0.2: the default front left wheel at
    // (-0.8, 0.48, 1.3) gives a strut at (-0.4, 0.68, 1.3).
    strut.transform().SetLocalPosition(tpl.wheelPositions[i] * Vector3(0.5f, 1.0f, 1.0f) +
                                       Vector3(0, 0.2f, 0));
    strut.AddComponent<SuspensionPart>().lookAt = wheelObject.transform();
    if (i < 2) {
      GameObject& wing = GameObject::Create("Wing" + corner, rt);
      // Sits 0.6 of a radius above the hub; with a radius of 0.5 and a hub height of 0.48 that is
      // 0.78.
      wing.transform().SetLocalPosition(tpl.wheelPositions[i] + Vector3(0, common.WheelRadius * 0.6f, 0));
      wing.AddComponent<VivareWingLookAt>().wheel = wheelObject.transform();
    }
  }

  GameObject& flap = GameObject::Create("AirBrake", rt);
  flap.transform().SetLocalPosition(tpl.airBrakePosition);
  auto& airBrake = flap.AddComponent<AirBrake>();
  airBrake.carStatsCommon = assets.carStatsCommon;
  airBrake.carMovement = movement;

  GameObject& launchObject = GameObject::Create("LaunchControl", rt);
  auto& launch = launchObject.AddComponent<LaunchControl>();
  launch.surfaces = assets.surfaces;
  launch.carMovement = movement;
  launch.gameplaySettings = assets.gameplaySettings;
  launch.carStatsCommon = assets.carStatsCommon;

  // Gearbox and movement refer to each other; both were added to the root above, so either side
  // can be set first.
  gearbox.carMovement = movement;
  gearbox.carStatsCommon = assets.carStatsCommon;

  movement.suspensionTargetPosition = tpl.suspensionTargetPosition;
  movement.rolloverForce = tpl.rolloverForce;
  movement.rollOverTorque = tpl.rollOverTorque;
  movement.spinTorque = tpl.spinTorque;
  movement.wheelFL = wheels[0];
  movement.wheelFR = wheels[1];
  movement.wheelRL = wheels[2];
  movement.wheelRR = wheels[3];
  movement.carStats = std::make_shared<CarStats>(*assets.carStats);
  movement.carStatsCommon = assets.carStatsCommon;
  movement.surfaces = assets.surfaces;
  movement.groundTransform = ground.transform();
  movement.gearbox = gearbox;
  movement.launchControl = launch;
  movement.bodyCollider = bodyBox;
  movement.volumeCollider = volumeBox;
  movement.airBrake = airBrake;

  // ----- Presentation: the car's look, lights, flames, sound and tyre effects
  // (vehicle/presentation/car_presentation.h), woken with the rest of the car.
  if (parts == CarParts::WithPresentation) AttachCarPresentation(movement, assets);
  // The construction scope ends with this return, after the references and the optional
  // presentation are in place.
  return movement;
}

}  // namespace kolvex
