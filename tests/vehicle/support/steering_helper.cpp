#include "tests/vehicle/support/steering_helper.h"

#include <algorithm>
#include <cmath>

#include "engine/transform.h"
#include "race/checkpoint.h"
#include "race/finish.h"
#include "vehicle/sensor.h"

namespace kolvex::testing_vehicle {

using engine::Vector3;

namespace {

float FlatDistance(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

std::vector<Vector3> SteeringHelper::RoadCentreLine(const TrackData& track) {
  std::vector<Vector3> line;
  for (const TrackPiece& p : track.ground) {
    if (p.kind != TrackPieceKind::Mesh || p.vertices.size() < 4) continue;
    // A ribbon's rows hold the same number of points; the first triangle's third index is the
    // second row's first point, which gives the row length.
    if (p.triangles.size() < 3) continue;
    const size_t k = p.triangles[1];
    if (k < 2 || p.vertices.size() % k != 0) continue;
    for (size_t row = 0; row * k < p.vertices.size(); ++row) {
      const Vector3 left = p.vertices[row * k];
      const Vector3 right = p.vertices[row * k + k - 1];
      const Vector3 mid = p.pose.position + p.pose.rotation * ((left + right) * 0.5f);
      if (line.empty() || engine::Distance(line.back(), mid) > 0.5f) line.push_back(mid);
    }
  }
  return line;
}

Vector3 SteeringHelper::Target(const Vector3& position, const Vector3& checkpoint, float speed) {
  if (route_.empty()) return checkpoint;
  // The nearest centre-line point, searched a little way on from the last one.
  const size_t end = std::min(route_.size(), nearest_ + 40);
  for (size_t i = nearest_; i < end; ++i) {
    if (FlatDistance(route_[i], position) < FlatDistance(route_[nearest_], position)) nearest_ = i;
  }
  // A point ahead on the road, no further than the checkpoint.
  const float ahead = 20.0f + 0.6f * std::abs(speed);
  const float toCheckpoint = FlatDistance(position, checkpoint);
  size_t i = nearest_;
  float along = 0;
  while (i + 1 < route_.size() && along < ahead) {
    along += FlatDistance(route_[i], route_[i + 1]);
    ++i;
  }
  return toCheckpoint < ahead ? checkpoint : route_[i];
}

DrivingInputSnapshot SteeringHelper::Steer(const CarMovement& car, const RaceTimer& timer) {
  const engine::Transform* goal = nullptr;
  if (const Checkpoint* next = timer.firstUncompletedCheckpoint.get(); next && !next->completed) {
    goal = &next->transform();
  } else if (const Finish* finish = timer.finish.get()) {
    goal = &finish->transform();
  }
  DrivingInputSnapshot input{true, false, 0};
  if (!goal) return input;
  const engine::Transform& t = car.transform();
  Vector3 to = Target(t.position(), goal->position(), car.speed) - t.position();
  to.y = 0;
  Vector3 forward = t.forward();
  forward.y = 0;
  input.steer = engine::Clamp(engine::SignedAngle(forward, to, engine::kUp) / fullLock_, -1.0f, 1.0f);
  return input;
}

}  // namespace kolvex::testing_vehicle
