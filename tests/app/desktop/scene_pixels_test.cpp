// The 3-D scene as the window draws it, read back pixel by pixel (under Xvfb): the ghost's one
// blended layer, the start lights' lamps, the flame flip-book's cell, skid marks on the road,
// particles until their lifetime ends, emission and glows, flat shadows of casters only, the
// render scale, the confetti over the screen, and a camera's render into a texture read back.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/desktop_presenter.h"
#include "app/desktop/window_test.h"
#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/render/tire_marks.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"

namespace kolvex::app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using Rgb = std::array<int, 3>;

// A look where a lit surface shows its colour as it is: all ambient, no sun, no gloss.
DesktopLook FlatLook() {
  DesktopLook look;
  look.ambient = 1;
  look.lightColor = Color::black;
  look.skyColor = Color(0.8f, 0.8f, 0.8f, 1);  // times 1.25: a plain white ambient
  look.groundAmbientColor = Color(0.8f, 0.8f, 0.8f, 1);
  look.shadowStrength = 0;
  look.groundDetailStrength = 0;
  look.meshes["Panel"] = {{MeshShape::Quad, 0, {0, 0, 0}, {1, 1, 0}}};
  look.meshes["Block"] = {{MeshShape::Box, 0, {0, 0, 0}, {1, 1, 1}}};
  look.meshes["Quad"] = {{MeshShape::Quad, 0, {0, 0, 0}, {1, 1, 0}}};
  look.shaderLooks["Test/Ghost"] = ShaderLook::Ghost;
  look.shaderLooks["Test/Flame"] = ShaderLook::Flame;
  look.shaderLooks["Test/Glow"] = ShaderLook::Glow;
  look.shaderLooks["Test/Lights"] = ShaderLook::StartLights;
  look.shaderLooks["Test/Unlit"] = ShaderLook::Unlit;
  look.alphaProperties = {"Vector1_31450859"};
  return look;
}

class ScenePixelsTest : public kolvex_test::WindowTest {
 protected:
  ScenePixelsTest() { look = FlatLook(); }

  // After InWindow: the screen at the window's size, a camera at the origin looking along +z
  // clearing to black.
  void SetUpScene() {
    engine::Screen::SetSize(width, height);
    GameObject& o = GameObject::Create("Camera");
    camera = &o.AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::black;
    camera->SetFieldOfView(60);
  }

  std::shared_ptr<engine::Material> Lit(Color color, float smoothness = 0) {
    auto m = engine::Material::Create("Test/Lit");
    m->SetColor("_BaseColor", color);
    m->SetFloat("_Smoothness", smoothness);
    return m;
  }

  engine::MeshRenderer& Renderer(const char* mesh, Vector3 position, Vector3 scale,
                                 std::shared_ptr<engine::Material> material, engine::Transform* parent = nullptr) {
    GameObject& o = parent ? GameObject::Create(mesh, *parent) : GameObject::Create(mesh);
    o.transform().SetPosition(position);
    o.transform().SetLocalScale(scale);
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.mesh = mesh;
    r.SetSharedMaterial(std::move(material));
    return r;
  }

  // Where a world point lands in the picture (y from the top).
  std::array<int, 2> PixelOf(Vector3 world) const {
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {static_cast<int>(std::lround(s.x)), height - 1 - static_cast<int>(std::lround(s.y))};
  }
  Rgb At(Vector3 world) const {
    const auto p = PixelOf(world);
    return Pixel(p[0], p[1]);
  }

  // An orange panel before the screen camera, drawn once, and a stand camera beside it that
  // clears to blue, for the renders into textures.
  engine::Camera& PanelAndStandCamera() {
    SetUpScene();
    Renderer("Panel", {0, 0, 10}, {4, 4, 1}, Lit(Color(1, 0.5f, 0, 1)));
    Draw();
    GameObject& standObject = GameObject::Create("StandCamera");
    auto& stand = standObject.AddComponent<engine::Camera>();
    stand.clearFlags = engine::CameraClearFlags::SolidColor;
    stand.backgroundColor = Color(0, 0, 1, 1);
    return stand;
  }

  engine::Camera* camera = nullptr;
};

void ExpectNear(const Rgb& actual, const Rgb& expected, int tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(actual[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], tolerance)
        << what << ": (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") vs (" << expected[0] << ", "
        << expected[1] << ", " << expected[2] << ")";
  }
}

TEST_F(ScenePixelsTest, TheGhostBlendsOneLayerDeep) {
  if (!InWindow()) return;
  SetUpScene();
  // A blue wall behind, a ghost car in front: a block whose back faces, and a wheel behind the
  // block, must not show through.
  Renderer("Panel", {0, 0, 20}, {40, 40, 1}, Lit(Color(0.2f, 0.2f, 0.8f, 1)));
  auto ghostShader = engine::Shader::Define("Test/Ghost", {{"Vector1_31450859", engine::ShaderPropertyType::Float},
                                                           {"_GhostTint", engine::ShaderPropertyType::Color}},
                                            3000);
  auto ghost = std::make_shared<engine::Material>(ghostShader, "Ghost");
  ghost->SetColor("_BaseColor", Color(1, 0.2f, 0.2f, 1));
  ghost->SetColor("_GhostTint", Color(0, 0, 0, 0));  // no tint, no rim: the plain colour
  ghost->SetFloat("_Smoothness", 0);
  ghost->SetFloat("Vector1_31450859", 0.5f);
  GameObject& car = GameObject::Create("GhostCar");
  engine::MeshRenderer& body = Renderer("Block", {0, 0, 10}, {4, 4, 4}, ghost, &car.transform());
  auto wheel = engine::Material::Copy(*ghost);
  wheel->SetColor("_BaseColor", Color(0, 1, 0, 1));
  Renderer("Block", {0, 0, 11}, {2, 2, 1}, wheel, &car.transform());
  Draw();
  // wall x 0.5 + ghost x 0.5, once: (0.6, 0.2, 0.5).
  ExpectNear(At({0, 0, 8}), {153, 51, 127}, 4, "one layer of the ghost over the wall");
  ExpectNear(At({3, 0, 8}), {51, 51, 204}, 3, "the wall beside it");
  // Half the alpha: a quarter of the ghost.
  ghost->SetFloat("Vector1_31450859", 0.25f);
  Draw();
  ExpectNear(At({0, 0, 8}), {102, 51, 166}, 4, "a fainter ghost");
  // Alpha 0: not drawn.
  body.sharedMaterial()->SetFloat("Vector1_31450859", 0);
  wheel->SetFloat("Vector1_31450859", 0);
  Draw();
  ExpectNear(At({0, 0, 8}), {51, 51, 204}, 3, "a ghost at alpha 0 leaves the wall");
}

TEST_F(ScenePixelsTest, StartLightsShowRedLampsWhileCountingAndAllGreenOnGo) {
  if (!InWindow()) return;
  look = DesktopLook::Load();
  look.shaderLooks["Test/Lights"] = ShaderLook::StartLights;
  look.shadowStrength = 0;
  SetUpScene();
  GameObject& gantry = GameObject::Create("Semafor");
  gantry.transform().SetPosition({0, -4.4f, 9});
  auto& r = gantry.AddComponent<engine::MeshRenderer>();
  r.mesh = "SemaforGantry";
  auto lights = engine::Material::Create("Test/Lights", "Lights");
  r.SetSharedMaterials({Lit(Color::white), Lit(Color::white), Lit(Color::white), lights});
  const ModelMesh* mesh = presenter->sceneAssets().models.Find("SemaforGantry");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->lampCentres.size(), 5u);
  auto lamp = [&](size_t k) { return At(gantry.transform().TransformPoint(mesh->lampCentres[k])); };
  auto red = [](const Rgb& c) { return c[0] > 170 && c[1] < 110 && c[2] < 110; };
  auto green = [](const Rgb& c) { return c[1] > 170 && c[0] < 140; };
  auto dark = [](const Rgb& c) { return c[0] < 90 && c[1] < 90 && c[2] < 90; };

  lights->SetFloat("Vector1_9A07E132", 3);
  lights->SetFloat("Vector1_982B787C", 1);
  lights->SetFloat("Vector1_C1240D69", 0);
  Draw();
  for (size_t k = 0; k < 5; ++k) {
    const Rgb c = lamp(k);
    if (k < 3) {
      EXPECT_TRUE(red(c)) << "lamp " << k << " red: " << c[0] << " " << c[1] << " " << c[2];
    } else {
      EXPECT_TRUE(dark(c)) << "lamp " << k << " dark: " << c[0] << " " << c[1] << " " << c[2];
    }
  }
  lights->SetFloat("Vector1_9A07E132", 0);
  lights->SetFloat("Vector1_982B787C", 0);
  lights->SetFloat("Vector1_C1240D69", 1);
  Draw();
  for (size_t k = 0; k < 5; ++k) {
    const Rgb c = lamp(k);
    EXPECT_TRUE(green(c)) << "lamp " << k << " green: " << c[0] << " " << c[1] << " " << c[2];
  }
}

TEST_F(ScenePixelsTest, TheFlameShowsTheFlipBookCellOfItsFrame) {
  look.flameWidth = 4;
  look.flameLength = 4;
  if (!InWindow()) return;
  SetUpScene();
  // A 4 x 4 flip-book, each cell one colour; cell 0 at the top left.
  auto book = engine::Texture2D::Create(64, 64);
  book->filterMode = engine::FilterMode::Point;
  auto cellColor = [](int k) { return Rgb{16 * k + 8, 255 - 16 * k, (k % 4) * 60}; };
  for (int k = 0; k < 16; ++k) {
    const int cx = (k % 4) * 16, cy = (3 - k / 4) * 16;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        book->SetPixel(cx + x, cy + y,
                       engine::Color32(static_cast<uint8_t>(16 * k + 8), static_cast<uint8_t>(255 - 16 * k),
                                       static_cast<uint8_t>((k % 4) * 60), 255));
      }
    }
  }
  book->Apply();
  auto flame = engine::Material::Create("Test/Flame", "Flame");
  flame->SetTexture("_BaseMap", book);
  flame->SetFloat("frame_count", 16);
  flame->SetFloat("alphapower", 1);
  // The flame lies in its x-z plane from the exhaust back along -z; seen from above.
  GameObject& sprite = GameObject::Create("Flame");
  sprite.transform().SetPosition({0, 0, 0});
  sprite.AddComponent<engine::SpriteRenderer>().SetSharedMaterial(flame);
  camera->transform().SetPosition({0, 8, -2});
  camera->transform().SetRotation(engine::LookRotation({0, -1, 0}, {0, 0, 1}));
  struct Case {
    float play;
    int cell;
  };
  for (const Case& c : std::vector<Case>{{16, 15}, {0.5f, 0}, {5.7f, 5}, {99, 15}}) {
    flame->SetFloat("frame_play", c.play);
    Draw();
    ExpectNear(At({0, 0, -2}), cellColor(c.cell), 2, ("frame_play " + std::to_string(c.play)).c_str());
  }
  flame->SetFloat("alphapower", 0);
  Draw();
  ExpectNear(At({0, 0, -2}), {0, 0, 0}, 1, "a flame at opacity 0");
}

TEST_F(ScenePixelsTest, AMarkStripDarkensTheRoadAndGoesToTheGpuOnlyWhenItChanged) {
  look.markColor = Color(0, 0, 0, 0.8f);
  look.surfaceColors["Asphalt"] = Color(0.5f, 0.5f, 0.5f, 1);
  if (!InWindow()) return;
  SetUpScene();
  GameObject& road = GameObject::Create("Road");
  road.SetLayer(engine::LayerMask::NameToLayer("Ground"));
  auto& box = road.AddComponent<engine::BoxCollider>();
  box.SetSize({20, 1, 40});
  box.SetCenter({0, -0.5f, 10});
  box.SetSharedMaterial(engine::PhysicMaterial::Named("Asphalt"));
  camera->transform().SetPosition({0, 6, 2});
  camera->transform().SetRotation(engine::LookRotation({0, -1, 0.6f}));
  GameObject& o = GameObject::Create("SkidMarks");
  auto& marks = o.AddComponent<engine::TireMarks>(64);
  int last = -1;
  for (int i = 0; i < 6; ++i) last = marks.AddMark({0, 0, 4.0f + static_cast<float>(i)}, {0, 1, 0}, 1, 1, 0.5f, last);
  Draw();
  const Rgb onMark = At({0, 0, 6.5f});
  const Rgb beside = At({1.5f, 0, 6.5f});
  ExpectNear(beside, {128, 128, 128}, 3, "the road");
  EXPECT_LT(onMark[0], beside[0] - 40) << "the mark darkens the road";
  const uint64_t uploads = presenter->sceneRenderer().markUploads();
  Draw();
  Draw();
  EXPECT_EQ(presenter->sceneRenderer().markUploads(), uploads) << "unchanged marks are not sent again";
  marks.AddMark({0, 0, 10}, {0, 1, 0}, 1, 1, 0.5f, last);
  Draw();
  EXPECT_EQ(presenter->sceneRenderer().markUploads(), uploads + 1);
  EXPECT_LT(At({0, 0, 9.6f})[0], beside[0] - 40) << "the new segment is drawn";
}

TEST_F(ScenePixelsTest, AnEmitterChangesPixelsUntilItsParticlesLifetimeEnds) {
  if (!InWindow()) return;
  SetUpScene();
  GameObject& o = GameObject::Create("SmokeAsphalt");
  o.transform().SetPosition({0, 0, 8});
  auto& ps = o.AddComponent<engine::ParticleSystem>();
  ps.emission.rateOverTime = 0;
  ps.main.startLifetime = 0.5f;
  ps.main.startSize = 2;
  ps.main.startColor = Color::white;
  const kolvex::app::RgbImage before = Draw();
  ps.Emit(40);
  auto changed = [&](const kolvex::app::RgbImage& a, const kolvex::app::RgbImage& b) {
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
  };
  EXPECT_GT(changed(before, Draw(0.1f)), 500) << "the puffs show";
  EXPECT_GT(changed(before, Draw(0.2f)), 100) << "and still show before their lifetime ends";
  // The longest lifetime is a fifth over the start lifetime: 0.6 s.
  Draw(0.2f);
  Draw(0.2f);
  EXPECT_EQ(changed(before, Draw(0.1f)), 0) << "all gone once their lifetime ended";
}

TEST_F(ScenePixelsTest, EmissionAndGlowSpritesAreDrawn) {
  look.glowSize = 3;
  if (!InWindow()) return;
  SetUpScene();
  auto lamp = Lit(Color::black);
  lamp->SetColor("_EmissionColor", Color(1, 0.1f, 0, 1));
  Renderer("Panel", {-2, 0, 10}, {2, 2, 1}, lamp);
  auto glow = engine::Material::Create("Test/Glow", "Glow");
  glow->SetColor("_BaseColor", Color(0.2f, 0.4f, 1, 1));
  GameObject& g = GameObject::Create("Glow");
  g.transform().SetPosition({2, 0, 10});
  g.AddComponent<engine::SpriteRenderer>().SetSharedMaterial(glow);
  Draw();
  ExpectNear(At({-2, 0, 10}), {255, 25, 0}, 3, "a black lamp that emits red");
  const Rgb bright = At({2, 0, 10});
  EXPECT_GT(bright[2], 200) << "the glow's centre adds its colour";
  EXPECT_GT(bright[2], bright[0]);
  glow->SetColor("_BaseColor", Color(0.2f, 0.4f, 1, 0));
  Draw();
  ExpectNear(At({2, 0, 10}), {0, 0, 0}, 1, "a glow at alpha 0");
}

TEST_F(ScenePixelsTest, OnlyShadowCastingRenderersCastAFlatShadow) {
  look.shadowStrength = 0.5f;
  // Slanting along +x: each shadow falls half its height beside its caster.
  look.lightDirection = {1, -2, 0};
  look.defaultSurfaceColor = Color(0.6f, 0.6f, 0.6f, 1);
  if (!InWindow()) return;
  SetUpScene();
  GameObject& ground = GameObject::Create("Ground");
  ground.SetLayer(engine::LayerMask::NameToLayer("Ground"));
  auto& box = ground.AddComponent<engine::BoxCollider>();
  box.SetSize({40, 1, 40});
  box.SetCenter({0, -0.5f, 10});
  camera->transform().SetPosition({0, 10, 10});
  camera->transform().SetRotation(engine::LookRotation({0, -1, 0}, {0, 0, 1}));
  engine::MeshRenderer& a = Renderer("Block", {-2, 1.5f, 10}, {1.5f, 1, 1.5f}, Lit(Color(1, 0, 0, 1)));
  engine::MeshRenderer& b = Renderer("Block", {2, 1.5f, 10}, {1.5f, 1, 1.5f}, Lit(Color(0, 1, 0, 1)));
  b.shadowCastingMode = engine::ShadowCastingMode::Off;
  Draw();
  // Beside each block on the light's side, where its shadow falls (seen from above).
  const Rgb open = At({0.5f, 0, 10});
  const Rgb underA = At({-0.6f, 0, 10});
  const Rgb underB = At({3.6f, 0, 10});
  ExpectNear(open, {153, 153, 153}, 3, "the lit ground");
  ExpectNear(underA, {77, 77, 77}, 4, "half dark under the caster");
  ExpectNear(underB, open, 2, "nothing under the one that casts none");
  (void)a;
}

TEST_F(ScenePixelsTest, TheRenderScaleSetsTheSceneResolution) {
  if (!InWindow()) return;
  SetUpScene();
  // A white panel over the left half: its edge is one pixel sharp at scale 1.
  Renderer("Panel", {-10, 0, 10}, {20, 20, 1}, Lit(Color::white));
  auto blends = [&] {
    Draw();
    std::set<int> shades;
    for (int x = 0; x < width; ++x) shades.insert(Pixel(x, height / 2)[0]);
    return shades.size();
  };
  EXPECT_LE(blends(), 3u);
  auto quarter = std::make_shared<engine::RenderPipelineAsset>();
  quarter->renderScale = 0.25f;
  engine::QualitySettings::SetRenderPipeline(quarter);
  EXPECT_GE(blends(), 4u) << "a quarter of the resolution, stretched: the edge blurs over pixels";
  engine::QualitySettings::SetRenderPipeline(nullptr);
  EXPECT_LE(blends(), 3u);
}

TEST_F(ScenePixelsTest, ConfettiIsDrawnOverTheScreenInItsCanvas) {
  if (!InWindow()) return;
  SetUpScene();
  GameObject& canvas = engine::UiFactory::Canvas("Results");
  GameObject& piece = GameObject::CreateWith<engine::RectTransform>("Confetti", &canvas.transform());
  auto& rt = static_cast<engine::RectTransform&>(piece.transform());
  // 60 x 48 canvas units: 10 x 8 pixels of the 320-pixel window (the canvas is 1920 wide).
  rt.SetSizeDelta({60, 48});
  auto& r = piece.AddComponent<engine::MeshRenderer>();
  r.mesh = "Quad";
  auto m = engine::Material::Create("Test/Unlit", "Confetti");
  m->SetColor("_BaseColor", Color(1, 0.8f, 0, 1));
  r.SetSharedMaterial(m);
  Draw();
  // The canvas's centre, in the window's pixels.
  ExpectNear(Pixel(width / 2, height / 2), {255, 204, 0}, 3, "the piece at the canvas's centre");
  ExpectNear(Pixel(width / 2 + 30, height / 2), {0, 0, 0}, 1, "beside it");
  m->SetColor("_BaseColor", Color(1, 0.8f, 0, 0.5f));
  Draw();
  ExpectNear(Pixel(width / 2, height / 2), {128, 102, 0}, 3, "half faded");
}

TEST_F(ScenePixelsTest, ACameraRendersIntoItsTextureAtOnceAndReadPixelsGetsTheDrawing) {
  if (!InWindow()) return;
  engine::Camera& stand = PanelAndStandCamera();
  for (int aa : {1, 4}) {
    auto rt = engine::RenderTexture::Create(64, 32, 24);
    rt->antiAliasing = aa;
    stand.SetTargetTexture(rt);
    stand.Render();
    engine::RenderTexture::SetActive(rt);
    auto shot = engine::Texture2D::Create(64, 32);
    shot->ReadPixels(engine::Rect(0, 0, 64, 32), 0, 0);
    engine::RenderTexture::SetActive(nullptr);
    const engine::Color32 panel(shot->GetPixel(32, 16)), clear(shot->GetPixel(1, 1));
    ExpectNear({panel.r, panel.g, panel.b}, {255, 128, 0}, 1, "the panel");
    EXPECT_EQ(panel.a, 255);
    ExpectNear({clear.r, clear.g, clear.b}, {0, 0, 255}, 0, "the clear colour");
  }
  // A see-through clear colour stays see-through in the texture (a snapshot shows only what
  // the camera drew); what is drawn covers it.
  stand.backgroundColor = Color(0, 0, 0, 0);
  auto clearTarget = engine::RenderTexture::Create(64, 32, 24);
  clearTarget->antiAliasing = 2;
  stand.SetTargetTexture(clearTarget);
  stand.Render();
  engine::RenderTexture::SetActive(clearTarget);
  auto seeThrough = engine::Texture2D::Create(64, 32);
  seeThrough->ReadPixels(engine::Rect(0, 0, 64, 32), 0, 0);
  engine::RenderTexture::SetActive(nullptr);
  EXPECT_EQ(engine::Color32(seeThrough->GetPixel(1, 1)).a, 0) << "the clear colour's alpha";
  EXPECT_EQ(engine::Color32(seeThrough->GetPixel(32, 16)).a, 255) << "the panel covers it";
  // The window's frame is unchanged by the snapshot.
  stand.SetTargetTexture(nullptr);
  stand.SetEnabled(false);
  Draw();
  ExpectNear(Pixel(width / 2, height / 2), {255, 128, 0}, 2, "the screen camera's frame");
}

// A snapshot taken again (a new render texture of the same size and kind in place of a released
// one: the settings' showroom, the duel screen's car stands) gets the GL buffers the last one
// left, and shows nothing of it.
TEST_F(ScenePixelsTest, ANewRenderTextureTakesOverTheBuffersOfAReleasedOneOfItsKindCleared) {
  if (!InWindow()) return;
  engine::Camera& stand = PanelAndStandCamera();
  GlTextures& textures = presenter->textures();
  const auto read = [](const std::shared_ptr<engine::RenderTexture>& rt) {
    engine::RenderTexture::SetActive(rt);
    auto shot = engine::Texture2D::Create(rt->width(), rt->height());
    shot->ReadPixels(engine::Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
    engine::RenderTexture::SetActive(nullptr);
    return shot;
  };
  const auto snapshot = [&](const std::shared_ptr<engine::RenderTexture>& rt) {
    stand.SetTargetTexture(rt);
    stand.Render();
    stand.SetTargetTexture(nullptr);
    return read(rt);
  };
  const auto make = [](int w, int h, int aa) {
    auto rt = engine::RenderTexture::Create(w, h, 32);
    rt->antiAliasing = aa;
    return rt;
  };
  // No spares but this test's.
  const auto noSpares = [&] {
    textures.Collect();
    textures.SetSpareBudget(0);
    textures.SetSpareBudget(size_t{64} << 20);
  };
  for (const int aa : {1, 2}) {
    SCOPED_TRACE("anti-aliasing " + std::to_string(aa));
    noSpares();
    auto first = make(64, 32, aa);
    snapshot(first);
    const GLuint firstColour = textures.Get(first);
    ASSERT_NE(firstColour, 0u);
    const size_t held = textures.size();
    // Released and let go (a frame's end), then made again.
    if (aa == 1) {
      first.reset();
    } else {
      first->Release();
    }
    EXPECT_EQ(textures.Collect(), 1);
    EXPECT_EQ(textures.size(), held - 1);
    EXPECT_GT(textures.spareBytes(), 0u);
    auto second = make(64, 32, aa);
    const GLuint secondColour = textures.Get(second);
    EXPECT_EQ(secondColour, firstColour) << "the released texture's colour buffer, taken over";
    EXPECT_EQ(textures.spareBytes(), 0u);
    // Read before anything draws into it: clear, as one made anew.
    auto unseen = read(second);
    const engine::Color32 corner(unseen->GetPixel(1, 1)), middle(unseen->GetPixel(32, 16));
    EXPECT_EQ(corner.b, 0) << "the last snapshot's clear colour does not show";
    EXPECT_EQ(middle.r, 0) << "nor its panel";
    EXPECT_EQ(corner.a, 0);
    // Drawn into, it is the new snapshot alone.
    stand.backgroundColor = Color(0, 1, 0, 1);
    auto shot = snapshot(second);
    const engine::Color32 clear(shot->GetPixel(1, 1)), panel(shot->GetPixel(32, 16));
    ExpectNear({clear.r, clear.g, clear.b}, {0, 255, 0}, 0, "the new clear colour");
    ExpectNear({panel.r, panel.g, panel.b}, {255, 128, 0}, 1, "the panel");
    stand.backgroundColor = Color(0, 0, 1, 1);
    // One of another size or kind makes its own.
    second.reset();
    textures.Collect();
    auto other = make(64, 32, aa == 1 ? 2 : 1);
    EXPECT_NE(textures.Get(other), secondColour);
    auto bigger = make(128, 32, aa);
    EXPECT_NE(textures.Get(bigger), secondColour);
    auto same = make(64, 32, aa);
    EXPECT_EQ(textures.Get(same), secondColour);
  }
  // The spares stay within their budget, the oldest going first.
  noSpares();
  EXPECT_EQ(textures.spareBytes(), 0u);
  const size_t one = 64 * 32 * 4 * 3;  // colour, and a depth-stencil of 32-bit depth
  textures.SetSpareBudget(2 * one);
  std::vector<std::shared_ptr<engine::RenderTexture>> three = {make(64, 32, 1), make(64, 32, 1), make(64, 32, 1)};
  std::vector<GLuint> colours;
  for (const auto& rt : three) colours.push_back(textures.Get(rt));
  for (auto& rt : three) {
    rt.reset();
    textures.Collect();
  }
  EXPECT_EQ(textures.spareBytes(), 2 * one) << "the oldest freed";
  auto newest = make(64, 32, 1);
  EXPECT_EQ(textures.Get(newest), colours[2]) << "the latest spare first";
  // A texture first used in the middle of a pass (a see-through object's colour pass, which
  // writes no depth) leaves the pass's drawing state as it was, made anew or from a spare.
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  auto fresh = make(32, 16, 2);
  EXPECT_NE(textures.Get(fresh), 0u);
  auto fromSpare = make(64, 32, 1);
  EXPECT_EQ(textures.Get(fromSpare), colours[1]);
  GLboolean depthMask = GL_TRUE, colorMask[4] = {};
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  EXPECT_EQ(depthMask, GL_FALSE);
  EXPECT_EQ(colorMask[3], GL_FALSE);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  textures.SetSpareBudget(size_t{64} << 20);
  stand.SetEnabled(false);
  Draw();
  ExpectNear(Pixel(width / 2, height / 2), {255, 128, 0}, 2, "the screen camera's frame");
}

}  // namespace
}  // namespace kolvex::app
