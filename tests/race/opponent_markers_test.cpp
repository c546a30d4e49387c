// The opponent markers in a whole track scene: the edge arrow (where it stands and points for
// every angle, when it shows, its colour and text), the name tags over the opponent and the
// ghost (the rules that show them, their names, their plates, the player's own tag in the
// tutorial's first lesson) and the world label at the opponent's start before a Head race.
// The race camera's own motion is switched off where a test places the camera itself, and game
// time is frozen where the cars must stand still while the race runs.

#include "race/screens/opponent_markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "core/format.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/replay_recorder.h"
#include "race/screens/invisible_text.h"
#include "race/screens/opponent_indicator.h"
#include "race/screens/opponent_name.h"
#include "race/tutorial_controller.h"
#include "tests/race/support/race_scene_fixture.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/follow_camera.h"

namespace kolvex::testing_race {
namespace {

using engine::GameObject;
using engine::Vector3;

// ------------------------------------------------------------------------------ the angle table

struct AngleCase {
  float angle;
  float x, y, textY, rotation;
  const char* where;
};

TEST(OpponentIndicatorEdgeTest, EveryAngleHasItsEdgePlaceAndTurn) {
  const AngleCase cases[] = {
      {0, 0.5f, 0, -85, -180, "straight behind: bottom centre, pointing down"},
      {180, 0.5f, 1, -85, 0, "straight ahead: top centre, pointing up"},
      {-180, 0.5f, 1, -85, 0, "straight ahead the other way round"},
      {-85, 1, 40.0f / 90.0f, -105, -95, "behind on the right: right edge, low"},
      {-90, 1, 0.5f, -105, -90, "right: right edge, middle"},
      {90, 0, 0.5f, -105, 90, "left: left edge, middle"},
      {45, 0, 0, -85, 135, "the bottom row's last angle: bottom left corner"},
      {-45, 1, 0, -105, -135, "the right side's first angle: bottom right corner"},
      {135, 0, 1, -105, 45, "the left side's last angle: top left corner"},
      {-135, 1, 1, -85, -45, "the top's right half ends at the top right corner"},
      {150, 1.0f / 6.0f, 1, -85, 30, "ahead on the left: top edge, left of centre"},
      {-150, 0.5f + 0.5f * 30.0f / 45.0f, 1, -85, -30,
       "ahead on the right: top edge, right of centre"},
      {10, 35.0f / 90.0f, 0, -85, 170, "behind, a little left: bottom edge, left of centre"},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.where);
    const OpponentIndicator::EdgePlacement place = OpponentIndicator::PlaceOnEdge(c.angle);
    EXPECT_NEAR(place.x, c.x, 1e-5f);
    EXPECT_NEAR(place.y, c.y, 1e-5f);
    EXPECT_FLOAT_EQ(place.textY, c.textY);
    EXPECT_NEAR(OpponentIndicator::ArrowRotation(c.angle), c.rotation, 1e-4f);
  }
}

TEST(OpponentIndicatorEdgeTest, TheTurnStaysWithinAHalfTurnEitherWay) {
  for (float angle = -180; angle <= 180; angle += 7.5f) {
    const float r = OpponentIndicator::ArrowRotation(angle);
    EXPECT_GE(r, -180.0f) << angle;
    EXPECT_LT(r, 180.0f) << angle;
    EXPECT_NEAR(std::remainder(r - (180 - angle), 360.0f), 0.0f, 1e-3f) << angle;
  }
}

// ------------------------------------------------------------------------------ in the scene

class OpponentMarkersTest : public RaceSceneFixture {
 protected:
  void SetUp() override {
    RaceSceneFixture::SetUp();
    extensions_.push_back(AddOpponentMarkersToTracks());
  }
  void TearDown() override {
    engine::Time::SetTimeScale(1);
    RaceSceneFixture::TearDown();
  }

  // A Server duel against "Rival": Head run in the left lane, Tail run in the right.
  static void ServerDuel(bool playerLeads, float time = 12.0f) {
    DuelSession& duel = DuelSession::Instance();
    duel.playerLeads = duel.playerLeadsFirst = playerLeads;
    duel.SetOpponentLeadReplayDto(ToDto(StraightRun(-3, 10, 230, time, true, {4, 8}), true));
    duel.SetOpponentTailReplayDto(ToDto(StraightRun(3, 10, 230, time, true, {4, 8}), false));
    auto opponent = std::make_shared<OpponentDto>();
    opponent->set_playername("Rival");
    duel.opponent = opponent;
  }

  static OpponentIndicator& Indicator() {
    return *GameObject::Find("OpponentMarkers/IndicatorArea/OpponentIndicator")
                ->GetComponent<OpponentIndicator>();
  }
  static OpponentName& Tag(const char* holder = "OpponentName") {
    return *GameObject::Find(std::string("OpponentMarkers/") + holder)
                ->GetComponent<OpponentName>();
  }
  // Through the tag, which may have switched the label's object off.
  static InvisibleText& Label() { return *Tag().textInvisible->GetComponent<InvisibleText>(); }
  static bool ArrowShown() { return Indicator().arrow->isActiveAndEnabled(); }

  engine::Camera& Camera() {
    return *GameObject::Find("RaceCamera")->GetComponent<engine::Camera>();
  }

  // The race camera held still at `at`, looking at `target`.
  void HoldCamera(const Vector3& at, const Vector3& target) {
    race().followCamera->SetEnabled(false);
    Camera().transform().SetPositionAndRotation(at, engine::LookRotation(target - at));
  }

  // Runs the race from its start until the opponent is `metres` down the track, then freezes
  // game time so the cars stand while the race runs on.
  void RunAndFreeze(float metres) {
    ASSERT_TRUE(RunUntil([&] { return timer().raceStarted; }, 10));
    ASSERT_TRUE(race().opponentCar);
    ASSERT_TRUE(
        RunUntil([&] { return race().opponentCar->transform().position().z > 10 + metres; }, 12));
    engine::Time::SetTimeScale(0);
  }
};

TEST_F(OpponentMarkersTest, TheMarkersStandInEveryTrackScene) {
  LoadFlat("Server");
  EXPECT_NE(GameObject::Find("OpponentMarkers/IndicatorArea/OpponentIndicator/DistanceText"),
            nullptr);
  EXPECT_EQ(&Indicator().camera.get()->gameObject(), GameObject::Find("RaceCamera"));
  EXPECT_FALSE(Tag().isGhost);
  EXPECT_TRUE(Tag("GhostName").isGhost);
  EXPECT_EQ(Tag().textInvisible.get(), GameObject::Find("InvisibleText"));
  EXPECT_EQ(Tag("GhostName").textInvisible.get(), nullptr)
      << "the ghost's tag leaves the label alone";
  EXPECT_FLOAT_EQ(Indicator().parentRect.width, 1920 - 140);
}

TEST_F(OpponentMarkersTest, TheArrowShowsOnlyWhileTheRaceRunsAndTheOpponentIsOffScreen) {
  ServerDuel(/*playerLeads=*/false);
  LoadFlat("Server");
  Frame();  // the set-up
  OpponentIndicator& indicator = Indicator();
  EXPECT_TRUE(indicator.indicatorEnabled) << "the player chases as Tail";
  Frame();
  EXPECT_FALSE(ArrowShown()) << "not before the start";

  RunAndFreeze(80);
  const Vector3 opponent = race().opponentCar->transform().position();
  const Vector3 player = race().car->transform().position();

  // The camera in the opponent's lane, looking back down the track: the opponent is straight
  // behind it.
  HoldCamera({opponent.x, 2, opponent.z - 30}, {opponent.x, 2, opponent.z - 60});
  Frame();
  ASSERT_TRUE(ArrowShown());
  engine::RectTransform& rt = *indicator.indicatorRect;
  EXPECT_NEAR(rt.anchoredPosition().x, 0.5f * indicator.parentRect.width, 0.5f);
  EXPECT_NEAR(rt.anchoredPosition().y, 0, 0.5f);
  EXPECT_NEAR(std::remainder(rt.localEulerAngles().z - 180, 360.0f), 0, 0.1f) << "pointing down";
  engine::RectTransform& text = *indicator.distanceText->rectTransform();
  EXPECT_FLOAT_EQ(text.anchoredPosition().y, -85);
  EXPECT_NEAR(std::remainder(text.eulerAngles().z, 360.0f), 0, 0.1f) << "the text stays upright";
  const int metres = static_cast<int>(glm::distance(opponent, player));
  EXPECT_EQ(indicator.distanceText->text(), Format("Rival\n{0}m", metres));
  EXPECT_EQ(indicator.arrow->color(), indicator.colorCold) << "80 m away: beyond the far distance";

  // Looking across the track toward -x, the opponent ahead lies on the camera's right.
  HoldCamera({opponent.x, 2, opponent.z - 30}, {opponent.x - 30, 2, opponent.z - 30});
  Frame();
  ASSERT_TRUE(ArrowShown());
  EXPECT_NEAR(rt.anchoredPosition().x, indicator.parentRect.width, 0.5f);
  EXPECT_NEAR(rt.anchoredPosition().y, 0.5f * indicator.parentRect.height, 0.5f);
  EXPECT_FLOAT_EQ(text.anchoredPosition().y, -105);

  // Looking at it: no arrow.
  HoldCamera({opponent.x, 2, opponent.z - 30}, opponent);
  Frame();
  EXPECT_FALSE(ArrowShown());
  EXPECT_FALSE(indicator.distanceText->isActiveAndEnabled());
}

TEST_F(OpponentMarkersTest, TheArrowWarmsWithTheFourthPowerOfHowNearTheOpponentIs) {
  ServerDuel(false);
  LoadFlat("Server");
  Frame();
  RunAndFreeze(40);
  const Vector3 opponent = race().opponentCar->transform().position();
  const Vector3 player = race().car->transform().position();
  const float ground = glm::length(glm::vec2(opponent.x - player.x, opponent.z - player.z));
  // Half-way between the far distance (no warmth) and the near one (all of it).
  GameplaySettings s = *race().settings;
  s.opponentIndicatorMinDistance = 0;
  s.opponentIndicatorMaxDistance = 2 * ground;
  Indicator().settings = std::make_shared<const GameplaySettings>(s);
  HoldCamera({opponent.x, 2, opponent.z - 30}, {opponent.x, 2, opponent.z - 60});
  Frame();
  ASSERT_TRUE(ArrowShown());
  const engine::Color expected = engine::Lerp(Indicator().colorCold, Indicator().colorHot, 0.0625f);
  const engine::Color got = Indicator().arrow->color();
  EXPECT_NEAR(got.r, expected.r, 1e-3f);
  EXPECT_NEAR(got.g, expected.g, 1e-3f);
  EXPECT_NEAR(got.b, expected.b, 1e-3f);
}

TEST_F(OpponentMarkersTest, LeadingAServerRaceTheArrowStaysOff) {
  ServerDuel(/*playerLeads=*/true);
  LoadFlat("Server");
  Frame();
  EXPECT_FALSE(Indicator().indicatorEnabled);
  RunAndFreeze(30);
  const Vector3 opponent = race().opponentCar->transform().position();
  HoldCamera({opponent.x, 2, opponent.z - 30}, {opponent.x, 2, opponent.z - 60});
  Frame();
  EXPECT_FALSE(ArrowShown());
}

TEST_F(OpponentMarkersTest, WithoutAnOpponentCarThereIsNoArrow) {
  // A Tail race whose opponent run cannot be played: raced without the opponent's car.
  ServerDuel(/*playerLeads=*/false);
  DuelSession::Instance().SetOpponentLeadReplayDto(std::make_shared<ReplayDto>());
  LoadFlat("Server");
  Frame();
  ASSERT_FALSE(race().opponentCar);
  EXPECT_FALSE(ArrowShown());
  ASSERT_TRUE(RunUntil([&] { return timer().inProgress; }, 10));
  Frame();
  EXPECT_FALSE(ArrowShown());
  EXPECT_FALSE(Indicator().distanceText->isActiveAndEnabled());
}

TEST_F(OpponentMarkersTest, LocalModePointsToTheStoredBestRunAsThePersonalBest) {
  StoredSettings::SetLead(false);
  LoadFlat("Local");
  Frame();
  EXPECT_FALSE(Indicator().indicatorEnabled) << "no stored run: no opponent car";
  // A stored best run of the track, raced from the Head start.
  Replay best = StraightRun(-3, 10, 230, 12, true, {4, 8});
  best.trackName = "000";
  {
    std::ofstream out(ReplayRecorder::replayFolder / best.GetFileName(), std::ios::binary);
    best.Write(out);
  }
  race().Reset();
  ASSERT_TRUE(race().opponentCar);
  EXPECT_TRUE(Indicator().indicatorEnabled);
  RunAndFreeze(50);
  const Vector3 opponent = race().opponentCar->transform().position();
  HoldCamera({opponent.x, 2, opponent.z - 30}, {opponent.x, 2, opponent.z - 60});
  Frame();
  ASSERT_TRUE(ArrowShown());
  EXPECT_EQ(Indicator().distanceText->text().rfind("Personal Best\n", 0), 0u)
      << Indicator().distanceText->text();
}

// ------------------------------------------------------------------------------ name tags

// A Tail race before its start, the camera held above the start looking at the opponent's car
// (the Head start, left lane) from the side, so nothing stands between.
class OpponentNameTest : public OpponentMarkersTest {
 protected:
  // `inScene` runs once the scene is loaded, before its first frame.
  void SetUpRace(const std::function<void()>& inScene = {}) {
    ServerDuel(/*playerLeads=*/false);
    LoadFlat("Server");
    if (inScene) inScene();
    Frame();
    ASSERT_TRUE(race().opponentCar);
    HoldOnOpponent();
    // The cars settle on their starts; the physics queries see them there from the next step.
    Run(0.1f);
  }
  void HoldOnOpponent() {
    const Vector3 opponent = race().opponentCar->transform().position();
    HoldCamera({opponent.x - 12, 3, opponent.z}, opponent);
  }
  // A copy of the tag's tuning with changes.
  void Tune(OpponentName& tag, const std::function<void(GameplaySettings&)>& change) {
    GameplaySettings s = *tag.settings;
    change(s);
    tag.settings = std::make_shared<const GameplaySettings>(s);
  }
  static bool Shown(OpponentName& tag) { return tag.panelBottom->activeInHierarchy(); }
};

TEST_F(OpponentNameTest, TheTagShowsOverTheOpponentBeforeTheStartAndFollowsIt) {
  SetUpRace();
  OpponentName& tag = Tag();
  ASSERT_TRUE(tag.hasTarget);
  EXPECT_EQ(tag.nameAnchor.get(), &race().opponentCar->transform());
  EXPECT_EQ(tag.textOpponentName->text(), "Rival");
  ASSERT_TRUE(Shown(tag));
  EXPECT_TRUE(tag.panelTop->activeInHierarchy());
  // At the top of the car's body on screen, in canvas units.
  const CarVisuals& car = *race().opponentCarVisuals;
  const Vector3 at = car.transform().position();
  const Vector3 screen =
      Camera().WorldToScreenPoint({at.x, car.meshRenderer->bounds().max.y, at.z});
  const float scale = tag.canvas->scaleFactor();
  EXPECT_NEAR(tag.panel->anchoredPosition().x, screen.x / scale, 0.01f);
  EXPECT_NEAR(tag.panel->anchoredPosition().y, screen.y / scale, 0.01f);
  // The top of the body's box (CarVisuals.json: centre 0.095 m, 0.99 m high).
  EXPECT_NEAR(car.meshRenderer->bounds().max.y, car.meshRenderer->transform().position().y + 0.59f,
              1e-4f);

  ASSERT_TRUE(RunUntil([&] { return timer().raceStarted; }, 10));
  Frame();
  EXPECT_FALSE(Shown(tag)) << "no tag once the race has started";
  EXPECT_FALSE(tag.panelTop->activeInHierarchy());
}

TEST_F(OpponentNameTest, EachRuleCanHideTheTag) {
  SetUpRace();
  OpponentName& tag = Tag();
  ASSERT_TRUE(Shown(tag));

  // Too near, then too far (the cars stand 6 m apart).
  Tune(tag, [](GameplaySettings& s) { s.opponentNameDistanceMin = 7; });
  Frame();
  EXPECT_FALSE(Shown(tag)) << "nearer than the least distance";
  Tune(tag, [](GameplaySettings& s) {
    s.opponentNameDistanceMin = 3;
    s.opponentNameDistanceMax = 5;
  });
  Frame();
  EXPECT_FALSE(Shown(tag)) << "farther than the greatest distance";
  Tune(tag, [](GameplaySettings& s) { s.opponentNameDistanceMax = 120; });
  Frame();
  EXPECT_TRUE(Shown(tag));

  // Faded out.
  race().opponentCarVisuals->SetAlpha(0);
  tag.LateUpdate();
  EXPECT_FALSE(Shown(tag)) << "a car faded out";
  Frame();

  // Off screen: the camera turned away.
  const Vector3 opponent = race().opponentCar->transform().position();
  HoldCamera({opponent.x - 12, 3, opponent.z}, {opponent.x - 24, 3, opponent.z});
  Frame();
  EXPECT_FALSE(Shown(tag)) << "off screen";
  HoldOnOpponent();
  Frame();

  // Out of sight: a wall between the camera and the car.
  GameObject& wall = GameObject::Create("Wall");
  wall.transform().SetPosition({opponent.x - 6, 2, opponent.z});
  wall.AddComponent<engine::BoxCollider>().SetSize({1, 6, 8});
  engine::Physics::SyncTransforms();
  Frame();
  EXPECT_FALSE(Shown(tag)) << "behind a wall";
  engine::Destroy(wall);
  Frame();
  Frame();

  // The opponent's run has ended.
  tag.HandleOpponentRaceEnd();
  Frame();
  EXPECT_FALSE(Shown(tag)) << "no longer racing";
}

TEST_F(OpponentNameTest, WatchingAReplayTheTagShowsOnlyWhileTheOpponentIsNotWatched) {
  SetUpRace();
  OpponentName& tag = Tag();
  // Whatever was hidden a moment ago, a frame with every rule met shows the tag.
  Frame();
  EXPECT_TRUE(Shown(tag));
  EXPECT_TRUE(tag.opponentRacing);
  // Watching a replay: only while the opponent's car is not the one watched.
  DuelSession::Instance().watchingReplay = true;
  DuelSession::Instance().watchingOpponent = true;
  Frame();
  EXPECT_FALSE(Shown(tag));
  DuelSession::Instance().watchingOpponent = false;
  Frame();
  EXPECT_TRUE(Shown(tag));
  DuelSession::Instance().watchingReplay = false;
}

TEST_F(OpponentNameTest, TheControlsLessonHidesTheTagAndTheFirstLessonShowsThePlayers) {
  auto user = std::make_shared<UserDto>();
  user->set_displayname("Ace");
  DuelSession::Instance().SetUser(user);
  SetUpRace([] { GameObject::Create("Tutorial").AddComponent<TutorialController>(); });
  OpponentName& tag = Tag();
  TutorialController& tutorial = *TutorialController::Latest();
  EXPECT_EQ(tag.textPlayerName->text(), "Ace");

  // The first lesson: the player's tag over the player's car.
  tutorial.phase = TutorialStep::FirstInstruction;
  const Vector3 opponent = race().opponentCar->transform().position();
  HoldCamera({0, 4, opponent.z - 14}, {0, 1, opponent.z});
  Frame();
  ASSERT_TRUE(tag.panelPlayer->gameObject().activeInHierarchy());
  const CarVisuals& own = *race().playerCarVisuals;
  const Vector3 at = own.transform().position();
  const Vector3 screen =
      Camera().WorldToScreenPoint({at.x, own.meshRenderer->bounds().max.y, at.z});
  EXPECT_NEAR(tag.panelPlayer->anchoredPosition().x, screen.x / tag.canvas->scaleFactor(), 0.01f);

  tutorial.phase = TutorialStep::Controls;
  HoldOnOpponent();
  Frame();
  EXPECT_FALSE(tag.panelPlayer->gameObject().activeInHierarchy()) << "only in the first lesson";
  EXPECT_FALSE(Shown(tag)) << "no tag while the controls are shown";
  tutorial.phase = TutorialStep::PerfectStart;
  Frame();
  EXPECT_TRUE(Shown(tag));

  // A player who has done the tutorial never sees the own tag.
  user->set_basictutorialdone(true);
  tutorial.phase = TutorialStep::FirstInstruction;
  Frame();
  EXPECT_FALSE(tag.panelPlayer->gameObject().activeInHierarchy());
}

TEST_F(OpponentNameTest, ThePlateIsAsWideAsThePictureAndTheName) {
  SetUpRace();
  OpponentName& tag = Tag();
  const float profile = tag.imageProfile->rect().width;
  const float name = tag.textOpponentName->preferredWidth();
  ASSERT_GT(name, 0);
  const engine::RectTransform& plate = *engine::RectTransform::Of(*tag.panelBottom);
  EXPECT_FLOAT_EQ(plate.rect().width, profile + name);
  EXPECT_FLOAT_EQ(tag.imageLeftLine->offsetMax().x, -((profile + name) / 2 - 15));
  EXPECT_FLOAT_EQ(tag.imageRightLine->offsetMin().x, (profile + name) / 2 - 15);
  EXPECT_TRUE(tag.layoutDone);

  // The next race lays the plate out again, for the name it then shows.
  DuelSession::Instance().opponent = nullptr;
  StoredSettings::SetGameMode("Local");
  tag.HandleRaceReset();
  EXPECT_FALSE(tag.layoutDone);
  EXPECT_EQ(tag.textOpponentName->text(), "Personal Best");
  tag.LayoutPanels();
  EXPECT_FLOAT_EQ(plate.rect().width, profile + tag.textOpponentName->preferredWidth());
  EXPECT_GT(plate.rect().width, profile + name);
}

TEST_F(OpponentNameTest, TheGhostsTagReadsPersonalBestAndNeedsTheServerGhost) {
  ServerDuel(false);
  auto best = ToDto(StraightRun(3, 10, 230, 11, true, {4, 8}), true);
  DuelSession::Instance().SetPersonalBestReplayDto(best);
  LoadFlat("Server");
  Frame();
  ASSERT_TRUE(race().ghostCar);
  OpponentName& ghost = Tag("GhostName");
  EXPECT_EQ(ghost.nameAnchor.get(), &race().ghostCar->transform());
  EXPECT_EQ(ghost.textOpponentName->text(), "Personal Best");
  EXPECT_TRUE(ghost.gameObject().activeSelf());
}

TEST_F(OpponentNameTest, TagsSwitchedOffInTheSettingsStayOff) {
  ServerDuel(false);
  LoadFlat("Server");
  // Before the tags' first frame.
  OpponentName& ghost = Tag("GhostName");
  GameplaySettings s = *ghost.settings;
  s.enableGhostForServer = false;
  ghost.settings = std::make_shared<const GameplaySettings>(s);
  Frame();
  EXPECT_FALSE(ghost.gameObject().activeSelf()) << "no ghost tag without the Server ghost";
  EXPECT_TRUE(Tag().gameObject().activeSelf());
}

// ------------------------------------------------------------------------------ the world label

TEST_F(OpponentMarkersTest, TheLabelStandsAtTheHiddenOpponentsStartFacingTheCameraAndFadesWithIt) {
  ServerDuel(/*playerLeads=*/true);
  LoadFlat("Server");
  Frame();
  InvisibleText& label = Label();
  ASSERT_TRUE(race().opponentCar);
  ASSERT_TRUE(label.text->gameObject().activeInHierarchy());
  EXPECT_EQ(label.text->position(), race().opponentCar->transform().position() + label.offset);
  EXPECT_EQ(label.text->gameObject().GetComponent<engine::Canvas>()->renderMode(),
            engine::RenderMode::WorldSpace);
  // Facing the camera wherever it goes.
  HoldCamera({10, 5, -5}, {3, 1, 10});
  race().opponentCarVisuals->SetAlpha(0.5f);
  Frame();
  const engine::Quaternion facing = Camera().transform().rotation();
  EXPECT_NEAR(std::abs(glm::dot(label.text->rotation(), facing)), 1.0f, 1e-5f);
  // The opponent's alpha, as it stepped in this frame.
  EXPECT_NEAR(label.textMesh->color().a, label.baseColor.a * race().opponentCarVisuals->alpha(),
              1e-6f);
  EXPECT_LT(label.textMesh->color().a, 0.51f);

  ASSERT_TRUE(RunUntil([&] { return timer().raceStarted; }, 10));
  EXPECT_FALSE(label.text->gameObject().activeInHierarchy()) << "gone at the start";
}

struct LabelCase {
  const char* what;
  const char* mode;
  bool playerLeads;
  bool watching;
  bool tutorial;
};

TEST_F(OpponentMarkersTest, NoLabelUnlessTheServerPlayerLeadsARaceOfTheirOwn) {
  const LabelCase cases[] = {
      {"chasing as Tail", "Server", false, false, false},
      {"watching a replay", "Server", true, true, false},
      {"the tutorial duel", "Server", true, false, true},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.what);
    ServerDuel(c.playerLeads);
    DuelSession::Instance().watchingReplay = c.watching;
    if (c.tutorial) {
      auto user = std::make_shared<UserDto>();
      DuelSession::Instance().SetUser(user);
    }
    LoadFlat(c.mode);
    Frame();
    EXPECT_FALSE(Label().text->gameObject().activeInHierarchy());
    DuelSession::Instance().watchingReplay = false;
    DuelSession::Instance().SetUser(nullptr);
  }
  // "Local" mode, with a stored run raced from the Head start.
  StoredSettings::SetLead(true);
  LoadFlat("Local");
  Frame();
  EXPECT_FALSE(Label().text->gameObject().activeInHierarchy());
}

}  // namespace
}  // namespace kolvex::testing_race
