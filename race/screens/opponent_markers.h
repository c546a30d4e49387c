#pragma once
// The opponent markers of every track scene: the edge arrow (`OpponentIndicator`), the name tags
// over the opponent's car and over the personal-best ghost (`OpponentName`, the player's own tag
// beside them) on the canvas of resources/ui/OpponentMarkers.json, and the world label at the
// opponent's start (`InvisibleText`), with the editor values of
// resources/tuning/OpponentMarkers.json. Add after the race scene's extension (RegisterRaceScene),
// so the race and its camera exist when the markers attach.

#include <string>

#include "engine/color.h"
#include "engine/math.h"

namespace kolvex {

// resources/tuning/OpponentMarkers.json.
struct OpponentMarkersTuning {
  engine::Color colorCold{0.106f, 0.608f, 0.988f, 1.0f};
  engine::Color colorHot{0.992f, 0.318f, 0.149f, 1.0f};
  struct Label {
    std::string text = "INVISIBLE";
    engine::Vector3 offset{0.0f, 2.6f, 0.0f};
    engine::Color color = engine::Color::white;
    int fontSize = 80;
    engine::Vector2 size{700.0f, 120.0f};
    float unitScale = 0.01f;
  } invisibleText;

  // Throws engine::TuningError naming the file and field of a bad record.
  static OpponentMarkersTuning Load(const std::string& fileOrName = "OpponentMarkers");
};

// Adds the track-scene extension; returns its id for RemoveTrackSceneExtension.
int AddOpponentMarkersToTracks();

}  // namespace kolvex
