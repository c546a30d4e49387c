#pragma once
// The upgrade screen's part picture: two images that cross-slide. `AnimatePart` gives the hidden
// image the new part's sprite; the shown one slides right by `animationOffset` and fades out
// (ease-in quad), then jumps to `animationOffset` left of home while the other slides from there
// to home and fades in (ease-out cubic), and the two swap roles. A new part while one is on its
// way first ends the running slide (`CancelAnimation`).

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/tween/tween.h"
#include "kolvex.pb.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace kolvex {

class AnimatedPartImage : public engine::Component {
 public:
  // ----- Editor-set.
  float animationDurationSeconds = 0.25f;
  float animationOffset = 60.0f;
  engine::Ref<engine::Image> partImage;
  engine::Ref<engine::Image> partImage2;
  std::shared_ptr<engine::Sprite> shocksSprite;
  std::shared_ptr<engine::Sprite> engineSprite;
  std::shared_ptr<engine::Sprite> gearboxSprite;

  // ----- Run-time.
  bool isAnimating = false;
  // The image on show, and the part it shows.
  engine::Ref<engine::Image> shownImage;
  Part shownPart = SHOCKS;
  // The anchored x where the shown image stands.
  float homeX = 0;

  // Slides the picture of `part` in.
  void AnimatePart(Part part);
  // Ends a running slide at once: the incoming image at home, shown; the other hidden left of it.
  void CancelAnimation();

  void Start() override;

 private:
  engine::Image* Hidden() const;
  void OnPartHidden();
  void OnPartShown();
  void Prepare();

  bool prepared_ = false;
  engine::Tween out_;
  engine::Tween in_;
};

}  // namespace kolvex
