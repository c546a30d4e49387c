#pragma once
// The GPU copies of the engine's textures, shared by the scene and the UI renderers.
//
// A Texture2D made in code is uploaded from its pixels and again whenever its Apply count moves;
// one loaded from a resource file (pixels never written) is decoded from that file once: the
// pictures loaded since the last `Prefetch` (the presenter calls it every frame) are decoded on
// the decoder's threads (picture_decoder.h), so a screen's pictures are mostly ready before they
// are first drawn; one drawn before its turn is decoded then. Unless it is point-filtered, its
// smaller levels are made on the CPU too (`MakeLevels`). A
// RenderTexture gets a colour texture and a depth-stencil buffer in a framebuffer of its size,
// made on first use (which creates the texture) and made again when its size or anti-aliasing
// changes; with `antiAliasing` above 1 a camera draws into a multisampled framebuffer beside it
// that `Resolve` blends down into the colour texture. Copies whose texture died, and the
// framebuffers of render textures released since, are let go at `Collect`, which the presenter
// calls once a frame; so are blurred copies (texture_blur.h) not drawn since the last one. A
// released render texture's buffers are kept a while as a spare, and a new render texture of the
// same size, samples and depth takes them over, cleared: software GL takes about a millisecond a
// megabyte to make them (a full-window two-sample snapshot, some 30 ms).
//
// Needs the window's GL context current for every call.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl.h"
#include "app/desktop/picture_decoder.h"
#include "app/desktop/texture_blur.h"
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
  // Whether every pixel of the copy `Get` made of `texture` is opaque (alpha 255); false before
  // `Get` and for a texture without a copy.
  bool Opaque(const engine::Texture2D& texture) const;
  // The colour texture of a render texture's framebuffer (made when missing).
  GLuint Get(const std::shared_ptr<engine::RenderTexture>& texture);
  // Either kind.
  GLuint Get(const std::shared_ptr<engine::Texture>& texture);
  // The framebuffer holding a render texture's colour (0 when it can't be made).
  GLuint Framebuffer(const std::shared_ptr<engine::RenderTexture>& texture);
  // The framebuffer a camera draws a render texture's content into: the multisampled one when
  // the texture asks for anti-aliasing, else `Framebuffer`.
  GLuint DrawFramebuffer(const std::shared_ptr<engine::RenderTexture>& texture);
  // After a draw into `DrawFramebuffer`: the samples blended into the colour texture.
  void Resolve(const std::shared_ptr<engine::RenderTexture>& texture);
  // The framebuffer of a render texture that was drawn into (0 when none was made for it).
  GLuint DrawnFramebuffer(uint64_t textureId) const;
  // After a camera drew into a render texture: its content changed (blurred copies follow).
  void MarkDrawn(const std::shared_ptr<engine::RenderTexture>& texture);
  // What `texture` shows, blurred by `radius` pixels of it (TextureBlur); 0 when it shows
  // nothing or can't be blurred.
  GLuint Blurred(const std::shared_ptr<engine::Texture>& texture, float radius);

  // Queues the resource pictures loaded since the last call for decoding.
  void Prefetch();
  // Pictures queued or decoded ahead of their first draw.
  const PictureDecoder& decoder() const { return decoder_; }

  // Lets go of the copies of textures nobody holds any more (a render texture's buffers may stay
  // as a spare). Returns how many went.
  int Collect();
  size_t size() const { return textures_.size() + targets_.size(); }
  // The buffers of released render textures kept for new ones of the same size and kind (a
  // snapshot taken again, the next duel screen's car stands): at most this many bytes, 64 MB
  // unless set.
  void SetSpareBudget(size_t bytes);
  size_t spareBytes() const;

 private:
  struct Copy {
    std::weak_ptr<engine::Texture2D> source;
    GLuint name = 0;
    int applyCount = -1;
    bool failed = false;
    bool opaque = false;
  };
  struct Target {
    std::weak_ptr<engine::RenderTexture> source;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
    int depthBits = 0;
    int samples = 1;
    // The multisampled framebuffer, when samples > 1.
    GLuint msFramebuffer = 0;
    GLuint msColor = 0;
    GLuint msDepth = 0;
    // Draws into it so far (its content's version).
    uint64_t draws = 0;
  };
  void Upload(Copy& copy, const engine::Texture2D& texture);
  static std::filesystem::path FileOf(const engine::Texture2D& texture);
  Target& TargetFor(const std::shared_ptr<engine::RenderTexture>& texture);
  // The GL storage a target holds.
  static size_t Bytes(const Target& target);
  // Hands over the GL objects, leaving none in `from`.
  static void MoveBuffers(Target& from, Target& to);
  // A target whose texture went: its buffers kept as a spare (the oldest spares freed beyond the
  // budget), or freed.
  void KeepSpare(Target& target);
  void TrimSpares();
  // Hands `target` (sized, nothing made yet) the buffers of the latest spare of its size,
  // samples and depth, cleared; false when there is none.
  bool TakeSpare(Target& target);
  static void Free(Copy& copy);
  static void Free(Target& target);

  std::unordered_map<uint64_t, Copy> textures_;
  std::unordered_map<uint64_t, Target> targets_;
  // Released targets' buffers, oldest first.
  std::vector<Target> spares_;
  size_t spareBudget_ = size_t{64} << 20;
  int maxSamples_ = 0;  // the GL's most samples a pixel, asked once
  TextureBlur blur_;
  PictureDecoder decoder_;
  // The textures whose pictures were requested from the decoder and not yet uploaded.
  std::unordered_map<uint64_t, std::weak_ptr<engine::Texture2D>> prefetched_;
  uint64_t seenLoads_ = ~uint64_t{0};  // the render system's texture loads at the last Prefetch
};

}  // namespace kolvex::app
