// The UI as the window draws it, read back from the screen: text against stb_truetype's own
// rendering, colour tags, outlines, 9-slice, tiled, filled and radial images, inline sprites,
// raw images of textures and render textures, GUI labels, and the game's buttons and banners.
// These need a display: ctest runs them under xvfb-run (the "UiPixels" test); without one they
// are skipped.

#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_runner.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/gl.h"
#include "app/desktop/gl_textures.h"
#include "app/desktop/ui_renderer.h"
#include "app/desktop/ui_view.h"
#include "app/game_scenes.h"
#include "engine/game_object.h"
#include "engine/paths.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/resources.h"
#include "engine/time.h"
#include "engine/render/screen.h"
#include "engine/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "race/duel_session.h"
#include "race/screens/duel_screen.h"
#include "race/start_judging.h"
#include "support/scratch_folder.h"
#include "vehicle/presentation/hud_fps.h"

namespace kolvex::app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::UiFactory;

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool lit() const { return r + g + b > 3 * 60; }
  bool red() const { return r > 150 && g < 90 && b < 90; }
  bool green() const { return g > 150 && r < 110 && b < 110; }
  bool blue() const { return b > 150 && r < 90 && g < 90; }
  bool white() const { return r > 200 && g > 200 && b > 200; }
};

class UiPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayAvailable()) GTEST_SKIP() << "no display (ctest runs these under xvfb-run)";
    DesktopOptions options;
    options.dataDir = dir.path().string();
    options.width = 1280;
    options.height = 720;
    session = std::make_unique<DesktopSession>(options);
    std::string error;
    ASSERT_TRUE(session->Open(&error)) << error;
    // One canvas unit is one pixel; the window's top left is at (-640, 360) from the centre.
    canvas = &UiFactory::Canvas("Test");
    canvas->GetComponent<engine::Canvas>()->SetScaleMode(engine::ScaleMode::ConstantPixelSize);
    canvas->GetComponent<engine::Canvas>()->SetScaleFactor(1);
  }

  // An element whose rectangle's top-left corner is at window pixel (x, y).
  GameObject& At(GameObject& go, float x, float y) {
    auto* rt = engine::RectTransform::Of(go);
    const glm::vec2 size = rt->sizeDelta();
    rt->SetAnchoredPosition({x + size.x / 2 - 640, 360 - (y + size.y / 2)});
    return go;
  }
  engine::Text& TextAt(float x, float y, float w, float h, std::string value, int size) {
    GameObject& go = At(UiFactory::Text(canvas->transform(), "Text", {0, 0}, {w, h}, std::move(value)), x, y);
    auto* text = go.GetComponent<engine::Text>();
    text->fontSize = size;
    text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    return *text;
  }
  engine::Image& ImageAt(float x, float y, float w, float h, Color color = Color::white) {
    GameObject& go = At(UiFactory::Image(canvas->transform(), "Image", {0, 0}, {w, h}, color), x, y);
    return *go.GetComponent<engine::Image>();
  }

  RgbImage Shot() {
    session->Step();  // the layout and the textures settle
    session->presenter()->RequestScreenshot();
    session->Step();
    std::optional<RgbImage> image = session->presenter()->TakeScreenshot();
    if (!image) {
      ADD_FAILURE() << "no screenshot";
      return {};
    }
    return *image;
  }
  static Rgb At(const RgbImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {};
    const size_t i = (static_cast<size_t>(y) * image.width + x) * 3;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
  }
  // Keeps a picture of what was tested beside the test's scratch files, and in
  // $KOLVEX_UI_SHOTS when set (to look at).
  void Keep(const RgbImage& image, const std::string& name) {
    std::string error;
    WritePng(dir.path() / (name + ".png"), image, &error);
    if (const char* shots = std::getenv("KOLVEX_UI_SHOTS")) WritePng(std::filesystem::path(shots) / (name + ".png"), image, &error);
  }

  kolvex_test::ScratchFolder dir;
  kolvex_test::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  std::unique_ptr<DesktopSession> session;
  GameObject* canvas = nullptr;
};

// A sprite over a texture made here: `paint(x, y)` gives pixel (x, y), y up.
template <class Paint>
std::shared_ptr<engine::Sprite> MadeSprite(int w, int h, Paint paint) {
  auto texture = engine::Texture2D::Create(w, h);
  texture->filterMode = engine::FilterMode::Point;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) texture->SetPixel(x, y, paint(x, y));
  }
  texture->Apply();
  return engine::Sprite::Create("Made", texture);
}

TEST_F(UiPixels, DigitsAt64PixelsMatchStbTruetypesOwnRendering) {
  const std::string digits = "0123456789.:+-";
  const float left = 40, top = 100;
  TextAt(left, top, 1200, 100, digits, 64);
  const RgbImage shot = Shot();
  Keep(shot, "digits");

  // The reference: each glyph rendered by stb_truetype from the same file, at the pen its
  // advances and kerning give, on the baseline one ascent below the top.
  const engine::FontFace* face = engine::Font::Find()->face(false, false);
  ASSERT_NE(face, nullptr) << "DejaVu Sans is installed by scripts/setup";
  std::ifstream in(face->file(), std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  stbtt_fontinfo info;
  ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), 0));
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, 64);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float baseline = top + static_cast<float>(ascent) * scale;
  std::vector<uint8_t> reference(static_cast<size_t>(shot.width) * shot.height, 0);
  float pen = left;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0) pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, digits[i - 1], digits[i])) * scale;
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* bitmap = stbtt_GetCodepointBitmap(&info, scale, scale, digits[i], &w, &h, &xo, &yo);
    const int ox = static_cast<int>(std::lround(pen)) + xo, oy = static_cast<int>(std::lround(baseline)) + yo;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int px = ox + x, py = oy + y;
        if (px >= 0 && py >= 0 && px < shot.width && py < shot.height) {
          reference[static_cast<size_t>(py) * shot.width + px] = std::max(reference[static_cast<size_t>(py) * shot.width + px], bitmap[y * w + x]);
        }
      }
    }
    stbtt_FreeBitmap(bitmap, nullptr);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, digits[i], &advance, &bearing);
    pen += static_cast<float>(advance) * scale;
  }
  int both = 0, either = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool drawn = At(shot, x, y).r > 127;
      const bool expected = reference[static_cast<size_t>(y) * shot.width + x] > 127;
      both += drawn && expected;
      either += drawn || expected;
    }
  }
  ASSERT_GT(either, 1000);
  EXPECT_GE(static_cast<double>(both) / either, 0.85) << both << " of " << either;
}

TEST_F(UiPixels, AColourTagColoursOnlyItsLettersAndTheOutlineRingsEveryGlyph) {
  engine::Text& text = TextAt(100, 200, 800, 140, "<color=#FF0000>AB</color>CD", 100);
  text.SetColor(Color::white);
  text.material = engine::Material::Create("Kolvex/Text");
  text.material->SetColor("_OutlineColor", Color(0, 1, 0, 1));
  text.material->SetFloat("_OutlineWidth", 4);
  const RgbImage shot = Shot();
  Keep(shot, "colour-and-outline");
  const engine::TextLayout& layout = text.Layout();
  ASSERT_EQ(layout.glyphs.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const engine::LaidGlyph& g = layout.glyphs[i];
    const int x0 = static_cast<int>(100 + g.pen.x), x1 = static_cast<int>(100 + g.pen.x + g.advance);
    const int y0 = static_cast<int>(200 + g.pen.y - 75), y1 = static_cast<int>(200 + g.pen.y);
    int red = 0, white = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        red += At(shot, x, y).red();
        white += At(shot, x, y).white();
      }
    }
    if (i < 2) {
      EXPECT_GT(red, 200) << "glyph " << i;
      EXPECT_EQ(white, 0) << "glyph " << i;
    } else {
      EXPECT_GT(white, 200) << "glyph " << i;
      EXPECT_EQ(red, 0) << "glyph " << i;
    }
  }
  // The outline rings the glyphs: no face pixel touches the background.
  int face = 0, bare = 0;
  for (int y = 180; y < 330; ++y) {
    for (int x = 90; x < 500; ++x) {
      const Rgb c = At(shot, x, y);
      if (!c.red() && !c.white()) continue;
      ++face;
      const Rgb n[4] = {At(shot, x - 1, y), At(shot, x + 1, y), At(shot, x, y - 1), At(shot, x, y + 1)};
      for (const Rgb& o : n) {
        if (o.r + o.g + o.b < 60) {
          ++bare;
          break;
        }
      }
    }
  }
  ASSERT_GT(face, 2000);
  EXPECT_LT(bare, face / 200) << bare << " of " << face << " face pixels touch the background";
  int green = 0;
  for (int y = 180; y < 330; ++y) {
    for (int x = 90; x < 500; ++x) green += At(shot, x, y).green();
  }
  EXPECT_GT(green, 1000) << "the outline";
}

TEST_F(UiPixels, ASlicedSpriteThreeTimesWiderKeepsIts16PixelCorners) {
  // 48 x 48: corners red, edges green, middle blue; border 16 all round.
  auto sprite = MadeSprite(48, 48, [](int x, int y) {
    const bool edgeX = x < 16 || x >= 32, edgeY = y < 16 || y >= 32;
    return edgeX && edgeY ? Color::red : edgeX || edgeY ? Color::green : Color::blue;
  });
  sprite->border = {16, 16, 16, 16};
  engine::Image& image = ImageAt(100, 100, 144, 48);
  image.SetSprite(sprite);
  image.type = engine::Image::Type::Sliced;
  const RgbImage shot = Shot();
  Keep(shot, "sliced");
  // Corners 16 pixels square at both ends of the 144 x 48 image (x 100..244, y 100..148).
  for (int y : {101, 114, 133, 146}) {
    EXPECT_TRUE(At(shot, 101, y).red() || At(shot, 101, y).green()) << y;
  }
  EXPECT_TRUE(At(shot, 114, 108).red());
  EXPECT_TRUE(At(shot, 117, 108).green()) << "the corner ends at 16 pixels";
  EXPECT_TRUE(At(shot, 226, 108).green());
  EXPECT_TRUE(At(shot, 229, 108).red()) << "the right corner starts 16 pixels from the end";
  EXPECT_TRUE(At(shot, 243, 146).red());
  EXPECT_TRUE(At(shot, 114, 140).red());
  EXPECT_TRUE(At(shot, 114, 124).green()) << "the left edge keeps its width";
  EXPECT_TRUE(At(shot, 172, 124).blue()) << "the middle stretched";
  EXPECT_TRUE(At(shot, 172, 108).green()) << "the top edge stretched";
}

TEST_F(UiPixels, TiledImagesRepeatTheSpriteAtItsSize) {
  auto sprite = MadeSprite(16, 16, [](int x, int) { return x < 8 ? Color::red : Color::blue; });
  engine::Image& image = ImageAt(100, 300, 64, 16);
  image.SetSprite(sprite);
  image.type = engine::Image::Type::Tiled;
  const RgbImage shot = Shot();
  for (int tile = 0; tile < 4; ++tile) {
    EXPECT_TRUE(At(shot, 100 + tile * 16 + 3, 308).red()) << tile;
    EXPECT_TRUE(At(shot, 100 + tile * 16 + 12, 308).blue()) << tile;
  }
}

TEST_F(UiPixels, FilledImagesDrawTheirPartHorizontallyAndRadially) {
  engine::Image& bar = ImageAt(100, 100, 200, 50);
  bar.type = engine::Image::Type::Filled;
  bar.fillMethod = engine::Image::FillMethod::Horizontal;
  bar.SetFillAmount(0.5f);
  engine::Image& pie = ImageAt(400, 100, 200, 200);
  pie.type = engine::Image::Type::Filled;
  pie.fillMethod = engine::Image::FillMethod::Radial360;
  pie.fillOrigin = 0;  // from the bottom, clockwise: the bottom-left quarter first
  pie.SetFillAmount(0.25f);
  engine::Image& half = ImageAt(700, 100, 200, 100);
  half.type = engine::Image::Type::Filled;
  half.fillMethod = engine::Image::FillMethod::Radial180;
  half.SetFillAmount(0.5f);  // from the bottom edge's middle, clockwise: the left half
  const RgbImage shot = Shot();
  Keep(shot, "filled");
  EXPECT_TRUE(At(shot, 150, 125).white());
  EXPECT_FALSE(At(shot, 250, 125).lit());
  EXPECT_TRUE(At(shot, 450, 250).white()) << "bottom left";
  EXPECT_FALSE(At(shot, 550, 250).lit()) << "bottom right";
  EXPECT_FALSE(At(shot, 450, 150).lit()) << "top left";
  EXPECT_FALSE(At(shot, 550, 150).lit()) << "top right";
  EXPECT_TRUE(At(shot, 720, 150).white());
  EXPECT_FALSE(At(shot, 880, 150).lit());
}

TEST_F(UiPixels, InlineSpritesDrawInTheLineOfText) {
  engine::Text& text = TextAt(100, 100, 600, 100, "A<sprite=0>B", 64);
  text.sprites.push_back(MadeSprite(16, 16, [](int, int) { return Color::green; }));
  const RgbImage shot = Shot();
  const engine::TextLayout& layout = text.Layout();
  ASSERT_EQ(layout.sprites.size(), 1u);
  const engine::Rect r = layout.sprites[0].rect;
  EXPECT_NEAR(r.height, 64, 1e-3f);
  EXPECT_TRUE(At(shot, static_cast<int>(100 + r.x + r.width / 2), static_cast<int>(100 + r.y + r.height / 2)).green());
  EXPECT_GT(layout.glyphs[1].pen.x, r.x + r.width - 1) << "B after the sprite";
}

TEST_F(UiPixels, RawImagesShowTheirTextureAgainAfterApplyAndRenderTextures) {
  auto texture = engine::Texture2D::Create(4, 4);
  texture->Fill(Color::red);
  texture->Apply();
  GameObject& go = At(UiFactory::Element(canvas->transform(), "Raw", {0, 0}, {100, 100}), 100, 100);
  go.AddComponent<engine::RawImage>().SetTexture(texture);
  EXPECT_TRUE(At(Shot(), 150, 150).red());
  texture->Fill(Color::green);
  texture->Apply();
  EXPECT_TRUE(At(Shot(), 150, 150).green()) << "uploaded again";

  auto target = engine::RenderTexture::Create(32, 32);
  GameObject& other = At(UiFactory::Element(canvas->transform(), "Target", {0, 0}, {100, 100}), 300, 100);
  other.AddComponent<engine::RawImage>().SetTexture(target);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, session->presenter()->textures().Framebuffer(target));
  glViewport(0, 0, 32, 32);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  EXPECT_TRUE(At(Shot(), 350, 150).blue());
}

// A camera rendering into a texture captures the UI on the layers it sees (never the screen's
// own "UI" layer), and an image shows that capture through its material: in place, as the part
// of the screen under it, and blurred by the material's radius.
TEST_F(UiPixels, ACameraCapturesItsLayersOfTheUiAndAnImageShowsTheCaptureThroughItsMaterial) {
  constexpr int kCapturedLayer = 12;
  engine::Image& captured = ImageAt(100, 100, 100, 100, Color::red);
  captured.gameObject().SetLayer(kCapturedLayer);
  engine::Image& screenOnly = ImageAt(300, 100, 100, 100, Color::green);
  Shot();

  GameObject& cameraObject = GameObject::Create("Capture");
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.SetEnabled(false);
  camera.clearFlags = engine::CameraClearFlags::SolidColor;
  camera.backgroundColor = Color(0, 0, 0, 0);
  camera.cullingMask = 1u << kCapturedLayer;
  auto capture = engine::RenderTexture::Create(1280, 720, 24);
  camera.SetTargetTexture(capture);
  camera.Render();
  engine::RenderTexture::SetActive(capture);
  auto pixels = engine::Texture2D::Create(1280, 720);
  pixels->ReadPixels(engine::Rect(0, 0, 1280, 720), 0, 0);
  engine::RenderTexture::SetActive(nullptr);
  // Rows of the texture count from the bottom: window pixel (150, 150) is row 720 - 150.
  const engine::Color32 inCapture(pixels->GetPixel(150, 570)), notCaptured(pixels->GetPixel(350, 570));
  EXPECT_GT(inCapture.r, 240);
  EXPECT_LT(inCapture.g, 15);
  EXPECT_EQ(inCapture.a, 255);
  EXPECT_EQ(notCaptured.a, 0) << "the UI layer is the screen's own";
  EXPECT_EQ(engine::Color32(pixels->GetPixel(640, 100)).a, 0) << "nothing drawn there";

  captured.gameObject().SetActive(false);
  screenOnly.gameObject().SetActive(false);
  engine::Image& through = ImageAt(0, 0, 1280, 720);
  auto material = std::make_shared<engine::Material>(engine::Shader::Find("Kolvex/Unlit"), "Capture");
  material->SetTexture("_BaseMap", capture);
  through.material = material;
  const RgbImage sharp = Shot();
  Keep(sharp, "capture_through_material");
  EXPECT_TRUE(At(sharp, 150, 150).red()) << "the capture, in place";
  EXPECT_TRUE(At(sharp, 105, 150).red());
  EXPECT_FALSE(At(sharp, 94, 150).lit()) << "outside the captured square";
  EXPECT_FALSE(At(sharp, 350, 150).lit()) << "the UI layer was not captured";

  material->SetFloat("_BlurRadius", 24);
  const RgbImage blurred = Shot();
  Keep(blurred, "capture_through_material_blurred");
  EXPECT_GT(At(blurred, 94, 150).r, 20) << "the blur spreads the square out";
  EXPECT_LT(At(blurred, 103, 150).r, At(sharp, 103, 150).r - 20) << "and softens its edge";
  EXPECT_TRUE(At(blurred, 150, 150).red()) << "its middle stays";
}

TEST_F(UiPixels, GuiLabelsDrawWithTheirBackgroundAsTheFrameCounterShowsIt) {
  GameObject& counter = GameObject::Create("Fps");
  counter.AddComponent<HUDFPS>();
  for (int i = 0; i < 40; ++i) session->Step();
  const RgbImage shot = Shot();
  Keep(shot, "hudfps");
  // startRect (10, 75, 100, 50) of 1920 x 1080, on 1280 x 720.
  int green = 0, white = 0;
  for (int y = 51; y < 82; ++y) {
    for (int x = 8; x < 72; ++x) {
      green += At(shot, x, y).green();
      white += At(shot, x, y).white();
    }
  }
  EXPECT_GT(green, 800) << "the green background";
  EXPECT_GT(white, 20) << "the white figures";
}

TEST_F(UiPixels, TheMeasuredWidthIsTheDrawnWidth) {
  engine::Text& text = TextAt(100, 100, 1000, 80, "Reaction time: 0.184", 48);
  const RgbImage shot = Shot();
  int first = -1, last = -1;
  for (int x = 90; x < 1150; ++x) {
    for (int y = 100; y < 180; ++y) {
      if (At(shot, x, y).lit()) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  ASSERT_GE(first, 0);
  // The ink runs from the first glyph's left bearing to the last one's right edge: within a few
  // pixels of the advances that preferredWidth adds up.
  EXPECT_NEAR(static_cast<float>(last + 1 - 100), text.preferredWidth(), 6.0f);
}

TEST_F(UiPixels, TheDuelButtonsAndStartBannersAreReadable) {
  RegisterGameScenes();
  struct Unregister {
    ~Unregister() { UnregisterGameScenes(); }
  } unregister;
  // No opponent yet (none left by an earlier test either): the screen waits for one.
  DuelSession::Instance().opponent.reset();
  engine::SceneManager::LoadScene("Duel");
  session->Step();
  session->Step();  // the screen starts: its bottom bar waits for the opponent, hidden
  Duel* duel = engine::FindObjectOfType<Duel>();
  ASSERT_NE(duel, nullptr);
  ASSERT_TRUE(duel->bottomDuel);
  duel->bottomDuel->SetActive(true);
  canvas = nullptr;  // went with the scene it was in
  const RgbImage shot = Shot();
  Keep(shot, "duel");
  // READY: a green frame with white letters in it; SURRENDER: red with white.
  auto count = [&](const engine::RectTransform& rt, auto pred) {
    const engine::Rect r = rt.worldRect();
    int n = 0;
    for (int y = static_cast<int>(720 - r.yMax()); y < static_cast<int>(720 - r.yMin()); ++y) {
      for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x) n += pred(At(shot, x, y));
    }
    return n;
  };
  ASSERT_TRUE(duel->readyButton && duel->surrenderButton);
  const auto* ready = engine::RectTransform::Of(duel->readyButton->gameObject());
  const auto* surrender = engine::RectTransform::Of(duel->surrenderButton->gameObject());
  EXPECT_GT(count(*ready, [](Rgb c) { return c.g > 120 && c.r < 120; }), 2000);
  EXPECT_GT(count(*ready, [](Rgb c) { return c.white(); }), 100);
  EXPECT_GT(count(*surrender, [](Rgb c) { return c.r > 150 && c.g < 100; }), 2000);
  EXPECT_GT(count(*surrender, [](Rgb c) { return c.white(); }), 100);

  engine::SceneManager::LoadScene("Duel");
  session->Step();
  GameObject& hud = UiFactory::Canvas("HUD");
  const StartBanners banners = CreateStartBanners(*engine::RectTransform::Of(hud));
  banners.goodStart->text->SetText("Perfect start");
  banners.goodStart->text->SetColor(banners.goodStart->perfectColor);
  banners.goodStart->SetVisible(true);
  banners.reactionTime->text->SetText("Reaction time: 0.184");
  banners.reactionTime->SetVisible(true);
  const RgbImage start = Shot();
  Keep(start, "banners");
  const engine::Rect r = engine::RectTransform::Of(banners.reactionTime->text->gameObject())->worldRect();
  int white = 0, dark = 0;
  for (int y = static_cast<int>(720 - r.yMax()); y < static_cast<int>(720 - r.yMin()); ++y) {
    for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x) {
      white += At(start, x, y).white();
      dark += !At(start, x, y).lit();
    }
  }
  EXPECT_GT(white, 300) << "the letters";
  EXPECT_GT(dark, 5000) << "on the dark banner";
}

// An opaque picture over the whole window hides what lies under it (which is then not drawn);
// anything that lets a pixel through hides nothing: a see-through texel, a colour short of full
// alpha, a rectangle short of the window.
TEST_F(UiPixels, OnlyAnOpaquePictureOverTheWholeWindowHidesWhatIsUnderIt) {
  ImageAt(0, 0, 1280, 720, Color::red);
  auto texture = engine::Texture2D::Create(4, 4);
  texture->Fill(Color::green);
  texture->Apply();
  GameObject& go = At(UiFactory::Element(canvas->transform(), "Cover", {0, 0}, {1280, 720}), 0, 0);
  auto& cover = go.AddComponent<engine::RawImage>();
  cover.SetTexture(texture);
  ImageAt(600, 300, 80, 80, Color::blue);
  auto lastCover = [&] {
    std::vector<UiItem> items;
    BuildUiView({1280, 720}, items);
    return UiRenderer::LastCover(items, {1280, 720}, session->presenter()->textures());
  };

  RgbImage shot = Shot();
  EXPECT_TRUE(At(shot, 100, 100).green());
  EXPECT_TRUE(At(shot, 640, 340).blue()) << "what comes after the cover is drawn";
  ASSERT_TRUE(lastCover().has_value());
  EXPECT_EQ(*lastCover(), 1u);

  struct Case {
    const char* what;
    std::function<void()> make, undo;
    int x, y;  // a window pixel where the red under the cover shows
  };
  auto* rect = engine::RectTransform::Of(go);
  const Case cases[] = {
      {"a see-through texel (the bottom left one)",
       [&] {
         texture->SetPixel(0, 0, Color::clear);
         texture->Apply();
       },
       [&] {
         texture->SetPixel(0, 0, Color::green);
         texture->Apply();
       },
       20, 700},
      {"a colour of alpha 0.9", [&] { cover.SetColor(Color(1, 1, 1, 0.9f)); }, [&] { cover.SetColor(Color::white); }, 100,
       100},
      {"ten pixels short of the right edge",
       [&] {
         rect->SetSizeDelta({1270, 720});
         At(go, 0, 0);
       },
       [&] {
         rect->SetSizeDelta({1280, 720});
         At(go, 0, 0);
       },
       1275, 100},
  };
  for (const Case& c : cases) {
    c.make();
    shot = Shot();
    EXPECT_GT(At(shot, c.x, c.y).r, 20) << c.what << ": the red under it shows";
    EXPECT_FALSE(lastCover().has_value()) << c.what;
    c.undo();
    shot = Shot();
    EXPECT_TRUE(At(shot, c.x, c.y).green()) << c.what << ", undone";
  }
}

// A large picture drawn smaller than its texture is filtered through its mipmaps (a fine
// checkerboard turns grey); drawn at its own size it shows every texel.
TEST_F(UiPixels, APictureDrawnSmallerThanItsTextureIsFilteredAndAtItsSizeShowsEveryTexel) {
  auto texture = engine::Texture2D::Create(768, 768);
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 768; ++x) texture->SetPixel(x, y, (x + y) % 2 ? Color::white : Color::black);
  }
  texture->Apply();
  // 2.56 texels a pixel: without the mipmaps the samples fall anywhere between black and white.
  GameObject& small = At(UiFactory::Element(canvas->transform(), "Small", {0, 0}, {300, 300}), 0, 0);
  small.AddComponent<engine::RawImage>().SetTexture(texture);
  GameObject& full = At(UiFactory::Element(canvas->transform(), "Full", {0, 0}, {768, 768}), 400, 0);
  full.AddComponent<engine::RawImage>().SetTexture(texture);
  const RgbImage shot = Shot();
  int grey = 0, bright = 0, dark = 0;
  for (int y = 60; y < 240; ++y) {
    for (int x = 60; x < 240; ++x) grey += std::abs(At(shot, x, y).g - 128) < 40;
  }
  for (int y = 200; y < 300; ++y) {
    for (int x = 500; x < 600; ++x) {
      bright += At(shot, x, y).g > 200;
      dark += At(shot, x, y).g < 55;
    }
  }
  EXPECT_GT(grey, 180 * 180 * 9 / 10) << "the small one averages its texels";
  EXPECT_GT(bright, 4000) << "the full-size one keeps them";
  EXPECT_GT(dark, 4000);
}

// The smaller levels of a texture's copy are the averages of the 2 x 2 texels under each, down
// to one texel; an odd last column is left out, a single row is taken twice.
TEST_F(UiPixels, ATexturesSmallerLevelsAverageTheTexelsUnderThem) {
  auto texture = engine::Texture2D::Create(5, 2);
  const uint8_t red[2][5] = {{0, 40, 200, 100, 255}, {20, 60, 0, 56, 255}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) texture->SetPixel(x, y, engine::Color32(red[y][x], 10, 250, 255));
  }
  texture->Apply();
  GlTextures textures;
  const GLuint name = textures.Get(texture);
  ASSERT_NE(name, 0u);
  glBindTexture(GL_TEXTURE_2D, name);
  GLint levels[3][2] = {};
  for (int level = 0; level < 3; ++level) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &levels[level][0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &levels[level][1]);
  }
  EXPECT_EQ(levels[1][0], 2);
  EXPECT_EQ(levels[1][1], 1);
  EXPECT_EQ(levels[2][0], 1);
  EXPECT_EQ(levels[2][1], 1);
  std::vector<uint8_t> one(2 * 4), two(4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, one.data());
  glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, two.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // (0 + 40 + 20 + 60) / 4 = 30; (200 + 100 + 0 + 56) / 4 = 89; the fifth column is left out.
  EXPECT_EQ(one[0], 30);
  EXPECT_EQ(one[4], 89);
  EXPECT_EQ(one[1], 10);
  EXPECT_EQ(one[2], 250);
  EXPECT_EQ(one[3], 255);
  // One row left: (30 + 89 + 30 + 89 + 2) / 4 = 60.
  EXPECT_EQ(two[0], 60);
}

// A picture loaded from the resources is decoded by the decoder's threads from the next
// Prefetch, asked for once, and its first draw uploads what they made; one that goes before any
// draw takes its request with it.
TEST_F(UiPixels, ALoadedPictureIsDecodedAheadOfItsFirstDraw) {
  std::shared_ptr<engine::Texture2D> picture = engine::Resources::LoadTexture("TrackImages/001");
  ASSERT_TRUE(picture);
  GlTextures textures;
  textures.Prefetch();
  EXPECT_EQ(textures.decoder().held(), 1u);
  textures.Prefetch();
  EXPECT_EQ(textures.decoder().held(), 1u) << "asked for once";
  const GLuint name = textures.Get(picture);
  ASSERT_NE(name, 0u);
  EXPECT_EQ(textures.decoder().held(), 0u);
  EXPECT_TRUE(textures.Opaque(*picture));
  const PictureLevels file = DecodeLevels(engine::Paths::ResourcePath("TrackImages/001.png"), 1920, 1080, true);
  ASSERT_TRUE(file.error.empty()) << file.error;
  std::vector<uint8_t> level(static_cast<size_t>(picture->width()) * picture->height() * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  EXPECT_TRUE(level == file.levels[0]) << "the file's picture, rows from the bottom";
  GLint smallest = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 10, GL_TEXTURE_WIDTH, &smallest);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(smallest, 1) << "with its smaller levels";

  std::shared_ptr<engine::Texture2D> other = engine::Resources::LoadTexture("TrackImages/002");
  ASSERT_TRUE(other);
  textures.Prefetch();
  EXPECT_EQ(textures.decoder().held(), 1u);
  other.reset();
  engine::Resources::UnloadUnusedAssets();
  textures.Collect();
  // The decoder's thread lets the forgotten picture go when it is done with it (a loaded machine
  // may take long).
  for (int wait = 0; wait < 4000 && textures.decoder().held() > 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(textures.decoder().held(), 0u);
}

// Minimised or hidden, the game is in the background: it steps no frame and its clock stands;
// shown again, it goes on with a frame of a frame's length. (SDL hands an event pushed here to
// the next round of polling: a step or two after the push.)
TEST_F(UiPixels, InTheBackgroundTheGameStandsStillAndGoesOnWhereItWas) {
  const auto windowEvent = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  };
  session->Step();
  windowEvent(SDL_WINDOWEVENT_HIDDEN);
  session->Step();
  session->Step();
  const uint64_t frames = engine::Time::frameCount();
  const float time = engine::Time::time();
  const auto hiddenAt = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(session->Step());
  EXPECT_EQ(engine::Time::frameCount(), frames) << "no frame in the background";
  EXPECT_FLOAT_EQ(engine::Time::time(), time);
  std::this_thread::sleep_until(hiddenAt + std::chrono::milliseconds(500));
  windowEvent(SDL_WINDOWEVENT_SHOWN);
  for (int i = 0; i < 3 && engine::Time::frameCount() == frames; ++i) EXPECT_TRUE(session->Step());
  EXPECT_EQ(engine::Time::frameCount(), frames + 1);
  EXPECT_GT(engine::Time::time(), time);
  EXPECT_LT(engine::Time::time() - time, 0.1f) << "one frame's length, not the time hidden";
}

}  // namespace
}  // namespace kolvex::app
