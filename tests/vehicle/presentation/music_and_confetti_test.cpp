// The menu music (one player across scene loads, real-time fades, the "music" setting) and the
// results confetti (who gets it, growing batches, the pieces' drift and fade, hidden pieces).

#include <gtest/gtest.h>

#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/confetti.h"
#include "vehicle/presentation/confetti_generator.h"
#include "vehicle/presentation/music_player.h"
#include "vehicle/presentation/presentation_assets.h"

namespace kolvex::testing_presentation {
namespace {

// Member order matters here, because members are built top to bottom and destroyed in reverse. The
// scratch folder exists before the data folder is pointed at it, the duel state and settings cache
// are reset before the application starts, and the application goes first at the end, while its
// data folder is still in place.
class PresentationSceneTest : public ::testing::Test {
 protected:
  PresentationSceneTest() : data_(folder_.path()) {}
  kolvex_test::ScratchFolder folder_;
  DataFolderScope data_;
  DuelStateScope duel_;
  engine::Application app;
};

using MusicPlayerTest = PresentationSceneTest;

TEST_F(MusicPlayerTest, AFadeRunsInRealTimeEvenWhileTheGameIsPaused) {
  MusicPlayer& player = CreateMusicPlayer(PresentationAssets::Current());
  app.Frame(0.1f);
  engine::AudioSource& source = *player.audioSource;
  ASSERT_TRUE(source.isPlaying());
  ASSERT_EQ(MusicPlayer::Instance(), &player);
  ASSERT_EQ(source.volume(), 1);
  const float fadeTime = player.fadeTime;
  ASSERT_GT(fadeTime, 0.5f);

  // With the time scale at zero game time stands still, so a fade driven by it would never move.
  // Any drop in volume below must come from real frame time.
  engine::Time::SetTimeScale(0);
  app.Frame(0.1f);
  const float gameTime = engine::Time::time();
  player.FadeMusicVolume(0);
  float last = source.volume();
  const float dt = 0.1f;
  // After t seconds the volume should be 1 - t / fadeTime; for a fadeTime of 2 the first 0.1 s
  // frame would give 0.95. The 1e-3 margin keeps rounding in the summed t from adding a pass that
  // lands on the end of the fade, which the frame after the loop checks exactly.
  for (float t = dt; t < fadeTime - 1e-3f; t += dt) {
    app.Frame(dt);
    EXPECT_NEAR(source.volume(), 1 - t / fadeTime, 1e-4f) << t;
    EXPECT_LT(source.volume(), last);
    last = source.volume();
  }
  app.Frame(dt);
  EXPECT_EQ(source.volume(), 0);
  // Zero is the handle's value when no fade is running.
  EXPECT_EQ(player.fadeRoutine, 0u);
  EXPECT_EQ(engine::Time::time(), gameTime) << "game time stood still meanwhile";

  // A new target stops the running fade; asking for the same target again runs a second fade
  // beside the first, and both end there.
  player.FadeMusicVolume(1);
  app.Frame(dt);
  player.FadeMusicVolume(0.5f);
  // The handle is kept because the next call puts a newer routine in fadeRoutine, and the test
  // still has to ask about this one.
  const auto first = player.fadeRoutine;
  app.Frame(dt);
  player.FadeMusicVolume(0.5f);
  EXPECT_TRUE(player.IsRoutineRunning(first));
  // The cast drops any fraction of a frame, so two spare frames make sure that both fades have run
  // out.
  app.RunFrames(static_cast<int>(fadeTime / dt) + 2, dt);
  EXPECT_FLOAT_EQ(source.volume(), 0.5f);
  EXPECT_FALSE(player.IsRoutineRunning(first));
}

TEST_F(MusicPlayerTest, ASecondPlayerInANewSceneRemovesItselfAndTheFirstPlaysOnWithoutARestart) {
  // Loading this scene builds another music player, which puts two of them in competition for the
  // single instance.
  engine::SceneRegistry::Register("scenes/MusicTest.scene", [](engine::Scene&) {
    CreateMusicPlayer(PresentationAssets::Current());
  });
  MusicPlayer& first = CreateMusicPlayer(PresentationAssets::Current());
  app.RunFrames(10, 0.1f);
  engine::AudioSource& source = *first.audioSource;
  const float position = source.time();
  // About one second has played by now. A restart would put the position near 0.2 s after the two
  // frames below, so the later comparison can tell playing on from starting again.
  ASSERT_GT(position, 0.5f);
  engine::SceneManager::LoadScene("scenes/MusicTest.scene");
  app.Frame(0.1f);
  app.Frame(0.1f);
  EXPECT_EQ(MusicPlayer::Instance(), &first);
  EXPECT_EQ(engine::FindObjectsOfType<MusicPlayer>().size(), 1u);
  EXPECT_TRUE(source.isPlaying());
  // The count stays at the one original start, which rules out a stop and replay that the position
  // alone might hide.
  EXPECT_EQ(source.playCount(), 1);
  EXPECT_GT(source.time(), position);
  engine::SceneRegistry::Unregister("scenes/MusicTest.scene");
}

TEST_F(MusicPlayerTest, WithTheMusicSettingOffTheSourceIsStoppedButFadesStillSetItsVolume) {
  // The setting is stored before the player is created, so it is already off when the player
  // starts.
  StoredSettings::SetInt("music", 0);
  MusicPlayer& player = CreateMusicPlayer(PresentationAssets::Current());
  app.Frame(0.1f);
  EXPECT_FALSE(player.audioSource->isPlaying());
  player.FadeMusicVolume(0.25f);
  app.RunFrames(static_cast<int>(player.fadeTime / 0.1f) + 2, 0.1f);
  EXPECT_FLOAT_EQ(player.audioSource->volume(), 0.25f);
  EXPECT_FALSE(player.audioSource->isPlaying());
}

class ConfettiTest : public PresentationSceneTest {
 protected:
  // The 800 by 600 panel is the source of the numbers checked later: the area a piece is given and
  // the limits of its starting position.
  ConfettiTest() {
    engine::ConstructionScope scope;
    engine::GameObject& root = engine::UiFactory::Canvas("Results");
    engine::GameObject& p = engine::UiFactory::Element(root.transform(), "Panel", {0, 0}, {800, 600});
    panel = dynamic_cast<engine::RectTransform*>(&p.transform());
  }
  // The flag is set after creation but before any frame runs, which is early enough for the
  // generator to act on it. Tests change the counts and the interval in the same gap.
  ConfettiGenerator& Make(bool startRightAway) {
    ConfettiGenerator& g = CreateConfettiGenerator(PresentationAssets::Current(), *panel, nullptr, nullptr);
    g.startRightAway = startRightAway;
    return g;
  }
  int Pieces() const { return static_cast<int>(engine::FindObjectsOfType<Confetti>().size()); }

  engine::RectTransform* panel = nullptr;
};

TEST_F(ConfettiTest, OnlyAWonDuelOrAnExplicitStartRainsConfetti) {
  struct Case {
    std::optional<DuelOutcome> outcome;
    bool rightAway;
    bool rains;
  };
  // The last case repeats the draw with an explicit start, showing that the flag alone is enough
  // whatever the outcome.
  for (const Case& c : {Case{DuelOutcome::PlayerWon, false, true}, Case{DuelOutcome::OpponentWon, false, false},
                        Case{DuelOutcome::Draw, false, false}, Case{std::nullopt, false, false},
                        Case{DuelOutcome::Draw, true, true}}) {
    // The session outlives each pass, so without this reset the case with no outcome would still
    // see the draw of the case before it.
    DuelSession::Instance().duelResult.reset();
    if (c.outcome) DuelSession::Instance().duelResult = DuelResult{1, 1, 2, 2, *c.outcome};
    ConfettiGenerator& g = Make(c.rightAway);
    app.Frame(1.0f / 60);
    EXPECT_EQ(g.isGenerating, c.rains);
    EXPECT_EQ(g.spawnedCount > 0, c.rains);
    // The generator is removed at once so that it does not run on into the next case. The checks
    // read the generator's own count, so pieces left in the scene do not disturb them.
    engine::DestroyImmediate(g.gameObject());
  }
}

TEST_F(ConfettiTest, BatchesGrowByOnePerIntervalUpToTheLargestBatch) {
  ConfettiGenerator& g = Make(true);
  g.initialConfettiCount = 3;
  g.maxConfettiCount = 9;
  g.confettiGenerationStepMs = 100;
  std::vector<int> batches;
  int seen = 0;
  // A frame is a quarter of the 100 ms interval, so two batches cannot fall into one frame and
  // each change in the count is one batch. Eight batches need roughly 32 frames; the limit of 200
  // ends the loop if they stop coming.
  for (int i = 0; i < 200 && batches.size() < 8; ++i) {
    app.Frame(0.025f);
    if (g.spawnedCount != seen) {
      batches.push_back(g.spawnedCount - seen);
      seen = g.spawnedCount;
    }
  }
  EXPECT_EQ(batches, (std::vector<int>{3, 6, 7, 8, 9, 9, 9, 9}));
  // Batches come at the interval, not every frame.
  const int before = g.spawnedCount;
  app.Frame(0.025f);
  EXPECT_EQ(g.spawnedCount, before);
}

TEST_F(ConfettiTest, APieceWaitsDriftsUpSpinsFadesInAndOutAndRemovesItself) {
  ConfettiGenerator& g = Make(true);
  g.initialConfettiCount = 1;
  // An interval of 1000 seconds keeps a second batch away, leaving exactly one piece to follow.
  g.confettiGenerationStepMs = 1000000;
  app.Frame(1.0f / 60);
  std::vector<Confetti*> pieces = engine::FindObjectsOfType<Confetti>();
  ASSERT_EQ(pieces.size(), 1u);
  Confetti& c = *pieces[0];
  // The piece destroys itself during the test. This reference then turns false, whereas c would
  // dangle, so ref has to be checked before c is used after a frame.
  engine::Ref<Confetti> ref(&c);
  EXPECT_EQ(c.areaWidth, 800);
  EXPECT_EQ(c.areaHeight, 600);
  const engine::Vector3 p = c.transform().localPosition();
  // The horizontal limits are half the width either side of the centre. Vertically a piece starts
  // between the bottom edge, -300, and 600 * 3 / 8 = 225, below the top edge at 300.
  EXPECT_GE(p.x, -400);
  EXPECT_LE(p.x, 400);
  EXPECT_GE(p.y, -300);
  EXPECT_LE(p.y, 600 * 3.0f / 8);
  EXPECT_EQ(c.color().a, 0) << "hidden until its start";
  EXPECT_LE(c.startTime - engine::Time::timeSinceLevelLoad(), c.animationDurationSeconds);

  app.RunUntil([&] { return c.started; }, 600, 1.0f / 60);
  ASSERT_TRUE(c.started);
  const engine::Vector3 start = c.transform().localPosition();
  const engine::Quaternion turned = c.transform().localRotation();
  app.Frame(1.0f / 60);
  EXPECT_GT(engine::Angle(turned, c.transform().localRotation()), 1) << "it spins";
  // The piece is gone at the end: what is checked after it goes is read now.
  const float maxAlpha = c.maxAlpha;
  const float alphaStep = c.alphaStep;
  float peak = 0;
  int frames = 1;
  while (ref && frames < 2000) {
    peak = std::max(peak, c.color().a);
    app.Frame(1.0f / 60);
    ++frames;
    if (ref) {
      // When start was read the piece had already taken its first step, so travelled runs one
      // yAnimationSpeed ahead of the height gained since then.
      EXPECT_NEAR(c.transform().localPosition().y - start.y, c.travelled - c.yAnimationSpeed, 1e-2f);
    }
  }
  EXPECT_FALSE(ref) << "removed once it has travelled half the panel";
  // Alpha moves in steps, so the highest value seen may miss maxAlpha by up to one step.
  EXPECT_NEAR(peak, maxAlpha, alphaStep + 1e-4f);
}

TEST_F(ConfettiTest, WithBoundsCheckingAPieceBelowTheDiagonalStaysHiddenInPlace) {
  engine::Camera* camera = nullptr;
  Confetti* piece = nullptr;
  {
    engine::ConstructionScope scope;
    camera = &engine::GameObject::Create("UiCamera").AddComponent<engine::Camera>();
    engine::GameObject& o = engine::GameObject::CreateWith<engine::RectTransform>("Piece", panel);
    auto& renderer = o.AddComponent<engine::MeshRenderer>();
    renderer.SetSharedMaterial(PresentationAssets::Current().Material("Confetti"));
    piece = &o.AddComponent<Confetti>();
    piece->meshRenderer = renderer;
    // A zero duration leaves no random wait before the start, so only the bounds check can keep
    // this piece hidden.
    piece->animationDurationSeconds = 0;
    piece->zRange = 0;
    piece->confettiColor = engine::Color::red;
  }
  Confetti& c = *piece;
  c.Init(*panel, false, true, false, camera);
  // The check reads the piece's local position as a point the camera projects.
  auto placeAt = [&](float sx, float sy) {
    c.transform().SetLocalPosition(camera->ScreenToWorldPoint({sx, sy, 10}));
  };
  placeAt(900, 100);  // below the diagonal (screen y < x)
  app.Frame(1.0f / 60);
  app.Frame(1.0f / 60);
  EXPECT_EQ(c.color().a, 0);
  EXPECT_FALSE(c.started);
  EXPECT_EQ(c.travelled, 0) << "it keeps its place";
  placeAt(100, 900);
  app.Frame(1.0f / 60);
  EXPECT_TRUE(c.started);
  EXPECT_GT(c.travelled, 0);
  EXPECT_GT(c.color().a, 0);

  // Inverted, the anti-diagonal decides: hidden where x < screen height - y.
  c.invertedBounds = true;
  // Here x is 100, which is less than the screen height minus 100 on any screen taller than 200.
  // The piece has already started, so this also shows that hiding it halts the travel where it is
  // and does not reset it.
  placeAt(100, 100);
  const float travelled = c.travelled;
  app.Frame(1.0f / 60);
  EXPECT_EQ(c.color().a, 0);
  EXPECT_EQ(c.travelled, travelled);
}

}  // namespace
}  // namespace kolvex::testing_presentation
