#pragma once
// Things a canvas draws: Image (a sprite, optionally filled part-way), RawImage (a texture) and
// Text. A graphic has a colour (its alpha is its opacity), may take pointer hits (raycastTarget),
// and carries the tint its selectable (a button) gives it for its state. What is drawn is the
// colour times the tint times the alpha of the canvas groups above it.

#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/rect.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  const Color& color() const { return color_; }
  virtual void SetColor(const Color& c) { color_ = c; }
  float alpha() const { return color_.a; }
  void SetAlpha(float a) { SetColor(color_.WithAlpha(a)); }

  bool raycastTarget = true;
  // A text's font material: its "_FaceColor" (when it has one) colours the face, multiplying
  // the text's colour (a green material turns a white text green).
  std::shared_ptr<Material> material;
  static constexpr const char* kFaceColor = "_FaceColor";

  // Set by a selectable's colour transition.
  const Color& tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }

  // The nearest canvas above (or on) this object; nullptr when there is none.
  Canvas* canvas() const;
  RectTransform* rectTransform() const;
  // The product of the alphas of the canvas groups that apply to this graphic.
  float groupAlpha() const;
  // Colour x the material's face colour (when it has one) x tint: the colour drawn before the
  // canvas groups.
  Color tintedColor() const;
  // The colour drawn: tintedColor, alpha also x groupAlpha.
  Color drawnColor() const;

  // "Image", "RawImage", "Text" (for records).
  virtual const char* kind() const = 0;
  // Fits the rectangle to the content's own size (a sprite's pixels); nothing by default.
  virtual void SetNativeSize() {}

  // A graphic is drawn and hit while enabled (a subclass that overrides these calls them).
  void OnEnable() override;
  void OnDisable() override;

 protected:
  Color color_ = Color::white;
  Color tint_ = Color::white;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; a value that is not a number leaves it as it is.
  void SetFillAmount(float amount);
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  const char* kind() const override { return "Image"; }
  void SetNativeSize() override;

 private:
  std::shared_ptr<Sprite> sprite_;
  float fillAmount_ = 1.0f;
};

class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
  Rect uvRect{0, 0, 1, 1};

  const char* kind() const override { return "RawImage"; }
  void SetNativeSize() override;

 private:
  std::shared_ptr<Texture> texture_;
};

}  // namespace engine
