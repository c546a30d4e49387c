#pragma once
// The GPU copies of the engine's textures, shared by the scene and the UI renderers.
//
// A Texture2D made in code is uploaded from its pixels and again whenever its Apply count moves;
// one loaded from a resource file (pixels never written) is decoded from that file once. A
// RenderTexture gets a colour texture and a depth buffer in a framebuffer of its size, made on
// first use and made again when its size changes. Copies whose texture died are freed at
// `Collect`, which the presenter calls once a frame.
//
// Needs the window's GL context current for every call.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/desktop/gl.h"
#include "engine/render/texture.h"

namespace kolvex::app {

class GlTextures {
 public:
  GlTextures() = default;
  ~GlTextures();
  GlTextures(const GlTextures&) = delete;
  GlTextures& operator=(const GlTextures&) = delete;

  // The GL texture showing `texture` (0 when it has no pixels to show, or its file can't be read:
  // logged once per texture).
  GLuint Get(const std::shared_ptr<engine::Texture2D>& texture);
  // The colour texture of a render texture's framebuffer (made when missing).
  GLuint Get(const std::shared_ptr<engine::RenderTexture>& texture);
  // The framebuffer a camera draws a render texture's content into (0 when it can't be made).
  GLuint Framebuffer(const std::shared_ptr<engine::RenderTexture>& texture);

  // Frees the copies of textures nobody holds any more. Returns how many were freed.
  int Collect();
  size_t size() const { return textures_.size() + targets_.size(); }

 private:
  struct Copy {
    std::weak_ptr<engine::Texture2D> source;
    GLuint name = 0;
    int applyCount = -1;
    bool failed = false;
  };
  struct Target {
    std::weak_ptr<engine::RenderTexture> source;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
  };
  void Upload(Copy& copy, const engine::Texture2D& texture);
  Target& TargetFor(const std::shared_ptr<engine::RenderTexture>& texture);
  static void Free(Copy& copy);
  static void Free(Target& target);

  std::unordered_map<uint64_t, Copy> textures_;
  std::unordered_map<uint64_t, Target> targets_;
};

}  // namespace kolvex::app
