#pragma once
// Built-in assets loaded by resource path (relative to the resource folder, without extension:
// "TrackImages/001", "LoadingImages/Keyart_16_9"). A texture is looked up as .png, .jpg or .jpeg
// (its size read from the file header); the same path gives the same texture while anyone holds
// it, and UnloadUnusedAssets drops the ones nobody holds.
//
// The cache lives with the application's render state, so each test starts empty.

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/texture.h"

namespace engine {

class Resources {
 public:
  Resources() = delete;

  // nullptr (with a warning naming the path) when no such texture exists or the path leaves the
  // resource folder.
  static std::shared_ptr<Texture2D> LoadTexture(std::string_view path);
  // A sprite over the whole texture at the path, with the 9-slice border and pixels per unit that
  // the nearest "Sprites.json" in its folder or above lists for it (none: no border, 1).
  static std::shared_ptr<Sprite> LoadSprite(std::string_view path);
  // Frees the cached assets that nothing else refers to now (returns how many), and again at the
  // end of the frame, after the objects destroyed in it are gone.
  static int UnloadUnusedAssets();
  static int loadedTextureCount();
  static bool IsLoaded(std::string_view path);
};

}  // namespace engine
