#pragma once
// The main menu's daily-reward panel: five tiles for the days of the reward ladder. The backend
// counts the days (`UserDto.nextDailyRewardIndex`) and grants the money; the tiles show which days
// were received, which one is today's and which are still locked. From the fifth day on the fifth
// tile ("Day 5+") is today's every day.
//
//   tile  day  money  received when  locked when
//   1     "1"  "100"  index > 0      never
//   2     "2"  "150"  index > 1      index < 1
//   3     "3"  "200"  index > 2      index < 2
//   4     "4"  "250"  index > 3      index < 3
//   5     "5"  "300"  never          index < 4

#include <array>
#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class GameObject;
class Image;
class Text;
struct Sprite;
}  // namespace engine

namespace kolvex {

// One tile of the panel.
class RewardDay : public engine::Component {
 public:
  // ----- Set in the scene.
  engine::Color textColorDisabled{0.3f, 0.3f, 0.3f, 1.0f};
  engine::Ref<engine::Text> textDay;
  engine::Ref<engine::Text> textMoney;
  engine::Ref<engine::Image> imageBackground;
  engine::Ref<engine::GameObject> imageLock;
  engine::Ref<engine::GameObject> imageReceived;
  engine::Ref<engine::GameObject> darkOverlay;
  std::shared_ptr<engine::Sprite> backgroundDefault;
  std::shared_ptr<engine::Sprite> backgroundLocked;
  std::shared_ptr<engine::Sprite> backgroundReceived;

  // "Day " + day ("+" after day 5) and the money; received: the tick, the received background,
  // both texts greyed, no shade; else locked: the lock, the locked background and the shade;
  // else (today's): the default background, no shade.
  void SetData(bool received, bool locked, const std::string& day, const std::string& money);
};

class DailyRewards : public engine::Component {
 public:
  struct Tile {
    bool received = false;
    bool locked = false;
    std::string day;
    std::string money;

    bool operator==(const Tile&) const = default;
  };

  // ----- Set in the scene.
  engine::Ref<RewardDay> rewardDay1;
  engine::Ref<RewardDay> rewardDay2;
  engine::Ref<RewardDay> rewardDay3;
  engine::Ref<RewardDay> rewardDay4;
  engine::Ref<RewardDay> rewardDay5;

  // The five tiles for the player's day index (the table above).
  static std::array<Tile, 5> Ladder(int nextDailyRewardIndex);

  // The tiles for the logged-in player's index (0 without a player record).
  void Start() override;
};

}  // namespace kolvex
