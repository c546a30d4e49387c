// UI costs per frame: hit-testing four moving fingers over 200 widgets (with enter/exit and
// drag dispatch), and stepping 500 running tweens.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_factory.h"

namespace {

using namespace engine;

// A 20 x 10 grid of buttons over the whole canvas, each with a label and an event trigger.
void BuildGrid(GameObject& canvas) {
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 20; ++col) {
      // Positions run from -912 to 912 and from -486 to 486, so the 96 x 108 cells span 1920 x
      // 1080. Buttons of 90 x 100 leave gaps of 6 and 8, where a pointer is over no button.
      GameObject& b = UiFactory::Button(canvas.transform(), "B" + std::to_string(row * 20 + col),
                                        {-912.0f + 96.0f * col, -486.0f + 108.0f * row}, {90, 100},
                                        "x");
      auto& trigger = b.AddComponent<EventTrigger>();
      // Empty handlers: they give enter and exit something to call, while adding almost no work of
      // their own.
      trigger.AddListener(EventTriggerType::PointerEnter, [](PointerEventData&) {});
      trigger.AddListener(EventTriggerType::PointerExit, [](PointerEventData&) {});
    }
  }
}

void BM_HitTest200Widgets4Pointers(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  // Only one application may exist at a time; this one ends with the function, before the next
  // benchmark makes its own.
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  BuildGrid(canvas);
  // One untimed frame, so first-frame work of the new widgets stays out of the figure.
  app.Frame(1.0f / 60);
  Input& input = app.input();
  EventSystem& events = EventSystem::Get();
  // The four fingers go down at x = 100, 500, 900 and 1300 and are never released, so the moves in
  // the loop are drags.
  for (int p = 0; p < 4; ++p) input.QueuePointerDown(p, {100.0f + 400 * p, 200.0f});
  input.BeginFrame();
  events.ProcessInput();
  int step = 0;
  for (auto _ : state) {
    // Each finger slides across the grid, crossing a widget every few frames.
    ++step;
    for (int p = 0; p < 4; ++p) {
      // The modulo keeps x in 0..1899 and y in 100..999, with a jump at each wrap. Finger 1 at
      // step 10 is at (630, 670). At 37 units a step, a 108-high row is crossed in about three
      // steps.
      input.QueuePointerMove(p, {static_cast<float>((100 + 400 * p + 13 * step) % 1900),
                                 static_cast<float>(100 + (37 * step + 200 * p) % 900)});
    }
    // Moves are queued first, then the input frame begins, then events are dispatched; no whole
    // application frame runs in the loop.
    input.BeginFrame();
    events.ProcessInput();
  }
  // One item is one finger's move, four per iteration.
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_HitTest200Widgets4Pointers);

void BM_Raycast200Widgets(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  BuildGrid(canvas);
  EventSystem& events = EventSystem::Get();
  int i = 0;
  for (auto _ : state) {
    ++i;
    // The bare query, without queued input or dispatch. The point moves diagonally and wraps
    // separately on each axis: i = 1100 gives (1100, 20). The pattern repeats after 17280 steps,
    // so hits and gaps are both sampled.
    benchmark::DoNotOptimize(events.Raycast({static_cast<float>(i % 1920), static_cast<float>(i % 1080)}));
  }
}
BENCHMARK(BM_Raycast200Widgets);

void BM_FrameOf500Tweens(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  std::vector<Tween> tweens;
  for (int i = 0; i < 500; ++i) {
    GameObject& img = UiFactory::Image(canvas.transform(), "I" + std::to_string(i), {0, 0}, {10, 10});
    auto* rt = RectTransform::Of(img);
    // A mix of what screens animate: positions, sizes, scales, colours and alphas, looping.
    Tween t;
    // Gives exactly 100 tweens of each kind.
    switch (i % 5) {
      case 0: t = Tweens::AnchorPosX(*rt, 500, 2.0f); break;
      case 1: t = Tweens::SizeDelta(*rt, {200, 40}, 2.0f); break;
      case 2: t = Tweens::Scale(img.transform(), 1.5f, 2.0f); break;
      case 3: t = Tweens::ColorTo(*img.GetComponent<Image>(), Color::red, 2.0f); break;
      default: t = Tweens::Fade(*img.GetComponent<Image>(), 0, 2.0f); break;
    }
    // Endless yoyo loops keep all 500 running however many iterations the library chooses; a
    // finite tween would finish after 2 s and leave less to measure.
    t.SetEase(Ease::InOutCubic).SetLoops(-1, LoopType::Yoyo);
    tweens.push_back(t);
  }
  TweenSystem& system = TweenSystem::Get();
  app.Frame(1.0f / 60);
  // Steps the tween system directly, leaving out the rest of the frame.
  for (auto _ : state) system.AfterUpdate();
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_FrameOf500Tweens);

// The same 500 tweens inside whole frames (the loop's own cost included).
void BM_WholeFrameWith500Tweens(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  for (int i = 0; i < 500; ++i) {
    GameObject& img = UiFactory::Image(canvas.transform(), "I" + std::to_string(i), {0, 0}, {10, 10});
    // All 500 here animate the x position, with the ease left at its default.
    Tweens::AnchorPosX(*RectTransform::Of(img), 500, 2.0f).SetLoops(-1, LoopType::Yoyo);
  }
  // No frame is run beforehand, so the first one is timed as well.
  for (auto _ : state) app.Frame(1.0f / 60);
}
BENCHMARK(BM_WholeFrameWith500Tweens);

}  // namespace
