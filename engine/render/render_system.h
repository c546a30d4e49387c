#pragma once
// The presentation state of the running application that is not held by scene objects: the
// screen, quality settings, the enabled cameras, the active render texture and the cache of
// built-in assets. It lives with the Application (one per test), so each test starts afresh.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/object.h"
#include "engine/rect.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_backend.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"

namespace engine {

class Camera;

class RenderSystem : public System {
 public:
  RenderSystem();

  // The live application's render state (made on first use).
  static RenderSystem& Get();
  // nullptr without an application.
  static RenderSystem* Find();

  struct ScreenState {
    int width = 1920;
    int height = 1080;
    float dpi = 160.0f;
    Rect safeArea{0, 0, 1920, 1080};
    bool fullScreen = true;
    int refreshRate = 60;
    int sleepTimeout = SleepTimeout::SystemSetting;
  };
  ScreenState screen;

  struct QualityState {
    std::vector<std::string> names{"Low", "Medium", "High"};
    int level = 1;
    int vSyncCount = 0;
    std::shared_ptr<const RenderPipelineAsset> pipeline;
  };
  QualityState quality;

  // Enabled cameras, in the order they were enabled.
  std::vector<Ref<Camera>> cameras;
  std::shared_ptr<RenderTexture> activeRenderTexture;
  // Built-in textures by resource path.
  std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures;
  // How many textures were loaded into `textures` so far (a drawing backend sees new ones).
  uint64_t textureLoads = 0;
  // Another sweep of unused assets is due once this frame's destroyed objects are gone.
  bool unloadRequested = false;
  void EndFrame() override;

  // The drawing backend (render/render_backend.h), or none (headless). Held weakly.
  std::shared_ptr<RenderBackend> backend() const { return backend_.lock(); }
  void SetBackend(const std::shared_ptr<RenderBackend>& backend) { backend_ = backend; }

 private:
  std::weak_ptr<RenderBackend> backend_;
};

}  // namespace engine
