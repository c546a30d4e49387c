/*
 * Runs the cross-slide as a chain of tween callbacks: AnimatePart starts the outgoing half, whose
 * completion calls OnPartHidden; that starts the incoming half, whose completion calls
 * OnPartShown. The roles of the two images hang on shownImage alone, since Hidden derives the
 * other one from it. A missing image skips its half instead of breaking the chain, so isAnimating
 * is still cleared.
 */
#include "frontend/widgets/animated_part_image.h"

#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

namespace {

engine::RectTransform* RectOf(engine::Image* image) { return image ? image->rectTransform() : nullptr; }

void Place(engine::Image* image, float x, float alpha) {
  if (!image) return;
  if (engine::RectTransform* rt = image->rectTransform()) rt->SetAnchoredPositionX(x);
  image->SetAlpha(alpha);
}

// Slides a widget to an anchored x. The tween moves the local position by the same distance:
// each step then costs no walk up the layout to the parent's rectangle.
engine::Tween SlideX(engine::RectTransform& rt, float anchoredX, float duration) {
  return engine::Tweens::LocalMoveX(rt, rt.localPosition().x + (anchoredX - rt.anchoredPosition().x), duration);
}

}  // namespace

void AnimatedPartImage::Start() { Prepare(); }

// Runs once, from Start or the first AnimatePart, whichever comes first. homeX has to be read
// before a slide moves partImage, or home would be a place along the way.
void AnimatedPartImage::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  shownImage = partImage;
  if (engine::RectTransform* rt = RectOf(partImage.get())) homeX = rt->anchoredPosition().x;
  // The other image waits, hidden, where it slides in from.
  Place(partImage2.get(), homeX - animationOffset, 0.0f);
}

engine::Image* AnimatedPartImage::Hidden() const {
  return shownImage.get() == partImage.get() ? partImage2.get() : partImage.get();
}

void AnimatedPartImage::AnimatePart(Part part) {
  Prepare();
  // Has to come before the two images are looked up below, because cancelling swaps them.
  if (isAnimating) CancelAnimation();
  engine::Image* shown = shownImage.get();
  engine::Image* hidden = Hidden();
  if (hidden) {
    hidden->SetSprite(part == GEARBOX ? gearboxSprite : part == ENGINE ? engineSprite : shocksSprite);
  }
  shownPart = part;
  isAnimating = true;
  engine::RectTransform* rt = RectOf(shown);
  if (!shown || !rt) {
    OnPartHidden();
    return;
  }
  engine::Ref<AnimatedPartImage> self(this);
  engine::Tweens::Fade(*shown, 0.0f, animationDurationSeconds).SetEase(engine::Ease::InQuad);
  // With homeX 100 and an offset of 60, this slide goes from 100 to 160 and the incoming one from
  // 40 to 100.
  out_ = SlideX(*rt, rt->anchoredPosition().x + animationOffset, animationDurationSeconds)
             .SetEase(engine::Ease::InQuad)
             .OnComplete([self] {
               if (self) self->OnPartHidden();
             });
}

void AnimatedPartImage::OnPartHidden() {
  out_ = engine::Tween();
  engine::Image* shown = shownImage.get();
  engine::Image* hidden = Hidden();
  Place(shown, homeX - animationOffset, 0.0f);
  engine::RectTransform* rt = RectOf(hidden);
  if (!hidden || !rt) {
    OnPartShown();
    return;
  }
  Place(hidden, homeX - animationOffset, 0.0f);
  engine::Ref<AnimatedPartImage> self(this);
  engine::Tweens::Fade(*hidden, 1.0f, animationDurationSeconds).SetEase(engine::Ease::OutCubic);
  in_ = SlideX(*rt, homeX, animationDurationSeconds)
            .SetEase(engine::Ease::OutCubic)
            .OnComplete([self] {
              if (self) self->OnPartShown();
            });
}

void AnimatedPartImage::OnPartShown() {
  in_ = engine::Tween();
  if (engine::Image* hidden = Hidden()) shownImage = hidden;
  isAnimating = false;
}

void AnimatedPartImage::CancelAnimation() {
  // Both slides and both fades stop where they are.
  for (engine::Image* image : {partImage.get(), partImage2.get()}) {
    // Killing by game object also stops the fades, whose tweens are not kept in a member. It
    // precedes the placing below, which a live tween would overwrite.
    if (image) engine::Tweens::Kill(image->gameObject());
  }
  out_ = engine::Tween();
  in_ = engine::Tween();
  engine::Image* shown = shownImage.get();
  engine::Image* other = Hidden();
  Place(shown, homeX - animationOffset, 0.0f);
  Place(other, homeX, 1.0f);
  if (other) shownImage = other;
  isAnimating = false;
}

}  // namespace kolvex
