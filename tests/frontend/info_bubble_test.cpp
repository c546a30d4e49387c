/*
 * Moves an InfoBubble through simulated frames, with a target and without one, and checks that its
 * distance stays fixed while the wobble turns add up.
 */
#include "frontend/info_bubble.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace kolvex {
namespace {

TEST(InfoBubbleTest, FollowsItsTargetAtTheSameOffsetWhileTheWobbleAccumulates) {
  engine::Application app;
  engine::GameObject& target = engine::GameObject::Create("Car");
  engine::GameObject& bubble = engine::GameObject::Create("Bubble");
  // The target is still at the origin, so this start position becomes the offset to keep.
  bubble.transform().SetPosition({1, 3, 0});
  InfoBubble& info = bubble.AddComponent<InfoBubble>();
  info.TrackTarget = engine::Ref<engine::Transform>(&target.transform());
  info.WobbleAxis = {0, 0, 1};
  info.WobbleFrequency = 2;
  info.WobbleAmplitude = 10;

  float expectedAngle = 0;
  for (int i = 0; i < 30; ++i) {
    target.transform().SetPosition({0.5f * i, 0, 2.0f * i});
    app.Frame(0.05f);
    // Added after the frame, so that the time read is the one the frame used: frequency 2,
    // amplitude 10.
    expectedAngle += std::sin(2 * engine::Time::timeSinceLevelLoad()) * 10;
    EXPECT_NEAR(glm::distance(bubble.transform().position(),
                              target.transform().position() + engine::Vector3(1, 3, 0)),
                0, 1e-4f)
        << "frame " << i;
  }
  EXPECT_EQ(info.offset(), engine::Vector3(1, 3, 0));
  // The per-frame turns add up (about the z axis here).
  const float z = bubble.transform().localEulerAngles().z;
  // fmod keeps the sign, so 360 is added and the remainder taken again: -30 becomes 330, 400
  // becomes 40.
  const float wrapped = std::fmod(std::fmod(expectedAngle, 360.0f) + 360.0f, 360.0f);
  EXPECT_NEAR(z, wrapped, 1e-2f);
}

TEST(InfoBubbleTest, NoTargetOnlyWobbles) {
  engine::Application app;
  engine::GameObject& bubble = engine::GameObject::Create("Bubble");
  bubble.transform().SetPosition({4, 5, 6});
  bubble.AddComponent<InfoBubble>();
  app.RunFrames(10, 0.05f);
  EXPECT_EQ(bubble.transform().position(), engine::Vector3(4, 5, 6));
}

}  // namespace
}  // namespace kolvex
