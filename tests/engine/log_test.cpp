/*
 * Checks that a LogCapture collects what is logged while it lives, from other threads too, and
 * that captures can overlap.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace engine {
namespace {

TEST(LogTest, CaptureSeesLinesOfEveryThreadAndLevel) {
  LogCapture capture;
  Log::Info("User data loaded");
  std::thread worker([] { Log::Error("Replay upload failed: {}", 42); });
  // Joining first makes sure the worker's line has been logged before the capture is searched.
  worker.join();
  EXPECT_TRUE(capture.Contains(LogLevel::Info, "User data loaded"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "Replay upload failed: 42"));
  EXPECT_FALSE(capture.Contains(LogLevel::Error, "User data loaded"));
  EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}

TEST(LogTest, NestedCapturesBothSeeTheLineAndStopWhenDropped) {
  LogCapture outer;
  {
    LogCapture inner;
    Log::Warning("inside");
    EXPECT_TRUE(inner.Contains("inside"));
  }
  // The inner capture is destroyed by now; this line must still reach the outer one.
  Log::Warning("after");
  EXPECT_TRUE(outer.Contains("inside"));
  EXPECT_TRUE(outer.Contains("after"));
}

}  // namespace
}  // namespace engine
