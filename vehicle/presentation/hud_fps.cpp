/*
 * Averages per-frame rates over short intervals and draws the result as a label. Update adds up
 * samples; the routine begun in Start calls Refresh, which turns them into text and a background
 * and clears the sums; OnGUI draws what the last refresh left. Either Refresh or OnGUI may be the
 * first to need the textures, so both can create them.
 */
#include "vehicle/presentation/hud_fps.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/render/screen.h"
#include "engine/time.h"

namespace kolvex {

void HUDFPS::Start() { StartRoutine(UpdateFpsText()); }

void HUDFPS::Update() {
  const float frameTime = engine::Time::deltaTime();
  // A frozen frame (time scale 0) has no rate; counting it would make the average 0 / 0.
  if (!(frameTime > 0)) return;
  // Multiplying by the time scale gives the real rate: at scale 0.5, a 0.02 s frame has a delta of
  // 0.01 and counts as 50.
  accumulatedFps += engine::Time::timeScale() / frameTime;
  ++frameCount;
}

void HUDFPS::MakeStyle() {
  if (!greenTexture_) {
    greenTexture_ = engine::Texture2D::Create(2, 2);
    redTexture_ = engine::Texture2D::Create(2, 2);
  }
  greenTexture_->Fill(greenColor);
  greenTexture_->Apply();
  redTexture_->Fill(redColor);
  redTexture_->Apply();
}

void HUDFPS::Refresh() {
  // Nothing counted since the last refresh (the first one, or a freeze): keep what is shown.
  if (frameCount == 0) return;
  if (!greenTexture_) MakeStyle();
  const float fps = accumulatedFps / static_cast<float>(frameCount);
  // fmt rejects a negative precision, so the setting is bounded first.
  const int decimals = std::clamp(nbDecimal, 0, 10);
  fpsText = fmt::format("{:.{}f}", fps, decimals);
  accumulatedFps = 0;
  frameCount = 0;
  // Red needs a drop of more than 1 since the previous refresh: 60 to 58.5 is red, 60 to 59.2 is
  // green.
  background_ = fps - lastFps < -1.0f ? redTexture_ : greenTexture_;
  lastFps = fps;
}

engine::Routine HUDFPS::UpdateFpsText() {
  while (true) {
    Refresh();
    co_await engine::Seconds(frequency > 0 ? frequency : 0.5f);
  }
}

void HUDFPS::OnGUI() {
  if (!styled_) {
    styled_ = true;
    style_ = engine::GUI::skin().label;
    style_.normal.textColor = engine::Color::white;
    style_.alignment = engine::TextAnchor::MiddleCenter;
    style_.font = font;
    MakeStyle();
  }
  if (!background_) background_ = greenTexture_;
  style_.normal.background = background_;
  const int w = engine::Screen::width();
  const int h = engine::Screen::height();
  // Integer arithmetic rounds down: size 50 at height 720 gives 33.
  style_.fontSize = fontSize * h / 1080;
  const float sx = static_cast<float>(w) / 1920.0f;
  const float sy = static_cast<float>(h) / 1080.0f;
  const engine::Rect rect(startRect.x * sx, startRect.y * sy, startRect.width * sx,
                          startRect.height * sy);
  engine::GUI::Label(rect, fpsText + " FPS", style_);
}

}  // namespace kolvex
