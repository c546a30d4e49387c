#pragma once
// A background that shows one of three built-in textures, the one drawn for the screen shape
// nearest to this screen's (16:9, 18:9 or 21:9).

#include <string>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class RawImage;
}

namespace kolvex {

class AspectRatioAdjustedImage : public engine::Component {
 public:
  engine::Ref<engine::RawImage> image;
  // Resource paths of the textures.
  std::string texture16X9;
  std::string texture18X9;
  std::string texture21X9;

  // The path chosen for the current screen.
  const std::string& ChoosePath() const;

  void Start() override;
  void OnDestroy() override;
};

}  // namespace kolvex
