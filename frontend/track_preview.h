#pragma once
// The track preview, opened on top of the tours screen by a card's info button: the scene
// "TrackPreview" (additive) with one page per track of the tour (its top-down picture and name)
// in a snap list with one page toggle each. Back unloads it.

#include <memory>
#include <string>

#include "core/tracks.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/prefab.h"

namespace engine {
class RawImage;
class ScrollSnap;
class Text;
class Texture;
class Transform;
}  // namespace engine

namespace kolvex {

// One page: a track's picture and name.
class TrackPreviewImage : public engine::Component {
 public:
  engine::Ref<engine::RawImage> image;
  engine::Ref<engine::Text> trackName;

  void SetData(std::shared_ptr<engine::Texture> texture, const std::string& name);
};

class TrackPreview : public engine::Component {
 public:
  engine::Ref<engine::Text> tourName;
  // A page toggle (under `pagination`) and a page (a TrackPreviewImage) per track.
  std::shared_ptr<engine::Prefab> togglePrefab, trackImagePrefab;
  engine::Ref<engine::Transform> pagination;
  engine::Ref<engine::ScrollSnap> scrollSnap;
  std::shared_ptr<const Tracks> tracks;

  void OnBackClick();
  void Start() override;
};

// Registers "scenes/TrackPreview.scene".
void RegisterTrackPreviewScene();

}  // namespace kolvex
