/*
 * Fills one page of the tours list and takes its tour from a press to the duel. SetData stores the
 * tour and its index, writes the labels and sets the lock; Start then measures the card and picks
 * up a running download. Update drives the slideshow and the scale from the card's place in the
 * list. A press on the entry button passes a row of checks and ends in the duel screen or in a
 * download, which goes from track locations to a handle watched frame by frame. The download state
 * is static, so it outlives the cards.
 */
#include "frontend/tour_card.h"

#include <cmath>

#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/screen_util.h"
#include "frontend/tours_screen.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"

namespace kolvex {

using screen::SetActive;
using screen::SetText;

namespace {

void Show(const engine::Ref<engine::Text>& text, bool shown) {
  if (engine::Text* t = text.get()) t->gameObject().SetActive(shown);
}

void Show(const engine::Ref<engine::Image>& image, bool shown) {
  if (engine::Image* i = image.get()) i->gameObject().SetActive(shown);
}

// Rounded up, so a download that has barely begun shows 1%: 0.123 gives 13%. For the same reason
// 0.991 already shows 100% while the last bytes are still on their way.
std::string DownloadPercentText(float percent) {
  return Format("Downloading\u2026 {0}%", static_cast<int>(std::ceil(percent * 100.0f)));
}

}  // namespace

// Static members keep their values from one card to the next, so nothing but this call brings the
// once-only network message back.
void TournamentCard::ResetProcessState() {
  slowNetworkMessageShown = false;
  downloadInProgress = false;
  downloadingCardIndex = 0;
  downloadHandle = {};
}

// The lock widget itself is the state: SetData shows or hides it, and this reads it back. Before
// SetData the answer is whatever the layout has, and a card without a lock widget counts as
// unlocked.
bool TournamentCard::Locked() const {
  const engine::GameObject* lock = lockedImage.get();
  return lock && lock->activeSelf();
}

// Reads the bar that SetData filled. The share is clamped there, so 25 trophies of 20 count as
// complete just like 20 of 20; the comparison is approximate because the share is a float
// quotient.
bool TournamentCard::Maxed() const {
  const engine::Image* fill = progressImage.get();
  return fill && engine::Approximately(fill->fillAmount(), 1.0f);
}

// A fee equal to the player's money can be paid. Without a user the answer is no, so no duel
// starts before the user is known.
bool TournamentCard::UserCanAfford() const {
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  return user && user->money() >= serializedTour.moneyRequired;
}

// The largest limit is tested first, and each division is a whole-number one that drops the rest:
// 10,999 gives 10K and 12,900,000 gives 12M. From 100,000 up to 9,999,999 the number stays in
// thousands, so 1,500,000 reads 1,500K.
std::string TournamentCard::FormatShortNumber(int n) {
  if (n >= 100'000'000) return ToString(n / 1'000'000, "#,0M");
  if (n >= 10'000'000) return ToString(n / 1'000'000, "0.#") + "M";
  if (n >= 100'000) return ToString(n / 1'000, "#,0K");
  if (n >= 10'000) return ToString(n / 1'000, "0.#") + "K";
  return ToString(n, "#,0");
}

void TournamentCard::Awake() {
  if (engine::Button* button = readyButton.get()) {
    if (engine::Transform* label = button->transform().Find("Text")) {
      readyButtonText = engine::Ref<engine::Text>(label->gameObject().GetComponent<engine::Text>());
    }
  }
}

void TournamentCard::SetData(const SerializedTour& tour, float centerPositionX, engine::ScrollSnap* list,
                             int cardIndex, const TourProgressDto* progress, Tournaments* owner) {
  tournaments = engine::Ref<Tournaments>(owner);
  scrollSnap = engine::Ref<engine::ScrollSnap>(list);
  scrollCenterPositionX = centerPositionX;
  index = cardIndex;
  serializedTour = tour;
  // With no entry for this tour, downloadSize keeps its -1, which OnEntryFeeClicked treats as
  // something to download, not as ready.
  const std::vector<int64_t>& sizes = DuelSession::Instance().tourDownloadSizes;
  if (index >= 0 && static_cast<size_t>(index) < sizes.size())
    downloadSize = sizes[static_cast<size_t>(index)];

  const int trophies = progress ? progress->trophies() : 0;
  SetText(nameText, tour.displayName);
  SetText(winTrophiesText, Format("{0}", tour.trophiesForWinning));
  SetText(looseTrophiesText, Format("-{0}", tour.trophiesForLoosing));
  SetText(progressText, Format("{0}/{1}", trophies, tour.trophiesToComplete));
  SetText(entryFeeText, "ENTRY FEE: " + FormatShortNumber(tour.moneyRequired));
  // The prize is twice the entry fee: a fee of 500 shows a prize of 1,000.
  SetText(prizeText, FormatShortNumber(2 * tour.moneyRequired));
  // The share of the target won, in floats (a whole-number division shows nothing until the
  // tour is complete); the load refuses a target of 0.
  if (engine::Image* fill = progressImage.get()) {
    // 5 trophies of 20 fill 0.25 of the bar. Maxed relies on the clamped value reaching 1 when the
    // target is met or passed.
    const float share = tour.trophiesToComplete > 0
                            ? static_cast<float>(trophies) / static_cast<float>(tour.trophiesToComplete)
                            : 0.0f;
    fill->SetFillAmount(engine::Clamp01(share));
  }

  // The first tour is open to everyone; a later one is open once the user has a progress entry for
  // it, even one with 0 trophies. The trophy count is not compared here.
  const bool unlocked = index == 0 || progress != nullptr;
  SetActive(lockedImage, !unlocked);
  SetActive(lockedText, !unlocked);
  SetActive(lockedMask, !unlocked);
  SetActive(lockedButton, !unlocked);
  SetActive(unlockedMask, unlocked);
  SetActive(unlockedButton, unlocked);
  if (!unlocked) {
    SetActive(topDarkOverlay, true);
    const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
    const int userTrophies = user ? user->trophies() : 0;
    // The user's total trophies count here, not those of this tour: with 50 needed and 35 won the
    // label asks for 15 more.
    SetText(unlockTrophiesText,
            Format("WIN {0} MORE  <sprite index=0>  TO UNLOCK", tour.trophiesToUnlock - userTrophies));
  }

  if (index >= 0 && static_cast<size_t>(index) < images.size() && images[static_cast<size_t>(index)]) {
    if (engine::RawImage* picture = trackImageRaw.get())
      picture->SetTexture(images[static_cast<size_t>(index)]);
  } else {
    engine::Log::Info(Format("Image missing for tour {0}", index));
  }
  ShowEntryFee();
}

void TournamentCard::ShowEntryFee() {
  Show(entryFeeText, true);
  Show(moneyImage, true);
  Show(downloadText, false);
}

// The download label takes the place of the fee and its money icon. ShowEntryFee is the exact
// reverse, so changing one means changing the other, or both texts show at once.
void TournamentCard::ShowDownloadLabel(const std::string& text) {
  SetText(downloadText, text);
  Show(entryFeeText, false);
  Show(moneyImage, false);
  Show(downloadText, true);
}

void TournamentCard::SetReadyButtonUsable(bool usable) {
  screen::SetInteractable(readyButton, usable);
  if (engine::Text* label = readyButtonText.get()) {
    label->SetColor(usable ? engine::Color::white : buttonsOverlayColor);
  }
}

void TournamentCard::Start() {
  if (engine::GameObject* view = parentContainer.get()) {
    imageScrollRect = engine::Ref<engine::ScrollRect>(view->GetComponent<engine::ScrollRect>());
  }
  // On screen, as the card's position is: the card's layout width times the scale of what holds it.
  if (engine::RectTransform* rect = engine::RectTransform::Of(gameObject())) {
    const engine::Transform* parent = rect->parent();
    cardWidth = rect->rect().width * (parent ? parent->lossyScale().x : 1.0f);
  }
  // The index ties the running download to its tour, since the card that started it may be gone.
  // Cards of other tours show their own size, if they have one.
  if (downloadInProgress && downloadingCardIndex == index) {
    // The screen was opened again while this tour's download runs: its progress shows again.
    ShowDownloadLabel(DownloadPercentText(downloadHandle.percentComplete()));
    SetReadyButtonUsable(false);
    StartRoutine(WatchDownloadProgress());
  } else if (downloadSize > 0) {
    ShowDownloadLabel(Format("DOWNLOAD({0}MB)", downloadSize));
  }
}

void TournamentCard::Update() {
  engine::ScrollSnap* list = scrollSnap.get();
  const bool centred = list && index == list->CurrentPage();
  // The two flags keep this to one pending timer; without them each frame on the page would queue
  // another.
  if (centred && !slideshowScheduled && !slideshowRunning) {
    slideshowScheduled = true;
    Invoke("StartImageSlideshow", AnimationDelaySeconds, [this] { StartImageSlideshow(); });
  }
  // Leaving the page stops the pan at once, but a pending timer runs on. A player who swipes away
  // and returns before it fires gets the slideshow that much sooner.
  if (!centred) slideshowRunning = false;
  if (centred && slideshowRunning) StepSlideshow();
  UpdateScale();
}

void TournamentCard::StepSlideshow() {
  engine::ScrollRect* view = imageScrollRect.get();
  if (!view) return;
  // The view moves by 0.0004 of its range per frame on both axes, so a full pan takes about 2,500
  // frames.
  engine::Vector2 p = view->normalizedPosition() + engine::Vector2(TrackImageScrollStep);
  if (p.x > 1 || p.y > 1) {
    const int count = static_cast<int>(serializedTour.tracks.size());
    if (count > 0) {
      // Wraps at the end: three tracks show as 1, 2, 0, 1. The count check above it keeps an empty
      // track list from dividing by zero; the pan then starts over with the same picture.
      currentImageIndex = (currentImageIndex + 1) % count;
      if (engine::RawImage* picture = trackImageRaw.get())
        picture->SetTexture(TrackPicture(currentImageIndex));
    }
    p = engine::Vector2(0.0f);
  }
  view->SetNormalizedPosition(p);
}

// trackIndex must lie within the tour's tracks, as the lookup is unchecked; StepSlideshow ensures
// it with its modulo. A number outside the track list or a picture that fails to load falls back
// to the tour's own picture, which may be null.
std::shared_ptr<engine::Texture2D> TournamentCard::TrackPicture(int trackIndex) const {
  // A key that names no track number keeps the tour's own picture (the tour list refuses such
  // keys at load; this guards a list made in code).
  const std::optional<int> number =
      Tracks::TryIndexOfKey(serializedTour.tracks[static_cast<size_t>(trackIndex)]);
  if (number && (!tracks || (*number >= 0 && *number < tracks->Length()))) {
    if (std::shared_ptr<engine::Texture2D> texture =
            engine::Resources::LoadTexture(Format("TrackImages/{0:000}", *number))) {
      return texture;
    }
  }
  return index >= 0 && static_cast<size_t>(index) < images.size() ? images[static_cast<size_t>(index)]
                                                                  : nullptr;
}

void TournamentCard::UpdateScale() {
  // No scale until the card knows its width (a division by 0 would make it infinite).
  if (cardWidth <= 0) return;
  const float dx = std::abs(transform().position().x - scrollCenterPositionX);
  // Falls in a straight line with the distance from the centre: 1.0 in the middle, 0.9 half a card
  // away, 0.8 a full card away. Both distances must be in the same units, hence the parent's scale
  // in cardWidth.
  const float s = MinCardScale + (1.0f - dx / cardWidth) * (1.0f - MinCardScale);
  transform().SetLocalScale(engine::Vector3(s, s, s));
}

void TournamentCard::StartImageSlideshow() {
  // Cleared even when the page has been left, so that Update can schedule a new timer when the
  // card is centred again.
  slideshowScheduled = false;
  const engine::ScrollSnap* list = scrollSnap.get();
  if (list && index == list->CurrentPage()) slideshowRunning = true;
}

void TournamentCard::OnDestroy() { cardDestroyed = true; }

// The order of the checks matters: a card off the centre only scrolls into view, so money and
// network are judged for the tour the player is looking at.
void TournamentCard::OnEntryFeeClicked() {
  if (downloadInProgress) return;
  engine::ScrollSnap* list = scrollSnap.get();
  if (list && list->CurrentPage() != index) {
    list->GoToScreen(index);
    return;
  }
  if (!UserCanAfford()) {
    if (Tournaments* owner = tournaments.get()) owner->ShowNoMoneyOverlay();
    return;
  }
  const std::shared_ptr<platform::Device> device = platform::Services::device();
  if (device &&
      device->internetReachability() != platform::NetworkReachability::ReachableViaLocalAreaNetwork &&
      !slowNetworkMessageShown) {
    // Shown once per run of the application, whichever card asks. The press ends here, and the
    // next one goes on, which serves as the player's consent.
    slowNetworkMessageShown = true;
    if (Tournaments* owner = tournaments.get()) owner->ShowSlowNetworkOverlay(messageSlowNetwork);
    return;
  }
  DuelSession& session = DuelSession::Instance();
  // The reset comes before the new tour is written, so it cannot undo the choice.
  session.ResetDuel();
  session.tourState = TourSelectionState::TourSelected;
  session.activeTour = serializedTour;
  engine::Log::Info("Active tour is " + serializedTour.serverId);
  SetReadyButtonUsable(false);
  // Only a measured 0 opens the duel. An unknown size (-1) takes the download path, and success
  // there sets the size to 0, so the player's next press gets here.
  if (downloadSize == 0) {
    engine::SceneManager::LoadScene("Duel");
    return;
  }
  const Tracks& trackList = tracks ? *tracks : Tracks::Get();
  const GameplaySettings& gameplay = settings ? *settings : GameplaySettings::Get();
  const std::vector<std::string> keys = TourTrackScenePaths(serializedTour, trackList, gameplay);
  // Set before the lookup starts: from here on a press on any card's entry button is ignored until
  // the download ends or fails.
  downloadInProgress = true;
  downloadingCardIndex = index;
  engine::Ref<TournamentCard> self(this);
  engine::AssetLoader::LoadResourceLocations(keys).OnCompleted(
      [self](const engine::AssetHandle<std::vector<engine::ResourceLocation>>& result) {
        if (TournamentCard* card = self.get()) {
          card->OnTrackLocationsLoaded(result);
          return;
        }
        // The screen was left meanwhile: the download starts all the same (a reopened card of the
        // tour shows it), or, when there is nothing to fetch, the next press may try again.
        if (result.status() == engine::AssetStatus::Succeeded) {
          // No card watches this handle yet, so downloadInProgress stays set until a reopened card
          // of the tour sees the download through.
          downloadHandle = engine::AssetLoader::DownloadDependencies(result.result());
        } else {
          downloadInProgress = false;
        }
      });
}

void TournamentCard::OnTrackLocationsLoaded(
    const engine::AssetHandle<std::vector<engine::ResourceLocation>>& result) {
  if (!result.isDone()) return;
  if (result.status() == engine::AssetStatus::Succeeded) {
    downloadHandle = engine::AssetLoader::DownloadDependencies(result.result());
    StartRoutine(WatchDownloadProgress());
    return;
  }
  engine::Log::Error("Download error " + result.errorMessage());
  downloadInProgress = false;
  OnTrackContentDownloadFailed();
}

// Ends in exactly one of the two outcome methods, and clears downloadInProgress before either, so
// a failed download can be started again by a press. The local copy keeps the loop on the download
// it began with.
engine::Routine TournamentCard::WatchDownloadProgress() {
  // A handle of an earlier application, or one released, will never finish: it counts as failed.
  const engine::AssetHandle<int64_t> handle = downloadHandle;
  engine::Log::Info(
      Format("Download progress {0} {1} {2}", handle.isDone(), handle.isValid(), handle.percentComplete()));
  ShowDownloadLabel(DownloadPercentText(handle.percentComplete()));
  while (handle.isValid() && !handle.isDone()) {
    SetText(downloadText, DownloadPercentText(handle.percentComplete()));
    co_await engine::NextFrame();
  }
  downloadInProgress = false;
  engine::Log::Info("Download done");
  if (handle.status() == engine::AssetStatus::Succeeded) {
    OnTrackContentDownloaded();
  } else {
    engine::Log::Error("Download error " +
                       (handle.isValid() ? handle.errorMessage() : std::string("the download is gone")));
    OnTrackContentDownloadFailed();
  }
}

void TournamentCard::OnTrackContentDownloaded() {
  engine::Log::Info("Scenes downloaded");
  // The session outlives the card, so the result is stored before the check for a destroyed card;
  // the next SetData for this tour then reads 0. For index 2 and an empty list the sizes become
  // -1, -1, 0.
  std::vector<int64_t>& sizes = DuelSession::Instance().tourDownloadSizes;
  if (index >= 0) {
    // Sizes not measured yet (no entry) stay unknown for the other tours.
    if (sizes.size() <= static_cast<size_t>(index)) sizes.resize(static_cast<size_t>(index) + 1, -1);
    sizes[static_cast<size_t>(index)] = 0;
  }
  if (cardDestroyed) return;
  ShowEntryFee();
  SetReadyButtonUsable(true);
  downloadSize = 0;
}

void TournamentCard::OnTrackContentDownloadFailed() {
  SetReadyButtonUsable(true);
  // The size to download, when it is known; an unmeasured size (-1) shows the fee again rather
  // than "DOWNLOAD(-1MB)".
  if (downloadSize > 0) {
    ShowDownloadLabel(Format("DOWNLOAD({0}MB)", downloadSize));
  } else {
    ShowEntryFee();
  }
  if (Tournaments* owner = tournaments.get()) owner->ShowSlowNetworkOverlay(messageDownloadError);
}

void TournamentCard::OnInfoClicked() {
  DuelSession& session = DuelSession::Instance();
  // The choice travels in the session, so it is written before the scene loads. Neither money nor
  // the lock is checked. The additive load leaves the tours screen in place underneath.
  session.activeTour = serializedTour;
  session.previewTracks = serializedTour.tracks;
  engine::SceneManager::LoadScene("TrackPreview", engine::LoadSceneMode::Additive);
}

}  // namespace kolvex
