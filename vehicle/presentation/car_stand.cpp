#include "vehicle/presentation/car_stand.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/audio/engine_sound.h"
#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/particle_system.h"
#include "engine/time.h"
#include "engine/tuning.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/dirt_audio.h"
#include "vehicle/presentation/engine_sound_controller.h"
#include "vehicle/presentation/presentation_order.h"
#include "vehicle/presentation/skid_audio.h"
#include "vehicle/presentation/tire_particles_shuriken.h"
#include "vehicle/suspension_part.h"
#include "vehicle/tuning_fields.h"
#include "vehicle/wheel.h"

namespace kolvex {

namespace {

// The place in T... of the first kind the component is of; sizeof...(T) when it is of none.
template <class... T>
size_t KindIndex(engine::Component& c) {
  size_t index = 0;
  size_t found = sizeof...(T);
  ((found == sizeof...(T) && dynamic_cast<T*>(&c) ? found = index : 0, ++index), ...);
  return found;
}

// Destroys, at once, every component under the object of each kind T... in turn (all of the
// first kind, then of the second...), walking the tree once and working out each class's kind
// once.
template <class... T>
void DestroyAll(engine::GameObject& root) {
  std::vector<engine::Component*> all;
  root.GetComponentsInChildren<engine::Component>(all, true);
  thread_local std::vector<std::pair<const std::type_info*, size_t>> kinds;
  std::vector<size_t> kindOf(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const std::type_info* type = &typeid(*all[i]);
    auto it = std::find_if(kinds.begin(), kinds.end(), [type](const auto& k) { return k.first == type; });
    if (it == kinds.end()) it = kinds.insert(kinds.end(), {type, KindIndex<T...>(*all[i])});
    kindOf[i] = it->second;
  }
  for (size_t kind = 0; kind < sizeof...(T); ++kind) {
    for (size_t i = 0; i < all.size(); ++i) {
      if (kindOf[i] == kind && !all[i]->isDestroyed()) engine::DestroyImmediate(*all[i]);
    }
  }
}

}  // namespace

int CarStand::executionOrder() const { return execution_order::kCarStand; }

void CarStand::Awake() {
  engine::Transform* displayed = car.get();
  if (!displayed) return;
  carVisuals = displayed->gameObject().GetComponent<CarVisuals>();
  engine::GameObject& root = displayed->gameObject();
  // Nothing that drives, simulates, smokes or sounds stays on a display piece: the driving and
  // its parts, the tyre smoke and every particle system, the wheel probes, the colliders (boxes
  // are the only solid kind a car has here) and the body, the engine's synthesizer and the sound
  // parts.
  DestroyAll<CarMovement, TireParticlesShuriken, engine::ParticleSystem, engine::WheelCollider,
             engine::BoxCollider, engine::Rigidbody, Wheel, engine::EngineSound, EngineSoundController,
             CarAudio, SkidAudio, DirtAudio, Gearbox, LaunchControl, SuspensionPart>(root);
}

void CarStand::Update() {
  if (rotateSpeed == 0) return;
  if (engine::Transform* displayed = car.get()) displayed->Rotate(engine::kUp, rotateSpeed * engine::Time::deltaTime());
}

void CarStand::ApplySkin(const Skin* skin) {
  if (!carVisuals && car) carVisuals = car->gameObject().GetComponent<CarVisuals>();
  if (CarVisuals* visuals = carVisuals.get()) visuals->ApplySkin(skin);
}

bool CarStand::DriverVisible() const {
  const engine::Transform* d = driver.get();
  return d && d->gameObject().activeSelf();
}

void CarStand::SetDriverVisible(bool visible) {
  if (engine::Transform* d = driver.get()) d->gameObject().SetActive(visible);
}

CarStandTuning CarStandTuning::Load(const std::string& fileOrName) {
  const nlohmann::json doc = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(doc, fileOrName);
  CarStandTuning t;
  r.Optional("rotateSpeed", t.rotateSpeed);
  if (r.Has("camera")) {
    const engine::TuningReader c = r.Child("camera");
    ReadVector3(c, "position", t.cameraPosition, true);
    ReadVector3(c, "lookAt", t.cameraLookAt, true);
    c.Optional("fieldOfView", t.cameraFieldOfView);
    RequirePositive(c, "fieldOfView", t.cameraFieldOfView);
    if (c.Has("background")) {
      std::string text;
      c.Required("background", text);
      const std::optional<engine::Color> color = engine::Color::FromHtml(text);
      if (!color) c.Fail("background", "expected a colour such as \"#RRGGBBAA\"");
      t.cameraBackground = *color;
    }
  }
  if (t.cameraPosition == t.cameraLookAt) r.Fail("camera", "the camera stands where it looks");
  return t;
}

CarStand& CreateCarStand(const CarAssets& assets, const CarStandTuning& tuning, const engine::Vector3& position,
                         const engine::Quaternion& rotation, std::string name) {
  engine::ConstructionScope scope;
  engine::GameObject& standObject = engine::GameObject::Create(std::move(name));
  standObject.transform().SetPositionAndRotation(position, rotation);
  CarStand& stand = standObject.AddComponent<CarStand>();
  stand.rotateSpeed = tuning.rotateSpeed;

  CarMovement& car = CarFactory::Create(assets, position, rotation, "Car");
  car.transform().SetParent(&standObject.transform(), false);
  car.transform().SetLocalPositionAndRotation(engine::kZero, engine::Identity());
  stand.car = &car.transform();

  engine::GameObject& cameraObject = engine::GameObject::Create("StandCamera", standObject.transform());
  cameraObject.transform().SetLocalPositionAndRotation(
      tuning.cameraPosition, engine::LookRotation(tuning.cameraLookAt - tuning.cameraPosition));
  engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
  camera.SetFieldOfView(tuning.cameraFieldOfView);
  camera.clearFlags = engine::CameraClearFlags::SolidColor;
  camera.backgroundColor = tuning.cameraBackground;
  // It draws when a screen renders it into a texture, never to the screen by itself.
  camera.SetEnabled(false);
  stand.camera = &camera;
  return stand;
}

}  // namespace kolvex
