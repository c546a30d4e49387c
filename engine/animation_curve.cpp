/*
 * Builds, evaluates and converts curves whose keys are held in time order. The constructor,
 * SetKeys and AddKey each keep that order, which Evaluate needs for its binary search. JSON keys
 * pass through ReadKey, where malformed data ends in an exception from Fail, and a whole curve
 * then goes through SetKeys, so a file may list its keys unsorted. Infinite tangents are strings
 * in JSON and float infinities in memory, where Evaluate takes them as a step.
 */
#include "engine/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

bool EarlierKey(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// The sort must be stable: among keys at one time, their order decides which value the curve
// reaches before the jump and which applies from it on.
void SortKeys(std::vector<Keyframe>& keys) { std::stable_sort(keys.begin(), keys.end(), EarlierKey); }

[[noreturn]] void Fail(const std::string& message) {
  throw std::invalid_argument("animation curve: " + message);
}

// Enough of a bad value to find it in the file, never the whole of a large one.
std::string Shown(const nlohmann::json& j) {
  // The replace handler substitutes invalid UTF-8, where the default one would throw while the
  // error message is being made.
  std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

std::string KeyName(int index) { return "key " + std::to_string(index); }

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A time or value: a finite number.
float ReadFinite(const nlohmann::json& j, const std::string& what) {
  if (!j.is_number()) Fail(what + " must be a number, not " + Shown(j));
  // Reading as double first lets a number such as 1e39 be seen as too large before it is narrowed
  // to float.
  double v = j.get<double>();
  if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
    Fail(what + " is out of range: " + Shown(j));
  }
  return static_cast<float>(v);
}

// A tangent: a finite number, or "Infinity" / "-Infinity" for a step.
float ReadTangent(const nlohmann::json& j, const std::string& what) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (j.is_string()) {
    std::string text = Lower(j.get<std::string>());
    if (text == "infinity" || text == "+infinity" || text == "inf" || text == "+inf") return kInf;
    if (text == "-infinity" || text == "-inf") return -kInf;
    Fail(what + " must be a number, \"Infinity\" or \"-Infinity\", not " + Shown(j));
  }
  if (!j.is_number()) Fail(what + " must be a number, not " + Shown(j));
  double v = j.get<double>();
  if (std::isnan(v)) Fail(what + " is not a number");
  // Beyond float range a slope is a step, as infinity is.
  if (std::abs(v) > std::numeric_limits<float>::max()) return v > 0 ? kInf : -kInf;
  return static_cast<float>(v);
}

Keyframe ReadKey(const nlohmann::json& j, const std::string& name) {
  Keyframe key;
  if (j.is_object()) {
    auto time = j.find("time");
    auto value = j.find("value");
    if (time == j.end()) Fail(name + " has no \"time\"");
    if (value == j.end()) Fail(name + " has no \"value\"");
    key.time = ReadFinite(*time, name + " time");
    key.value = ReadFinite(*value, name + " value");
    if (auto in = j.find("inTangent"); in != j.end()) key.inTangent = ReadTangent(*in, name + " inTangent");
    if (auto out = j.find("outTangent"); out != j.end()) {
      key.outTangent = ReadTangent(*out, name + " outTangent");
    }
    return key;
  }
  if (j.is_array()) {
    if (j.size() != 2 && j.size() != 4) {
      Fail(name + " must be [time, value] or [time, value, inTangent, outTangent], not " + Shown(j));
    }
    key.time = ReadFinite(j[0], name + " time");
    key.value = ReadFinite(j[1], name + " value");
    if (j.size() == 4) {
      key.inTangent = ReadTangent(j[2], name + " inTangent");
      key.outTangent = ReadTangent(j[3], name + " outTangent");
    }
    return key;
  }
  Fail(name + " must be an object or an array, not " + Shown(j));
}

nlohmann::json WriteTangent(float tangent) {
  // An infinite number would be dumped as null, which ReadTangent refuses on loading.
  if (std::isinf(tangent)) return tangent > 0 ? "Infinity" : "-Infinity";
  return tangent;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  SortKeys(keys_);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  const Keyframe& first = keys_.front();
  const Keyframe& last = keys_.back();
  // NaN compares false with everything, so without its own test it would pass both end checks and
  // make upper_bound answer the end of the keys.
  if (time < first.time || std::isnan(time)) return first.value;
  if (time >= last.time) return last.value;
  // first.time <= time < last.time: the segment's end is the first key after `time`, which
  // exists and is not the first key.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k0 = *(next - 1);
  const Keyframe& k1 = *next;
  // An infinite tangent on either side of the segment is enough to hold k0's value; in the sum
  // below it would give infinity or NaN.
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
  // The span is above zero: k0 is at or before `time` and k1 is after it, so they cannot share a
  // time.
  const float span = k1.time - k0.time;
  const float s = (time - k0.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // Hermite weights: h00 and h01 blend the values, h10 and h11 the slopes, which span converts
  // from per unit of time to per segment. For keys (0, 0) and (2, 4) with slopes 2, time 0.5 gives
  // s = 0.25 and weights 0.84375, 0.140625, 0.15625 and -0.046875, so the result is 0 + 0.5625 +
  // 0.625 - 0.1875 = 1.
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // With keys at times 0, 1, 1 and 2, a new key at 1 goes in at index 3, so its value is the one
  // that applies from time 1 on.
  auto at = std::upper_bound(keys_.begin(), keys_.end(), key, EarlierKey);
  at = keys_.insert(at, key);
  return static_cast<int>(at - keys_.begin());
}

int AnimationCurve::AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }

void AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) {
    throw std::out_of_range("animation curve: no key " + std::to_string(index) + " (" +
                            std::to_string(length()) + " keys)");
  }
  keys_.erase(keys_.begin() + index);
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  SortKeys(keys_);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero; with slope 0 the curve is a jump from v0 to v1. Swapped
  // times work too, as both differences change sign together and the constructor sorts the keys.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({{t0, value, 0.0f, 0.0f}, {t1, value, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  // With zero slopes just the value weights count: a quarter of the way through the time, the
  // curve has covered 0.15625 of the change, and at the middle half of it.
  return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

void to_json(nlohmann::json& j, const Keyframe& key) {
  j = nlohmann::json{{"time", key.time},
                     {"value", key.value},
                     {"inTangent", WriteTangent(key.inTangent)},
                     {"outTangent", WriteTangent(key.outTangent)}};
}

void from_json(const nlohmann::json& j, Keyframe& key) { key = ReadKey(j, "key"); }

void to_json(nlohmann::json& j, const AnimationCurve& curve) {
  nlohmann::json keys = nlohmann::json::array();
  for (const Keyframe& key : curve.keys()) keys.push_back(key);
  j = nlohmann::json{{"keys", std::move(keys)}};
}

void from_json(const nlohmann::json& j, AnimationCurve& curve) {
  const nlohmann::json* keys = &j;
  if (j.is_object()) {
    auto found = j.find("keys");
    if (found == j.end()) Fail("an object curve needs a \"keys\" array");
    keys = &*found;
    if (!keys->is_array()) Fail("\"keys\" must be an array, not " + Shown(*keys));
  } else if (!j.is_array()) {
    Fail("expected an array of keys or an object with \"keys\", not " + Shown(j));
  }
  std::vector<Keyframe> parsed;
  parsed.reserve(keys->size());
  for (size_t i = 0; i < keys->size(); ++i) parsed.push_back(ReadKey((*keys)[i], KeyName(int(i))));
  // The curve is changed once every key has been read, so a bad key leaves its old keys in place.
  curve.SetKeys(std::move(parsed));
}

}  // namespace engine
