#pragma once
// A car on a showroom stand: the duel and upgrade screens show the player's and the opponent's
// cars this way. `CarStand` turns a whole car from the car factory into a display piece: when it
// wakes it destroys every driving, physics, particle and sound part under the car, so only the
// look is left (the body, wheels, lights and flames, which skip what is gone); it turns the car
// slowly about its own up axis, shows or hides the driver, applies skins, and holds the camera the
// menus render the stand with (into a texture, then they switch it off).
//
//   <name>             CarStand
//   ├─ Car             the factory's car, stripped
//   └─ StandCamera     Camera (off: it draws when a screen renders it), aimed at the car

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/transform.h"

namespace kolvex {

struct CarAssets;
struct Skin;
class CarVisuals;

class CarStand : public engine::Component {
 public:
  // ----- Editor-set.
  // The displayed car.
  engine::Ref<engine::Transform> car;
  // Degrees per second about the car's up axis; 0 = still.
  float rotateSpeed = 0;
  // What the menus render the stand with.
  engine::Ref<engine::Camera> camera;
  // The driver model; may be absent.
  engine::Ref<engine::Transform> driver;

  // ----- Run-time.
  engine::Ref<CarVisuals> carVisuals;

  // The skin's materials on the car (looking the car's visuals up when there are none yet).
  void ApplySkin(const Skin* skin);
  // The driver exists and its object is active.
  bool DriverVisible() const;
  // Shows or hides the driver; nothing when there is none.
  void SetDriverVisible(bool visible);

  int executionOrder() const override;
  void Awake() override;
  void Update() override;
};

// The stand's editor-set values (resources/tuning/CarStand.json).
struct CarStandTuning {
  float rotateSpeed = 0;
  engine::Vector3 cameraPosition{4.2f, 1.5f, 5.0f};
  engine::Vector3 cameraLookAt{0.0f, 0.6f, 0.0f};
  float cameraFieldOfView = 30;
  engine::Color cameraBackground = engine::Color::clear;

  static CarStandTuning Load(const std::string& fileOrName = "CarStand");
};

// A stand with a car of the template at the pose (in the scene being built, or the active scene):
// the car at the stand's origin, the camera placed by the tuning in the stand's frame.
CarStand& CreateCarStand(const CarAssets& assets, const CarStandTuning& tuning, const engine::Vector3& position,
                         const engine::Quaternion& rotation, std::string name = "CarStand");

}  // namespace kolvex
