#pragma once
// Brakes both cars after they cross the finish line: a car crossing straight brakes with
// brakePercent, one crossing at 90 degrees or more brakes fully, until it is down to the
// settings' finishBrakingFinalSpeed, below which it coasts.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/execution_order.h"
#include "core/gameplay_settings.h"
#include "engine/component.h"
#include "engine/event.h"

namespace kolvex {

class CarMovement;
class Sensor;

// The finish braking's tuning, read from resources/tuning/FinishBraking.json.
struct FinishBrakingTuning {
  float brakePercent = 0;  // 0..1

  // Throws engine::TuningError naming the file and field of a bad record.
  static FinishBrakingTuning Load(const std::filesystem::path& fileOrName = "FinishBraking");
};

class FinishBraking : public engine::Component {
 public:
  float brakePercent = 0;  // 0..1
  std::shared_ptr<const GameplaySettings> settings;  // finishBrakingFinalSpeed
  engine::Ref<Sensor> finishSensor;
  std::optional<float> playerBraking;
  std::optional<float> opponentBraking;

  // The braking amount for a car crossing the line now (from its ground frame's heading).
  float BrakingAmount(const CarMovement& car) const;

  // Before the cars' steps, which read and then clear overrideBraking.
  int executionOrder() const override { return execution_order::kPowerBoost; }
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

 private:
  engine::SubscriptionSet subscriptions_;
};

}  // namespace kolvex
