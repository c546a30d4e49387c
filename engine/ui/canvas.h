#pragma once
// A canvas: the root of a UI tree drawn over the screen. A root canvas lays out its own
// RectTransform to cover the screen: with ScaleWithScreenSize (the default) its size in canvas
// units follows the reference resolution (1920 x 1080), blending between matching the width
// (matchWidthOrHeight 0, the default) and the height (1); with ConstantPixelSize one canvas unit
// is `scaleFactor` pixels. The layout follows screen changes at the start of every frame.
//
// Root canvases are drawn (and hit first) by sorting order, then in the order they were enabled.
// ScreenSpaceCamera canvases are laid out and hit as overlays; WorldSpace canvases are drawn in
// the 3-D scene, not laid out, and not hit by pointers: their RectTransform keeps the size it is
// given and stands in the world where its transform puts it (position, rotation and scale: a
// scale of 0.01 makes one canvas unit a centimetre), with a scale factor of 1.

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
 public:
  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode);
  int sortingOrder = 0;
  // Pointers hit this canvas's graphics (an on-screen decoration may opt out).
  bool raycasting = true;

  ScaleMode scaleMode() const { return scaleMode_; }
  void SetScaleMode(ScaleMode mode);
  Vector2 referenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vector2 resolution);
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match);
  // Pixels per canvas unit.
  float scaleFactor() const { return scaleFactor_; }
  // For ConstantPixelSize; ScaleWithScreenSize computes its own.
  void SetScaleFactor(float factor);

  bool isRootCanvas() const;
  Canvas& rootCanvas();
  RectTransform& rectTransform() const;

  // Lays out every root canvas for the current screen and every layout group now (as the pass
  // before drawing does): code that reads positions right after changing them calls it.
  static void ForceUpdateCanvases();
  // Lays out this canvas (root canvases only).
  void UpdateLayout();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  ScaleMode scaleMode_ = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution_{1920.0f, 1080.0f};
  float match_ = 0.0f;
  float scaleFactor_ = 1.0f;
  float constantScale_ = 1.0f;
  int laidOutWidth_ = -1;
  int laidOutHeight_ = -1;
};

}  // namespace engine
