// What the car factory and the track scenes get from the presentation: the car's look, sound and
// effect parts wired to the car, the race camera, skid-mark holders and camera switches of a
// track scene, and the data they are made from.

#include "vehicle/presentation/car_presentation.h"

#include <gtest/gtest.h>

#include "engine/audio/engine_sound.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/tire_marks.h"
#include "engine/transform.h"
#include "race/track_scene.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/camera_switch.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_visual_effects.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/exhaust_fires.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/presentation_assets.h"
#include "vehicle/presentation/tire_particles_shuriken.h"
#include "vehicle/sensor.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_presentation {
namespace {

using CarPresentationTest = PresentationTest;

// Nearly every reference is compared with an object reached from this same car, so a part wired to
// some other car fails here even though it is not null. Checks whose result is dereferenced next
// are ASSERTs, because going on with a null pointer would crash the whole test run.
TEST_F(CarPresentationTest, TheFactorysCarCarriesItsLookSoundAndEffectsWiredToItself) {
  testing_vehicle::FlatGround();
  CarMovement& car = bed().Spawn({0, 0.6f, 0}, 90, "Car");
  bed().Frame();
  CarVisuals* visuals = car.GetComponent<CarVisuals>();
  ASSERT_NE(visuals, nullptr);
  // One list holds the camera mounts, the body, the wheel root and the flames root, so a newly
  // added mount only has to be listed here to get both checks.
  for (auto* mount : {visuals->cameraPosition.get(), visuals->cameraPositionIntro.get(),
                      visuals->cameraPositionOutro.get(), visuals->cameraPositionOverview.get(),
                      visuals->cameraPosition3rdPerson.get(), visuals->bodyRenderer.get(),
                      visuals->wheelRenderersRoot.get(), visuals->exhaustFires.get()}) {
    ASSERT_NE(mount, nullptr);
    EXPECT_TRUE(mount->IsChildOf(car.transform()));
  }
  // CarVisuals follows this collider with the visible body, so it must be the very object that
  // CarMovement holds.
  EXPECT_EQ(visuals->bodyCollider.get(), car.bodyCollider.get());
  // Fading moves materials from the opaque shader to the transparent one, so the two must be
  // different objects. The properties that alpha is written to must also be declared by the
  // shaders that receive them.
  EXPECT_NE(visuals->opaqueShader, visuals->transparentShader);
  EXPECT_TRUE(visuals->opaqueShader->Declares(CarVisuals::BaseColor));
  EXPECT_TRUE(visuals->ghostShader->Declares(CarVisuals::GhostAlphaProperty));

  // The wheels moved under "Wheels" and still stand on their colliders.
  for (size_t i = 0; i < 4; ++i) {
    Wheel& w = *car.wheels[i];
    EXPECT_EQ(w.transform().parent(), visuals->wheelRenderersRoot.get());
    EXPECT_NE(w.transform().Find("TireParticles")->gameObject().GetComponent<TireParticlesShuriken>(), nullptr);
  }
  // A second of simulation lets the car drop from its spawn height before the wheels are compared.
  // Only x and z are checked, so a wheel may sit higher or lower than its collider's origin
  // without failing.
  bed().Run(1.0f);
  for (size_t i = 0; i < 4; ++i) {
    const engine::Vector3 collider = car.wheels[i]->collider->transform().position();
    EXPECT_LT(std::fabs(car.wheels[i]->transform().position().x - collider.x), 0.05f);
    EXPECT_LT(std::fabs(car.wheels[i]->transform().position().z - collider.z), 0.05f);
  }

  CarAudio* audio = car.GetComponent<CarAudio>();
  ASSERT_NE(audio, nullptr);
  // The number of sound parts is pinned, so adding or removing one in CarAudio means changing this
  // count too.
  EXPECT_EQ(audio->Parts().size(), 7u);
  EXPECT_EQ(audio->carVisuals.get(), visuals);
  EXPECT_NE(car.transform().Find("Audio/EngineSound")->gameObject().GetComponent<engine::EngineSound>(), nullptr);
  std::vector<ExhaustFires*> flames;
  car.gameObject().GetComponentsInChildren<ExhaustFires>(flames, true);
  // Asserting the count first keeps the loop below from passing merely because it found no flames.
  ASSERT_EQ(flames.size(), 2u);
  for (ExhaustFires* f : flames) EXPECT_EQ(f->gearbox.get(), car.gearbox.get());
}

TEST_F(CarPresentationTest, TheDataLoadsCompleteAndABadMaterialNameIsRefusedWithAWarning) {
  PresentationAssets& a = PresentationAssets::Current();
  for (const std::string& name : a.visuals.bodyMaterials) EXPECT_NE(a.Material(name), nullptr) << name;
  for (const std::string& name : a.visuals.wheelMaterials) EXPECT_NE(a.Material(name), nullptr) << name;
  // Every skin's materials load by their keys.
  int loaded = 0;
  // The success callback counts into a local by reference, so the test has to stay in this scope
  // until the callbacks have run. The failure callback holds its own copy of the skin's name and
  // can report it at any later time.
  for (const auto& skin : a.skins->skins) {
    skin->LoadMaterials([&loaded] { ++loaded; }, [name = skin->skinName] { ADD_FAILURE() << name; });
  }
  // Loads may finish some frames after they are asked for. The cap of 20 frames turns a load that
  // never reports into a failed count instead of an endless loop.
  for (int i = 0; i < 20 && loaded < static_cast<int>(a.skins->skins.size()); ++i) bed().Frame();
  EXPECT_EQ(loaded, static_cast<int>(a.skins->skins.size()));
  for (const auto& skin : a.skins->skins) {
    for (const SkinComponent& c : skin->skinComponents) {
      EXPECT_NE(c.originalMaterial, nullptr) << skin->skinName;
      EXPECT_NE(c.lowResSkinMaterial, nullptr) << skin->skinName;
      EXPECT_NE(c.highResSkinMaterial, nullptr) << skin->skinName;
    }
    // Released only after the three material pointers of each component were read, as the
    // counterpart of LoadMaterials above.
    skin->ReleaseMaterials();
  }
  EXPECT_EQ(a.Material("CarPaint"), a.Material("CarPaint")) << "one shared asset per name";
  for (const auto* list : {&a.audio.exhaustSingle, &a.audio.exhaustMultiple, &a.audio.hitObstacle, &a.audio.hitGround}) {
    for (const std::string& clip : *list) EXPECT_NE(a.Clip(clip), nullptr) << clip;
  }
  EXPECT_TRUE(a.ClipLoops(a.audio.skid.clip));
  EXPECT_GT(a.Clip(a.audio.exhaustSingle.front())->length(), 0);

  // The capture starts after the good lookups, so the warning found below comes from the refused
  // names.
  engine::LogCapture log;
  // A name that contains a path gives null just like an unknown one. The warning text is checked
  // only for the unknown name.
  EXPECT_EQ(a.Material("../tuning/CarVisuals"), nullptr);
  EXPECT_EQ(a.Material("NoSuchMaterial"), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Material NoSuchMaterial not loaded"));
  EXPECT_EQ(a.Clip("NoSuchClip"), nullptr);
}

TEST_F(CarPresentationTest, EveryTrackSceneGetsItsRaceCameraSkidMarkHoldersAndCameraSwitches) {
  // The registration must come before BuildTrackScene for the presentation objects to be added to
  // the scene. The id is kept to take the extension out again straight after the build, so that
  // scenes built later do not get it from here.
  const int id = RegisterTrackPresentation();
  std::string error;
  const std::optional<TrackData> track =
      LoadTrackFile(std::filesystem::path(KOLVEX_RESOURCE_DIR) / "tracks" / "001_Canyon.json", &error);
  ASSERT_TRUE(track) << error;
  // Without at least one switch in the track data, the loop at the end would check nothing.
  ASSERT_FALSE(track->cameraSwitches.empty());
  const TrackSceneObjects objects = BuildTrackScene(*track);
  RemoveTrackSceneExtension(id);
  bed().Frame();

  engine::GameObject* cameraObject = engine::GameObject::Find("RaceCamera");
  ASSERT_NE(cameraObject, nullptr);
  EXPECT_EQ(engine::Camera::main(), cameraObject->GetComponent<engine::Camera>());
  FollowCamera* camera = cameraObject->GetComponent<FollowCamera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->introDuration, 2.5f);
  EXPECT_NE(camera->settings, nullptr);
  EXPECT_NE(camera->followCameraTransform.get(), nullptr);

  for (const char* holder : {"CarVisualEffects", "OpponentCarVisualEffects"}) {
    engine::GameObject* o = engine::GameObject::Find(holder);
    ASSERT_NE(o, nullptr) << holder;
    CarVisualEffects* fx = o->GetComponent<CarVisualEffects>();
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(fx->skidMarksRenderer.get(), nullptr);
    EXPECT_NE(fx->offroadTrailsRenderer.get(), nullptr);
    // Compared by pointer, so a separate material with the same name or values would not do.
    EXPECT_EQ(fx->asphalt, engine::PhysicMaterial::Named("Asphalt"));
  }

  // Built switches are matched to the track data by index, so both lists must have the same length
  // and order.
  ASSERT_EQ(objects.cameraSwitches.size(), track->cameraSwitches.size());
  for (size_t i = 0; i < objects.cameraSwitches.size(); ++i) {
    engine::GameObject& o = *objects.cameraSwitches[i];
    CameraSwitch* sw = o.GetComponent<CameraSwitch>();
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->toBumper, track->cameraSwitches[i].toBumper);
    ASSERT_EQ(sw->sensor.get(), o.GetComponent<Sensor>());
    // The sensor's width comes from the x size and its depth from the z size; the y size is not
    // checked.
    EXPECT_EQ(sw->sensor->width, track->cameraSwitches[i].sensor.size.x);
    EXPECT_EQ(sw->sensor->depth, track->cameraSwitches[i].sensor.size.z);
  }
}

}  // namespace
}  // namespace kolvex::testing_presentation
