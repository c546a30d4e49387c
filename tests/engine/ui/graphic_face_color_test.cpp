// A graphic's drawn colour: its colour times the face colour of its material (a text's font
// material), times the state tint, times the canvas groups' alpha.

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/material.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

TEST(GraphicFaceColorTest, AMaterialsFaceColourTintsTheTextItIsOn) {
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  Text& text = *UiFactory::Text(canvas.transform(), "Difference", {0, 0}, {200, 50}, "-0.50").GetComponent<Text>();
  text.SetColor(Color(1, 1, 1, 0.5f));
  EXPECT_EQ(text.drawnColor(), Color(1, 1, 1, 0.5f)) << "no material: its own colour";

  text.material = Material::Create("UI/Text", "Green");
  EXPECT_EQ(text.drawnColor(), Color(1, 1, 1, 0.5f)) << "a material without a face colour changes nothing";
  text.material->SetColor(Graphic::kFaceColor, Color(0, 1, 0, 1));
  EXPECT_EQ(text.tintedColor(), Color(0, 1, 0, 0.5f));
  text.SetTint(Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(text.tintedColor(), Color(0, 0.5f, 0, 0.5f));
  canvas.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  EXPECT_EQ(text.drawnColor(), Color(0, 0.5f, 0, 0.25f));
}

}  // namespace
}  // namespace engine
