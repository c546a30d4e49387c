/*
 * Turns the tuning JSON into a list of setters that can later be run on a camera. Load reads and
 * checks the values and stores each camera field's value in a closure bound to its FollowCamera
 * member; ApplyTo then replays the closures without parsing again. The lens values take another
 * path: they stay as plain members of the tuning object, and ApplyTo does not touch them.
 */
#include "vehicle/presentation/follow_camera_tuning.h"

#include <string>
#include <type_traits>

#include "engine/tuning.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/tuning_fields.h"

namespace kolvex {

void FollowCameraTuning::ApplyTo(FollowCamera& camera) const {
  for (const auto& set : fields_) set(camera);
}

FollowCameraTuning FollowCameraTuning::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(doc, fileOrName.string());
  FollowCameraTuning t;
  r.Optional("fieldOfView", t.fieldOfView);
  r.Optional("farClipPlane", t.farClipPlane);
  // Read here only to insist that it is present and above 0; this copy is dropped, and the FIELD
  // entry below reads it again to record the setter.
  float intro = 0;
  r.Required("introDuration", intro);
  RequirePositive(r, "introDuration", intro);

  // [distance, height] pairs.
  auto pair = [&](const char* field, engine::Vector2 FollowCamera::*member) {
    if (!r.Has(field)) return;
    std::vector<float> v;
    r.Required(field, v);
    if (v.size() != 2) r.Fail(field, "expected [distance, height]");
    const engine::Vector2 value{v[0], v[1]};
    // Captured by value because the setter outlives the locals of this call.
    t.fields_.push_back([member, value](FollowCamera& c) { c.*member = value; });
  };
  pair("positionClose", &FollowCamera::positionClose);
  pair("positionNormal", &FollowCamera::positionNormal);
  pair("positionFar", &FollowCamera::positionFar);
  // Every other field is read as the type the camera declares it with.
#define FIELD(name)                                                                \
  if (r.Has(#name)) {                                                              \
    std::remove_cvref_t<decltype(std::declval<FollowCamera&>().name)> value{};     \
    r.Required(#name, value);                                                      \
    t.fields_.push_back([value](FollowCamera& c) { c.name = value; });             \
  }
  // The name serves as both JSON key and camera member, so renaming a member also changes the key
  // the file must use. maxLean is read as a float, autoDrama as a bool.
  FIELD(speedFollowThreshold)
  FIELD(autoDrama)
  FIELD(autoDramaChangeSpeed)
  FIELD(airTimeMax)
  FIELD(maxLean)
  FIELD(maxLeanDegrees)
  FIELD(airborneToGroundTransitionTime)
  FIELD(distanceChangeSpeed)
  FIELD(heightChangeSpeed)
  FIELD(rotationDampingX)
  FIELD(rotationDampingY)
  FIELD(rotationDampingZ)
  FIELD(transitionDuration)
  FIELD(transitionReturnDuration)
  FIELD(lookHeight)
  FIELD(introDuration)
  FIELD(velocityFollowAngleMin)
  FIELD(introCurve)
  FIELD(outroTransitionDuration)
  FIELD(outroHeight)
  FIELD(outroDistance)
  FIELD(outroPitch)
  FIELD(outroAngleDamping)
  FIELD(outroAngleMinDamping)
  FIELD(outroDampingEaseTime)
  FIELD(outroMinAngleSpeed)
  FIELD(duelResultsAnimationSpeed)
  FIELD(startKeepForwardTime)
  FIELD(groundNormalSpeed)
  FIELD(directionDamping)
#undef FIELD
  return t;
}

}  // namespace kolvex
