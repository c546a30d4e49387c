#pragma once
// The desktop backend's engine system: in the frame's Present phase (after OnGUI, before the
// deferred destroys) it steps the scene's effects, draws the screen cameras' view of the scene
// (at the quality settings' render scale) and the canvases' UI into the window, the meshes
// inside the canvases (the results confetti) over the UI, tops up the sound, and takes a
// screenshot when one was asked for.
//
// While attached it is the engine's drawing backend (engine/render/render_backend.h): a camera
// rendering into a render texture draws the scene into it at once (anti-aliased as the texture
// asks) and then the UI it sees (the screen-space canvases' graphics on its layers other than
// "UI": a layer of the screen captured into a texture), and Texture2D::ReadPixels reads the
// drawn pixels back from the GPU.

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

namespace engine {
class Camera;
class RenderBackend;
class RenderTexture;
}  // namespace engine

namespace kolvex::app {

class DesktopWindow;

// A UI item of a drawn frame, for the record beside a screenshot: the graphic's object path, its
// kind, its rectangle in window pixels (origin top left) and, for a text, what it reads and the
// colours its glyphs are drawn in (each distinct one, then the outline's).
struct DrawnUiItem {
  std::string path;
  std::string kind;
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  std::string text;
  std::vector<engine::Color> inks;
};

class DesktopPresenter : public engine::System {
 public:
  DesktopPresenter();
  ~DesktopPresenter() override;
  // Drawn after the headless recorder, so both read the same state.
  int systemOrder() const override { return 1100; }

  // Sets up drawing into the window (its GL context current) and installs the drawing backend;
  // false when the scene programs do not build.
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
  // The meshes, effect pictures, particles and skid-mark strips the scene views are made from.
  SceneAssets& sceneAssets() { return assets_; }
  const DesktopLook& look() const { return look_; }
  int drawnSceneItems() const { return drawnSceneItems_; }
  size_t drawnUiItems() const { return uiItems_.size(); }
  const SceneRenderer& sceneRenderer() const { return scene_; }

  // A camera's render into its target texture, now (the drawing backend's work).
  void RenderToTexture(engine::Camera& camera, const std::shared_ptr<engine::RenderTexture>& target);
  // The drawn pixels of a render texture, row by row from the bottom; false when it was never
  // drawn into here.
  bool ReadTexturePixels(const engine::RenderTexture& source, int x, int y, int width, int height,
                         std::vector<engine::Color32>& out);

 private:
  // What `camera` sees of the UI (its layers of the screen-space canvases), into the bound
  // framebuffer of a target `width` x `height`.
  void DrawCapturedUi(const engine::Camera& camera, int width, int height);
  // Draws the screen cameras into the bound framebuffer of `width` x `height`.
  void DrawScreenCameras(int width, int height);
  // The framebuffer the 3-D scene is drawn into at a render scale below or above 1.
  GLuint ScaledTarget(int width, int height);
  void FreeScaledTarget();
  void KeepItems();

  DesktopWindow* window_ = nullptr;
  DesktopLook look_;
  GlTextures textures_;
  SceneAssets assets_;
  SceneRenderer scene_;
  UiRenderer ui_;
  DesktopAudio audio_;
  SceneView view_;
  std::vector<UiItem> uiItems_;
  std::vector<UiItem> captureItems_;
  std::shared_ptr<engine::RenderBackend> backend_;
  int drawnSceneItems_ = 0;
  bool screenshotRequested_ = false;
  bool keepItems_ = false;
  std::optional<RgbImage> screenshot_;
  struct {
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
  } scaled_;
  std::vector<DrawnUiItem> drawnItems_;
};

}  // namespace kolvex::app
