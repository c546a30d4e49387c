/*
 * Sets one alpha on five texts; since dim_ starts false, a first SetDim(false) leaves their alpha
 * as it was.
 */
#include "frontend/widgets/ui_round.h"

#include "engine/ui/text.h"

namespace kolvex {

void UiRound::SetDim(bool dim) {
  if (dim == dim_) return;
  dim_ = dim;
  const float alpha = dim ? dimAlpha : 1.0f;
  for (const auto* ref : {&stageOrder, &trackName, &myTime, &opponentTime, &outcome}) {
    if (engine::Text* t = ref->get()) t->SetAlpha(alpha);
  }
}

}  // namespace kolvex
