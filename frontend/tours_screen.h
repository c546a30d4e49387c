#pragma once
// The tours screen: the component `Tournaments` of the scene "Tournaments" (the Race screen in
// Server mode). It shows the player's money and trophies and one `TournamentCard` per tour in a
// horizontal snap list, opening on the furthest tour the player can enter. A card starts the
// duel (frontend/tour_card.h); the screen keeps the two overlays the cards use: not enough money,
// and the network notice (mobile data, a failed download).

#include <memory>
#include <string>
#include <vector>

#include "core/gameplay_settings.h"
#include "core/tours.h"
#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/prefab.h"
#include "kolvex.pb.h"

namespace engine {
class GameObject;
class ScrollSnap;
class Text;
}  // namespace engine

namespace kolvex {

class TournamentCard;

class Tournaments : public engine::Component {
 public:
  // ----- Set in the scene (resources/ui/Tournaments.json).
  // Makes one card (resources/ui/TournamentCard.json) with its TournamentCard.
  std::shared_ptr<engine::Prefab> tourPrefab;
  // Holds the snap list (a ScrollRect with a ScrollSnap) the cards are pages of.
  engine::Ref<engine::GameObject> container;
  engine::Ref<engine::Text> userMoneyText, trophiesText, errorText;
  engine::Ref<engine::GameObject> noMoneyPanel, networkPanel;
  std::shared_ptr<const Tours> tours;

  // ----- Run-time.
  engine::Ref<engine::ScrollSnap> scrollSnap;
  float centerPositionX = 0;
  std::vector<engine::Ref<TournamentCard>> cards;

  void OnBackClicked();
  void OnShopClicked();
  void ShowNoMoneyOverlay();
  void OnNoMoneyCloseClicked();
  void ShowSlowNetworkOverlay(const std::string& text);
  void CloseNetworkOverlay();
  void OnCloseNetworkOverlayClicked();

  // The player's progress record of the tour, or nullptr.
  static const TourProgressDto* FindTourProgress(const std::string& tourId, const UserDto* user);
  // The page the list opens on: the last card that is unlocked, not complete and affordable; 0
  // when none is.
  int FindInitialPanel() const;

  void Start() override;
};

// Registers "scenes/Tournaments.scene" (the screen and its card template) and
// "scenes/TrackPreview.scene" (frontend/track_preview.h).
void RegisterToursScenes();

}  // namespace kolvex
