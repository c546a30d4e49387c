/*
 * Draws one window frame and answers the engine's requests to render into or read from textures.
 * Attach has to succeed first, because it prepares the scene renderer and hands the engine a
 * backend that forwards its calls back to the presenter. Present then takes the cameras' views
 * through the scene renderer, lays the UI over them, adds the canvas meshes and, if asked, reads
 * the result back before the window swaps its buffers. Window drawing and texture captures share
 * the look, the textures, the assets and one scratch view, so each view has to be drawn before the
 * next is built. A current GL context is assumed throughout.
 */
#include "app/desktop/desktop_presenter.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>

#include "app/desktop/desktop_window.h"
#include "app/desktop/gl.h"
#include "engine/render/camera.h"
#include "engine/ui/text.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_backend.h"
#include "engine/render/render_system.h"
#include "engine/time.h"
#include "engine/render/presentation_recorder.h"

namespace kolvex::app {

namespace {

// ReadTexturePixels sizes its vector by pixel count and lets GL write four bytes per pixel, so a
// larger or padded Color32 would shift the colours.
static_assert(sizeof(engine::Color32) == 4, "read-back writes RGBA bytes straight into Color32s");

// The engine's drawing backend while the window draws; it lives with the presenter, and the
// render system holds it weakly.
class DesktopRenderBackend : public engine::RenderBackend {
 public:
  explicit DesktopRenderBackend(DesktopPresenter& presenter) : presenter_(presenter) {}
  // The engine passes a plain reference, while the presenter needs the shared handle to find the
  // GPU copy, so the handle is taken from the camera. If the camera's target is another texture,
  // nothing is drawn.
  void RenderCamera(engine::Camera& camera, engine::RenderTexture& target) override {
    // The camera's own handle on its target (the one Render was called for).
    if (camera.targetTexture().get() == &target) presenter_.RenderToTexture(camera, camera.targetTexture());
  }
  bool ReadPixels(const engine::RenderTexture& source, int x, int y, int width, int height,
                  std::vector<engine::Color32>& out) override {
    return presenter_.ReadTexturePixels(source, x, y, width, height, out);
  }

 private:
  DesktopPresenter& presenter_;
};

}  // namespace

DesktopPresenter::DesktopPresenter() = default;

// Deletes GL objects, so the window's context must still exist here; DesktopSession resets the
// application before the window for this reason.
DesktopPresenter::~DesktopPresenter() { FreeScaledTarget(); }

// The backend is installed last, so when the scene renderer fails to initialise the engine is
// never given a backend that can't draw.
bool DesktopPresenter::Attach(DesktopWindow& window, DesktopLook look) {
  window_ = &window;
  look_ = std::move(look);
  ui_.LoadFont();
  audio_.Open();
  if (!scene_.Initialize(textures_)) return false;
  backend_ = std::make_shared<DesktopRenderBackend>(*this);
  engine::RenderSystem::Get().SetBackend(backend_);
  return true;
}

// With no camera there is no scene draw, and the clear keeps old pixels from showing under the UI.
// The count adds up over the cameras, which is why Present zeroes it first. A height of 0 falls
// back to an aspect of 1 instead of dividing by zero.
void DesktopPresenter::DrawScreenCameras(int width, int height) {
  const std::vector<engine::Camera*> cameras = ScreenCameras();
  if (cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  for (engine::Camera* camera : cameras) {
    BuildSceneView(*camera, look_, height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f, view_,
                   &assets_);
    scene_.Draw(view_);
    drawnSceneItems_ += scene_.drawnItems();
  }
}

// Keeps one target and rebuilds it only when the size changes, so a steady render scale allocates
// nothing per frame. Returns 0 when the framebuffer is incomplete, and Present then draws straight
// into the window at full size. The caller binds the result itself.
GLuint DesktopPresenter::ScaledTarget(int width, int height) {
  if (scaled_.framebuffer && scaled_.width == width && scaled_.height == height) return scaled_.framebuffer;
  FreeScaledTarget();
  scaled_.width = width;
  scaled_.height = height;
  glGenTextures(1, &scaled_.color);
  glBindTexture(GL_TEXTURE_2D, scaled_.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &scaled_.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, scaled_.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &scaled_.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, scaled_.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled_.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, scaled_.depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    FreeScaledTarget();
    return 0;
  }
  return scaled_.framebuffer;
}

// Each handle is checked separately, so this also works on an empty target. The reset to zeros
// makes the next ScaledTarget call build a new one.
void DesktopPresenter::FreeScaledTarget() {
  if (scaled_.framebuffer) glDeleteFramebuffers(1, &scaled_.framebuffer);
  if (scaled_.color) glDeleteTextures(1, &scaled_.color);
  if (scaled_.depth) glDeleteRenderbuffers(1, &scaled_.depth);
  scaled_ = {};
}

void DesktopPresenter::Present() {
  if (!window_ || !window_->isOpen()) return;
  const glm::vec2 size = window_->drawableSize();
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);

  // Pictures loaded since the last frame start decoding before anything draws them.
  textures_.Prefetch();
  // The effects move with the game's time, once a frame whatever the cameras.
  assets_.particles.Step(engine::Time::deltaTime(), look_);
  assets_.marks.Update(look_);

  drawnSceneItems_ = 0;
  BuildUiView(size, uiItems_);
  // An opaque picture over the whole window hides the cameras' scene and the UI under it: none
  // of that is drawn.
  const std::optional<size_t> cover = UiRenderer::LastCover(uiItems_, size, textures_);
  // The 3-D scene at the render scale (the race's resolution setting), stretched to the window.
  const float scale = engine::QualitySettings::renderScale();
  // A 1280x720 window at scale 0.75 gives 960x540. At least one pixel is kept per side, and a
  // scale so near 1 that both sides round back to the window's size skips the extra target and its
  // blit.
  const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
  const GLuint scaled =
      !cover && std::isfinite(scale) && scale > 0 && (sw != w || sh != h) ? ScaledTarget(sw, sh) : 0;
  if (cover) {
    glViewport(0, 0, w, h);
  } else if (scaled) {
    glBindFramebuffer(GL_FRAMEBUFFER, scaled);
    glViewport(0, 0, sw, sh);
    DrawScreenCameras(sw, sh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Only colour is copied: GL allows linear filtering in a blit for colour but not for depth or
    // stencil.
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Nothing after this reads the window's depth or stencil before clearing them itself (the
    // UI tests neither; the canvas meshes' draw clears both).
    glViewport(0, 0, w, h);
  } else {
    glViewport(0, 0, w, h);
    DrawScreenCameras(w, h);
  }

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // Drawing starts at the covering item, or at item 0 when there is none. The call must sit
  // between NewFrame and Render, as the background list belongs to the current ImGui frame.
  ui_.Draw(uiItems_, textures_, *ImGui::GetBackgroundDrawList(), cover.value_or(0));
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  // Meshes inside the canvases (the results confetti), over the UI.
  BuildCanvasMeshView(look_, view_, &assets_);
  if (!view_.opaque.empty() || !view_.transparent.empty()) {
    glViewport(0, 0, w, h);
    scene_.Draw(view_);
    drawnSceneItems_ += scene_.drawnItems();
  }

  if (screenshotRequested_ || keepItems_) KeepItems();
  // Runs after the last draw and before the caller swaps, while the back buffer still holds this
  // frame. One request gives one read-back, even if that yields no picture.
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
    if (item.kind == UiItem::Kind::Text) {
      if (const auto* text = dynamic_cast<const engine::Text*>(item.graphic)) record.text = text->plainText();
      auto addInk = [&record](const engine::Color& c) {
        constexpr size_t kMostInks = 8;
        // Invisible colours and repeats are left out, and the list stops at eight. The outline is
        // offered last, so a text with eight glyph colours records none for it.
        if (c.a <= 0 || record.inks.size() >= kMostInks) return;
        for (const engine::Color& ink : record.inks) {
          if (ink == c) return;
        }
        record.inks.push_back(c);
      };
      for (const UiGlyph& glyph : item.glyphs) addInk(glyph.color);
      if (item.outlineWidth > 0) addInk(item.outlineColor);
    }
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
  // The default alignment of 4 would pad rows: at width 5 a row is 15 bytes but would take 16,
  // overrunning the tightly sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  image.pixels.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) {
    // GL returns the bottom row first and the image wants the top first. With h = 3, output row 0
    // comes from row 2, and row 2 from row 0.
    std::copy_n(bottomUp.data() + row * (h - 1 - y), row, image.pixels.data() + row * y);
  }
  return image;
}

std::optional<RgbImage> DesktopPresenter::TakeScreenshot() {
  std::optional<RgbImage> out = std::move(screenshot_);
  // A moved-from optional still counts as filled, so without the reset a second call would return
  // an emptied image.
  screenshot_.reset();
  return out;
}

// Can be called while something else is being drawn, so the framebuffer binding and viewport are
// saved and put back. It overwrites the shared view, so it must not run between another view's
// build and its draw.
void DesktopPresenter::RenderToTexture(engine::Camera& camera, const std::shared_ptr<engine::RenderTexture>& target) {
  if (!window_ || !window_->isOpen() || !target) return;
  const GLuint framebuffer = textures_.DrawFramebuffer(target);
  if (!framebuffer) return;
  GLint previous = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, target->width(), target->height());
  BuildSceneView(camera, look_, camera.aspect(), view_, &assets_);
  scene_.Draw(view_, SceneRenderer::Target::Snapshot);
  DrawCapturedUi(camera, target->width(), target->height());
  // Comes after both the scene and the captured UI, so the resolved picture holds both.
  textures_.Resolve(target);
  textures_.MarkDrawn(target);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void DesktopPresenter::DrawCapturedUi(const engine::Camera& camera, int width, int height) {
  const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
  BuildUiView(size, captureItems_, camera.cullingMask);
  if (captureItems_.empty()) return;
  // The UI backend's program and font texture, made on its first frame (a capture may come
  // before it).
  ImGui_ImplOpenGL3_NewFrame();
  // A separate list keeps the capture out of the window's own ImGui frame. Its texture and clip
  // stacks are empty after the reset, so both are pushed by hand before anything is drawn.
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.PushClipRect(ImVec2(0, 0), ImVec2(size.x, size.y));
  ui_.Draw(captureItems_, textures_, list);
  list.PopClipRect();
  ImDrawList* lists[] = {&list};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 1;
  data.TotalVtxCount = list.VtxBuffer.Size;
  data.TotalIdxCount = list.IdxBuffer.Size;
  data.DisplayPos = ImVec2(0, 0);
  data.DisplaySize = ImVec2(size.x, size.y);
  data.FramebufferScale = ImVec2(1, 1);
  // Into the bound framebuffer (the target's), over the scene the camera drew.
  ImGui_ImplOpenGL3_RenderDrawData(&data);
  // The items hold plain pointers to graphics, so none are kept past the capture.
  captureItems_.clear();
}

// Rows stay bottom first, unlike in ReadBack. The rectangle must lie inside the texture, as GL
// leaves pixels outside it undefined. Only the read binding changes, so a draw target in use stays
// bound, and on failure the output is left untouched.
bool DesktopPresenter::ReadTexturePixels(const engine::RenderTexture& source, int x, int y, int width, int height,
                                         std::vector<engine::Color32>& out) {
  const GLuint framebuffer = textures_.DrawnFramebuffer(source.id());
  if (!framebuffer || width <= 0 || height <= 0) return false;
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return true;
}

}  // namespace kolvex::app
