// One window frame of a race HUD's UI under the display that is there (Xvfb with llvmpipe in the
// measurements): the driving controls' sprites, both start banners with the HUD's outlined text,
// twenty outlined HUD labels and a GUI label, gathered, laid out and drawn, then swapped.
// Without a display the benchmark is skipped. The frame is not paced.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_runner.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/glyph_atlas.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/material.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "race/start_judging.h"
#include "vehicle/driving_controls_layout.h"
#include "vehicle/presentation/hud_fps.h"
#include "vehicle/presentation/presentation_assets.h"

namespace {

void BM_DesktopUiFrame(benchmark::State& state) {
  if (!kolvex::app::DisplayAvailable()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  char dir[] = "/tmp/kolvex-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  kolvex::app::DesktopOptions options;
  options.dataDir = dir;
  auto session = std::make_unique<kolvex::app::DesktopSession>(options);
  std::string error;
  if (!session->Open(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const bool withUi = state.range(0) != 0;
  engine::GameObject& hud = engine::UiFactory::Canvas("HUD");
  hud.SetActive(withUi);
  kolvex::DrivingControlsLayout::Build(hud.transform());
  const kolvex::StartBanners banners = kolvex::CreateStartBanners(*engine::RectTransform::Of(hud));
  banners.goodStart->text->SetText("Perfect start");
  banners.goodStart->SetVisible(true);
  banners.reactionTime->text->SetText("Reaction time: 0.184");
  banners.reactionTime->SetVisible(true);
  const std::shared_ptr<engine::Material> hudText = kolvex::PresentationAssets::Current().Material("HudText");
  for (int i = 0; i < 20; ++i) {
    engine::GameObject& label = engine::UiFactory::Text(hud.transform(), "Label" + std::to_string(i),
                                                        {-700.0f + 140.0f * static_cast<float>(i % 10), 300.0f - 80.0f * static_cast<float>(i / 10)},
                                                        {200, 60}, "12" + std::to_string(i) + ".45");
    label.GetComponent<engine::Text>()->material = hudText;
  }
  if (withUi) engine::GameObject::Create("Fps").AddComponent<kolvex::HUDFPS>();
  // No pacing: the frame as fast as it goes.
  engine::Application::SetTargetFrameRate(100000);
  for (int i = 0; i < 10; ++i) session->Step();
  for (auto _ : state) session->Step();
  state.counters["ui_items"] = static_cast<double>(session->presenter()->drawnUiItems());
  session.reset();
  std::string rm = std::string("rm -rf '") + dir + "'";
  if (std::system(rm.c_str()) != 0) state.SkipWithError("scratch folder not removed");
}
// Arg 0: the same frame with nothing on the canvas (clear, swap), to set the UI's part apart.
BENCHMARK(BM_DesktopUiFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Making one glyph's outline for the glyph cache (no display needed): "W" of the default face
// rendered for 48 and 112 pixels a letter, ringed by an outline of 4 window pixels (32 copies),
// as a HUD label and a banner's big letters first appear.
void BM_OutlineGlyph(benchmark::State& state) {
  const engine::FontFace* face = engine::Font::Find()->face(engine::Font::Bold);
  if (!face) {
    state.SkipWithError("no font");
    return;
  }
  const float pixels = static_cast<float>(state.range(0));
  const engine::GlyphBitmap glyph = face->Rasterize('W', pixels);
  const std::vector<glm::vec2> ring = kolvex::app::GlyphAtlas::OutlineRing(4.0f);
  for (auto _ : state) {
    engine::GlyphBitmap outline = kolvex::app::GlyphAtlas::SpreadGlyph(glyph, ring);
    benchmark::DoNotOptimize(outline.coverage.data());
  }
  state.counters["pixels"] = static_cast<double>(glyph.width * glyph.height);
}
BENCHMARK(BM_OutlineGlyph)->Arg(48)->Arg(112)->Unit(benchmark::kMicrosecond);

}  // namespace
