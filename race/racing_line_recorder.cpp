#include "race/racing_line_recorder.h"

#include <spdlog/fmt/fmt.h>

#include <cmath>
#include <limits>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "race/race.h"
#include "race/transform_util.h"
#include "vehicle/car_movement.h"

namespace kolvex {

void RacingLineRecorder::Start() {
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { HandleReset(); });
  }
}

void RacingLineRecorder::HandleReset() {
  TransformUtil::DestroyChildren(transform());
  pointCounter = 0;
}

void RacingLineRecorder::Update() {
  Race* race = Race::Latest();
  CarMovement* car = race ? race->car.get() : nullptr;
  if (!car) return;
  engine::Transform& line = transform();
  // With no point yet, the last one is as far away as can be: the first is always added.
  constexpr float kFar = -std::numeric_limits<float>::max();
  const engine::Vector3 last = line.childCount() > 0 ? line.GetChild(line.childCount() - 1).position()
                                                     : engine::Vector3(kFar, kFar, kFar);
  const engine::Vector3 here = car->transform().position();
  const engine::Vector3 gap = here - last;
  // Squared per axis in double: the distance from the far point does not overflow to a NaN.
  const double d = std::sqrt(static_cast<double>(gap.x) * gap.x + static_cast<double>(gap.y) * gap.y +
                             static_cast<double>(gap.z) * gap.z);
  if (!(d > metersBetweenPoints)) return;
  engine::GameObject& point = engine::GameObject::Create(fmt::format("{:03d}", pointCounter));
  ++pointCounter;
  point.AddComponent<RacingLinePoint>().gizmoColor = gizmoColor;
  point.transform().SetParent(&line, true);
  point.transform().SetPosition(here);
}

}  // namespace kolvex
