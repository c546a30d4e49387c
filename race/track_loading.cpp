#include "race/track_loading.h"

#include "core/tracks.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace kolvex {

void TrackLoading::SetActiveTrack(bool serverMode, const std::string& serverTrackId) {
  activeTrackSceneNumber = serverMode ? serverTrackId : track;
}

std::string TrackLoading::KeyOf(const std::string& keyOrSceneName) {
  const std::optional<int> index = Tracks::TryIndexOfKey(keyOrSceneName);
  if (!index) return keyOrSceneName;
  return Tracks::FormatKey(*index);
}

std::string TrackLoading::ActiveTrackKey() {
  // The track list decides for a scene it holds: the race looks stored runs up by that key.
  try {
    const std::string key = Tracks::Get().KeyOfScenePath(engine::SceneManager::GetActiveScene().path());
    if (!key.empty()) return key;
  } catch (const std::exception& e) {
    engine::Log::Error("The track list cannot be read: {}", e.what());
  }
  return KeyOf(activeTrackSceneNumber);
}

}  // namespace kolvex
