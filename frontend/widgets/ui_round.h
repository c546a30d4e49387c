#pragma once
// One row of a list of races (stage, track, my time, opponent time, outcome) that can be dimmed.

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Text;
}

namespace kolvex {

class UiRound : public engine::Component {
 public:
  float dimAlpha = 0.5f;
  engine::Ref<engine::Text> stageOrder;
  engine::Ref<engine::Text> trackName;
  engine::Ref<engine::Text> myTime;
  engine::Ref<engine::Text> opponentTime;
  engine::Ref<engine::Text> outcome;

  bool Dim() const { return dim_; }
  // Each text keeps its colour with alpha dimAlpha (dimmed) or 1; setting the current value
  // changes nothing.
  void SetDim(bool dim);

 private:
  bool dim_ = false;
};

}  // namespace kolvex
