#pragma once
// What a drawing backend offers the engine beyond the frame it draws: a camera's render into a
// render texture now (a snapshot taken in the middle of a frame) and the read-back of a render
// texture's pixels. Headless there is none: a render leaves the camera's clear colour in its
// target and read-back returns that colour (RenderTexture::contentColor), so code that snapshots
// a camera runs unchanged. The desktop backend installs itself while its window draws:
//
//   engine::RenderSystem::Get().SetBackend(backend);   // a shared_ptr the backend keeps alive
//
// The render system keeps only a weak reference, so a backend that goes away is simply gone.

#include <vector>

#include "engine/color.h"

namespace engine {

class Camera;
class RenderTexture;

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Draws what `camera` sees into `target` (its target texture) now.
  virtual void RenderCamera(Camera& camera, RenderTexture& target) = 0;
  // The pixels of `source` in the rectangle from (x, y) (bottom left, inside the texture),
  // `width` x `height`, row by row from the bottom. False when the texture has nothing the
  // backend drew (the caller then falls back to the recorded content).
  virtual bool ReadPixels(const RenderTexture& source, int x, int y, int width, int height,
                          std::vector<Color32>& out) = 0;
};

}  // namespace engine
