#include "app/desktop/desktop_presenter.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "app/desktop/desktop_window.h"
#include "app/desktop/gl.h"
#include "engine/render/camera.h"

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
  ui_.Draw(uiItems_, textures_, *ImGui::GetBackgroundDrawList());
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  if (screenshotRequested_) {
    screenshotRequested_ = false;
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
    screenshot_ = std::move(image);
  }

  audio_.Pump();
  textures_.Collect();
}

std::optional<RgbImage> DesktopPresenter::TakeScreenshot() {
  std::optional<RgbImage> out = std::move(screenshot_);
  screenshot_.reset();
  return out;
}

}  // namespace kolvex::app
