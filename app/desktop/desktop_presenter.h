#pragma once
// The desktop backend's engine system: in the frame's Present phase (after OnGUI, before the
// deferred destroys) it draws the screen cameras' view of the scene and the canvases' UI into the
// window and tops up the sound, and takes a screenshot when one was asked for.

#include <memory>
#include <optional>
#include <vector>

#include "app/desktop/desktop_audio.h"
#include "app/desktop/desktop_look.h"
#include "app/desktop/gl_textures.h"
#include "app/desktop/png_image.h"
#include "app/desktop/scene_renderer.h"
#include "app/desktop/scene_view.h"
#include "app/desktop/ui_renderer.h"
#include "app/desktop/ui_view.h"
#include "engine/application.h"

namespace kolvex::app {

class DesktopWindow;

class DesktopPresenter : public engine::System {
 public:
  // Drawn after the headless recorder, so both read the same state.
  int systemOrder() const override { return 1100; }

  // Sets up drawing into the window (its GL context current); false when the scene program
  // does not build.
  bool Attach(DesktopWindow& window, DesktopLook look);
  void Present() override;

  // The next Present also reads the drawn frame back.
  void RequestScreenshot() { screenshotRequested_ = true; }
  std::optional<RgbImage> TakeScreenshot();

  DesktopAudio& audio() { return audio_; }
  // The GPU copies of textures, shared by the scene and UI drawing.
  GlTextures& textures() { return textures_; }
  int drawnSceneItems() const { return drawnSceneItems_; }
  size_t drawnUiItems() const { return uiItems_.size(); }

 private:
  DesktopWindow* window_ = nullptr;
  DesktopLook look_;
  GlTextures textures_;
  SceneRenderer scene_;
  UiRenderer ui_;
  DesktopAudio audio_;
  SceneView view_;
  std::vector<UiItem> uiItems_;
  int drawnSceneItems_ = 0;
  bool screenshotRequested_ = false;
  std::optional<RgbImage> screenshot_;
};

}  // namespace kolvex::app
