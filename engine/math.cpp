#include "engine/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;
constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;

using detail::kNormalizeMin;

// Brings an angle in degrees into [0, 360) without ever returning 360 after rounding to float.
float WrapPositiveDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  float result = static_cast<float>(wrapped);
  if (result >= 360.0f) result = 0.0f;
  return result;
}

// Angle between two vectors in radians, computed from the sine and cosine together, which is
// accurate for small and nearly opposite angles alike (acos of the dot product is not).
template <class V>
double AngleRadians(const V& from, const V& to) {
  double sqrFrom = 0.0, sqrTo = 0.0, dot = 0.0;
  for (int i = 0; i < V::length(); ++i) {
    sqrFrom += double(from[i]) * from[i];
    sqrTo += double(to[i]) * to[i];
    dot += double(from[i]) * to[i];
  }
  double denominator = std::sqrt(sqrFrom * sqrTo);
  if (denominator < 1e-15) return 0.0;
  // |a x b|^2 = |a|^2 |b|^2 - (a.b)^2 loses precision for small angles, so take the cross product
  // itself in 3D; in 2D it is a single term.
  double crossLength;
  if constexpr (V::length() == 3) {
    double cx = double(from.y) * to.z - double(from.z) * to.y;
    double cy = double(from.z) * to.x - double(from.x) * to.z;
    double cz = double(from.x) * to.y - double(from.y) * to.x;
    crossLength = std::sqrt(cx * cx + cy * cy + cz * cz);
  } else {
    crossLength = std::abs(double(from.x) * to.y - double(from.y) * to.x);
  }
  return std::atan2(crossLength, dot);
}

// The unit direction `t` of the way along the great arc from unit vector a to unit vector b,
// which are `angle` radians apart.
Vector3 SlerpDirection(const Vector3& a, const Vector3& b, float angle, float t) {
  if (angle < 1e-6f) {
    Vector3 direction = Normalized(LerpUnclamped(a, b, t));
    return direction == kZero ? a : direction;
  }
  Vector3 axis = Cross(a, b);
  float axisLength = Magnitude(axis);
  if (axisLength < 1e-6f) {
    // Opposite directions: any perpendicular axis is a shortest arc. Prefer turning about up, as a
    // car or camera would.
    axis = ProjectOnPlane(kUp, a);
    if (SqrMagnitude(axis) < 1e-6f) axis = ProjectOnPlane(kRight, a);
    axis = Normalized(axis);
  } else {
    axis /= axisLength;
  }
  return Normalized(glm::angleAxis(angle * t, axis) * a);
}

template <class V>
V MoveTowardsVector(const V& current, const V& target, float maxDistanceDelta) {
  V difference = target - current;
  float sqrDistance = glm::dot(difference, difference);
  if (sqrDistance == 0.0f ||
      (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  float distance = std::sqrt(sqrDistance);
  return current + difference / distance * maxDistanceDelta;
}

template <class V>
V SmoothDampVector(const V& current, V target, V& currentVelocity, float smoothTime,
                   float maxSpeed, float deltaTime) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  V change = current - target;
  V originalTarget = target;
  float maxChange = std::max(0.0f, maxSpeed) * smoothTime;
  float sqrChange = glm::dot(change, change);
  if (sqrChange > maxChange * maxChange) change = change / std::sqrt(sqrChange) * maxChange;
  target = current - change;
  V temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  V output = target + (change + temp) * decay;
  // Past the target: stop on it.
  if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    currentVelocity = V(0.0f);
  }
  return output;
}

template <class V>
V ClampMagnitudeVector(const V& v, float maxLength) {
  if (maxLength <= 0.0f) return V(0.0f);
  float sqr = glm::dot(v, v);
  if (sqr > maxLength * maxLength) return v * (maxLength / std::sqrt(sqr));
  return v;
}

glm::dquat ToDouble(const Quaternion& q) { return glm::dquat(q.w, q.x, q.y, q.z); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scalars

bool Approximately(float a, float b) {
  return std::abs(b - a) <
         std::max(1e-6f * std::max(std::abs(a), std::abs(b)), kEpsilon * 8.0f);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::abs(t - length);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) {
  float delta = Repeat(b - a, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return a + delta * Clamp01(t);
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTarget = target;
  float maxChange = std::max(0.0f, maxSpeed) * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    currentVelocity = 0.0f;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                      float maxSpeed, float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

// ---------------------------------------------------------------------------------------------
// Vectors

Vector2 ClampMagnitude(const Vector2& v, float maxLength) { return ClampMagnitudeVector(v, maxLength); }
Vector3 ClampMagnitude(const Vector3& v, float maxLength) { return ClampMagnitudeVector(v, maxLength); }

Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
  return MoveTowardsVector(current, target, maxDistanceDelta);
}
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  return MoveTowardsVector(current, target, maxDistanceDelta);
}

Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity,
                   float smoothTime, float maxSpeed, float deltaTime) {
  return SmoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                   float smoothTime, float maxSpeed, float deltaTime) {
  return SmoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

float Angle(const Vector2& from, const Vector2& to) {
  return static_cast<float>(AngleRadians(from, to) * kRad2DegD);
}
float Angle(const Vector3& from, const Vector3& to) {
  return static_cast<float>(AngleRadians(from, to) * kRad2DegD);
}

float SignedAngle(const Vector2& from, const Vector2& to) {
  return Angle(from, to) * Sign(from.x * to.y - from.y * to.x);
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  return Angle(from, to) * Sign(Dot(axis, Cross(from, to)));
}

Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  float lengthA = Magnitude(a);
  float lengthB = Magnitude(b);
  if (lengthA < kNormalizeMin || lengthB < kNormalizeMin) return LerpUnclamped(a, b, t);
  Vector3 directionA = a / lengthA;
  Vector3 directionB = b / lengthB;
  float angle = static_cast<float>(AngleRadians(directionA, directionB));
  float length = LerpUnclamped(lengthA, lengthB, t);
  return SlerpDirection(directionA, directionB, angle, t) * length;
}

Vector3 Slerp(const Vector3& a, const Vector3& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Vector3 RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                      float maxMagnitudeDelta) {
  float lengthCurrent = Magnitude(current);
  float lengthTarget = Magnitude(target);
  if (lengthCurrent < kNormalizeMin || lengthTarget < kNormalizeMin) {
    return MoveTowards(current, target, maxMagnitudeDelta);
  }
  Vector3 directionCurrent = current / lengthCurrent;
  Vector3 directionTarget = target / lengthTarget;
  Vector3 direction = directionTarget;
  // Within reach (the common case of a follow that keeps up): no angle needed. The margin keeps
  // the cheap test on the safe side of the exact one near the limit.
  if (maxRadiansDelta >= 0.0f && maxRadiansDelta < 3.0f &&
      Dot(directionCurrent, directionTarget) > std::cos(maxRadiansDelta) + 1e-5f) {
    return direction * MoveTowards(lengthCurrent, lengthTarget, maxMagnitudeDelta);
  }
  float angle = static_cast<float>(AngleRadians(directionCurrent, directionTarget));
  if (angle > 0.0f && maxRadiansDelta < angle) {
    // A negative step turns away, but never past the opposite direction.
    float t = std::max(maxRadiansDelta / angle, (angle - kPi) / angle);
    direction = SlerpDirection(directionCurrent, directionTarget, angle, t);
  }
  return direction * MoveTowards(lengthCurrent, lengthTarget, maxMagnitudeDelta);
}

// ---------------------------------------------------------------------------------------------
// Rotations

void ToAngleAxis(const Quaternion& q, float& angle, Vector3& axis) {
  glm::dquat n = ToDouble(q);
  double length = std::sqrt(glm::dot(n, n));
  double s = length > 0.0 ? std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / length : 0.0;
  if (s < 1e-7) {
    angle = 0.0f;
    axis = kRight;
    return;
  }
  angle = static_cast<float>(2.0 * std::atan2(s, n.w / length) * kRad2DegD);
  axis = Normalized(Vector3(float(n.x), float(n.y), float(n.z)));
}

Quaternion Euler(float x, float y, float z) {
  // In double so that a round trip through EulerAngles stays within float precision.
  double hx = x * kDeg2RadD * 0.5, hy = y * kDeg2RadD * 0.5, hz = z * kDeg2RadD * 0.5;
  glm::dquat qx(std::cos(hx), std::sin(hx), 0.0, 0.0);
  glm::dquat qy(std::cos(hy), 0.0, std::sin(hy), 0.0);
  glm::dquat qz(std::cos(hz), 0.0, 0.0, std::sin(hz));
  glm::dquat q = qy * qx * qz;
  return Quaternion(float(q.w), float(q.x), float(q.y), float(q.z));
}

Vector3 EulerAngles(const Quaternion& rotation) {
  glm::dquat q = ToDouble(rotation);
  double length = std::sqrt(glm::dot(q, q));
  if (!(length > 1e-12)) return kZero;
  q /= length;
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  // Entries of the rotation matrix R = Ry * Rx * Rz, named m<row><column>.
  const double m00 = 1.0 - 2.0 * (y * y + z * z);
  const double m02 = 2.0 * (x * z + w * y);
  const double m10 = 2.0 * (x * y + w * z);
  const double m11 = 1.0 - 2.0 * (x * x + z * z);
  const double m12 = 2.0 * (y * z - w * x);
  const double m20 = 2.0 * (x * z - w * y);
  const double m22 = 1.0 - 2.0 * (x * x + y * y);

  // m12 = -sin(pitch); (m10, m11) = cos(pitch) * (sin(roll), cos(roll)).
  const double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
  const double pitch = std::atan2(-m12, cosPitch);
  const double sinPitch = -m12 / std::sqrt(m12 * m12 + cosPitch * cosPitch);
  // At pitch +-90 yaw and roll turn about the same axis: the roll is taken as 0. Below this the
  // matrix entries are as small as the rounding of a float quaternion.
  const bool pole = cosPitch < 1e-6;
  const double roll = pole ? 0.0 : std::atan2(m10, m11);
  double yaw;
  if (std::abs(sinPitch) < 0.5) {
    yaw = std::atan2(m02, m22);
  } else {
    // Near the poles m02 and m22 (both scaled by cos(pitch)) carry little precision. The first
    // column, (m00, m20) = (cos(yaw) a + sin(yaw) b, cos(yaw) b - sin(yaw) a) with a = cos(roll)
    // and b = sin(pitch) sin(roll), gives the yaw that fits the roll already chosen, so yaw and
    // roll together reproduce the rotation even where each alone is poorly determined.
    const double a = pole ? 1.0 : m11 / cosPitch;
    const double b = pole ? 0.0 : sinPitch * m10 / cosPitch;
    yaw = std::atan2(b * m00 - a * m20, a * m00 + b * m20);
  }
  return Vector3(WrapPositiveDegrees(pitch * kRad2DegD), WrapPositiveDegrees(yaw * kRad2DegD),
                 WrapPositiveDegrees(roll * kRad2DegD));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = Normalized(from);
  Vector3 b = Normalized(to);
  if (a == kZero || b == kZero) return Identity();
  float dot = Dot(a, b);
  if (dot >= 1.0f - 1e-7f) return Identity();
  if (dot <= -1.0f + 1e-6f) {
    // Half a turn about any axis perpendicular to `from`; about up where possible.
    Vector3 axis = ProjectOnPlane(kUp, a);
    if (SqrMagnitude(axis) < 1e-6f) axis = ProjectOnPlane(kRight, a);
    axis = Normalized(axis);
    return Quaternion(0.0f, axis.x, axis.y, axis.z);
  }
  // The rotation halfway between identity and the full turn, normalized: exact without any
  // trigonometry.
  Vector3 c = Cross(a, b);
  return Normalize(Quaternion(1.0f + dot, c.x, c.y, c.z));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Normalized(forward);
  if (f == kZero) return Identity();
  Vector3 right = Cross(Normalized(up), f);
  float rightLength = Magnitude(right);
  if (rightLength < 1e-6f) return FromToRotation(kForward, f);
  right /= rightLength;
  Vector3 trueUp = Cross(f, right);
  return Normalize(glm::quat_cast(glm::mat3(right, trueUp, f)));
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion from = Normalize(a);
  Quaternion to = Normalize(b);
  float cosTheta = glm::dot(from, to);
  if (cosTheta < 0.0f) {
    to = -to;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 0.9995f) return Normalize(from + (to - from) * t);
  float theta = std::acos(cosTheta);
  float sinTheta = std::sin(theta);
  float weightFrom = std::sin((1.0f - t) * theta) / sinTheta;
  float weightTo = std::sin(t * theta) / sinTheta;
  return Normalize(from * weightFrom + to * weightTo);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Clamp01(t));
}

Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion to = glm::dot(a, b) < 0.0f ? -b : b;
  return Normalize(a * (1.0f - t) + to * t);
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  glm::dquat r = glm::conjugate(ToDouble(a)) * ToDouble(b);
  double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return static_cast<float>(2.0 * std::atan2(s, std::abs(r.w)) * kRad2DegD);
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f || maxDegreesDelta >= angle) return to;
  float t = std::max(maxDegreesDelta / angle, (angle - 180.0f) / angle);
  return SlerpUnclamped(from, to, t);
}

// ---------------------------------------------------------------------------------------------
// Matrices

Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  Matrix4x4 m = glm::mat4_cast(Normalize(rotation));
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vector4(position, 1.0f);
  return m;
}

Vector3 MultiplyPoint(const Matrix4x4& m, const Vector3& point) {
  Vector4 v = m * Vector4(point, 1.0f);
  if (v.w != 1.0f && v.w != 0.0f) return Vector3(v) / v.w;
  return Vector3(v);
}

}  // namespace engine
