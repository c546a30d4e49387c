#pragma once
// Picture files: PNG of every kind a painter saves (palette, grey, 16-bit, interlaced, with or
// without alpha) read into 8-bit RGBA, and PNG written from 8-bit RGB or RGBA. The reader refuses a
// damaged file with a reason; the writer replaces its file atomically.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGBA, 4 bytes a pixel, rows from the top
};

// The file's picture; nullopt with `error` ("<file>: why") when the file is missing, is not a PNG,
// is cut short or damaged, or is larger than 16384 pixels a side.
std::optional<RgbaImage> ReadImageFile(const std::filesystem::path& file, std::string* error);
// The same from bytes already read; `name` stands for the file in the error.
std::optional<RgbaImage> DecodePng(std::string_view bytes, std::string_view name, std::string* error);

// Writes `pixels` (`channels` 3 for RGB or 4 for RGBA, rows from the top) as a PNG, replacing the
// file atomically; false with `error` set when the image is empty, its size does not match, or the
// file cannot be written.
bool WritePngFile(const std::filesystem::path& file, const uint8_t* pixels, size_t size, int width,
                  int height, int channels, std::string* error);

}  // namespace engine
