/*
 * Keeps texture sizes, pixels and render state, with ids drawn from one shared counter. Pixel
 * storage in a Texture2D stays empty until the first write, which allocates the full size. A
 * render records its clear colour in a RenderTexture; making that texture active through the
 * render system lets ReadPixels copy from it, using backend pixels when they can be had and the
 * recorded colour otherwise.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/render/render_system.h"

namespace engine {

namespace {
// Atomic, so textures built on different threads still get distinct ids.
std::atomic<uint64_t> g_nextTextureId{1};
}

Texture::Texture(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)), id_(g_nextTextureId++) {}

Texture2D::Texture2D(int width, int height, TextureFormat format)
    : Texture(width, height), format_(format) {}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, TextureFormat format) {
  return std::make_shared<Texture2D>(width, height, format);
}

Color Texture2D::GetPixel(int x, int y) const {
  // The empty check covers a texture never written, whose size is set but whose storage holds
  // nothing to index.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return Color::clear;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Pixels are kept only once written: a large picture that is only shown costs no memory here.
  if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, Color32());
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
      Color32(color);
}

void Texture2D::Fill(const Color& color) {
  pixels_.assign(static_cast<size_t>(width_) * height_, Color32(color));
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  std::shared_ptr<RenderTexture> from = RenderTexture::active();
  if (!from) return;
  const int sx = static_cast<int>(std::floor(source.x));
  const int sy = static_cast<int>(std::floor(source.y));
  const int w = static_cast<int>(std::floor(source.width));
  const int h = static_cast<int>(std::floor(source.height));
  // Where a backend drew the texture, its pixels; the part of the rectangle inside both the
  // source and this texture is read.
  const int x0 = std::max({sx, 0, sx - destX}), y0 = std::max({sy, 0, sy - destY});
  // For source x -2, width 10 and destX 5 in a texture 16 wide, x0 is max(-2, 0, -7) = 0 and x1 is
  // min(8, source width, 9), so at most 8 columns are read, landing from column 7 on.
  const int x1 = std::min({sx + w, from->width(), sx + (width_ - destX)});
  const int y1 = std::min({sy + h, from->height(), sy + (height_ - destY)});
  if (x1 <= x0 || y1 <= y0) return;
  RenderSystem* rs = RenderSystem::Find();
  if (const std::shared_ptr<RenderBackend> backend = rs ? rs->backend() : nullptr) {
    std::vector<Color32> read;
    // The size check guards the row copies below, which rely on that count; a failed or short read
    // falls through to the flat colour.
    if (backend->ReadPixels(*from, x0, y0, x1 - x0, y1 - y0, read) &&
        read.size() == static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0)) {
      if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, Color32());
      const size_t rw = static_cast<size_t>(x1 - x0);
      for (int y = y0; y < y1; ++y) {
        // Clipping on the left or bottom shifts the target by the same amount, so the kept pixels
        // land where the unclipped copy would put them.
        const size_t dest = static_cast<size_t>(destY + (y - sy)) * static_cast<size_t>(width_) +
                            static_cast<size_t>(destX + (x0 - sx));
        std::copy_n(read.data() + static_cast<size_t>(y - y0) * rw, rw, pixels_.data() + dest);
      }
      return;
    }
  }
  // Without a backend the render texture holds the colour it was last cleared to: the same part,
  // filled with it row by row (a window-sized snapshot is close to a million pixels).
  const Color32 c(from->contentColor());
  if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, Color32());
  for (int y = y0; y < y1; ++y) {
    const size_t dest = static_cast<size_t>(destY + (y - sy)) * static_cast<size_t>(width_) +
                        static_cast<size_t>(destX + (x0 - sx));
    std::fill_n(pixels_.data() + dest, x1 - x0, c);
  }
}

void Texture2D::Apply() { ++applyCount_; }

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(width, height), depth_(depth), format_(format) {}

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, int depth,
                                                     RenderTextureFormat format) {
  return std::make_shared<RenderTexture>(width, height, depth, format);
}

bool RenderTexture::Create() {
  if (width_ < 1 || height_ < 1) return false;
  created_ = true;
  return true;
}

// Also forgets the recorded colour, while renderCount_ carries on across releases.
void RenderTexture::Release() {
  created_ = false;
  content_ = Color::clear;
}

void RenderTexture::RecordRender(const Color& clearColor) {
  if (!created_) Create();
  content_ = clearColor;
  ++renderCount_;
}

std::shared_ptr<RenderTexture> RenderTexture::active() {
  RenderSystem* rs = RenderSystem::Find();
  return rs ? rs->activeRenderTexture : nullptr;
}

// Passing null leaves no active texture, and ReadPixels then returns without copying.
void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) {
  RenderSystem::Get().activeRenderTexture = std::move(texture);
}

std::shared_ptr<Sprite> Sprite::Create(std::string name, std::shared_ptr<Texture2D> texture) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  // Measured before the pointer is moved away below; without a texture the rect keeps its default.
  if (texture) s->rect = Rect(0, 0, static_cast<float>(texture->width()),
                              static_cast<float>(texture->height()));
  s->texture = std::move(texture);
  return s;
}

Vector2 Sprite::size() const {
  // A zero, negative or NaN value counts as 1, so the divisor is always positive.
  const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
  return {rect.width / ppu, rect.height / ppu};
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture) {
  // Copied out first, because the call below moves the texture and the order in which arguments
  // are evaluated is not fixed.
  std::string name = texture ? texture->name() : std::string();
  return Create(std::move(name), std::move(texture));
}

}  // namespace engine
