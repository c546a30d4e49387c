/*
 * Checks that a part keeps its forward on a target and its up toward the target's up while both
 * move. One test body runs for each parenting layout: it builds the car, wheel and strut, then
 * repeatedly moves car and wheel, runs a frame and compares the strut's world axes with a look
 * rotation computed from the new poses. The moves come before the frame, so an aim left over from
 * the previous frame's poses fails.
 */
#include "vehicle/suspension_part.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/transform.h"

namespace kolvex {
namespace {

using engine::GameObject;
using engine::Vector3;

// Where the target sits relative to the part: the part always aims its forward at the target's
// world position with its up toward the target's up, however the two are parented.
enum class Layout { Siblings, TargetUnderGroup, TargetUnderScaledGroup, TargetOutsideParent, PartAtRoot };

struct Case {
  const char* name;
  Layout layout;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in messages instead
// of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SuspensionPartTest : public ::testing::TestWithParam<Case> {
 protected:
  engine::Application app;
};

// Compares per component with a tolerance, since the poses pass through nested rotations and pick
// up rounding.
void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_P(SuspensionPartTest, AimsAtItsTargetAfterTheCarAndTheWheelMove) {
  GameObject& car = GameObject::Create("Car");
  car.transform().SetPositionAndRotation({5, 1, -3}, engine::Euler({4, 30, -2}));
  engine::Transform* targetParent = &car.transform();
  engine::Transform* partParent = &car.transform();
  GameObject* other = nullptr;
  switch (GetParam().layout) {
    case Layout::Siblings:
      break;
    case Layout::TargetUnderGroup:
    case Layout::TargetUnderScaledGroup: {
      GameObject& group = GameObject::Create("Wheels", car.transform());
      group.transform().SetLocalPositionAndRotation({0.1f, 0.2f, -0.3f}, engine::Euler({0, 10, 5}));
      // The scale stretches the wheel's offset in the group's axes from (-0.8, 0.3, 1.3) to (-1.6,
      // 0.6, 2.6), so an aim worked out from unscaled local positions would miss.
      if (GetParam().layout == Layout::TargetUnderScaledGroup) group.transform().SetLocalScale({2, 2, 2});
      targetParent = &group.transform();
      break;
    }
    case Layout::TargetOutsideParent:
      // This parent stays put while the car carries the strut away, so the two no longer share any
      // motion.
      other = &GameObject::Create("Elsewhere");
      other->transform().SetPosition({5.5f, 1, -2});
      targetParent = &other->transform();
      break;
    case Layout::PartAtRoot:
      partParent = nullptr;
      break;
  }
  GameObject& wheel = GameObject::Create("Wheel", *targetParent);
  wheel.transform().SetLocalPosition({-0.8f, 0.3f, 1.3f});
  GameObject& strut = partParent ? GameObject::Create("Strut", *partParent) : GameObject::Create("Strut");
  // Without a parent the local position is the world position: (4.6, 1.6, -1.7) is the car's start
  // (5, 1, -3) plus the same offset the parented strut uses, leaving the car's rotation out.
  strut.transform().SetLocalPosition(partParent ? Vector3(-0.4f, 0.6f, 1.3f) : Vector3(4.6f, 1.6f, -1.7f));
  strut.AddComponent<SuspensionPart>().lookAt = wheel.transform();

  for (int frame = 0; frame < 3; ++frame) {
    // The car drives on and the wheel travels and steers, as every frame of a race.
    car.transform().SetPositionAndRotation(car.transform().position() + Vector3(0.3f, 0.01f, 0.5f),
                                           car.transform().rotation() * engine::Euler({0, 3, 1}));
    // Over the three frames the wheel's height goes 0.3, 0.25, 0.2 and its steering 0, 12, 24
    // degrees.
    wheel.transform().SetLocalPositionAndRotation({-0.8f, 0.3f - 0.05f * static_cast<float>(frame), 1.3f},
                                                  engine::Euler({0, 12.0f * static_cast<float>(frame), 0}));
    app.Frame(0.02f);
    const engine::Transform& s = strut.transform();
    const engine::Transform& w = wheel.transform();
    ExpectNear(s.forward(), engine::Normalized(w.position() - s.position()));
    // The wheel's up is generally not perpendicular to the aim, so the strut's up is compared with
    // the look rotation's up and not with w.up() directly.
    const engine::Quaternion expected = engine::LookRotation(w.position() - s.position(), w.up());
    ExpectNear(s.up(), expected * engine::kUp);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SuspensionPartTest,
                         ::testing::Values(Case{"Siblings", Layout::Siblings},
                                           Case{"TargetUnderGroup", Layout::TargetUnderGroup},
                                           Case{"TargetUnderScaledGroup", Layout::TargetUnderScaledGroup},
                                           Case{"TargetOutsideParent", Layout::TargetOutsideParent},
                                           Case{"PartAtRoot", Layout::PartAtRoot}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvex
