/*
 * Keeps GL copies of the engine's textures, keyed by texture id and made when first asked for. A
 * picture comes from written pixels or a PNG file, which Prefetch may have had decoded ahead, and
 * Upload puts it into a Copy. A render texture gets a Target with its framebuffers from TargetFor.
 * With anti-aliasing, drawing goes to a second framebuffer, and Resolve must run before the colour
 * texture shows it. Collect drops what belonged to textures that are gone and keeps render buffers
 * as spares for later ones of the same kind. The GL work, the destructor's included, needs the
 * context current.
 */
#include "app/desktop/gl_textures.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/render_system.h"

namespace kolvex::app {

namespace {

// A texture drawn smaller than it is reads its smaller levels unless it is point-filtered.
bool HasMipmaps(const engine::Texture& texture) { return texture.filterMode != engine::FilterMode::Point; }

// Works on whatever is bound to GL_TEXTURE_2D, so the caller binds first. `mipmaps` must be false
// when only level 0 is uploaded: with a mipmap filter the missing levels would make the texture
// incomplete, and it would not show its picture.
void SetFiltering(const engine::Texture& texture, bool mipmaps) {
  GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
  switch (texture.filterMode) {
    case engine::FilterMode::Point:
      minFilter = magFilter = GL_NEAREST;
      break;
    case engine::FilterMode::Bilinear:
      minFilter = mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
      break;
    case engine::FilterMode::Trilinear:
      minFilter = mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
      break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (texture.anisoLevel > 1) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(texture.anisoLevel));
  }
}

}  // namespace

GlTextures::~GlTextures() {
  for (auto& [id, copy] : textures_) Free(copy);
  for (auto& [id, target] : targets_) Free(target);
  for (Target& spare : spares_) Free(spare);
}

void GlTextures::Free(Copy& copy) {
  if (copy.name) glDeleteTextures(1, &copy.name);
  copy.name = 0;
}

// A target holds only the buffers its samples and depth call for, so each name is checked. Zeroing
// the names makes a second Free harmless and has TargetFor build anew; the size fields stay.
void GlTextures::Free(Target& target) {
  if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
  if (target.color) glDeleteTextures(1, &target.color);
  if (target.depth) glDeleteRenderbuffers(1, &target.depth);
  if (target.msFramebuffer) glDeleteFramebuffers(1, &target.msFramebuffer);
  if (target.msColor) glDeleteRenderbuffers(1, &target.msColor);
  if (target.msDepth) glDeleteRenderbuffers(1, &target.msDepth);
  target.framebuffer = target.color = target.depth = 0;
  target.msFramebuffer = target.msColor = target.msDepth = 0;
}

namespace {

// Depth with a stencil (the scene's shadows count with it): 24 bits, or 32 when asked for.
GLenum DepthFormat(int bits) { return bits >= 32 ? GL_DEPTH32F_STENCIL8 : GL_DEPTH24_STENCIL8; }

// Nothing drawn yet reads as clear, as headless: `buffers` of the framebuffer cleared to nothing
// (transparent black, the far depth, stencil 0) whatever the masks and scissor are, and those
// left as they were (a texture can be first used in the middle of a pass).
void ClearToNothing(GLuint framebuffer, GLbitfield buffers) {
  GLint previous = 0, stencilMask = 0, stencil = 0;
  GLboolean colorMask[4] = {}, depthMask = GL_TRUE;
  GLfloat color[4] = {};
  GLfloat depth = 1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
  glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClearStencil(0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glDisable(GL_SCISSOR_TEST);
  glClear(buffers);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glClearColor(color[0], color[1], color[2], color[3]);
  glClearDepth(depth);
  glClearStencil(stencil);
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glDepthMask(depthMask);
  glStencilMask(static_cast<GLuint>(stencilMask));
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

// The check needs the framebuffer bound, so the caller's binding is put back before the answer.
// `what` is a suffix for the log that tells a target's two framebuffers apart.
bool Complete(GLuint framebuffer, const engine::RenderTexture& texture, const char* what) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  engine::Log::Error("Render texture {} ({} x {}) can't be drawn into{}: framebuffer status {:#x}", texture.name(),
                     texture.width(), texture.height(), what, status);
  return false;
}

}  // namespace

std::filesystem::path GlTextures::FileOf(const engine::Texture2D& texture) {
  return engine::Paths::ResourcePath(texture.resourcePath() + ".png");
}

void GlTextures::Prefetch() {
  const engine::RenderSystem* rs = engine::RenderSystem::Find();
  // The load counter makes repeated calls cheap: the textures are walked only after it has
  // changed.
  if (!rs || rs->textureLoads == seenLoads_) return;
  seenLoads_ = rs->textureLoads;
  for (const auto& [path, texture] : rs->textures) {
    // Pixels written from code take the place of the file, so such a texture needs no decoding.
    if (!texture || !texture->pixelData().empty() || prefetched_.contains(texture->id())) continue;
    if (const auto it = textures_.find(texture->id()); it != textures_.end() && (it->second.name || it->second.failed)) {
      continue;
    }
    // Over the budget it is decoded when drawn (and asked again at the next loads).
    if (decoder_.Request(texture->id(), FileOf(*texture), texture->width(), texture->height(), HasMipmaps(*texture))) {
      prefetched_.emplace(texture->id(), texture);
    }
  }
}

// Fills the copy from the first source that applies: pixels written from code, then the file, else
// nothing. The early returns leave the copy's GL texture as it was.
void GlTextures::Upload(Copy& copy, const engine::Texture2D& texture) {
  const int w = texture.width(), h = texture.height();
  const bool mipmaps = HasMipmaps(texture);
  const bool requested = prefetched_.erase(texture.id()) > 0;
  PictureLevels picture;
  const std::vector<engine::Color32>& written = texture.pixelData();
  if (!written.empty()) {
    if (requested) decoder_.Forget(texture.id());  // its file no longer shows
    // Pixel (x, y) of the texture is row y of the upload: GL's rows count from the bottom too.
    std::vector<uint8_t> rgba(written.size() * 4);
    for (size_t i = 0; i < written.size(); ++i) {
      rgba[i * 4 + 0] = written[i].r;
      rgba[i * 4 + 1] = written[i].g;
      rgba[i * 4 + 2] = written[i].b;
      rgba[i * 4 + 3] = written[i].a;
    }
    picture = MakeLevels(std::move(rgba), w, h, mipmaps);
  } else if (!texture.resourcePath().empty()) {
    if (copy.name) return;  // a file's picture does not change
    // When no decode was requested, or Take has nothing to give, the file is decoded here and the
    // caller waits for it.
    std::optional<PictureLevels> ready = requested ? decoder_.Take(texture.id()) : std::nullopt;
    picture = ready ? std::move(*ready) : DecodeLevels(FileOf(texture), w, h, mipmaps);
    if (!picture.error.empty()) {
      if (!copy.failed) engine::Log::Error("Texture {} can't be drawn: {}", texture.resourcePath(), picture.error);
      // The flag keeps Get and Prefetch from trying this file again, so the error is logged once.
      copy.failed = true;
      return;
    }
  } else {
    return;  // nothing written yet: nothing to show
  }
  if (w <= 0 || h <= 0 || picture.levels.empty()) return;
  // Asked for without its smaller levels (point-filtered then), now filtered smoothly.
  if (mipmaps && picture.levels.size() == 1 && (w > 1 || h > 1)) {
    picture = MakeLevels(std::move(picture.levels[0]), w, h, true);
  }
  copy.opaque = picture.opaque;
  if (!copy.name) glGenTextures(1, &copy.name);
  glBindTexture(GL_TEXTURE_2D, copy.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The smaller levels come from the CPU: the GL's own generation runs as a draw through a
  // program that software GL compiles when it first meets the texture's kind (60-80 ms a frame).
  const size_t levels = mipmaps ? picture.levels.size() : 1;
  // Sizes halve per level and stop at 1: a 256 x 64 picture is 2 x 1 at level 7, where 64 >> 7
  // would be 0.
  for (size_t n = 0; n < levels; ++n) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(n), GL_RGBA8, std::max(1, w >> n), std::max(1, h >> n), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, picture.levels[n].data());
  }
  SetFiltering(texture, mipmaps);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Uploads only when the texture's apply count differs from the one noted at the last upload. The
// answer is 0 for a null texture and for one that has had nothing to show so far.
GLuint GlTextures::Get(const std::shared_ptr<engine::Texture2D>& texture) {
  if (!texture) return 0;
  Copy& copy = textures_[texture->id()];
  copy.source = texture;
  if (copy.applyCount != texture->applyCount() && !copy.failed) {
    Upload(copy, *texture);
    // Noted even when Upload found nothing to show: the next attempt waits for the count to
    // change.
    copy.applyCount = texture->applyCount();
  }
  return copy.name;
}

bool GlTextures::Opaque(const engine::Texture2D& texture) const {
  const auto it = textures_.find(texture.id());
  return it != textures_.end() && it->second.name && it->second.opaque;
}

// Gives the texture's buffers, rebuilding them when its size, sample count or depth bits have
// changed. With a size of 0 or an incomplete framebuffer the target comes back with its names 0,
// so callers must expect that.
GlTextures::Target& GlTextures::TargetFor(const std::shared_ptr<engine::RenderTexture>& texture) {
  // Drawing into it (or showing it) is its first use: the texture counts as created.
  if (!texture->IsCreated()) texture->Create();
  Target& target = targets_[texture->id()];
  target.source = texture;
  const int w = texture->width(), h = texture->height();
  if (maxSamples_ == 0) {
    GLint max = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &max);
    maxSamples_ = std::max(1, static_cast<int>(max));
  }
  // Asking for 0 gives 1, and asking for 8 where the driver's limit is 4 gives 4. The clamped
  // value is the one stored and compared, or such a target would be rebuilt on each call.
  const int samples = std::clamp(texture->antiAliasing, 1, maxSamples_);
  if (target.framebuffer && target.width == w && target.height == h && target.samples == samples &&
      target.depthBits == texture->depth()) {
    return target;
  }
  // The old buffers are deleted, not kept as spares. The new size and kind are noted before
  // TakeSpare, which matches by them.
  Free(target);
  target.width = w;
  target.height = h;
  target.samples = samples;
  target.depthBits = texture->depth();
  if (w <= 0 || h <= 0) return target;
  if (TakeSpare(target)) {
    // The spare's colour texture still has the filtering of its former owner.
    glBindTexture(GL_TEXTURE_2D, target.color);
    SetFiltering(*texture, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    return target;
  }
  glGenTextures(1, &target.color);
  glBindTexture(GL_TEXTURE_2D, target.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  SetFiltering(*texture, false);
  glBindTexture(GL_TEXTURE_2D, 0);
  const bool depth = texture->depth() > 0;
  // With anti-aliasing the depth test happens in the multisampled buffers, and this framebuffer
  // only receives the resolved colour.
  if (depth && samples == 1) {
    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(texture->depth()), w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &target.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
  if (target.depth) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  ClearToNothing(target.framebuffer, GL_COLOR_BUFFER_BIT);
  if (samples > 1) {
    glGenRenderbuffers(1, &target.msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, target.msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    if (depth) {
      glGenRenderbuffers(1, &target.msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, target.msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, DepthFormat(texture->depth()), w, h);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &target.msFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.msFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.msColor);
    if (target.msDepth) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.msDepth);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!Complete(target.framebuffer, *texture, "") ||
      (target.msFramebuffer && !Complete(target.msFramebuffer, *texture, " with anti-aliasing"))) {
    Free(target);
  }
  return target;
}

// An estimate from the formats: colour takes 4 bytes a pixel, depth with stencil 4, or 8 from 32
// bits on. At 1000 x 1000 with 24-bit depth, 4 samples come to 4,000,000 for the resolved colour
// plus 32,000,000 for the multisampled buffers; without anti-aliasing the whole is 8,000,000.
size_t GlTextures::Bytes(const Target& t) {
  const size_t pixels = static_cast<size_t>(t.width) * static_cast<size_t>(t.height);
  const size_t depth = t.depthBits > 0 ? (t.depthBits >= 32 ? 8 : 4) : 0;
  const size_t samples = static_cast<size_t>(t.samples);
  return pixels * 4 + (t.samples > 1 ? pixels * samples * (4 + depth) : pixels * depth);
}

// Hands over ownership: the source's names become 0, so freeing it later deletes nothing. What
// `to` held is overwritten, not deleted, so it must have been freed before.
void GlTextures::MoveBuffers(Target& from, Target& to) {
  to.framebuffer = std::exchange(from.framebuffer, 0);
  to.color = std::exchange(from.color, 0);
  to.depth = std::exchange(from.depth, 0);
  to.msFramebuffer = std::exchange(from.msFramebuffer, 0);
  to.msColor = std::exchange(from.msColor, 0);
  to.msDepth = std::exchange(from.msDepth, 0);
}

// A target larger than the whole budget is freed at once; let in, it would push out all the other
// spares before going itself.
void GlTextures::KeepSpare(Target& target) {
  if (!target.framebuffer || Bytes(target) > spareBudget_) {
    Free(target);
    return;
  }
  // Its size and kind go with the buffers: they are what a new texture is matched by.
  spares_.push_back(std::exchange(target, Target{}));
  TrimSpares();
}

size_t GlTextures::spareBytes() const {
  size_t bytes = 0;
  for (const Target& spare : spares_) bytes += Bytes(spare);
  return bytes;
}

void GlTextures::TrimSpares() {
  // The oldest go first.
  while (!spares_.empty() && spareBytes() > spareBudget_) {
    Free(spares_.front());
    spares_.erase(spares_.begin());
  }
}

bool GlTextures::TakeSpare(Target& target) {
  const auto same = [&](const Target& spare) {
    return spare.width == target.width && spare.height == target.height && spare.samples == target.samples &&
           spare.depthBits == target.depthBits;
  };
  // Searched from the back, so the spare put in last is reused and the older ones are left to be
  // trimmed.
  const auto latest = std::find_if(spares_.rbegin(), spares_.rend(), same);
  if (latest == spares_.rend()) return false;
  MoveBuffers(*latest, target);
  // A reverse iterator's base() points one element further on, so it is stepped once first to hit
  // the same spare. MoveBuffers has emptied that spare, so erasing it loses no buffers.
  spares_.erase(std::next(latest).base());
  // What the last texture showed does not show through, in either framebuffer.
  constexpr GLbitfield kAll = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  ClearToNothing(target.framebuffer, kAll);
  if (target.msFramebuffer) ClearToNothing(target.msFramebuffer, kAll);
  return true;
}

// A lower budget takes effect at once: at 0 the spares held are freed and no new one is kept.
void GlTextures::SetSpareBudget(size_t bytes) {
  spareBudget_ = bytes;
  TrimSpares();
}

GLuint GlTextures::Get(const std::shared_ptr<engine::RenderTexture>& texture) {
  return texture ? TargetFor(texture).color : 0;
}

GLuint GlTextures::Get(const std::shared_ptr<engine::Texture>& texture) {
  if (auto t2 = std::dynamic_pointer_cast<engine::Texture2D>(texture)) return Get(t2);
  if (auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(texture)) return Get(rt);
  return 0;
}

GLuint GlTextures::Framebuffer(const std::shared_ptr<engine::RenderTexture>& texture) {
  return texture ? TargetFor(texture).framebuffer : 0;
}

GLuint GlTextures::DrawFramebuffer(const std::shared_ptr<engine::RenderTexture>& texture) {
  if (!texture) return 0;
  const Target& target = TargetFor(texture);
  return target.msFramebuffer ? target.msFramebuffer : target.framebuffer;
}

// Brings the multisampled colour down into the colour texture, which shows nothing of the drawing
// until then; depth is not copied. Without anti-aliasing there is nothing to do, and no target is
// made here for a texture that has none.
void GlTextures::Resolve(const std::shared_ptr<engine::RenderTexture>& texture) {
  if (!texture) return;
  auto it = targets_.find(texture->id());
  if (it == targets_.end() || !it->second.msFramebuffer || !it->second.framebuffer) return;
  const Target& target = it->second;
  GLint read = 0, draw = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.msFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
  glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
}

// Looks up only: unlike Framebuffer it never makes or rebuilds a target.
GLuint GlTextures::DrawnFramebuffer(uint64_t textureId) const {
  auto it = targets_.find(textureId);
  return it != targets_.end() ? it->second.framebuffer : 0;
}

// Blurred passes this count on with a render texture's picture, so a new drawing shows there as a
// new number.
void GlTextures::MarkDrawn(const std::shared_ptr<engine::RenderTexture>& texture) {
  if (!texture) return;
  if (auto it = targets_.find(texture->id()); it != targets_.end()) ++it->second.draws;
}

GLuint GlTextures::Blurred(const std::shared_ptr<engine::Texture>& texture, float radius) {
  if (auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(texture)) {
    const Target& target = TargetFor(rt);
    return blur_.Blurred(rt->id(), target.draws, target.color, target.width, target.height, radius);
  }
  if (auto t2 = std::dynamic_pointer_cast<engine::Texture2D>(texture)) {
    const GLuint name = Get(t2);
    const Copy& copy = textures_[t2->id()];
    return blur_.Blurred(t2->id(), static_cast<uint64_t>(copy.applyCount + 1), name, t2->width(), t2->height(), radius);
  }
  return 0;
}

// Textures are held here by weak pointers, so nothing keeps one alive, and the GL objects of one
// that is gone stay until this runs. The result counts copies and targets dropped, plus what the
// blur reports.
int GlTextures::Collect() {
  int freed = blur_.Collect();
  for (auto it = prefetched_.begin(); it != prefetched_.end();) {
    if (it->second.expired()) {
      decoder_.Forget(it->first);
      it = prefetched_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.source.expired()) {
      Free(it->second);
      it = textures_.erase(it);
      ++freed;
    } else {
      ++it;
    }
  }
  for (auto it = targets_.begin(); it != targets_.end();) {
    const std::shared_ptr<engine::RenderTexture> source = it->second.source.lock();
    // A live render texture that no longer counts as created is dropped as well; TargetFor creates
    // it again on its next use.
    if (!source || !source->IsCreated()) {
      // This has to come before the erase, which would lose the GL names without deleting them.
      // The target counts as freed even when its buffers live on as a spare.
      KeepSpare(it->second);
      it = targets_.erase(it);
      ++freed;
    } else {
      ++it;
    }
  }
  return freed;
}

}  // namespace kolvex::app
