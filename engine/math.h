#pragma once
// Vector and rotation math in the engine's conventions: a left-handed frame with +y up, +z forward
// and +x right; angles in degrees (unless a name says radians); Euler angles applied Z, then X,
// then Y, i.e. Euler(x, y, z) = AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
// The types are glm's; a quaternion rotates a vector as q * v. With these conventions a yaw of
// +90 turns forward (+z) into right (+x), and a positive signed angle about +y turns +z toward +x.
//
// Nothing here returns NaN for finite input: zero vectors normalize to zero, rotations built from
// degenerate directions fall back to a sensible rotation, and a zero time step leaves a damped
// value where it is.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

inline constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 kDown{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 kBack{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 kLeft{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 kZero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 kOne{1.0f, 1.0f, 1.0f};

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// The smallest positive float (a denormal), as the engine's convention has it: the floor of the
// tolerance of Approximately, not a general-purpose "small number".
inline constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Scalars

inline float Clamp(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
inline int Clamp(int value, int min, int max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
inline float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
// Where value lies between a and b, clamped to 0..1; 0 when a == b.
inline float InverseLerp(float a, float b, float value) {
  if (a != b) return Clamp01((value - a) / (b - a));
  return 0.0f;
}

// +1 for zero and positive values, -1 for negative ones.
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

// True when a and b are equal up to a relative tolerance of 1e-6.
bool Approximately(float a, float b);

// Moves current toward target by at most maxDelta, never past it.
float MoveTowards(float current, float target, float maxDelta);
// As MoveTowards, for angles in degrees along the shorter arc (the result is not wrapped).
float MoveTowardsAngle(float current, float target, float maxDelta);

// t wrapped into [0, length]; 0 for a length that is not positive.
float Repeat(float t, float length);
// t bouncing between 0 and length.
float PingPong(float t, float length);
// Hermite ease between from and to with t clamped to 0..1.
float SmoothStep(float from, float to, float t);

// The shortest difference target - current in degrees, in [-180, 180].
float DeltaAngle(float current, float target);
// Interpolates angles in degrees along the shorter arc, t clamped to 0..1 (the result is not
// wrapped into any range).
float LerpAngle(float a, float b, float t);

// A critically damped spring toward target that reaches it in about smoothTime seconds (at least
// 0.0001), with its speed limited to maxSpeed. It never overshoots the target. A time step that is
// not positive leaves current and currentVelocity unchanged.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime);
inline float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                        float deltaTime) {
  return SmoothDamp(current, target, currentVelocity, smoothTime, kInfinity, deltaTime);
}
// As SmoothDamp, for angles in degrees along the shorter arc.
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                      float maxSpeed, float deltaTime);
inline float SmoothDampAngle(float current, float target, float& currentVelocity,
                             float smoothTime, float deltaTime) {
  return SmoothDampAngle(current, target, currentVelocity, smoothTime, kInfinity, deltaTime);
}

// ---------------------------------------------------------------------------------------------
// Vectors

inline Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
inline Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
inline Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }
inline Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
inline Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

inline float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float SqrMagnitude(const Vector2& v) { return Dot(v, v); }
inline float SqrMagnitude(const Vector3& v) { return Dot(v, v); }
inline float Magnitude(const Vector2& v) { return std::sqrt(SqrMagnitude(v)); }
inline float Magnitude(const Vector3& v) { return std::sqrt(SqrMagnitude(v)); }

namespace detail {
// Shorter vectors than this have no usable direction.
inline constexpr float kNormalizeMin = 1e-5f;
template <class V>
inline V NormalizedVector(const V& v) {
  float magnitude = std::sqrt(glm::dot(v, v));
  if (magnitude > kNormalizeMin) return v / magnitude;
  return V(0.0f);
}
}  // namespace detail

// The unit vector along v; a vector shorter than 1e-5 normalizes to zero.
inline Vector2 Normalized(const Vector2& v) { return detail::NormalizedVector(v); }
inline Vector3 Normalized(const Vector3& v) { return detail::NormalizedVector(v); }
inline float Distance(const Vector2& a, const Vector2& b) { return Magnitude(a - b); }
inline float Distance(const Vector3& a, const Vector3& b) { return Magnitude(a - b); }
// Component-wise product.
inline Vector2 Scale(const Vector2& a, const Vector2& b) { return a * b; }
inline Vector3 Scale(const Vector3& a, const Vector3& b) { return a * b; }
// v shortened to at most maxLength (direction kept).
Vector2 ClampMagnitude(const Vector2& v, float maxLength);
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
// Moves current toward target by a distance of at most maxDistanceDelta, never past it.
Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
// The vector form of SmoothDamp: maxSpeed limits the length of the velocity.
Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity,
                   float smoothTime, float maxSpeed, float deltaTime);
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                   float smoothTime, float maxSpeed, float deltaTime);
inline Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity,
                          float smoothTime, float deltaTime) {
  return SmoothDamp(current, target, currentVelocity, smoothTime, kInfinity, deltaTime);
}
inline Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                          float smoothTime, float deltaTime) {
  return SmoothDamp(current, target, currentVelocity, smoothTime, kInfinity, deltaTime);
}

// The unsigned angle between two directions in degrees (0..180); 0 when either is zero.
float Angle(const Vector2& from, const Vector2& to);
float Angle(const Vector3& from, const Vector3& to);
// The unsigned angle, negative when turning from `from` to `to` is clockwise (2D: from +x toward
// -y).
float SignedAngle(const Vector2& from, const Vector2& to);
// The unsigned angle, negated when axis . cross(from, to) < 0. About +y, +z to +x is +90.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);

// The part of v along onNormal (zero for a zero normal).
inline Vector3 Project(const Vector3& v, const Vector3& onNormal) {
  float sqr = Dot(onNormal, onNormal);
  if (sqr < std::numeric_limits<float>::min()) return kZero;
  return onNormal * (Dot(v, onNormal) / sqr);
}
// The part of v in the plane with the given normal.
inline Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  return v - Project(v, planeNormal);
}
// inDirection mirrored at the plane with the given (unit) normal.
inline Vector2 Reflect(const Vector2& inDirection, const Vector2& normal) {
  return inDirection - 2.0f * Dot(normal, inDirection) * normal;
}
inline Vector3 Reflect(const Vector3& inDirection, const Vector3& normal) {
  return inDirection - 2.0f * Dot(normal, inDirection) * normal;
}

// Spherical interpolation of vectors: the direction turns along the great arc while the length is
// interpolated linearly. Slerp clamps t to 0..1.
Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);
Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
// Turns current toward target by at most maxRadiansDelta (radians) and changes its length by at
// most maxMagnitudeDelta.
Vector3 RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                      float maxMagnitudeDelta);

// ---------------------------------------------------------------------------------------------
// Rotations

inline Quaternion Identity() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }
// A rotation of angle degrees about axis (identity for a zero axis).
inline Quaternion AngleAxis(float angle, const Vector3& axis) {
  Vector3 n = Normalized(axis);
  if (n == kZero) return Identity();
  float half = angle * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return Quaternion(std::cos(half), n.x * s, n.y * s, n.z * s);
}
// The angle in degrees (0..360) and unit axis of q; identity gives 0 about +x.
void ToAngleAxis(const Quaternion& q, float& angle, Vector3& axis);
// Rotates z degrees about forward, then x about right, then y about up.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& angles) { return Euler(angles.x, angles.y, angles.z); }
// The inverse of Euler: angles in degrees, each in [0, 360). At pitch +-90 (where yaw and roll turn
// about the same axis) the roll is reported as 0 and the whole turn as yaw.
Vector3 EulerAngles(const Quaternion& q);
// The rotation whose forward is `forward` and whose up is as close to `up` as possible. A zero
// forward gives identity; a forward parallel to up gives the smallest turn from +z to forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = kUp);
// The smallest rotation that turns direction `from` into direction `to`.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
// Spherical interpolation along the shorter arc; Slerp clamps t to 0..1.
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Normalized linear interpolation along the shorter arc; Lerp clamps t to 0..1.
Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
// Turns from toward to by at most maxDegreesDelta (a negative value turns away, up to the
// opposite rotation).
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
// The angle in degrees (0..180) of the rotation between a and b.
float Angle(const Quaternion& a, const Quaternion& b);
inline Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }
inline float Dot(const Quaternion& a, const Quaternion& b) { return glm::dot(a, b); }
// q scaled to unit length; identity for a (near) zero quaternion.
inline Quaternion Normalize(const Quaternion& q) {
  float length = std::sqrt(glm::dot(q, q));
  if (!(length > 1e-12f)) return Identity();
  return q / length;
}

// ---------------------------------------------------------------------------------------------
// Matrices

// Translation * rotation * scale: scales first, then rotates, then moves.
Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
// Transforms a point, with the projective divide when the matrix has one.
Vector3 MultiplyPoint(const Matrix4x4& m, const Vector3& point);
// Transforms a point by the affine part only (faster; for transform matrices).
inline Vector3 MultiplyPoint3x4(const Matrix4x4& m, const Vector3& point) {
  return Vector3(m[0]) * point.x + Vector3(m[1]) * point.y + Vector3(m[2]) * point.z +
         Vector3(m[3]);
}
// Transforms a direction (no translation).
inline Vector3 MultiplyVector(const Matrix4x4& m, const Vector3& vector) {
  return Vector3(m[0]) * vector.x + Vector3(m[1]) * vector.y + Vector3(m[2]) * vector.z;
}

}  // namespace engine
