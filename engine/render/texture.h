#pragma once
// Textures as the presentation layer keeps them: size, format and (for readable textures) their
// pixels. A RenderTexture is what a camera renders into; headless, a render leaves the camera's
// clear colour in it, which read-back returns, so code that snapshots a camera runs unchanged.
// With a drawing backend (render/render_backend.h) the render draws the scene into it at once
// and read-back returns the drawn pixels.
//
// Textures are shared assets (std::shared_ptr); whoever holds one keeps it alive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"
#include "engine/rect.h"

namespace engine {

enum class TextureFormat { RGBA32, RGB24, ARGB32, R8, RGBAHalf };
enum class RenderTextureFormat { ARGB32, Default, DefaultHDR, Depth };
enum class FilterMode { Point, Bilinear, Trilinear };

class Texture {
 public:
  virtual ~Texture() = default;
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode = FilterMode::Bilinear;
  int anisoLevel = 1;
  // Unique per texture, for records and logs.
  uint64_t id() const { return id_; }

 protected:
  Texture(int width, int height);
  std::string name_;
  int width_ = 0;
  int height_ = 0;

 private:
  uint64_t id_;
};

class Texture2D : public Texture {
 public:
  // Sizes below 0 are taken as 0. The pixels start transparent black.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);
  static std::shared_ptr<Texture2D> Create(int width, int height,
                                           TextureFormat format = TextureFormat::RGBA32);

  TextureFormat format() const { return format_; }
  // Pixels outside the texture read as clear and are not written.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& color);
  // Fills the whole texture.
  void Fill(const Color& color);
  // Copies the rectangle `source` of the active render texture into this texture at (x, y)
  // (pixels counted from the bottom left in both); the part outside either is skipped. Without
  // an active render texture nothing is copied. The pixels are the drawn ones where a backend
  // drew the texture, else its recorded content colour.
  void ReadPixels(const Rect& source, int destX, int destY);
  // Uploads the pixel changes (counted, so tests can see a texture was applied).
  void Apply();
  int applyCount() const { return applyCount_; }
  // The pixels written in code, pixel (x, y) at y · width + x as GetPixel counts them; empty while none
  // were written (a texture loaded from a file keeps its pixels in the file: `resourcePath`).
  const std::vector<Color32>& pixelData() const { return pixels_; }
  // The file this texture came from (resource path), empty for textures made in code.
  const std::string& resourcePath() const { return resourcePath_; }

 private:
  friend class Resources;
  TextureFormat format_;
  std::vector<Color32> pixels_;
  int applyCount_ = 0;
  std::string resourcePath_;
};

class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth = 24,
                RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static std::shared_ptr<RenderTexture> Create(int width, int height, int depth = 24,
                                               RenderTextureFormat format = RenderTextureFormat::ARGB32);

  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }
  int antiAliasing = 1;

  // The GPU side: made by Create (or the first render), freed by Release.
  bool Create();
  void Release();
  bool IsCreated() const { return created_; }

  // What the last render left (headless: the camera's clear colour).
  Color contentColor() const { return content_; }
  int renderCount() const { return renderCount_; }
  // Called by a camera that renders into this texture.
  void RecordRender(const Color& clearColor);

  // The render texture that ReadPixels reads (nullptr: the screen).
  static std::shared_ptr<RenderTexture> active();
  static void SetActive(std::shared_ptr<RenderTexture> texture);

 private:
  int depth_;
  RenderTextureFormat format_;
  bool created_ = false;
  Color content_ = Color::clear;
  int renderCount_ = 0;
};

// A region of a texture shown by a UI image. `border` is the 9-slice frame in the texture's pixels
// (left, bottom, right, top): a Sliced or Tiled image keeps those edges at their size and
// stretches (or repeats) the middle. `pixelsPerUnit` is how many of the texture's pixels make one
// canvas unit at native size (sprites baked at twice their 1080p size have 2).
struct Sprite {
  std::string name;
  std::shared_ptr<Texture2D> texture;
  Rect rect;
  Vector4 border{0.0f};
  float pixelsPerUnit = 1.0f;
  // The native size in canvas units: rect / pixelsPerUnit.
  Vector2 size() const;
  static std::shared_ptr<Sprite> Create(std::string name, std::shared_ptr<Texture2D> texture = {});
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture);
};

}  // namespace engine
