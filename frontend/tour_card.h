#pragma once
// One tour on the tours screen (`TournamentCard`, a page of its snap list): name, trophies won and
// lost per duel, progress, prize and entry fee, the lock with the trophies still missing, and the
// tour's pictures in a slow slideshow. Its entry button checks the money and the network, makes
// the tour the duel's, downloads the tour's tracks when they are not on the device yet, and opens
// the duel screen; its info button opens the track preview on top.
//
// One download of track content runs at a time for the whole process. It goes on when the screen
// is left, and the card of its tour picks its progress up again when the screen is reopened.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gameplay_settings.h"
#include "core/tours.h"
#include "core/tracks.h"
#include "engine/asset_loader.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "kolvex.pb.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RawImage;
class ScrollRect;
class ScrollSnap;
class Text;
class Texture2D;
}  // namespace engine

namespace kolvex {

class Tournaments;

class TournamentCard : public engine::Component {
 public:
  static constexpr float MinCardScale = 0.8f;
  static constexpr float TrackImageScrollStep = 0.0004f;
  static constexpr float AnimationDelaySeconds = 3.0f;

  // ----- Set in the scene (the card's layout, resources/ui/TournamentCard.json).
  std::string messageSlowNetwork = "You are not on Wi-Fi: tracks may download over mobile data.";
  std::string messageDownloadError = "The tracks could not be downloaded. Try again.";
  engine::Ref<engine::Text> nameText, winTrophiesText, looseTrophiesText, progressText, prizeText,
      entryFeeText, unlockTrophiesText, downloadText;
  engine::Ref<engine::Image> moneyImage;
  // The picture's scroll view, holding `trackImageRaw`.
  engine::Ref<engine::GameObject> parentContainer;
  engine::Ref<engine::Image> progressImage;
  engine::Ref<engine::GameObject> lockedText, lockedImage, lockedMask, unlockedMask, lockedButton,
      unlockedButton, topDarkOverlay;
  std::shared_ptr<const Tracks> tracks;
  engine::Ref<engine::RawImage> trackImageRaw;
  engine::Ref<engine::Button> readyButton;
  std::shared_ptr<const GameplaySettings> settings;
  // One picture per tour, by the tour's position in the list.
  std::vector<std::shared_ptr<engine::Texture2D>> images;
  engine::Color buttonsOverlayColor{180 / 255.0f, 180 / 255.0f, 180 / 255.0f, 1.0f};
  // MB still to download before the tour's tracks are on the device; -1 while not measured.
  int64_t downloadSize = -1;

  // ----- Set by SetData.
  SerializedTour serializedTour;
  int index = 0;
  engine::Ref<Tournaments> tournaments;
  engine::Ref<engine::ScrollSnap> scrollSnap;
  float scrollCenterPositionX = 0;

  // ----- Run-time.
  int currentImageIndex = 0;
  engine::Ref<engine::Text> readyButtonText;
  engine::Ref<engine::ScrollRect> imageScrollRect;
  // The card's width in screen units (the same units as the card's position).
  float cardWidth = 0;
  bool slideshowRunning = false;
  bool slideshowScheduled = false;
  bool cardDestroyed = false;

  // ----- Process-wide: the one download of track content.
  static inline bool slowNetworkMessageShown = false;
  static inline bool downloadInProgress = false;
  static inline int downloadingCardIndex = 0;
  static inline engine::AssetHandle<int64_t> downloadHandle;
  // Back to a fresh run of the application (tests).
  static void ResetProcessState();

  // The card is locked (its lock is shown), its tour is complete, the player can pay its fee.
  bool Locked() const;
  bool Maxed() const;
  bool UserCanAfford() const;

  void SetData(const SerializedTour& tour, float centerPositionX, engine::ScrollSnap* list, int cardIndex,
               const TourProgressDto* progress, Tournaments* owner);
  void OnEntryFeeClicked();
  void OnInfoClicked();
  // Fees and prizes as the cards show them: 9,999; 10K; 1,500K; 12M; 123M.
  static std::string FormatShortNumber(int n);

  // The steps of a download (public: the content loader calls them back).
  void OnTrackLocationsLoaded(const engine::AssetHandle<std::vector<engine::ResourceLocation>>& result);
  void OnTrackContentDownloaded();
  void OnTrackContentDownloadFailed();
  void StartImageSlideshow();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine WatchDownloadProgress();
  void ShowDownloadLabel(const std::string& text);
  void ShowEntryFee();
  void SetReadyButtonUsable(bool usable);
  void UpdateScale();
  void StepSlideshow();
  // The tour's track picture (by its place in the tour), or the tour's own picture.
  std::shared_ptr<engine::Texture2D> TrackPicture(int trackIndex) const;
};

}  // namespace kolvex
