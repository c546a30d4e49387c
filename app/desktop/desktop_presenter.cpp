#include "app/desktop/desktop_presenter.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "app/desktop/desktop_window.h"
#include "app/desktop/gl.h"
#include "engine/render/camera.h"
#include "engine/render/presentation_recorder.h"

namespace kolvex::app {

bool DesktopPresenter::Attach(DesktopWindow& window, DesktopLook look) {
  window_ = &window;
  look_ = std::move(look);
  ui_.LoadFont();
  audio_.Open();
  return scene_.Initialize();
}

void DesktopPresenter::Present() {
  if (!window_ || !window_->isOpen()) return;
  const glm::vec2 size = window_->drawableSize();
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  glViewport(0, 0, w, h);

  drawnSceneItems_ = 0;
  const std::vector<engine::Camera*> cameras = ScreenCameras();
  if (cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (engine::Camera* camera : cameras) {
    BuildSceneView(*camera, look_, h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f, view_);
    scene_.Draw(view_);
    drawnSceneItems_ += scene_.drawnItems();
  }

  BuildUiView(size, uiItems_);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ui_.Draw(uiItems_, *ImGui::GetBackgroundDrawList());
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  if (screenshotRequested_ || keepItems_) KeepItems();
  if (screenshotRequested_) {
    screenshotRequested_ = false;
    screenshot_ = ReadBack();
  }

  audio_.Pump();
  textures_.Collect();
}

void DesktopPresenter::KeepItems() {
  drawnItems_.clear();
  for (const UiItem& item : uiItems_) {
    if (!item.graphic) continue;
    DrawnUiItem record;
    record.path = engine::PresentationRecorder::PathOf(item.graphic->gameObject());
    record.kind = item.graphic->kind();
    record.min = item.min;
    record.max = item.max;
    for (const UiTextRun& run : item.runs) record.text += run.text;
    drawnItems_.push_back(std::move(record));
  }
}

std::optional<RgbImage> DesktopPresenter::ReadBack() const {
  if (!window_ || !window_->isOpen()) return std::nullopt;
  const glm::vec2 size = window_->drawableSize();
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  if (w <= 0 || h <= 0) return std::nullopt;
  RgbImage image;
  image.width = w;
  image.height = h;
  std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  image.pixels.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) {
    std::copy_n(bottomUp.data() + row * (h - 1 - y), row, image.pixels.data() + row * y);
  }
  return image;
}

std::optional<RgbImage> DesktopPresenter::TakeScreenshot() {
  std::optional<RgbImage> out = std::move(screenshot_);
  screenshot_.reset();
  return out;
}

}  // namespace kolvex::app
