// How wide a text is drawn: the font's advances at the text's size, its widest line, bold runs
// measured bold, markup and inline sprites taking no room.

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/ui/text.h"
#include "engine/ui/text_metrics.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

TEST(TextMetricsTest, LinesAreTheSumOfTheFontsAdvancesAtTheTextsSize) {
  // DejaVu Sans: "M" advances 1767 of the 2384 units from ascent to descent, "i" 569.
  EXPECT_NEAR(MeasureTextLine("M", 100, FontStyle::Normal), 74.12f, 0.01f);
  EXPECT_NEAR(MeasureTextLine("Mi", 50, FontStyle::Normal), (0.7412f + 0.2387f) * 50, 0.01f);
  EXPECT_FLOAT_EQ(MeasureTextLine("", 40, FontStyle::Normal), 0.0f);
  EXPECT_FLOAT_EQ(MeasureTextLine("Kolvex", 80, FontStyle::Normal),
                  2 * MeasureTextLine("Kolvex", 40, FontStyle::Normal));
  EXPECT_GT(MeasureTextLine("Kolvex", 40, FontStyle::Bold),
            MeasureTextLine("Kolvex", 40, FontStyle::Normal));
  EXPECT_FLOAT_EQ(MeasureTextLine("Kolvex", 40, FontStyle::BoldAndItalic),
                  MeasureTextLine("Kolvex", 40, FontStyle::Bold));
  // The typographic apostrophe has its own width; a character outside the table counts as an
  // "n", and so does a stray byte that is no UTF-8.
  EXPECT_NEAR(MeasureTextLine("\u2019", 100, FontStyle::Normal), 27.31f, 0.01f);
  EXPECT_FLOAT_EQ(MeasureTextLine("\u00e9", 40, FontStyle::Normal),
                  MeasureTextLine("n", 40, FontStyle::Normal));
  EXPECT_FLOAT_EQ(MeasureTextLine("\xff", 40, FontStyle::Normal),
                  MeasureTextLine("n", 40, FontStyle::Normal));
}

TEST(TextMetricsTest, ATextsPreferredWidthIsItsWidestLineWithoutMarkup) {
  Application app;
  GameObject& canvas = UiFactory::Canvas();
  Text& text =
      *UiFactory::Text(canvas.transform(), "Label", {0, 0}, {100, 50}, "").GetComponent<Text>();
  text.fontSize = 40;
  const float wide = MeasureTextLine("a wider line", 40, FontStyle::Normal);

  text.SetText("short\na wider line\nmid");
  EXPECT_FLOAT_EQ(text.preferredWidth(), wide);

  text.SetText("a <color=#0048FF>wider</color> line<sprite=3>");
  EXPECT_FLOAT_EQ(text.preferredWidth(), wide) << "tags and sprites take no room";

  text.SetText("a <b>wider</b> line");
  EXPECT_FLOAT_EQ(text.preferredWidth(), MeasureTextLine("a ", 40, FontStyle::Normal) +
                                             MeasureTextLine("wider", 40, FontStyle::Bold) +
                                             MeasureTextLine(" line", 40, FontStyle::Normal));

  text.richText = false;
  text.SetText("<b>");
  EXPECT_FLOAT_EQ(text.preferredWidth(), MeasureTextLine("<b>", 40, FontStyle::Normal));

  text.richText = true;
  text.fontStyle = FontStyle::Bold;
  text.SetText("Rival");
  EXPECT_FLOAT_EQ(text.preferredWidth(), MeasureTextLine("Rival", 40, FontStyle::Bold));
  text.SetText("");
  EXPECT_FLOAT_EQ(text.preferredWidth(), 0.0f);
}

}  // namespace
}  // namespace engine
