// Track markers: each kind's Current is the instance enabled last, and a destroyed marker gives
// it up only while it is still that Current.

#include "race/track_markers.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"

namespace kolvex {
namespace {

// Runs the same tests for each marker type, so each one's Current is checked on its own.
template <class Kind>
class TrackMarkerKindTest : public ::testing::Test {
 protected:
  Kind& Make(const char* name) { return engine::GameObject::Create(name).AddComponent<Kind>(); }
  engine::Application app;
};

using MarkerKinds = ::testing::Types<StartPosition1, StartPosition2, OffroadCarStartPosition1,
                                     OffroadCarStartPosition2, OutroPositionWinner, OutroPositionLooser>;
TYPED_TEST_SUITE(TrackMarkerKindTest, MarkerKinds);

// Creating a marker enables it, so Second starts out as Current. Switching First off and on makes
// it the latest enabled, although it was created earlier.
TYPED_TEST(TrackMarkerKindTest, TheMarkerEnabledLastIsCurrent) {
  TypeParam& first = this->Make("First");
  TypeParam& second = this->Make("Second");
  EXPECT_EQ(TypeParam::Current(), &second);
  first.gameObject().SetActive(false);
  first.gameObject().SetActive(true);
  EXPECT_EQ(TypeParam::Current(), &first);
}

// The order matches a scene change, where the new marker is enabled before the old one is
// destroyed. Old must not clear a Current that has moved on to fresh.
TYPED_TEST(TrackMarkerKindTest, ADestroyedMarkerLeavesANewerCurrentInPlace) {
  TypeParam& old = this->Make("OldScene");
  TypeParam& fresh = this->Make("NewScene");
  engine::Destroy(old.gameObject());
  // Destruction is carried out by the frame, so Current is checked after it.
  this->app.Frame(0.02f);
  EXPECT_EQ(TypeParam::Current(), &fresh);
  engine::Destroy(fresh.gameObject());
  this->app.Frame(0.02f);
  // Once the current marker is gone there is no falling back to an earlier one: Current is null.
  EXPECT_EQ(TypeParam::Current(), nullptr);
}

TEST(StartMarkerTest, OffersItsPoseFlipAndOverviewCamera) {
  engine::Application app;
  engine::GameObject& o = engine::GameObject::Create("StartPosition2");
  o.transform().SetPositionAndRotation({3, 0.6f, 10}, engine::AngleAxis(90, engine::kUp));
  engine::GameObject& overview = engine::GameObject::Create("CameraOverview", o.transform());
  auto& marker = o.AddComponent<StartPosition2>();
  marker.flip = true;
  marker.cameraOverview = overview.transform();
  // Read through the interface, so the checks cover what a caller sees without knowing the
  // marker's type.
  const IStartPosition& start = marker;
  EXPECT_TRUE(start.Flip());
  EXPECT_EQ(start.Position(), engine::Vector3(3, 0.6f, 10));
  EXPECT_LT(engine::Angle(start.Rotation(), engine::AngleAxis(90, engine::kUp)), 1e-3f);
  EXPECT_EQ(start.CameraOverview(), &overview.transform());
  engine::Destroy(overview);
  app.Frame(0.02f);
  // The marker outlives its camera object, and the accessor then gives null instead of a dangling
  // pointer.
  EXPECT_EQ(start.CameraOverview(), nullptr);
}

}  // namespace
}  // namespace kolvex
