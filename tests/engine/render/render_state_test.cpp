/*
 * Exercises the state behind rendering without a real graphics device: materials and shaders,
 * renderer instances, camera projection, render textures, cached resources, screen and quality
 * settings, and tire marks. The tests share a fixture that holds an Application, and each builds
 * its own objects. Pixel reads take two paths: with no backend, or one that declines, they give
 * the content recorded by Camera::Render; otherwise they come from the backend. GradientBackend
 * stands in for the latter and logs what it was asked. The active render texture is global state,
 * so tests that set it must mind what later reads will use.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/resources.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/render/tire_marks.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

// GoogleTest builds a new fixture for each test, so every body starts with its own Application
// already constructed.
class RenderStateTest : public ::testing::Test {
 protected:
  Application app;
};

TEST_F(RenderStateTest, MaterialCopiesValuesAndShadersCompareAsObjects) {
  // The shader declares one property and a queue of 3000. The material below uses another shader,
  // so it must not report that property until a copy is given this one.
  Shader::Define("Test/Ghost", {{"Vector1_31450859", ShaderPropertyType::Float}}, 3000);
  auto ghost = Shader::Find("Test/Ghost");
  EXPECT_EQ(ghost, Shader::Find("Test/Ghost"));
  auto m = Material::Create("Test/Lit", "Body");
  m->SetColor("_BaseColor", Color(1, 0, 0, 1));
  m->SetFloat("_Smoothness", 0.5f);
  EXPECT_FALSE(m->HasProperty("Vector1_31450859"));
  EXPECT_TRUE(m->HasProperty("_BaseColor")) << "a value set counts as a property";
  EXPECT_EQ(m->renderQueue(), 2000);

  auto copy = Material::Copy(*m);
  copy->SetShader(ghost);
  // Set after the shader, whose own queue is 3000; the explicit 3100 is what the material must
  // report.
  copy->SetRenderQueue(3100);
  copy->SetColor("_BaseColor", Color(1, 0, 0, 0.5f));
  EXPECT_EQ(copy->name(), "Body");
  EXPECT_TRUE(copy->HasProperty("Vector1_31450859")) << "declared by its shader";
  // The value survives the shader change even though the new shader does not declare it.
  EXPECT_FLOAT_EQ(copy->GetFloat("_Smoothness"), 0.5f);
  EXPECT_EQ(m->GetColor("_BaseColor").a, 1.0f) << "the original is untouched";
  EXPECT_EQ(m->shader()->name(), "Test/Lit");
  EXPECT_EQ(copy->renderQueue(), 3100);
  EXPECT_EQ(Shader::PropertyToID("_BaseColor"), Shader::PropertyToID("_BaseColor"));
  EXPECT_EQ(Shader::PropertyName(Shader::PropertyToID("_BaseColor")), "_BaseColor");
}

TEST_F(RenderStateTest, RendererOwnInstanceIsMadeOnceAndLeavesTheSharedOneAlone) {
  auto shared = Material::Create("Test/Lit", "Lamp");
  GameObject& a = GameObject::Create("A");
  GameObject& b = GameObject::Create("B");
  auto& ra = a.AddComponent<MeshRenderer>();
  auto& rb = b.AddComponent<MeshRenderer>();
  ra.SetSharedMaterial(shared);
  rb.SetSharedMaterial(shared);
  // Asking for material() gives this renderer its own copy, whereas sharedMaterial() on the other
  // renderer still returns the common object. Edits through the copy therefore can't recolour
  // every user of the shared one.
  auto own = ra.material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(ra.material(), own) << "the same instance on later requests";
  own->SetColor("_EmissionColor", Color::red);
  EXPECT_EQ(rb.sharedMaterial(), shared);
  EXPECT_FALSE(shared->HasProperty("_EmissionColor"));
  EXPECT_TRUE(ra.OwnsMaterial(0));
  // Assigning shared materials replaces the private instance, so slot 0 no longer counts as owned.
  ra.SetSharedMaterials({shared, shared});
  EXPECT_FALSE(ra.OwnsMaterial(0));
  EXPECT_EQ(ra.materials().size(), 2u);
}

TEST_F(RenderStateTest, MainCameraAndProjection) {
  GameObject& other = GameObject::Create("Other");
  other.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr) << "only a camera tagged MainCamera is main";
  GameObject& go = GameObject::Create("Cam");
  go.SetTag("MainCamera");
  Camera& cam = go.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), &cam);

  // The angle is vertical: at 90 degrees and distance 10 the view reaches 10 units up and, on the
  // 16:9 screen, 10 * 16 / 9 = 17.78 units sideways.
  cam.SetFieldOfView(90);
  // Straight ahead lands mid-screen at its distance; the frustum's edges land on the screen's.
  Vector3 p = cam.WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(p.x, 960, 1e-3f);
  EXPECT_NEAR(p.y, 540, 1e-3f);
  EXPECT_NEAR(p.z, 10, 1e-5f);
  p = cam.WorldToScreenPoint({0, 10, 10});  // tan(45) = 1: the top edge
  EXPECT_NEAR(p.y, 1080, 1e-2f);
  p = cam.WorldToScreenPoint({10 * 16.0f / 9.0f, 0, 10});
  EXPECT_NEAR(p.x, 1920, 1e-2f);
  // The inverse mapping takes pixels in x and y and distance ahead of the camera in z, so the top
  // right corner must return the two edge points checked above.
  const Vector3 back = cam.ScreenToWorldPoint({1920, 1080, 10});
  EXPECT_NEAR(back.x, 10 * 16.0f / 9.0f, 1e-3f);
  EXPECT_NEAR(back.y, 10, 1e-3f);

  // Turned to look along +x, a point on +x is ahead.
  go.transform().SetEulerAngles({0, 90, 0});
  p = cam.WorldToScreenPoint({5, 0, 0});
  EXPECT_NEAR(p.x, 960, 1e-3f);
  EXPECT_NEAR(p.z, 5, 1e-4f);

  // An inactive object's camera stops being main even though it keeps its tag.
  go.SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderStateTest, CameraSnapshotIntoRenderTextureReadsBack) {
  GameObject& go = GameObject::Create("StandCam");
  Camera& cam = go.AddComponent<Camera>();
  cam.backgroundColor = Color(0, 0, 1, 1);
  auto rt = RenderTexture::Create(64, 32, 32);
  // With a target set, the camera's pixel size comes from the texture and not from the screen.
  cam.SetTargetTexture(rt);
  EXPECT_EQ(cam.pixelWidth(), 64);
  cam.Render();
  EXPECT_TRUE(rt->IsCreated());
  EXPECT_EQ(rt->renderCount(), 1);

  // ReadPixels takes its source from the active render texture, so that is set before reading and
  // put back afterwards.
  auto previous = RenderTexture::active();
  RenderTexture::SetActive(rt);
  auto snapshot = Texture2D::Create(64, 32);
  snapshot->ReadPixels(Rect(0, 0, 64, 32), 0, 0);
  snapshot->Apply();
  RenderTexture::SetActive(previous);
  EXPECT_EQ(snapshot->GetPixel(10, 10), Color(0, 0, 1, 1));
  EXPECT_EQ(snapshot->GetPixel(63, 31), Color(0, 0, 1, 1));
  EXPECT_EQ(snapshot->applyCount(), 1);
  EXPECT_EQ(RenderTexture::active(), nullptr);

  // A rectangle beyond either texture is cut, not overrun.
  auto small = Texture2D::Create(8, 8);
  RenderTexture::SetActive(rt);
  small->ReadPixels(Rect(60, 28, 100, 100), 0, 0);
  // Only 64 - 60 = 4 columns and 32 - 28 = 4 rows lie inside the source. Pixels 0 to 3 are filled
  // each way and (4, 4) keeps its clear value.
  EXPECT_EQ(small->GetPixel(3, 3), Color(0, 0, 1, 1));
  EXPECT_EQ(small->GetPixel(4, 4), Color::clear);
  // Read at an offset: the part inside both textures, moved by it (as with a backend, below).
  auto offset = Texture2D::Create(8, 8);
  // The source leaves 4 columns, and the destination leaves 8 - 1 = 7 rows. The copy therefore
  // fills x from 2 to 5 and y from 1 to 7, whose corners are checked next.
  offset->ReadPixels(Rect(60, 20, 10, 10), 2, 1);
  EXPECT_EQ(offset->GetPixel(2, 1), Color(0, 0, 1, 1));
  EXPECT_EQ(offset->GetPixel(5, 7), Color(0, 0, 1, 1));
  EXPECT_EQ(offset->GetPixel(1, 1), Color::clear) << "left of the destination";
  EXPECT_EQ(offset->GetPixel(6, 1), Color::clear) << "past the source's right edge";
  EXPECT_EQ(offset->GetPixel(2, 0), Color::clear) << "above the destination";
}

// A drawing backend that "draws" a texture as a gradient: pixel (x, y) holds (x, y, 7, 255).
class GradientBackend : public RenderBackend {
 public:
  void RenderCamera(Camera& camera, RenderTexture& target) override {
    // Raw pointers are kept only to compare identities; the test's camera and texture must outlive
    // any use of them.
    rendered.push_back({&camera, &target});
  }
  bool ReadPixels(const RenderTexture& source, int x, int y, int width, int height,
                  std::vector<Color32>& out) override {
    // Logged before the range check, so a refused request is visible to the test as well.
    reads.push_back({x, y, width, height});
    // Out-of-range requests are refused rather than clipped, which means the caller has to clip
    // first. Returning false makes it fall back to the recorded content.
    if (!drawn || x < 0 || y < 0 || x + width > source.width() || y + height > source.height()) return false;
    out.clear();
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        // Each pixel carries its source coordinates, so a wrong offset shows in the colour. The
        // casts keep them exact for the 64 x 32 texture used here.
        out.emplace_back(static_cast<uint8_t>(x + i), static_cast<uint8_t>(y + j), 7, 255);
      }
    }
    return true;
  }
  std::vector<std::pair<Camera*, RenderTexture*>> rendered;
  std::vector<std::array<int, 4>> reads;
  // Clearing this makes every read fail, as if the backend had drawn nothing.
  bool drawn = true;
};

TEST_F(RenderStateTest, ABackendDrawsCameraRendersAndReadsTheirPixelsBack) {
  // The test holds a shared pointer of its own, so it can inspect the logs and later drop the
  // backend.
  auto backend = std::make_shared<GradientBackend>();
  RenderSystem::Get().SetBackend(backend);
  GameObject& go = GameObject::Create("StandCam");
  Camera& cam = go.AddComponent<Camera>();
  cam.backgroundColor = Color(0, 0, 1, 1);
  auto rt = RenderTexture::Create(64, 32);
  cam.Render();
  EXPECT_TRUE(backend->rendered.empty()) << "a camera without a target draws with the frame";
  cam.SetTargetTexture(rt);
  cam.Render();
  ASSERT_EQ(backend->rendered.size(), 1u);
  EXPECT_EQ(backend->rendered[0].first, &cam);
  EXPECT_EQ(backend->rendered[0].second, rt.get());
  EXPECT_EQ(rt->renderCount(), 1) << "the record is kept as headless";

  RenderTexture::SetActive(rt);
  // Read at an offset into a small texture: only the part inside both is asked for and copied.
  auto snap = Texture2D::Create(8, 8);
  snap->ReadPixels(Rect(60, 20, 10, 10), 2, 1);
  ASSERT_EQ(backend->reads.size(), 1u);
  // Width is min(10, 64 - 60, 8 - 2) = 4 and height is min(10, 32 - 20, 8 - 1) = 7.
  EXPECT_EQ(backend->reads[0], (std::array<int, 4>{60, 20, 4, 7})) << "clipped by both textures";
  EXPECT_EQ(Color32(snap->GetPixel(2, 1)), Color32(60, 20, 7, 255));
  // Destination (5, 7) less the offset (2, 1) is (3, 6), which added to the source corner (60, 20)
  // gives (63, 26).
  EXPECT_EQ(Color32(snap->GetPixel(5, 7)), Color32(63, 26, 7, 255));
  EXPECT_EQ(snap->GetPixel(1, 1), Color::clear) << "left of the destination";
  EXPECT_EQ(snap->GetPixel(6, 1), Color::clear) << "past the source's right edge";

  // Nothing drawn by the backend: the recorded content, as headless.
  backend->drawn = false;
  auto fallback = Texture2D::Create(4, 4);
  fallback->ReadPixels(Rect(0, 0, 4, 4), 0, 0);
  EXPECT_EQ(fallback->GetPixel(3, 3), Color(0, 0, 1, 1));

  // A backend that is gone is not called.
  backend.reset();
  // The render count must still advance with the backend released, since the record doesn't depend
  // on it.
  cam.Render();
  EXPECT_EQ(rt->renderCount(), 2);
  // The active texture is global, so it is cleared before the local render texture goes away.
  RenderTexture::SetActive(nullptr);
}

TEST_F(RenderStateTest, TexturesLoadByResourcePathAndAreReleasedWhenUnused) {
  kolvex_test::ScratchFolder scratch;
  const auto folder = scratch.path() / "TrackImages";
  std::filesystem::create_directories(folder);
  {
    // A PNG signature and header chunk of a 640 x 360 image (the loader reads the size only).
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                 'I', 'H', 'D', 'R', 0, 0, 0x02, 0x80, 0, 0, 0x01, 0x68};
    // The stream is a temporary, closed at the end of the statement, so the bytes are on file
    // before the loader opens it.
    std::ofstream(folder / "001.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    std::ofstream(folder / "002.png", std::ios::binary) << "not an image at all";
  }
  // Points resource lookup at the scratch folder, and so has to come before the first load.
  kolvex_test::ScopedEnv env("KOLVEX_RESOURCES", scratch.path().c_str());
  auto tex = Resources::LoadTexture("TrackImages/001");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 640);
  EXPECT_EQ(tex->height(), 360);
  EXPECT_EQ(tex->name(), "001");
  EXPECT_EQ(Resources::LoadTexture("TrackImages/001"), tex) << "cached";
  EXPECT_EQ(Resources::LoadTexture("TrackImages/002"), nullptr) << "a broken file";
  EXPECT_EQ(Resources::LoadTexture("TrackImages/404"), nullptr);
  // A path that climbs out of the resource folder gives null, like a missing file.
  EXPECT_EQ(Resources::LoadTexture("../outside"), nullptr);
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 0) << "still held";
  tex.reset();
  // Exactly one texture is released: the cache held only the good image, and the failed loads left
  // nothing to count.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 1);
  EXPECT_FALSE(Resources::IsLoaded("TrackImages/001"));
}

TEST_F(RenderStateTest, ScreenAndQualityLevels) {
  EXPECT_EQ(Screen::width(), 1920);
  Screen::SetSize(2340, 1080);
  // Changing the size makes the safe area the full screen until a narrower one is set.
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 2340, 1080));
  Screen::SetSafeArea(Rect(100, 0, 2240, 1080));
  EXPECT_EQ(Screen::safeArea().x, 100);
  Screen::SetResolution(0, 100, true);  // refused
  EXPECT_EQ(Screen::width(), 2340);

  EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High"}));
  QualitySettings::SetQualityLevel(2);
  EXPECT_EQ(QualitySettings::currentName(), "High");
  QualitySettings::SetQualityLevel(7);
  // There are three levels, 0 to 2, so 7 is ignored and the level stays where it was.
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  auto half = std::make_shared<RenderPipelineAsset>(RenderPipelineAsset{"Half", 0.5f});
  QualitySettings::SetRenderPipeline(half);
  EXPECT_EQ(QualitySettings::renderScale(), 0.5f);
}

TEST_F(RenderStateTest, TireMarksContinueStripsAndReportNothingDrawn) {
  GameObject& go = GameObject::Create("Marks");
  // Room for four marks. Slots are handed out in order and then reused, which the index checks
  // below rely on.
  TireMarks& marks = go.AddComponent<TireMarks>(4);
  const Vector3 up(0, 1, 0);
  const uint64_t changes = marks.changeCount();
  // The last argument is the index of the mark to continue, or -1 for none; the result is the new
  // mark's index, or -1 if nothing was drawn.
  int a = marks.AddMark({0, 0, 0}, up, 1, 0.8f, 0.2f, -1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(marks.changeCount(), changes + 1);
  int b = marks.AddMark({0, 0, 1}, up, 1, 0.8f, 0.2f, a);
  EXPECT_EQ(marks.mark(b).previous, a);
  EXPECT_EQ(marks.mark(b).strip, marks.mark(a).strip);
  EXPECT_EQ(marks.AddMark({0, 0, 2}, up, 1, 0.0f, 0.2f, b), -1) << "intensity 0 draws nothing";
  // NaN fails every ordered comparison, so a plain "less than or equal to zero" test would let it
  // through.
  EXPECT_EQ(marks.AddMark({0, 0, 2}, up, 1, std::nanf(""), 0.2f, b), -1);
  EXPECT_EQ(marks.changeCount(), changes + 2) << "a mark not drawn changes nothing";
  int c = marks.AddMark({5, 0, 0}, up, 1, 0.5f, 0.2f, -1);
  EXPECT_NE(marks.mark(c).strip, marks.mark(a).strip) << "-1 starts a new strip";
  EXPECT_EQ(marks.stripCount(), 2u);
  // Continuing from a mark another call already continued starts a new strip.
  int d = marks.AddMark({0, 0, 3}, up, 1, 0.5f, 0.2f, a);
  // Mark b already follows a, and a strip can't fork, so d begins without a predecessor.
  EXPECT_EQ(marks.mark(d).previous, -1);
  // The ring reuses the oldest slot.
  int e = marks.AddMark({0, 0, 4}, up, 1, 0.5f, 0.2f, d);
  // The two undrawn marks used no slot, so a, b, c and d fill 0 to 3 and the fifth mark takes slot
  // 0 from a.
  EXPECT_EQ(e, 0);
  EXPECT_EQ(marks.markCount(), 4);
  // Mark b's link to slot 0 must be cut, otherwise it would join its strip to the unrelated new
  // mark e.
  EXPECT_EQ(marks.mark(b).previous, -1) << "its predecessor was reused";
  const uint64_t beforeClear = marks.changeCount();
  marks.Clear();
  EXPECT_EQ(marks.markCount(), 0);
  EXPECT_GT(marks.changeCount(), beforeClear) << "clearing moves the count, so drawn strips go";
  // After clearing there are no marks, so the stale index 3 is not followed and numbering restarts
  // at 0.
  EXPECT_EQ(marks.AddMark({0, 0, 0}, up, 1, 1, 0.2f, 3), 0) << "an index past the marks starts afresh";
}

}  // namespace
}  // namespace engine
