// The upgrade screen's stat bars (resources/tuning/UpgradeMenu.json) span the values the
// devbackend serves for the car (its economy file): the empty end at every part's level 1, the
// full end at the top level. The race copies those values into the car's physics, so the two
// files must move together.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devbackend/rules.h"
#include "engine/tuning.h"

namespace kolvex_test {
namespace {

using kolvex::devbackend::Rules;

TEST(UpgradeScalesAgreement, TheBarsRunFromTheCarAtLevel1ToTheCarAtTheTopLevel) {
  const Rules& rules = Rules::Default();
  const nlohmann::json menu = engine::LoadTuningJson("UpgradeMenu");
  const char* scales[] = {"accelerationScale", "topSpeedScale", "gripScale"};
  const float bases[] = {rules.car.baseAcceleration, rules.car.baseTopSpeed, rules.car.baseGrip};
  for (int stat = 0; stat < 3; ++stat) {
    SCOPED_TRACE(scales[stat]);
    float top = bases[stat];
    for (const auto& part : rules.car.gainPerLevel) top += part[static_cast<size_t>(stat)] * (rules.maxLevel - 1);
    EXPECT_NEAR(menu.at(scales[stat]).at("minimum").get<float>(), bases[stat], 1e-4f);
    EXPECT_NEAR(menu.at(scales[stat]).at("maximum").get<float>(), top, 1e-4f);
  }
}

}  // namespace
}  // namespace kolvex_test
