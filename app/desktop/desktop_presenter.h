#pragma once
// The desktop backend's engine system: in the frame's Present phase (after OnGUI, before the
// deferred destroys) it draws the screen cameras' view of the scene and the canvases' UI into the
// window and tops up the sound, and takes a screenshot when one was asked for.

#include <memory>
#include <optional>
#include <string>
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

// A UI item of a drawn frame, for the record beside a screenshot: the graphic's object path, its
// kind, its rectangle in window pixels (origin top left) and, for a text, what it reads.
struct DrawnUiItem {
  std::string path;
  std::string kind;
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  std::string text;
};

class DesktopPresenter : public engine::System {
 public:
  // Drawn after the headless recorder, so both read the same state.
  int systemOrder() const override { return 1100; }

  // Sets up drawing into the window (its GL context current); false when the scene program
  // does not build.
  bool Attach(DesktopWindow& window, DesktopLook look);
  void Present() override;

  // The next Present also reads the drawn frame back (and keeps its drawn items).
  void RequestScreenshot() { screenshotRequested_ = true; }
  std::optional<RgbImage> TakeScreenshot();
  // Every Present while set keeps its drawn items (drawnItems), so a frame can be recorded after
  // it was drawn.
  void KeepDrawnItems(bool keep) { keepItems_ = keep; }
  // The UI items of the last Present that kept them.
  const std::vector<DrawnUiItem>& drawnItems() const { return drawnItems_; }
  // The frame drawn last, read back before it is shown (the window's context current).
  std::optional<RgbImage> ReadBack() const;

  DesktopAudio& audio() { return audio_; }
  // The GPU copies of textures, shared by the scene and UI drawing.
  GlTextures& textures() { return textures_; }
  int drawnSceneItems() const { return drawnSceneItems_; }
  size_t drawnUiItems() const { return uiItems_.size(); }

 private:
  void KeepItems();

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
  bool keepItems_ = false;
  std::optional<RgbImage> screenshot_;
  std::vector<DrawnUiItem> drawnItems_;
};

}  // namespace kolvex::app
