#pragma once
// One piece of the results confetti: placed at random over a panel, it waits a random delay,
// then drifts upward while it spins, fades in to maxAlpha, fades out and removes itself once it
// has travelled half the panel's height. Motion is per frame, not per second. With bounds
// checking it stays hidden (in place) while it is on the covered side of the screen's diagonal.

#include "engine/color.h"
#include "engine/component.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"

namespace kolvex {

class Confetti : public engine::Component {
 public:
  engine::Ref<engine::Renderer> meshRenderer;
  float yAnimationSpeed = 2;  // local units per frame
  float zAnimationSpeed = 1;
  float rotationSpeedX = 3, rotationSpeedY = 2;  // degrees per frame
  float alphaStep = 0.02f;
  float startAlpha = 0;
  float maxAlpha = 1;
  int animationDurationSeconds = 2;  // the largest start delay
  float zRange = 50;
  engine::Color confettiColor = engine::Color::white;
  engine::Ref<engine::RectTransform> rt;
  engine::Ref<engine::Camera> camera;

  // Run-time.
  float areaWidth = 0, areaHeight = 0;
  float startTime = 0;
  bool started = false;
  float travelled = 0;
  bool fadingOut = false;
  bool moveInDepth = false;
  engine::Color hiddenColor = engine::Color::clear;
  bool checkBounds = false;
  bool invertedBounds = false;

  void Init(const engine::RectTransform& area, bool moveInDepth, bool checkBounds,
            bool invertedBounds, engine::Camera* camera);
  // The piece's colour ("_BaseColor" of its own material).
  engine::Color color() const;
  void SetColor(const engine::Color& c);

  void Awake() override;
  void Update() override;
};

}  // namespace kolvex
