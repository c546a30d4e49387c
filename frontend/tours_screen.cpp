/*
 * Builds the tours screen and runs it. RegisterToursScenes registers a builder that lays out the
 * canvas, creates the screen object and gives it a card template; the screen's Start then makes
 * one card per tour, hands each its data and the user's progress, and asks the list to go to the
 * best card to play. The cards call back into the screen to open its two overlays, for too little
 * money and for network trouble. Screen, template and cards share the same tour, track and
 * settings objects.
 */
#include "frontend/tours_screen.h"

#include "core/format.h"
#include "core/main_thread_invoker.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/screen_util.h"
#include "frontend/tour_card.h"
#include "frontend/track_preview.h"
#include "race/duel_session.h"

namespace kolvex {

using screen::SetActive;
using screen::SetText;

// The result points into the user's own message, so it is valid only as long as that user is held;
// Start keeps its shared pointer through the whole loop. Null means the user has no entry for the
// tour, which SetData shows as locked unless the tour is the first.
const TourProgressDto* Tournaments::FindTourProgress(const std::string& tourId, const UserDto* user) {
  if (!user) return nullptr;
  for (const TourProgressDto& progress : user->tourprogressdto()) {
    if (progress.tourid() == tourId) return &progress;
  }
  return nullptr;
}

// Searches from the last tour back, so the furthest one that is open, unfinished and affordable
// wins. With five cards of which 4 and 3 are locked and 2 is complete, the answer is 1 if its fee
// can be paid. When none fits, or there are no cards, it is 0. The cards answer from their
// widgets, so SetData must have run on them.
int Tournaments::FindInitialPanel() const {
  for (int i = static_cast<int>(cards.size()) - 1; i >= 0; --i) {
    const TournamentCard* card = cards[static_cast<size_t>(i)].get();
    if (card && !card->Locked() && !card->Maxed() && card->UserCanAfford()) return i;
  }
  return 0;
}

void Tournaments::Start() {
  const std::shared_ptr<const UserDto> user = DuelSession::Instance().user();
  SetText(userMoneyText, Format("{0}", user ? user->money() : 0));
  SetText(trophiesText, Format("{0}", user ? user->trophies() : 0));

  if (engine::GameObject* holder = container.get()) {
    scrollSnap = engine::Ref<engine::ScrollSnap>(holder->GetComponent<engine::ScrollSnap>());
    // Each card compares its own x position with this one to find its distance from the centre,
    // and so its scale.
    centerPositionX = holder->transform().position().x;
  }
  engine::ScrollSnap* list = scrollSnap.get();
  const Tours& tourList = tours ? *tours : Tours::Get();
  if (list && tourPrefab) {
    // The loop index is the card's index, its page and its place in the session's download sizes,
    // all at once. The cards must therefore be added in tour order.
    for (int b = 0; b < tourList.Length(); ++b) {
      const SerializedTour& tour = tourList.Item(b);
      engine::GameObject& made = tourPrefab->Instantiate(&list->transform());
      made.SetName(Format("TournamentCard{0}", b));
      TournamentCard* card = made.GetComponent<TournamentCard>();
      if (!card) continue;
      // Must run before the card's own Start, which reads the index and the download size set here
      // to decide what its entry button shows.
      card->SetData(tour, centerPositionX, list, b, FindTourProgress(tour.serverId, user.get()), this);
      list->AddChild(made);
      cards.emplace_back(card);
    }
  }
  // Taken once every card has its data, then captured by value for the later call.
  const int initial = FindInitialPanel();
  // The list lays its pages out first; going to the page waits for the next main-thread pass.
  engine::Ref<Tournaments> self(this);
  // The screen may be gone by the time this runs, so the callback holds a reference it can test
  // and not a bare this.
  MainThreadInvoker::Instance().InvokeInvoke([self, initial] {
    if (Tournaments* screen = self.get()) {
      if (engine::ScrollSnap* snap = screen->scrollSnap.get()) snap->GoToScreen(initial);
    }
  });
}

void Tournaments::OnBackClicked() { engine::SceneManager::LoadScene("Initial"); }

void Tournaments::OnShopClicked() { engine::SceneManager::LoadScene("Shop"); }

// Opened by a card whose fee the player cannot pay. The panel offers a way to the shop and a close
// button.
void Tournaments::ShowNoMoneyOverlay() { SetActive(noMoneyPanel, true); }

void Tournaments::OnNoMoneyCloseClicked() { SetActive(noMoneyPanel, false); }

// One panel serves two messages, the mobile-data warning and the failed download, so the text is
// replaced at each opening.
void Tournaments::ShowSlowNetworkOverlay(const std::string& text) {
  SetText(errorText, text);
  SetActive(networkPanel, true);
}

void Tournaments::CloseNetworkOverlay() { SetActive(networkPanel, false); }

void Tournaments::OnCloseNetworkOverlayClicked() { SetActive(networkPanel, false); }

namespace {

// The card template: resources/ui/TournamentCard.json with its TournamentCard bound to the
// widgets, the track list, the gameplay settings and the tours' pictures.
std::shared_ptr<engine::Prefab> CardPrefab(std::shared_ptr<const Tours> tours,
                                           std::shared_ptr<const Tracks> tracks,
                                           std::shared_ptr<const GameplaySettings> settings) {
  // Each tour's picture: the picture of its first track.
  std::vector<std::shared_ptr<engine::Texture2D>> images;
  // Every tour adds an entry, a null one when it has no track, no readable key or no picture file.
  // Skipping those would shift the later pictures, since a card finds its own by the tour's
  // position.
  for (const SerializedTour& tour : tours->tours()) {
    std::shared_ptr<engine::Texture2D> picture;
    if (!tour.tracks.empty()) {
      if (std::optional<int> number = Tracks::TryIndexOfKey(tour.tracks.front())) {
        // The number is padded to three digits: track 7 loads TrackImages/007.
        picture = engine::Resources::LoadTexture(Format("TrackImages/{0:000}", *number));
      }
    }
    images.push_back(std::move(picture));
  }
  // The callback captures the shared pointers and the pictures by value, because it may be called
  // after this function has returned. The widget paths must match the names in the layout.
  return screen::LayoutPrefab(
      "TournamentCard", "TournamentCard",
      [tracks, settings, images](engine::GameObject& root, const engine::UiLayoutObjects& ui) {
        TournamentCard& card = root.AddComponent<TournamentCard>();
        card.tracks = tracks;
        card.settings = settings;
        card.images = images;
        card.nameText = ui.Get<engine::Text>("TournamentCard/nameText");
        card.winTrophiesText = ui.Get<engine::Text>("TournamentCard/winTrophiesText");
        card.looseTrophiesText = ui.Get<engine::Text>("TournamentCard/looseTrophiesText");
        card.progressText = ui.Get<engine::Text>("TournamentCard/progress/progressText");
        card.progressImage = ui.Get<engine::Image>("TournamentCard/progress/progressImage");
        card.prizeText = ui.Get<engine::Text>("TournamentCard/prizeText");
        card.unlockTrophiesText = ui.Get<engine::Text>("TournamentCard/unlockTrophiesText");
        if (engine::Text* unlock = card.unlockTrophiesText.get()) {
          // <sprite index=0> in "WIN n MORE ... TO UNLOCK" is the trophy icon.
          unlock->sprites.push_back(engine::Resources::LoadSprite("ui/sprites/IconTrophy"));
        }
        card.lockedText = ui.GetObject("TournamentCard/lockedText");
        card.lockedImage = ui.GetObject("TournamentCard/lockedImage");
        card.lockedMask = ui.GetObject("TournamentCard/lockedMask");
        card.unlockedMask = ui.GetObject("TournamentCard/unlockedMask");
        card.lockedButton = ui.GetObject("TournamentCard/lockedButton");
        card.unlockedButton = ui.GetObject("TournamentCard/unlockedButton");
        card.topDarkOverlay = ui.GetObject("TournamentCard/parentContainer/topDarkOverlay");
        card.readyButton = ui.Get<engine::Button>("TournamentCard/unlockedButton/readyButton");
        card.entryFeeText = ui.Get<engine::Text>("TournamentCard/unlockedButton/entryFeeText");
        card.moneyImage = ui.Get<engine::Image>("TournamentCard/unlockedButton/moneyImage");
        card.downloadText = ui.Get<engine::Text>("TournamentCard/unlockedButton/downloadText");
        // A filled, horizontal image shows the part given by its fill amount, which is how the
        // share set by SetData becomes a bar.
        if (engine::Image* fill = card.progressImage.get()) {
          fill->type = engine::Image::Type::Filled;
          fill->fillMethod = engine::Image::FillMethod::Horizontal;
        }
        // The picture's view: a masked scroll view the slideshow pans across the larger picture.
        // It takes no drags of its own, so a swipe over the picture turns the pages: the
        // component is kept disabled (a disabled scroll view is still placed by its normalised
        // position, which is all the slideshow sets).
        if (engine::GameObject* view = ui.GetObject("TournamentCard/parentContainer")) {
          card.parentContainer = view;
          view->AddComponent<engine::RectMask2D>();
          engine::ScrollRect& scroll = view->AddComponent<engine::ScrollRect>();
          scroll.movementType = engine::ScrollRect::MovementType::Clamped;
          scroll.inertia = false;
          scroll.SetEnabled(false);
          // The picture is the scroll view's content, the thing that moves when StepSlideshow sets
          // the normalised position, while the mask on the view cuts off what lies outside.
          if (engine::GameObject* picture = ui.GetObject("TournamentCard/parentContainer/trackImageRaw")) {
            scroll.content = engine::Ref<engine::RectTransform>(engine::RectTransform::Of(*picture));
            engine::RawImage& raw = picture->AddComponent<engine::RawImage>();
            // The picture itself must not catch the pointer, or it could stand between a swipe and
            // the list.
            raw.raycastTarget = false;
            card.trackImageRaw = &raw;
          }
        }
        screen::Bind(card.readyButton.get(), card, &TournamentCard::OnEntryFeeClicked);
        screen::Bind(ui.Get<engine::Button>("TournamentCard/parentContainer/infoButton"), card,
                     &TournamentCard::OnInfoClicked);
        // The locked button answers nothing: it only shows the lock.
      });
}

}  // namespace

// Must run before anything loads the tours scene by name. The builder runs for each load, so each
// opening gets a new screen and new cards; what has to last between openings lives in the session
// or in the card's static members.
void RegisterToursScenes() {
  engine::SceneRegistry::Register("scenes/Tournaments.scene", [](engine::Scene&) {
    // One object each for the whole screen: the template hands the tracks and settings on to its
    // cards by shared pointer.
    auto tours = std::make_shared<const Tours>(Tours::Get());
    auto tracks = std::make_shared<const Tracks>(Tracks::Get());
    auto settings = std::make_shared<const GameplaySettings>(GameplaySettings::Get());
    engine::UiLayoutObjects ui = screen::BuildCanvas("Tournaments");
    engine::GameObject& object = engine::GameObject::Create("Tournaments");
    Tournaments& screen = object.AddComponent<Tournaments>();
    screen.tours = tours;
    screen.tourPrefab = CardPrefab(tours, tracks, settings);
    // Without a layout the screen has no container, so Start finds no list and makes no cards.
    if (!ui.root()) return;
    screen.userMoneyText = ui.Get<engine::Text>("topBar/userMoneyText");
    screen.trophiesText = ui.Get<engine::Text>("topBar/trophiesText");
    screen.noMoneyPanel = ui.GetObject("noMoneyPanel");
    screen.networkPanel = ui.GetObject("networkPanel");
    screen.errorText = ui.Get<engine::Text>("networkPanel/errorText");
    if (engine::GameObject* holder = ui.GetObject("container")) {
      screen.container = holder;
      engine::ScrollRect& scroll = holder->AddComponent<engine::ScrollRect>();
      // The list moves sideways only; the cards are its pages.
      scroll.vertical = false;
      if (engine::GameObject* content = ui.GetObject("container/content")) {
        scroll.content = engine::Ref<engine::RectTransform>(engine::RectTransform::Of(*content));
      }
      // Start looks for this component on the container, so it has to sit on the same object as
      // the scroll view.
      holder->AddComponent<engine::ScrollSnap>();
    }
    // Both overlays start hidden whatever the layout says; a card's press or a failed download
    // opens them.
    screen::SetActive(screen.noMoneyPanel, false);
    screen::SetActive(screen.networkPanel, false);
    screen::Bind(ui.Get<engine::Button>("topBar/backButton"), screen, &Tournaments::OnBackClicked);
    screen::Bind(ui.Get<engine::Button>("topBar/shopButton"), screen, &Tournaments::OnShopClicked);
    screen::Bind(ui.Get<engine::Button>("noMoneyPanel/closeButton"), screen,
                 &Tournaments::OnNoMoneyCloseClicked);
    screen::Bind(ui.Get<engine::Button>("noMoneyPanel/shopButton"), screen, &Tournaments::OnShopClicked);
    screen::Bind(ui.Get<engine::Button>("networkPanel/closeButton"), screen,
                 &Tournaments::OnCloseNetworkOverlayClicked);
  });
  // The cards' info button loads this scene by name, so it is registered together with the screen
  // that needs it.
  RegisterTrackPreviewScene();
}

}  // namespace kolvex
