#pragma once
// Lights as presentation state: type, colour, intensity and range.

#include "engine/color.h"
#include "engine/component.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::white;
  float intensity = 1.0f;
  float range = 10.0f;
  float spotAngle = 30.0f;
  bool shadows = false;
};

}  // namespace engine
