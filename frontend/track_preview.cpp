/*
 * Builds the preview scene and fills it with a page and a page toggle for each track key the duel
 * session lists. The registered builder lays out the canvas and hands its widgets and two prefabs
 * to TrackPreview. Start then reads the tour's name and the keys from DuelSession, so both must be
 * set there before the scene starts. Parts the layout lacks are skipped, which gives a screen with
 * fewer widgets or no pages.
 */
#include "frontend/track_preview.h"

#include "core/format.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/resources.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/toggle.h"
#include "frontend/screen_util.h"
#include "race/duel_session.h"

namespace kolvex {

void TrackPreviewImage::SetData(std::shared_ptr<engine::Texture> texture, const std::string& name) {
  // The texture may be null and is handed on like any other, which is how a page ends up without a
  // picture.
  if (engine::RawImage* raw = image.get()) raw->SetTexture(std::move(texture));
  screen::SetText(trackName, name);
}

void TrackPreview::Start() {
  const DuelSession& session = DuelSession::Instance();
  // Set before the early return below, so a layout without the snap list can still show the tour's
  // name.
  screen::SetText(tourName, session.activeTour.displayName);
  engine::ScrollSnap* list = scrollSnap.get();
  if (!list || !trackImagePrefab) return;
  const Tracks& trackList = tracks ? *tracks : Tracks::Get();
  for (const std::string& key : session.previewTracks) {
    // Made in the same pass as the page, so the toggles stand in page order: three keys give three
    // toggles and three pages.
    if (togglePrefab && pagination) togglePrefab->Instantiate(pagination.get());
    engine::GameObject& page = trackImagePrefab->Instantiate(&list->transform());
    if (TrackPreviewImage* preview = page.GetComponent<TrackPreviewImage>()) {
      // A key of no listed track shows no picture and its key for a name.
      const std::optional<int> number = Tracks::TryIndexOfKey(key);
      const Tracks::Track* track = trackList.Find(key);
      std::shared_ptr<engine::Texture2D> texture;
      // Needs both look-ups: the number names the file, padded to three digits (7 gives
      // "TrackImages/007"), and the list entry proves that the track is known.
      if (number && track) texture = engine::Resources::LoadTexture(Format("TrackImages/{0:000}", *number));
      preview->SetData(std::move(texture), track ? track->Name() : key);
    }
    // Outside the check for TrackPreviewImage, so a page without that component still counts and
    // pages stay level with toggles.
    list->AddChild(page);
  }
}

void TrackPreview::OnBackClick() { engine::SceneManager::UnloadSceneAsync("TrackPreview"); }

void RegisterTrackPreviewScene() {
  engine::SceneRegistry::Register("scenes/TrackPreview.scene", [](engine::Scene&) {
    engine::UiLayoutObjects ui = screen::BuildCanvas("TrackPreview");
    engine::GameObject& object = engine::GameObject::Create("TrackPreview");
    TrackPreview& preview = object.AddComponent<TrackPreview>();
    preview.tracks = std::make_shared<const Tracks>(Tracks::Get());
    preview.trackImagePrefab =
        screen::LayoutPrefab("TrackPreviewImage", "trackImage",
                             [](engine::GameObject& page, const engine::UiLayoutObjects& parts) {
                               TrackPreviewImage& image = page.AddComponent<TrackPreviewImage>();
                               if (engine::GameObject* picture = parts.GetObject("trackImage/image")) {
                                 engine::RawImage& raw = picture->AddComponent<engine::RawImage>();
                                 raw.raycastTarget = false;
                                 image.image = &raw;
                               }
                               image.trackName = parts.Get<engine::Text>("trackImage/trackName");
                             });
    preview.togglePrefab =
        screen::LayoutPrefab("TrackPreviewToggle", "pageToggle",
                             [](engine::GameObject& made, const engine::UiLayoutObjects& parts) {
                               engine::Toggle& toggle = made.AddComponent<engine::Toggle>();
                               toggle.graphic = parts.Get<engine::Image>("pageToggle/mark");
                               // The marks only display the current page; the player cannot switch
                               // them by hand.
                               toggle.SetInteractable(false);
                             });
    // Without a layout the component keeps its prefabs but gets no scrollSnap, and Start stops
    // before it makes pages.
    if (!ui.root()) return;
    preview.tourName = ui.Get<engine::Text>("tourName");
    if (engine::GameObject* holder = ui.GetObject("scroll")) {
      engine::ScrollRect& scroll = holder->AddComponent<engine::ScrollRect>();
      scroll.vertical = false;
      if (engine::GameObject* content = ui.GetObject("scroll/content")) {
        scroll.content = engine::Ref<engine::RectTransform>(engine::RectTransform::Of(*content));
      }
      engine::ScrollSnap& snap = holder->AddComponent<engine::ScrollSnap>();
      if (engine::GameObject* dots = ui.GetObject("pagination")) {
        engine::HorizontalLayoutGroup& row = dots->AddComponent<engine::HorizontalLayoutGroup>();
        row.spacing = 24;
        row.childAlignment = engine::TextAnchor::MiddleCenter;
        // The snap list and TrackPreview get the same transform, so the toggles made in Start
        // become children of the object the list has as its pagination.
        snap.pagination = &dots->transform();
        preview.pagination = &dots->transform();
      }
      preview.scrollSnap = &snap;
    }
    screen::Bind(ui.Get<engine::Button>("backButton"), preview, &TrackPreview::OnBackClick);
  });
}

}  // namespace kolvex
