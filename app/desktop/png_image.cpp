/*
 * Wraps the engine's PNG reader and writer for pictures of three bytes a pixel, blending what is
 * read onto black to lose its alpha.
 */
#include "app/desktop/png_image.h"

#include <unordered_set>

#include "engine/render/image_file.h"

namespace kolvex::app {

size_t RgbImage::DistinctColors(size_t limit) const {
  std::unordered_set<uint32_t> seen;
  // Stops once `limit` colours are found, so a small limit is quick on a colourful picture and 0
  // gives 0. A tail shorter than a pixel is skipped.
  for (size_t i = 0; i + 2 < pixels.size() && seen.size() < limit; i += 3) {
    seen.insert((uint32_t{pixels[i]} << 16) | (uint32_t{pixels[i + 1]} << 8) | pixels[i + 2]);
  }
  return seen.size();
}

bool WritePng(const std::filesystem::path& file, const RgbImage& image, std::string* error) {
  return engine::WritePngFile(file, image.pixels.data(), image.pixels.size(), image.width,
                              image.height, 3, error);
}

std::optional<RgbImage> ReadPng(const std::filesystem::path& file, std::string* error) {
  std::optional<engine::RgbaImage> rgba = engine::ReadImageFile(file, error);
  if (!rgba) return std::nullopt;
  RgbImage image;
  image.width = rgba->width;
  image.height = rgba->height;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  // Transparent pixels read as their colour over black, as a screenshot shows them.
  for (size_t p = 0, n = static_cast<size_t>(image.width) * image.height; p < n; ++p) {
    const uint8_t* in = &rgba->pixels[p * 4];
    for (int c = 0; c < 3; ++c) {
      // Adding 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100, and alpha
      // 255 changes nothing.
      image.pixels[p * 3 + c] = static_cast<uint8_t>((in[c] * in[3] + 127) / 255);
    }
  }
  return image;
}

}  // namespace kolvex::app
