/*
 * Checks easing curves as plain functions, then drives whole tweens through an Application, one
 * frame at a time. Many cases tween the fixture's float, which is read through a getter and
 * written through a setter; others tween the alpha or position of a UI image. A tween with a
 * positive duration and no delay spends its first frame at progress 0, so one lasting n steps ends
 * in frame n + 1. The frame counts and expected values below rest on that rule.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

// Walks the enum by number, so it covers every curve only while the values are contiguous from 0
// and InOutBounce stays last. The comparisons are exact: progress outside 0..1 is clamped to the
// nearer end.
TEST(EaseTest, EveryCurveRunsFromZeroToExactlyOne) {
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const Ease e = static_cast<Ease>(i);
    EXPECT_EQ(EaseValue(e, 0.0f), 0.0f) << EaseName(e);
    EXPECT_EQ(EaseValue(e, 1.0f), 1.0f) << EaseName(e);
    EXPECT_EQ(EaseValue(e, -3.0f), 0.0f) << EaseName(e);
    EXPECT_EQ(EaseValue(e, 7.0f), 1.0f) << EaseName(e);
    // NaN fails every ordered comparison, so a plain clamp could let it through; it has to count
    // as progress 0.
    EXPECT_EQ(EaseValue(e, std::nanf("")), 0.0f) << EaseName(e);
    EXPECT_EQ(EaseFromName(EaseName(e)), e);
  }
}

TEST(EaseTest, ShapesAndNames) {
  struct Case {
    const char* name;
    float t;
    float expected;
  };
  // The spellings vary on purpose: case, hyphens, spaces and a leading "ease" make no difference
  // to the lookup. The values are worked by hand, such as InOutQuad at 0.75: 1 - 2 * 0.25 * 0.25 =
  // 0.875.
  const Case cases[] = {
      {"Linear", 0.25f, 0.25f},
      {"ease-in-quad", 0.5f, 0.25f},
      {"easeOutQuad", 0.5f, 0.75f},
      {"out cubic", 0.5f, 0.875f},
      {"InCubic", 0.5f, 0.125f},
      {"OutExpo", 0.5f, 1.0f - 1.0f / 32.0f},
      {"InSine", 0.5f, 1.0f - std::cos(3.14159265f / 4)},
      {"InOutQuad", 0.25f, 0.125f},
      {"InOutQuad", 0.75f, 0.875f},
  };
  for (const Case& c : cases) {
    auto e = EaseFromName(c.name);
    // Stops here on an unknown name, because the next check dereferences the optional.
    ASSERT_TRUE(e.has_value()) << c.name;
    EXPECT_NEAR(EaseValue(*e, c.t), c.expected, 1e-6f) << c.name;
  }
  EXPECT_FALSE(EaseFromName("wobbly").has_value());
  EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f) << "back overshoots";
}

class TweenTest : public ::testing::Test {
 protected:
  // Durations and delays below are mostly whole multiples of this step, which is what lets a test
  // name the exact frame of an event.
  static constexpr float kDt = 0.1f;
  Application app;
  float value = 0;
  // Both lambdas capture the fixture, so every tween made here shares the one value; two running
  // together would overwrite each other.
  Tween FloatTween(float to, float duration) {
    return Tweens::To(std::function<float()>([this] { return value; }),
                      std::function<void(float)>([this](float v) { value = v; }), to, duration);
  }
};

TEST_F(TweenTest, ValueFollowsTheEasingFrameByFrame) {
  Tween t = FloatTween(10, 1.0f).SetEase(Ease::OutCubic);
  std::vector<float> seen;
  // Twelve frames: one to set up, ten to cover the second, and one more to show that the value
  // then stays put.
  for (int i = 0; i <= 11; ++i) {
    app.Frame(kDt);
    seen.push_back(value);
  }
  // Set up in its first frame (progress 0), then a tenth further each frame.
  for (int k = 0; k <= 9; ++k) {
    // At k = 5, for example, OutCubic gives 0.875 and the value is 8.75.
    EXPECT_NEAR(seen[k], 10 * EaseValue(Ease::OutCubic, k * 0.1f), 1e-4f) << "frame " << k;
  }
  // Compared exactly, since ten float steps of 0.1 need not add up to 1; the last frame has to
  // write the end value itself.
  EXPECT_EQ(seen[10], 10.0f) << "ends exactly on the end value";
  EXPECT_EQ(seen[11], 10.0f);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, DelayStartAndCompleteCallbacksInOrder) {
  std::vector<std::string> calls;
  value = 3;
  // The returned handle is dropped; the tween runs on without it.
  FloatTween(5, 0.2f)
      .SetDelay(0.3f)
      .SetEase(Ease::Linear)
      .OnStart([&] { calls.push_back("start at " + std::to_string(value)); })
      .OnComplete([&] { calls.push_back("complete at " + std::to_string(value)); });
  app.Frame(kDt);  // set up, delay running
  app.Frame(kDt);
  app.Frame(kDt);
  value = 4;  // the start value is read when the delay ends
  EXPECT_TRUE(calls.empty());
  app.Frame(kDt);  // 0.3 s: starts
  ASSERT_EQ(calls.size(), 1u);
  // Both sides go through std::to_string, so its six decimals match. A start value read when the
  // tween was made would give 3 here, not 4.
  EXPECT_EQ(calls[0], "start at " + std::to_string(4.0f));
  app.Frame(kDt);
  // One step into the 0.2 s duration is halfway from 4 to 5.
  EXPECT_NEAR(value, 4.5f, 1e-5f);
  app.Frame(kDt);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "complete at " + std::to_string(5.0f));
}

TEST_F(TweenTest, ZeroDurationSetsTheEndValueAtOnce) {
  bool completed = false;
  for (float d : {0.0f, -1.0f, std::nanf("")}) {
    // Both variables are reset for each duration, so a pass cannot succeed on what the previous
    // one left behind.
    value = 1;
    completed = false;
    FloatTween(9, d).OnComplete([&] { completed = true; });
    app.Frame(kDt);
    EXPECT_EQ(value, 9.0f) << "duration " << d;
    EXPECT_TRUE(completed);
    EXPECT_TRUE(std::isfinite(value));
  }
  // Even while the game is frozen.
  Time::SetTimeScale(0);
  value = 0;
  FloatTween(2, 0.0f);
  // The scaled frame time is 0 here, yet a tween with nothing to wait for still ends in its first
  // frame.
  app.Frame(kDt);
  EXPECT_EQ(value, 2.0f);
}

TEST_F(TweenTest, GameTimeTweensFreezeAtTimeScaleZeroAndRealTimeOnesRun) {
  float real = 0;
  FloatTween(1, 0.5f).SetEase(Ease::Linear);
  Tweens::To(std::function<float()>([&] { return real; }),
             std::function<void(float)>([&](float v) { real = v; }), 1.0f, 0.5f)
      .SetEase(Ease::Linear)
      .SetRealTime();
  // Sets up both tweens at progress 0 before the freeze, so the three frozen frames count in full
  // for the real-time one.
  app.Frame(kDt);
  Time::SetTimeScale(0);
  app.RunFrames(3, kDt);
  EXPECT_EQ(value, 0.0f);
  // Three unscaled steps: 0.3 of 0.5 s.
  EXPECT_NEAR(real, 0.6f, 1e-5f);
  Time::SetTimeScale(2);
  app.Frame(kDt);
  // One frame at scale 2 adds 0.2 s, and 0.2 / 0.5 = 0.4; the frozen frames added nothing.
  EXPECT_NEAR(value, 0.4f, 1e-5f) << "scaled: twice the frame time";
}

TEST_F(TweenTest, ChainMadeInOnCompleteStartsInTheSameFrame) {
  GameObject& canvas = UiFactory::Canvas();
  GameObject& box = UiFactory::Image(canvas.transform(), "Box", {0, 0}, {100, 100});
  RectTransform& rt = *RectTransform::Of(box);
  int frameOfSecond = -1;
  // The nested lambdas capture by reference, which holds because the test's locals outlive both
  // tweens.
  Tweens::AnchorPosX(rt, 100, 0.3f).SetEase(Ease::Linear).OnComplete([&] {
    Tweens::AnchorPosY(rt, 50, 0.2f).SetEase(Ease::Linear).OnStart([&] {
      frameOfSecond = static_cast<int>(Time::frameCount());
    });
  });
  app.RunFrames(4, kDt);  // frames 1..4: x done at frame 4
  EXPECT_EQ(rt.anchoredPosition(), Vector2(100, 0));
  EXPECT_EQ(frameOfSecond, 4);
  app.Frame(kDt);
  // The second tween used frame 4 as its set-up frame, so this one is already halfway: 0.1 of 0.2
  // s, or 25 of 50.
  EXPECT_NEAR(rt.anchoredPosition().y, 25, 1e-4f);
  app.Frame(kDt);
  EXPECT_EQ(rt.anchoredPosition(), Vector2(100, 50));
}

TEST_F(TweenTest, KillByTargetStopsTweensOnTheObjectAndItsComponents) {
  GameObject& canvas = UiFactory::Canvas();
  GameObject& box = UiFactory::Image(canvas.transform(), "Box", {0, 0}, {100, 100});
  Image& image = *box.GetComponent<Image>();
  bool completed = false;
  Tween fade = Tweens::Fade(image, 0, 1.0f).OnComplete([&] { completed = true; });
  Tween move = Tweens::AnchorPosX(*RectTransform::Of(box), 300, 1.0f);
  // Has no object as its target, only a getter and a setter, so killing the box must leave it
  // running.
  Tween other = FloatTween(1, 1.0f);
  app.RunFrames(3, kDt);
  EXPECT_TRUE(Tweens::IsTweening(image));
  // The fade targets the Image and the move the RectTransform; naming their GameObject reaches
  // both, and the return value counts them.
  EXPECT_EQ(Tweens::Kill(box), 2);
  const float alphaAtKill = image.alpha();
  app.RunFrames(3, kDt);
  EXPECT_EQ(image.alpha(), alphaAtKill);
  EXPECT_FALSE(completed) << "a plain kill does not complete";
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(move.IsActive());
  EXPECT_TRUE(other.IsActive());

  // Kill with complete jumps to the end and runs the callback.
  Tweens::Fade(image, 0.25f, 1.0f).OnComplete([&] { completed = true; });
  EXPECT_EQ(Tweens::Kill(image, true), 1) << "a tween made this frame is found too";
  // No frame has run since the tween was made, so the kill itself has to write the end value.
  EXPECT_EQ(image.alpha(), 0.25f);
  EXPECT_TRUE(completed);
}

TEST_F(TweenTest, TweenDiesSilentlyWithItsTarget) {
  GameObject& canvas = UiFactory::Canvas();
  GameObject& box = UiFactory::Image(canvas.transform(), "Box", {0, 0}, {100, 100});
  bool completed = false;
  Tween t = Tweens::Fade(*box.GetComponent<Image>(), 0, 0.3f).OnComplete([&] { completed = true; });
  app.Frame(kDt);
  Destroy(box);
  // More frames than the 0.3 s fade needs, so a tween that outlived its target would have
  // completed by now.
  app.RunFrames(5, kDt);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  // An empty handle is inert.
  Tween none;
  // Each setter on an empty handle returns something that can be chained further, so callers need
  // no check first.
  none.SetEase(Ease::InQuad).OnComplete([] {}).Kill();
  EXPECT_FALSE(none.IsActive());
}

TEST_F(TweenTest, RelativeFromAndLoops) {
  value = 2;
  // With SetRelative the 3 is a distance: the end is 2 + 3 = 5.
  FloatTween(3, 0.2f).SetRelative().SetEase(Ease::Linear);
  app.RunFrames(3, kDt);
  EXPECT_EQ(value, 5.0f) << "relative: by 3 from 2";

  // The value is 5 at this point, but From replaces it as the start: 20, then 15 halfway, then 10.
  FloatTween(10, 0.2f).From(20.0f).SetEase(Ease::Linear);
  app.Frame(kDt);
  EXPECT_EQ(value, 20.0f) << "jumps to the given start";
  app.Frame(kDt);
  EXPECT_NEAR(value, 15.0f, 1e-4f);
  app.Frame(kDt);
  EXPECT_EQ(value, 10.0f);

  value = 0;
  // Yoyo plays the second loop backwards. Each loop takes two steps, so the value climbs to 1 in
  // frame 3 and is back at 0 in frame 5.
  FloatTween(1, 0.2f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    app.Frame(kDt);
    seen.push_back(value);
  }
  const std::vector<float> expected{0, 0.5f, 1.0f, 0.5f, 0.0f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-4f) << i;
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndTheTweenStillEnds) {
  LogCapture capture;
  Tween t = FloatTween(1, 0.1f).OnComplete([] { throw std::runtime_error("oops"); });
  // The first frame sets up and the second completes, which is when the callback throws. The
  // exception must not leave the frame loop, and the tween must still count as complete.
  app.RunFrames(2, kDt);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "oops"));
  EXPECT_TRUE(t.IsComplete());
  EXPECT_EQ(value, 1.0f);
}

}  // namespace
}  // namespace engine
