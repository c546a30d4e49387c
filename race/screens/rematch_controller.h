#pragma once
// The rematch offer at the end of a duel (`RematchController`): the duel results screen switches
// its object on when it shows the Rematch button, and the offer's work begins then. In the
// tutorial duel there is no rematch: the buttons are made non-interactable, their texts take
// `disabledTextColor`, and the tutorial flag is cleared.

#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace kolvex {

class RematchController : public engine::Component {
 public:
  // Colour of the rematch texts once the buttons are disabled.
  engine::Color disabledTextColor{0.7f, 0.7f, 0.7f, 1};
  // Every rematch button (all are treated alike) and the texts on them.
  std::vector<engine::Ref<engine::Button>> buttonRematch;
  std::vector<engine::Ref<engine::Text>> textRematch;

  // Once, when the object is first switched on.
  void Start() override;
};

}  // namespace kolvex
