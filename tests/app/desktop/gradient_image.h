#pragma once
// A picture for the picture-file tests whose every texel differs from its neighbours:
// (x * 7, y * 11, x + y), rows from the top.

#include <cstdint>

#include "app/desktop/png_image.h"

namespace kolvex::app::testing_pictures {

inline RgbImage Gradient(int w, int h) {
  RgbImage image;
  image.width = w;
  image.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                               static_cast<uint8_t>((x + y) & 0xFF)});
    }
  }
  return image;
}

}  // namespace kolvex::app::testing_pictures
