/*
 * Turns the player's reward index into five tile states and paints each tile in one of three
 * looks. `Start` reads the index from the duel session once, `Ladder` works out the flags without
 * touching the scene, and `SetData` applies them to the widgets.
 */
#include "frontend/daily_rewards.h"

#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"

namespace kolvex {

// `received` is tested first, so it wins if both flags are set. Widget references that are empty
// are skipped.
void RewardDay::SetData(bool received, bool locked, const std::string& day, const std::string& money) {
  if (engine::Text* text = textDay.get()) text->SetText("Day " + day + (day == "5" ? "+" : ""));
  if (engine::Text* text = textMoney.get()) text->SetText(money);
  engine::Image* background = imageBackground.get();
  auto show = [](const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.get()) o->SetActive(active);
  };
  if (received) {
    show(imageReceived, true);
    if (background) background->SetSprite(backgroundReceived);
    for (const engine::Ref<engine::Text>* text : {&textDay, &textMoney}) {
      if (engine::Text* t = text->get()) t->SetColor(textColorDisabled);
    }
    show(darkOverlay, false);
  } else if (locked) {
    if (background) background->SetSprite(backgroundLocked);
    show(imageLock, true);
    show(darkOverlay, true);
  } else {
    if (background) background->SetSprite(backgroundDefault);
    show(darkOverlay, false);
  }
}

// Index 2 gives tiles 1 and 2 received, tile 3 as today's, and tiles 4 and 5 locked. Index 4 and
// anything above it give the same picture: four received and the fifth open.
std::array<DailyRewards::Tile, 5> DailyRewards::Ladder(int index) {
  return {{
      {index > 0, false, "1", "100"},
      {index > 1, index < 1, "2", "150"},
      {index > 2, index < 2, "3", "200"},
      {index > 3, index < 3, "4", "250"},
      {false, index < 4, "5", "300"},
  }};
}

void DailyRewards::Start() {
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  const std::array<Tile, 5> tiles = Ladder(user ? user->nextdailyrewardindex() : 0);
  // Same order as the tiles of `Ladder`: the loop pairs them by position.
  const engine::Ref<RewardDay>* days[] = {&rewardDay1, &rewardDay2, &rewardDay3, &rewardDay4, &rewardDay5};
  for (size_t i = 0; i < tiles.size(); ++i) {
    if (RewardDay* day = days[i]->get()) day->SetData(tiles[i].received, tiles[i].locked, tiles[i].day, tiles[i].money);
  }
}

}  // namespace kolvex
