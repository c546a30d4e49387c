#pragma once
// A half-circle gauge of the gravel and asphalt shares of a track: the gravel image fills the
// half circle, the asphalt image is drawn over it for its share, and two labels give the
// percentages (truncated, computed in single precision).

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace kolvex {

class RadialFill : public engine::Component {
 public:
  engine::Ref<engine::Image> imageGravel;
  engine::Ref<engine::Image> imageAsphalt;
  engine::Ref<engine::Text> textGravel;
  engine::Ref<engine::Text> textAsphalt;
  float gravelPercentage = 0;   // fraction 0..1
  float asphaltPercentage = 0;  // fraction 0..1

  void Start() override;
};

}  // namespace kolvex
