// A whole headless scene (a camera with a renderer, a music source, a canvas with three buttons
// and a chain of tweens) runs 600 frames; the recorded presentation state at sampled frames is
// what the tweens' easings predict.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/application.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/presentation_recorder.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"

namespace engine {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Seconds a tween has run at `frame` when its first step was `firstFrame` (frame times summed as
// the tween sums them).
double Elapsed(int frame, int firstFrame) { return (frame - firstFrame) * static_cast<double>(kDt); }

float Progress(int frame, int firstFrame, double duration) {
  return static_cast<float>(std::min(1.0, Elapsed(frame, firstFrame) / duration));
}

void BuildMenu(Scene&) {
  GameObject& camera = GameObject::Create("Main Camera");
  camera.SetTag("MainCamera");
  camera.AddComponent<Camera>();
  camera.transform().SetPosition({0, 2, -10});

  GameObject& car = GameObject::Create("Car");
  auto body = Material::Create("Test/Lit", "Body");
  body->SetColor("_BaseColor", Color(1, 1, 1, 1));
  car.AddComponent<MeshRenderer>().SetSharedMaterial(body);
  AudioSource& music = car.AddComponent<AudioSource>();
  music.SetClip(AudioClip::Create("Theme", 20));
  music.loop = true;

  GameObject& canvas = UiFactory::Canvas();
  GameObject& menu = UiFactory::Element(canvas.transform(), "Menu", {0, 0}, {1920, 1080});
  menu.AddComponent<CanvasGroup>();
  GameObject& play = UiFactory::Button(menu.transform(), "Play", {-600, 200}, {400, 120}, "PLAY");
  GameObject& shop = UiFactory::Button(menu.transform(), "Shop", {0, 0}, {400, 120}, "SHOP");
  GameObject& settings = UiFactory::Button(menu.transform(), "Settings", {0, -200}, {400, 120}, "SETTINGS");
  shop.GetComponent<Image>()->SetAlpha(0);
  settings.transform().SetLocalScale(Vector3(0.0f));

  // The chain: Play slides in, then Shop fades in, then Settings pops up, then (a second later)
  // Play turns red. Beside it the car's colour fades to half over five seconds.
  Ref<RectTransform> playRect(RectTransform::Of(play));
  Ref<Image> playImage(play.GetComponent<Image>());
  Ref<Image> shopImage(shop.GetComponent<Image>());
  Ref<Transform> settingsTransform(&settings.transform());
  Tweens::AnchorPosX(*playRect, 0, 2.0f).SetEase(Ease::OutCubic).OnComplete([=] {
    Tweens::Fade(*shopImage, 1, 1.5f).SetEase(Ease::InQuad).OnComplete([=] {
      Tweens::Scale(*settingsTransform, 1, 1.0f).SetEase(Ease::OutBack).OnComplete([=] {
        Tweens::ColorTo(*playImage, Color::red, 2.0f).SetEase(Ease::Linear).SetDelay(1.0f);
      });
    });
  });
  Tweens::MaterialColor(body, "_BaseColor", Color(1, 1, 1, 0.5f), 5.0f).SetEase(Ease::Linear);

  // Shop fades the whole menu out, in real time.
  Ref<CanvasGroup> group(menu.GetComponent<CanvasGroup>());
  shop.GetComponent<Button>()->onClick.AddListener(
      shop, [=] { Tweens::Fade(*group, 0, 0.5f).SetEase(Ease::Linear).SetRealTime(); });
}

TEST(HeadlessSceneTest, SixHundredFramesRecordWhatTheEasingsPredict) {
  Application app;
  SceneRegistry::Register("scenes/TweenMenu.scene", BuildMenu);
  SceneManager::LoadScene("scenes/TweenMenu.scene");
  app.Frame(kDt);  // frame 1: the load happens at its end
  PresentationRecorder& recorder = PresentationRecorder::Get();
  recorder.Start();
  UiDriver ui(app, kDt);

  // Frame 2 is the tweens' first step (they were made while the scene was built in frame 1).
  const int first = 2;
  while (Time::frameCount() < 499) app.Frame(kDt);
  ui.Click("Menu/Shop");  // frames 500 (down) and 501 (up: the click)
  while (Time::frameCount() < 600) app.Frame(kDt);
  ASSERT_EQ(recorder.frames().size(), 599u) << recorder.frames().front().frame << ".." << recorder.frames().back().frame;

  const int shopStart = first + 120;                // Play's 2 s at 60 frames per second
  const int settingsStart = shopStart + 90;         // Shop's 1.5 s
  const int redStart = settingsStart + 60 + 60;     // Settings' 1 s, then a 1 s delay
  const int fadeStart = 501;

  auto at = [&](int frame) -> const FrameRecord& {
    const FrameRecord* f = recorder.frame(static_cast<uint64_t>(frame));
    EXPECT_NE(f, nullptr) << "frame " << frame;
    static const FrameRecord kNone;
    return f ? *f : kNone;
  };
  auto widget = [&](int frame, const char* path) -> const WidgetRecord& {
    const WidgetRecord* w = at(frame).FindWidget(path);
    EXPECT_NE(w, nullptr) << path << " at frame " << frame;
    static const WidgetRecord kNone;
    return w ? *w : kNone;
  };

  for (int frame : {2, 30, 61, 100, 121, 122, 150, 300}) {
    const float x = -600 + 600 * EaseValue(Ease::OutCubic, Progress(frame, first, 2.0));
    // Play's centre on screen: the canvas is 1920 x 1080 at scale 1, centred.
    EXPECT_NEAR(widget(frame, "Menu/Play").screenRect.center().x, 960 + x, 1e-2f) << frame;
  }
  for (int frame : {121, 122, 150, 180, 211, 212, 300}) {
    const float a = frame < shopStart ? 0.0f : EaseValue(Ease::InQuad, Progress(frame, shopStart, 1.5));
    EXPECT_NEAR(widget(frame, "Menu/Shop").color.a, a, 1e-4f) << frame;
  }
  for (int frame : {211, 212, 230, 250, 272, 400}) {
    const float s = frame < settingsStart ? 0.0f
                                          : EaseValue(Ease::OutBack, Progress(frame, settingsStart, 1.0));
    EXPECT_NEAR(widget(frame, "Menu/Settings").screenRect.width, 400 * s, 1e-2f) << frame;
  }
  for (int frame : {300, 331, 332, 361, 391, 392, 450, 499}) {
    const float t = frame < redStart ? 0.0f : Progress(frame, redStart, 2.0);
    const Color c = widget(frame, "Menu/Play").color;
    EXPECT_NEAR(c.g, 1 - t, 1e-4f) << frame;
    EXPECT_NEAR(c.r, 1, 1e-6f);
  }
  EXPECT_EQ(widget(499, "Menu/Play").color, Color::red);

  // The click's fade of the whole menu: every widget under the group is drawn at its alpha.
  for (int frame : {500, 501, 516, 531, 532, 600}) {
    const float g = frame < fadeStart ? 1.0f : 1 - Progress(frame, fadeStart, 0.5);
    EXPECT_NEAR(widget(frame, "Menu/Shop").drawnColor.a, g, 1e-4f) << frame;
    EXPECT_NEAR(widget(frame, "Menu/Play/Text").drawnColor.a, g, 1e-4f) << frame;
  }
  EXPECT_EQ(widget(600, "Menu/Settings/Text").plainText, "SETTINGS");

  // The camera sees the car, its material fading linearly over five seconds.
  for (int frame : {2, 152, 302, 600}) {
    const CameraRecord* cam = at(frame).FindCamera("Main Camera");
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->isMain);
    ASSERT_EQ(cam->renderers.size(), 1u);
    ASSERT_EQ(cam->renderers[0].materials.size(), 1u);
    EXPECT_NEAR(cam->renderers[0].materials[0].alpha, 1 - 0.5f * Progress(frame, first, 5.0), 1e-4f)
        << frame;
  }
  // The music has played from the first frame on.
  const AudioRecord* music = at(600).FindAudio("Car");
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->playing);
  EXPECT_EQ(music->clip, "Theme");
  EXPECT_NEAR(music->time, 599 * static_cast<double>(kDt), 1e-3);
  SceneRegistry::Unregister("scenes/TweenMenu.scene");
}

}  // namespace
}  // namespace engine
