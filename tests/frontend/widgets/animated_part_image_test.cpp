// The upgrade screen's part picture: the shown image slides right and fades out, the other slides
// in from the left with the new part's sprite and the two swap; a new part on the way cuts the
// running slide short and leaves both images where they belong.

#include "frontend/widgets/animated_part_image.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"

namespace kolvex {
namespace {

using engine::UiFactory;

class AnimatedPartImageTest : public ::testing::Test {
 protected:
  AnimatedPartImageTest() {
    engine::GameObject& canvas = UiFactory::Canvas();
    engine::GameObject& holder = UiFactory::Element(canvas.transform(), "Part", {0, 0}, {200, 200});
    part = &holder.AddComponent<AnimatedPartImage>();
    first = UiFactory::Image(holder.transform(), "partImage", {30, 0}, {100, 100}).GetComponent<engine::Image>();
    second = UiFactory::Image(holder.transform(), "partImage2", {30, 0}, {100, 100}).GetComponent<engine::Image>();
    part->partImage = first;
    part->partImage2 = second;
    part->animationDurationSeconds = 0.2f;
    part->animationOffset = 50;
    part->shocksSprite = engine::Sprite::Create("shocks");
    part->engineSprite = engine::Sprite::Create("engine");
    part->gearboxSprite = engine::Sprite::Create("gearbox");
    first->SetSprite(part->shocksSprite);
    app.Frame(kDt);
  }
  static float X(const engine::Image* image) { return image->rectTransform()->anchoredPosition().x; }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kDt) app.Frame(kDt);
  }

  static constexpr float kDt = 0.02f;
  engine::Application app;
  AnimatedPartImage* part = nullptr;
  engine::Image* first = nullptr;
  engine::Image* second = nullptr;
};

TEST_F(AnimatedPartImageTest, ThePictureOfTheNewPartSlidesInAsTheOldOneSlidesOut) {
  EXPECT_EQ(part->shownImage.get(), first);
  EXPECT_FLOAT_EQ(part->homeX, 30);
  EXPECT_FLOAT_EQ(X(second), -20) << "waiting left of home";
  EXPECT_FLOAT_EQ(second->color().a, 0);

  part->AnimatePart(ENGINE);
  EXPECT_TRUE(part->isAnimating);
  EXPECT_EQ(second->sprite(), part->engineSprite);
  Run(0.1f);
  EXPECT_GT(X(first), 30);
  EXPECT_LT(first->color().a, 1);
  Run(0.16f);  // out: the old one waits left of home, the new one is on its way
  EXPECT_FLOAT_EQ(X(first), -20);
  EXPECT_FLOAT_EQ(first->color().a, 0);
  EXPECT_GT(X(second), -20);
  EXPECT_LT(X(second), 30);
  Run(0.2f);
  EXPECT_FALSE(part->isAnimating);
  EXPECT_EQ(part->shownImage.get(), second);
  EXPECT_FLOAT_EQ(X(second), 30);
  EXPECT_FLOAT_EQ(second->color().a, 1);

  // And back: the first image carries the next part.
  part->AnimatePart(GEARBOX);
  EXPECT_EQ(first->sprite(), part->gearboxSprite);
  Run(0.5f);
  EXPECT_EQ(part->shownImage.get(), first);
  EXPECT_FLOAT_EQ(X(first), 30);
  EXPECT_FLOAT_EQ(X(second), -20);
}

TEST_F(AnimatedPartImageTest, ANewPartOnTheWayEndsTheRunningSlideFirst) {
  part->AnimatePart(ENGINE);
  Run(0.06f);
  part->AnimatePart(GEARBOX);
  // Cancelled: the engine picture stood at home, shown; now it slides out for the gearbox's.
  EXPECT_EQ(part->shownImage.get(), second);
  EXPECT_EQ(first->sprite(), part->gearboxSprite);
  Run(0.1f);
  part->AnimatePart(SHOCKS);
  Run(0.5f);
  EXPECT_FALSE(part->isAnimating);
  const engine::Image* shown = part->shownImage.get();
  const engine::Image* other = shown == first ? second : first;
  EXPECT_EQ(shown->sprite(), part->shocksSprite);
  EXPECT_FLOAT_EQ(X(shown), 30);
  EXPECT_FLOAT_EQ(shown->color().a, 1);
  EXPECT_FLOAT_EQ(X(other), -20);
  EXPECT_FLOAT_EQ(other->color().a, 0);
}

}  // namespace
}  // namespace kolvex
