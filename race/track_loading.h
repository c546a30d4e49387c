#pragma once
// The loading screen of a track scene. What the rest of the game reads of it: which track the
// local track picker chose and under which key the track scene now running was opened.

#include <string>

namespace kolvex {

class TrackLoading {
 public:
  // The track chosen in the local track picker: its scene name, which begins with its key
  // ("051_Canyon"). Written by the picker before it loads the loading screen.
  static inline std::string track;
  // The key of the track being loaded: in Server mode the track of the opponent's Head run,
  // otherwise `track`. Set when a track scene is loaded.
  static inline std::string activeTrackSceneNumber;

  // Sets `activeTrackSceneNumber` for the track scene about to be loaded: `serverTrackId` in
  // Server mode, `track` otherwise.
  static void SetActiveTrack(bool serverMode, const std::string& serverTrackId);

  // The key stored runs of the running track scene are filed under, and looked up by: the key
  // the track list gives for the active scene's path, or, for a scene not in the list, the
  // number that `activeTrackSceneNumber` begins with, as a key ("51_Canyon" -> "051"). The
  // recorder names its runs by it and the race looks the stored best up by it.
  static std::string ActiveTrackKey();
  // The key part of a track key or scene name: "051_Canyon" -> "051", "7" -> "007"; a text
  // that does not begin with a number is kept as it is.
  static std::string KeyOf(const std::string& keyOrSceneName);
};

}  // namespace kolvex
