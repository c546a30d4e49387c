/*
 * Drives pointer input through whole frames: events are queued on the application's Input, Frame
 * takes them in, and the static queries are read afterwards. One test follows two fingers from
 * touch to lift and on to the empty list; the other keeps the mouse and unknown fingers apart from
 * touches.
 */
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/input.h"

namespace engine {
namespace {

TEST(InputPointerTest, TouchPhasesAcrossFrames) {
  Application app;
  Input& in = app.input();
  in.QueuePointerDown(0, {100, 100});
  app.Frame(0.02f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "a finger holds the primary button";
  EXPECT_TRUE(Input::GetMouseButton(0));

  // Both moves fall into one frame and must add up: from (100, 100) by way of (110, 100) to (130,
  // 90) is a delta of (30, -10), not the last move's (20, -10).
  in.QueuePointerMove(0, {110, 100});
  in.QueuePointerMove(0, {130, 90});
  in.QueuePointerDown(1, {500, 500});
  app.Frame(0.02f);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(30, -10)) << "summed over the frame";
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "already held by the first finger";

  app.Frame(0.02f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  // Finished touches stay listed for this one frame, so a reader can still learn how each of them
  // ended; the next Frame drops them.
  in.QueuePointerUp(0);
  in.QueuePointerCancel(1);
  app.Frame(0.02f);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(130, 90)) << "lifted where it was";
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));

  app.Frame(0.02f);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0) << "outside the list: a default touch";
}

TEST(InputPointerTest, MouseIsNotATouchAndStrayFingersAreIgnored) {
  Application app;
  Input& in = app.input();
  in.QueuePointerMove(Input::kMousePointer, {300, 200});
  in.QueuePointerMove(4, {1, 1});  // a finger that never touched down
  in.QueuePointerUp(7, {1, 1});
  app.Frame(0.02f);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), glm::vec2(300, 200));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // The mouse holds button 0 just as a finger does, yet must leave the touch list empty.
  in.QueuePointerDown(Input::kMousePointer, {300, 200});
  in.QueueText("hi");
  app.Frame(0.02f);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::inputString(), "hi");
  app.Frame(0.02f);
  EXPECT_EQ(Input::inputString(), "") << "text lasts one frame";
}

}  // namespace
}  // namespace engine
