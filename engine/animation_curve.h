#pragma once
// A curve of keys, evaluated as cubic Hermite segments between neighbouring keys. Tuning records
// use it for easing and response curves.
//
// JSON: either {"keys": [...]} or a bare array of keys; a key is {"time", "value", "inTangent",
// "outTangent"} (tangents default to 0) or [time, value] or [time, value, in, out]. A tangent may
// be the string "Infinity" or "-Infinity" (JSON has no infinite numbers), which makes the segment
// a constant step. Keys are sorted by time on load; a malformed curve throws
// std::invalid_argument.

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  // Slopes dv/dt arriving at and leaving the key. An infinite tangent holds the value of the
  // segment's first key until the segment's end.
  float inTangent = 0.0f;
  float outTangent = 0.0f;

  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // The keys are sorted by time (keys at equal times keep their order).
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // 0 for an empty curve; the first key's value before the first key and the last key's value
  // after the last. Keys at the same time make a jump: from that time on the later key applies.
  float Evaluate(float time) const;

  // Inserts a key in time order (after any key at the same time); returns its index.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value);
  void RemoveKey(int index);
  void SetKeys(std::vector<Keyframe> keys);
  const std::vector<Keyframe>& keys() const { return keys_; }
  // The number of keys.
  int length() const { return static_cast<int>(keys_.size()); }

  // A straight line through (t0, v0) and (t1, v1) (held beyond both ends).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);
  // An S-shaped ease from (t0, v0) to (t1, v1), flat at both ends.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  std::vector<Keyframe> keys_;
};

void to_json(nlohmann::json& j, const Keyframe& key);
void from_json(const nlohmann::json& j, Keyframe& key);
void to_json(nlohmann::json& j, const AnimationCurve& curve);
void from_json(const nlohmann::json& j, AnimationCurve& curve);

}  // namespace engine
