// The race camera through a whole race: the intro move timed to the countdown, the chase, a
// bumper blend asked for by a camera switch and back, the outro orbit settling into its spin, the
// results spin; its blend rules; and the graphics settings it applies and restores.

#include "vehicle/presentation/follow_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/execution_order.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/finish.h"
#include "race/race.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/camera_switch.h"
#include "vehicle/presentation/car_presentation.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/presentation_assets.h"
#include "vehicle/sensor.h"

namespace kolvex::testing_presentation {
namespace {

using engine::Vector3;

// Stands in for the finish-line braking of the race: once the race has ended the car brakes to
// a stop.
class BrakeAfterFinish : public engine::Component {
 public:
  engine::Ref<CarMovement> car;
  int executionOrder() const override { return execution_order::kPowerBoost; }
  void FixedUpdate() override {
    const RaceTimer* timer = RaceTimer::Latest();
    if (car && timer && timer->RaceEnded()) car->overrideBraking = 1.0f;
  }
};

Sensor& SensorAt(const char* name, float z) {
  engine::GameObject& o = engine::GameObject::Create(name);
  o.transform().SetPosition({0, 1, z});
  auto& s = o.AddComponent<Sensor>();
  s.width = 40;
  s.height = 6;
  s.depth = 0.1f;
  return s;
}

float HorizontalDistance(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return std::sqrt(d.x * d.x + d.z * d.z);
}

class FollowCameraTest : public PresentationTest {
 protected:
  static constexpr float kSwitchIn = 60, kSwitchOut = 130, kFinish = 230;

  FollowCameraTest() {
    testing_vehicle::FlatGround();
    StoredSettings::SetInt("fps", 60);
    StoredSettings::SetInt("resolution", 75);
    camera = &CreateRaceCamera(PresentationAssets::Current());
    bed().race().followCamera = camera;
    car = &bed().SpawnPlayer({0, 0.05f, 0});
    visuals = car->GetComponent<CarVisuals>();
    marker = &engine::GameObject::Create("Opponent").transform();
    marker->SetPosition({30, 0, kFinish + 40});
    bed().race().opponentTransform = *marker;
    for (auto [name, z, toBumper] : {std::tuple{"SwitchIn", kSwitchIn, true}, std::tuple{"SwitchOut", kSwitchOut, false}}) {
      Sensor& s = SensorAt(name, z);
      auto& sw = s.gameObject().AddComponent<CameraSwitch>();
      sw.sensor = s;
      sw.toBumper = toBumper;
    }
    Sensor& line = SensorAt("Finish", kFinish);
    line.gameObject().AddComponent<Finish>().sensor = line;
    engine::GameObject::Create("Brakes").AddComponent<BrakeAfterFinish>().car = car;
    bed().Frame();
  }

  // What the race controller does at every race set-up.
  void ResetRace() {
    bed().timer().Reset(camera->introDuration + 3);
    bed().race().OnReset.Raise();
  }
  float PoseError(const engine::Transform& t) const {
    return engine::Distance(camera->transform().position(), t.position());
  }
  float RotationError(const engine::Transform& t) const {
    return engine::Angle(camera->transform().rotation(), t.rotation());
  }
  void DriveToTheFinish() {
    ResetRace();
    bed().RunUntil([&] { return bed().timer().countdown - bed().dt() <= 0; }, 10);
    bed().Hold(true);
    ASSERT_TRUE(bed().RunUntil([&] { return bed().timer().RaceEnded(); }, 40)) << car->transform().position().z;
  }

  FollowCamera* camera = nullptr;
  CarMovement* car = nullptr;
  CarVisuals* visuals = nullptr;
  engine::Transform* marker = nullptr;
};

TEST_F(FollowCameraTest, ItFilmsAWholeRaceStageByStage) {
  // Applied when the camera was made: the stored 60 frames per second at three-quarter scale.
  EXPECT_EQ(engine::QualitySettings::renderPipeline()->name, "RaceThreeQuarters");
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(engine::QualitySettings::vSyncCount(), 0);
  EXPECT_EQ(engine::Screen::currentResolution().refreshRate, 60);
  EXPECT_TRUE(engine::Screen::fullScreen());
  EXPECT_GT(camera->introDuration, 2) << "the countdown (intro + 3 s) must step the lights from 5";

  // Inactive until the race is set up.
  camera->transform().SetPosition({7, 7, 7});
  bed().Frame();
  EXPECT_EQ(camera->stage(), FollowCamera::Stage::Inactive);
  EXPECT_EQ(camera->transform().position(), Vector3(7, 7, 7));

  // Intro: from the car's intro mount into the chase pose over introDuration, while the countdown
  // runs its lights from 5 down to 0.
  std::vector<int> steps;
  auto stepSub = bed().timer().OnCountdownStep.Subscribe([&](int n) { steps.push_back(n); });
  ResetRace();
  EXPECT_EQ(camera->targetCarMovement.get(), car);
  EXPECT_EQ(camera->targetCar.get(), visuals);
  EXPECT_LT(PoseError(*visuals->cameraPositionIntro), 1e-4f);
  const float introStart = engine::Time::timeSinceLevelLoad();
  float lastError = engine::kInfinity;
  int closer = 0, frames = 0;
  while (engine::Time::timeSinceLevelLoad() - introStart < camera->introDuration - 2 * bed().dt()) {
    bed().Frame();
    ASSERT_EQ(camera->stage(), FollowCamera::Stage::Intro);
    const float error = PoseError(*camera->followCameraTransform);
    closer += error < lastError;
    ++frames;
    lastError = error;
  }
  EXPECT_GT(closer, frames * 0.8) << "the intro closes in on the chase pose";
  EXPECT_LT(lastError, 0.5f);
  bed().Run(3 * bed().dt());
  EXPECT_EQ(camera->stage(), FollowCamera::Stage::Chase);
  EXPECT_LT(PoseError(*camera->followCameraTransform), 1e-4f);
  EXPECT_LT(RotationError(*camera->followCameraTransform), 1e-2f);

  // Drama rises over the last introDuration seconds of the countdown: full at the start signal.
  bed().RunUntil([&] { return bed().timer().countdown - bed().dt() <= 0; }, 10);
  const float expected = engine::Clamp01((camera->introDuration + bed().timer().currentTime) / camera->introDuration);
  EXPECT_NEAR(camera->drama, expected, 1 / camera->introDuration * bed().dt() + 1e-4f);
  bed().Hold(true);
  bed().Frame();
  EXPECT_EQ(steps, (std::vector<int>{5, 4, 3, 2, 1, 0}));

  // Chase: behind the car and above it, between the close and the far distances.
  bed().RunUntil([&] { return car->transform().position().z > kSwitchIn - 20; }, 20);
  {
    const Vector3 offset = car->transform().position() - camera->transform().position();
    EXPECT_GT(engine::Dot(offset, car->transform().forward()), 0);
    EXPECT_GT(camera->transform().position().y, car->transform().position().y + 1);
    const float d = HorizontalDistance(car->transform().position(), camera->transform().position());
    EXPECT_GE(d, camera->positionClose.x - 0.5f);
    EXPECT_LE(d, camera->positionFar.x + 0.5f);
  }

  // A switch asks for the bumper: the blend runs once, over transitionDuration, onto the mount.
  ASSERT_TRUE(bed().RunUntil([&] { return camera->targetFixedness == 1; }, 10));
  const float blendStart = camera->transitionStartTime;
  EXPECT_EQ(camera->currentTransitionDuration, camera->transitionDuration);
  bed().Run(camera->transitionDuration + 0.1f);
  EXPECT_EQ(camera->transitionStartTime, blendStart) << "repeats inside the sensor change nothing";
  EXPECT_FLOAT_EQ(camera->fixedness, 1);
  EXPECT_LT(PoseError(*visuals->cameraPosition), 1e-3f);
  EXPECT_LT(RotationError(*visuals->cameraPosition), 0.05f);

  // And back to the chase at the next switch, over the return duration.
  ASSERT_TRUE(bed().RunUntil([&] { return camera->targetFixedness == 0; }, 10));
  EXPECT_EQ(camera->currentTransitionDuration, camera->transitionReturnDuration);
  bed().Run(camera->transitionReturnDuration + 0.1f);
  EXPECT_FLOAT_EQ(camera->fixedness, 0);
  EXPECT_LT(PoseError(*camera->followCameraTransform), 1e-4f);

  // The finish: the outro orbit, blended onto its distance and height, turning the camera to the
  // far side of the car from the opponent, then a steady spin once everything has slowed down.
  ASSERT_TRUE(bed().RunUntil([&] { return bed().timer().RaceEnded(); }, 30));
  // The opponent had finished before: the orbit turns away from it (not from the finish line)
  // with its full damping.
  bed().timer().opponentInProgress = false;
  bed().Frame();
  EXPECT_EQ(camera->stage(), FollowCamera::Stage::Outro);
  EXPECT_FALSE(camera->outroPending);
  bed().Run(camera->outroTransitionDuration + 0.1f);
  const engine::Transform& pivot = *camera->pivot;
  EXPECT_NEAR(HorizontalDistance(camera->transform().position(), pivot.position()), camera->outroDistance, 1e-3f);
  EXPECT_NEAR(camera->transform().position().y - pivot.position().y, camera->outroHeight, 1e-3f);
  ASSERT_TRUE(bed().RunUntil([&] { return camera->stage() == FollowCamera::Stage::Spinning; }, 20));
  EXPECT_LT(std::fabs(car->speed), 1);
  EXPECT_LT(std::fabs(camera->spinSpeed), camera->outroMinAngleSpeed);
  const Vector3 away = engine::ProjectOnPlane(pivot.position() - marker->position(), engine::kUp);
  const Vector3 side = engine::ProjectOnPlane(camera->transform().position() - pivot.position(), engine::kUp);
  EXPECT_LT(engine::Angle(away, side), 10) << "the opponent is behind the car, seen from the camera";
  const float yaw = camera->orbitYaw;
  bed().Frame();
  EXPECT_NEAR(engine::DeltaAngle(yaw, camera->orbitYaw), camera->spinSpeed * bed().dt(), 1e-3f);
  EXPECT_NEAR(HorizontalDistance(camera->transform().position(), pivot.position()), camera->outroDistance, 1e-3f);

  // Once the duel has its result (in "Server" mode) the camera circles the car at its own pace.
  car->StopPhysics();  // as the race's outro does once the car stands
  bed().Frame();
  StoredSettings::SetGameMode("Server");
  DuelSession::Instance().duelResult = DuelResult{};
  const Vector3 before = camera->transform().position() - pivot.position();
  bed().Frame();
  EXPECT_EQ(camera->stage(), FollowCamera::Stage::ResultsSpin);
  const Vector3 after = camera->transform().position() - pivot.position();
  EXPECT_NEAR(engine::SignedAngle(before, after, engine::kUp), -camera->duelResultsAnimationSpeed * bed().dt(), 1e-2f);
  EXPECT_NEAR(engine::Magnitude(after), engine::Magnitude(before), 1e-3f);

  // The race scene closes: the showroom settings at a fixed 30 frames per second.
  engine::DestroyImmediate(camera->gameObject());
  EXPECT_EQ(engine::QualitySettings::renderPipeline()->name, "ShowroomThreeQuarters");
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
}

TEST_F(FollowCameraTest, AfterTheFinishADrawHoldsTheCameraAndASurrenderOrAWatchedReplayKeepsTheChase) {
  StoredSettings::SetGameMode("Local");  // no results spin
  DriveToTheFinish();
  bed().Run(0.5f);
  ASSERT_EQ(camera->stage(), FollowCamera::Stage::Outro);
  DuelSession::Instance().duelResult = DuelResult{0, 0, 0, 0, DuelOutcome::Draw};
  const Vector3 still = camera->transform().position();
  bed().Run(1.0f);
  EXPECT_EQ(camera->transform().position(), still);

  DuelSession::Instance().duelResult = DuelResult{0, 0, 0, 0, DuelOutcome::Surrendered};
  bed().Run(1.0f);
  EXPECT_EQ(camera->stage(), FollowCamera::Stage::Chase);
  EXPECT_LT(PoseError(*camera->followCameraTransform), 1e-4f);

  DuelSession::Instance().duelResult.reset();
  DuelSession::Instance().watchingReplay = true;
  bed().Frame();
  EXPECT_EQ(camera->stage(), FollowCamera::Stage::Chase);
}

TEST_F(FollowCameraTest, ABlendStartsOnceForRepeatedRequestsAndPicksItsDurationByDirection) {
  engine::Time::SetTimeScale(1);
  camera->Transition(1);
  const float started = camera->transitionStartTime;
  bed().Run(camera->transitionDuration * 0.5f);
  camera->Transition(1);
  EXPECT_EQ(camera->transitionStartTime, started);
  bed().Run(camera->transitionDuration * 0.6f);
  camera->Transition(1);
  EXPECT_GT(camera->transitionStartTime, started) << "after transitionDuration the request restarts";

  struct Case {
    float from, to, duration;
  };
  for (const Case c : {Case{0.4f, 0, camera->transitionReturnDuration}, Case{0.4f, 1, camera->transitionDuration},
                       Case{1, 0.4f, camera->transitionReturnDuration}}) {
    camera->fixedness = c.from;
    camera->targetFixedness = -1;
    camera->Transition(c.to);
    EXPECT_EQ(camera->currentTransitionDuration, c.duration) << c.from << " -> " << c.to;
    EXPECT_EQ(camera->transitionStartFixedness, c.from);
    EXPECT_EQ(camera->targetFixedness, c.to);
  }
}

TEST_F(FollowCameraTest, OnTheBumperTheUpVectorSnapsToTheLeanAndAtAStandstillTheViewEasesToTheNose) {
  ResetRace();
  bed().RunUntil([&] { return bed().timer().raceStarted; }, 10);
  bed().Run(camera->startKeepForwardTime + 0.2f);
  // A lean with the camera on its way to the bumper: the up vector is the leaned up at once.
  car->SetEnabled(false);
  car->lean = camera->maxLean;
  camera->Transition(1);
  bed().Frame();
  const engine::Transform& p = *camera->pivot;
  const Vector3 leaned = engine::SlerpUnclamped(p.up(), p.right(), camera->maxLeanDegrees / 90);
  EXPECT_LT(engine::Angle(camera->cameraUp, leaned), 1e-2f);

  // At a standstill the view direction eases from wherever it points toward the car's nose.
  camera->Transition(0);
  car->lean = 0;
  car->velocity = engine::kZero;
  camera->previousDirection = engine::Normalized(p.forward() + p.right());
  float angle = engine::Angle(camera->previousDirection, p.forward());
  for (int i = 0; i < 20; ++i) {
    bed().Frame();
    const float now = engine::Angle(camera->followDirection, p.forward());
    EXPECT_LT(now, angle);
    angle = now;
  }
  EXPECT_LT(angle, 30);
}

TEST(FollowCameraSettings, TheStoredResolutionPicksTheRenderScaleAndAnyOtherValueKeepsTheOneInUse) {
  kolvex_test::ScratchFolder folder;
  DataFolderScope data(folder.path());
  engine::Application app;
  StoredSettings::ResetCache();
  const RenderPipelineSettings& s = RenderPipelineSettings::Get();
  struct Case {
    int stored;
    std::string asset;
  };
  for (const Case& c : {Case{100, "RaceFull"}, Case{75, "RaceThreeQuarters"}, Case{50, "RaceHalf"},
                        Case{25, "RaceHalf"}, Case{60, "RaceHalf"}, Case{100, "RaceFull"}, Case{60, "RaceFull"}}) {
    StoredSettings::SetInt("resolution", c.stored);
    StoredSettings::SetInt("fps", 30);
    FollowCamera::ApplyRaceGraphicSettings(&s);
    EXPECT_EQ(engine::QualitySettings::renderPipeline()->name, c.asset) << c.stored;
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  }
  EXPECT_EQ(StoredSettings::GetInt("resolution", 0), 60);
  StoredSettings::SetInt("resolution", 50);
  FollowCamera::ApplyShowroomGraphicSettings(s);
  EXPECT_EQ(engine::QualitySettings::renderPipeline()->name, "ShowroomHalf");
}

}  // namespace
}  // namespace kolvex::testing_presentation
