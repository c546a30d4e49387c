// The switch, progress bar, text fade, loading dots, surface gauge and results row.

#include <gtest/gtest.h>

#include "core/easing.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/tween/ease.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "frontend/widgets/animated_progress_image.h"
#include "frontend/widgets/animated_text_fade.h"
#include "frontend/widgets/loading_text.h"
#include "frontend/widgets/radial_fill.h"
#include "frontend/widgets/rd_toggle.h"
#include "frontend/widgets/ui_round.h"

namespace kolvex {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::UiFactory;
using engine::Vector2;

// Runs each small widget by itself on a bare canvas, in frames of a fixed length, so that
// positions, widths, opacities and texts can be worked out by hand and compared. A test builds the
// objects, connects the widget's references itself, starts the widget and then steps the
// application. The widgets differ in whether the first frame already counts as elapsed time, and
// the expected values depend on it. ProgressTest builds on this fixture with a ready-made bar.
class AnimatedWidgetsTest : public ::testing::Test {
 protected:
  AnimatedWidgetsTest() : canvas(UiFactory::Canvas()) {}
  // Must stay above canvas: members are initialised in the order of their declaration, so the
  // application exists by the time UiFactory::Canvas() runs.
  engine::Application app;
  GameObject& canvas;
};

TEST_F(AnimatedWidgetsTest, ToggleSlidesTheKnobAndReportsTheValue) {
  GameObject& knob = UiFactory::Image(canvas.transform(), "Knob", {40, 0}, {60, 60});
  RDToggle& toggle = UiFactory::Element(canvas.transform(), "Sound", {0, 0}, {160, 60})
                         .AddComponent<RDToggle>();
  toggle.image = engine::Ref<RectTransform>(RectTransform::Of(knob));
  // The knob's place at 40 is its position when on, and off lies 80 to the right, at 120.
  toggle.xOffset = 80;
  toggle.animationDuration = 0.2f;
  std::vector<bool> reported;
  auto sub = toggle.OnValueChanged.Subscribe([&](bool v) { reported.push_back(v); });
  RectTransform& rt = *RectTransform::Of(knob);

  toggle.SetValue(false);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 120) << "off: moved right at once";
  EXPECT_TRUE(reported.empty()) << "setting the value reports nothing";

  toggle.OnClick();  // from off: on, sliding left by xOffset with ease-in-quad
  EXPECT_TRUE(toggle.isOn);
  EXPECT_EQ(reported, std::vector<bool>{true});
  app.Frame(0.1f);  // the tween's first step
  EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 120);
  app.Frame(0.1f);
  // Half of the 0.2 s has passed, and ease-in-quad gives 0.25 there: the knob has moved 20 of its
  // 80, to 100.
  EXPECT_NEAR(rt.anchoredPosition().x, 120 - 80 * engine::EaseValue(engine::Ease::InQuad, 0.5f), 1e-3f);
  app.Frame(0.1f);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 40);

  // Two quick taps land the knob where it belongs, not off its track.
  toggle.OnClick();
  app.Frame(0.1f);
  app.Frame(0.1f);
  // The knob is caught halfway to the right, at 60. Sliding 80 left from there would end at -20,
  // so the second tap must count from where the first slide was to end.
  toggle.OnClick();
  app.RunFrames(4, 0.1f);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 40);
  // One report for each tap, and none for the SetValue at the start.
  EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));
}

class ProgressTest : public AnimatedWidgetsTest {
 protected:
  ProgressTest() {
    GameObject& bar = UiFactory::Image(canvas.transform(), "Bar", {0, 0}, {100, 20});
    progress = &bar.AddComponent<AnimatedProgressImage>();
    progress->image = engine::Ref<engine::Image>(bar.GetComponent<engine::Image>());
    rect = RectTransform::Of(bar);
    // One frame before the test begins, so that the widget is already running and the frames below
    // count from AnimateValue alone.
    app.Frame(0.1f);
  }
  AnimatedProgressImage* progress = nullptr;
  RectTransform* rect = nullptr;
};

TEST_F(ProgressTest, WidthEasesOutToTheTarget) {
  progress->AnimateValue(300, 0.4f);
  std::vector<float> widths;
  for (int i = 0; i < 5; ++i) {
    app.Frame(0.1f);
    widths.push_back(rect->sizeDelta().x);
  }
  // A frame shows the width for the time elapsed before it, so the first still has the start
  // width: 100, then 187.5, then 250. By the same rule the fourth would show 287.5.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(widths[static_cast<size_t>(i)], 100 + 200 * Easing::EaseOutQuad(i * 0.25f), 1e-3f) << i;
  }
  // The fourth step reaches the duration: it lands on the target (not three quarters of the way).
  EXPECT_FLOAT_EQ(widths[3], 300);
  EXPECT_FALSE(progress->animating);
  EXPECT_FLOAT_EQ(widths[4], 300);
  // Only the width is animated; the height stays as it was.
  EXPECT_FLOAT_EQ(rect->sizeDelta().y, 20);
}

TEST_F(ProgressTest, ChangeUnderAThousandthDoesNothing) {
  // The difference is 0.0009, just under the limit, so even a duration of 5 s starts nothing.
  progress->AnimateValue(100.0009f, 5.0f);
  EXPECT_FALSE(progress->animating);
  app.Frame(0.1f);
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, 100);

  // Not even with a running animation and a new duration.
  progress->AnimateValue(200, 1.0f);
  app.Frame(0.1f);
  app.Frame(0.1f);
  const float mid = rect->sizeDelta().x;
  const float elapsed = progress->elapsed;
  // The new target is compared with the present width, about 119, and not with the running target
  // of 200. The call is dropped whole, so neither the elapsed time nor the duration changes.
  progress->AnimateValue(mid + 0.0005f, 0.1f);
  EXPECT_EQ(progress->elapsed, elapsed);
  EXPECT_FLOAT_EQ(progress->duration, 1.0f);
  app.Frame(0.1f);
  // At 0.2 of the second the easing gives 0.36, so the width is 136.
  EXPECT_NEAR(rect->sizeDelta().x, 100 + 100 * Easing::EaseOutQuad(0.2f), 1e-3f)
      << "the running animation goes on from where it started";
}

TEST_F(ProgressTest, ZeroDurationSetsTheWidthAtOnce) {
  progress->AnimateValue(250, 0);
  // The width is set inside the call, before any frame, and no animation is left running.
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, 250);
  EXPECT_FALSE(progress->animating);
  app.Frame(0.1f);
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, 250);
}

TEST_F(AnimatedWidgetsTest, TextFadeMovesAlphaLinearlyAndEndsOnTheTarget) {
  GameObject& label = UiFactory::Text(canvas.transform(), "Label", {0, 0}, {100, 40}, "Hi");
  engine::Text& text = *label.GetComponent<engine::Text>();
  text.SetColor(engine::Color(1, 0.5f, 0, 1));
  AnimatedTextFade& fade = label.AddComponent<AnimatedTextFade>();
  fade.text = engine::Ref<engine::Text>(&text);
  fade.startAlpha = 0.2f;
  fade.targetAlpha = 1.0f;
  fade.animationDurationSeconds = 0.25f;
  fade.StartAnimation();
  // The start value is applied by StartAnimation itself, so the old opacity is not seen for a
  // frame.
  EXPECT_FLOAT_EQ(text.alpha(), 0.2f);
  EXPECT_EQ(text.color().g, 0.5f) << "keeps its colour";
  app.Frame(0.1f);
  // Here the first frame already counts: 0.1 of 0.25 s is 0.4 of the way, giving 0.52, and the
  // next frame gives 0.84.
  EXPECT_NEAR(text.alpha(), 0.2f + 0.8f * 0.4f, 1e-5f);
  app.Frame(0.1f);
  EXPECT_NEAR(text.alpha(), 0.2f + 0.8f * 0.8f, 1e-5f);
  // The time is now 0.3 s, past the duration. Without a limit the opacity would be 0.2 + 0.8 * 1.2
  // = 1.16.
  app.Frame(0.1f);
  EXPECT_FLOAT_EQ(text.alpha(), 1.0f) << "not past the target by part of a frame";
  EXPECT_FALSE(fade.animating);

  fade.animationDurationSeconds = 0;
  fade.targetAlpha = 0.3f;
  fade.StartAnimation();
  EXPECT_FLOAT_EQ(text.alpha(), 0.3f) << "duration 0: at once, no division by zero";
  app.Frame(0.1f);
  EXPECT_FLOAT_EQ(text.alpha(), 0.3f);
}

TEST_F(AnimatedWidgetsTest, LoadingDotsCycle) {
  GameObject& label = UiFactory::Text(canvas.transform(), "Loading", {0, 0}, {300, 60}, "");
  LoadingText& loading = label.AddComponent<LoadingText>();
  loading.text = engine::Ref<engine::Text>(label.GetComponent<engine::Text>());
  std::vector<std::string> shown{""};
  int firstChange = 0;
  // Stops after ten changes. The limit of 100 frames, 5 s, keeps a label that never changes from
  // looping for ever, while ten changes at 0.3 s need about 3 s.
  for (int i = 1; i <= 100 && shown.size() < 11; ++i) {
    app.Frame(0.05f);
    const std::string& now = label.GetComponent<engine::Text>()->text();
    // Only changes are kept, so the list gives the order of the texts and not how many frames each
    // one stayed.
    if (now != shown.back()) {
      shown.push_back(now);
      if (!firstChange) firstChange = i;
    }
  }
  // Started in frame 1 (game time 0.05): the first dots 0.3 s later, in frame 7.
  EXPECT_EQ(firstChange, 7);
  const std::vector<std::string> expected{"",        "Loading.", "Loading..", "Loading...",
                                          "Loading", "Loading.", "Loading..", "Loading...",
                                          "Loading", "Loading.", "Loading.."};
  EXPECT_EQ(shown, expected);
  // Frozen game time freezes the dots.
  engine::Time::SetTimeScale(0);
  const std::string before = label.GetComponent<engine::Text>()->text();
  // These 1.5 s would hold five changes at normal speed. In a cycle of four texts that ends on a
  // different one, so comparing before and after is enough to notice movement.
  app.RunFrames(30, 0.05f);
  EXPECT_EQ(label.GetComponent<engine::Text>()->text(), before);
}

TEST_F(AnimatedWidgetsTest, SurfaceGaugeShowsTruncatedShares) {
  struct Case {
    float gravel, asphalt;
    const char* gravelText;
    const char* asphaltText;
    float asphaltFill;
  };
  // The gauge is a half circle, so the asphalt's fill is half its share: 0.35 gives 0.175, and a
  // full share gives 0.5.
  const Case cases[] = {
      {0.65f, 0.35f, "Gravel: 65%", "Asphalt: 35%", 0.175f},
      {0.3f, 0.7f, "Gravel: 30%", "Asphalt: 70%", 0.35f},
      {0.0f, 1.0f, "Gravel: 0%", "Asphalt: 100%", 0.5f},
      // 0.53f * 100 lands just below 53 in float: truncated, not rounded.
      {0.53f, 0.47f, "Gravel: 52%", "Asphalt: 47%", 0.235f},
  };
  for (const Case& c : cases) {
    GameObject& gauge = UiFactory::Element(canvas.transform(), "Gauge", {0, 0}, {200, 100});
    GameObject& g = UiFactory::Image(gauge.transform(), "Gravel", {0, 0}, {200, 100});
    GameObject& a = UiFactory::Image(gauge.transform(), "Asphalt", {0, 0}, {200, 100});
    GameObject& tg = UiFactory::Text(gauge.transform(), "GravelText", {0, 0}, {200, 30}, "");
    GameObject& ta = UiFactory::Text(gauge.transform(), "AsphaltText", {0, 0}, {200, 30}, "");
    RadialFill& fill = gauge.AddComponent<RadialFill>();
    fill.imageGravel = engine::Ref<engine::Image>(g.GetComponent<engine::Image>());
    fill.imageAsphalt = engine::Ref<engine::Image>(a.GetComponent<engine::Image>());
    fill.textGravel = engine::Ref<engine::Text>(tg.GetComponent<engine::Text>());
    fill.textAsphalt = engine::Ref<engine::Text>(ta.GetComponent<engine::Text>());
    fill.gravelPercentage = c.gravel;
    fill.asphaltPercentage = c.asphalt;
    // The shares are plain fields, and the widget carries them over to its images and texts when a
    // frame runs.
    app.Frame(0.02f);
    EXPECT_EQ(tg.GetComponent<engine::Text>()->text(), c.gravelText);
    EXPECT_EQ(ta.GetComponent<engine::Text>()->text(), c.asphaltText);
    // The gravel image keeps the whole half circle whatever its share, and the asphalt's fill
    // alone shows the split.
    EXPECT_FLOAT_EQ(g.GetComponent<engine::Image>()->fillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(a.GetComponent<engine::Image>()->fillAmount(), c.asphaltFill);
    // Removed at once, so that the next case has the canvas to itself.
    engine::DestroyImmediate(gauge);
  }
}

TEST_F(AnimatedWidgetsTest, ResultsRowDimsItsFiveTexts) {
  GameObject& row = UiFactory::Element(canvas.transform(), "Round", {0, 0}, {800, 60});
  UiRound& round = row.AddComponent<UiRound>();
  round.dimAlpha = 0.4f;
  std::vector<engine::Text*> texts;
  // Goes through the addresses of the five fields, so that the loop can fill in each reference as
  // it creates the text.
  for (auto* field : {&round.stageOrder, &round.trackName, &round.myTime, &round.opponentTime,
                      &round.outcome}) {
    GameObject& t = UiFactory::Text(row.transform(), "T", {0, 0}, {100, 60}, "x");
    engine::Text* text = t.GetComponent<engine::Text>();
    text->SetColor(engine::Color(0.2f, 0.4f, 0.6f, 1));
    *field = engine::Ref<engine::Text>(text);
    texts.push_back(text);
  }
  EXPECT_FALSE(round.Dim());
  round.SetDim(true);
  for (engine::Text* t : texts) {
    EXPECT_FLOAT_EQ(t->alpha(), 0.4f);
    EXPECT_FLOAT_EQ(t->color().b, 0.6f) << "keeps its own colour";
  }
  // A mark set by hand: if the repeated SetDim(true) wrote the opacity again, this text would fall
  // back to 0.4.
  texts[0]->SetAlpha(0.9f);
  round.SetDim(true);  // already dimmed: the colours are left alone
  EXPECT_FLOAT_EQ(texts[0]->alpha(), 0.9f);
  round.SetDim(false);
  // Undimming sets full opacity and does not restore what was there, so the text marked with 0.9
  // ends at 1 too.
  for (engine::Text* t : texts) EXPECT_FLOAT_EQ(t->alpha(), 1.0f);
}

}  // namespace
}  // namespace kolvex
