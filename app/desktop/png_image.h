#pragma once
// 8-bit RGB images written to and read from PNG files, for the window's screenshots and the tests
// that look at them (engine/render/image_file.h does the PNG work: every kind of PNG reads).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kolvex::app {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGB, rows from the top

  // How many different colours the image holds, counting at most `limit`.
  size_t DistinctColors(size_t limit = 1u << 20) const;
};

// Writes the image, replacing the file atomically; false with `error` set when it cannot.
bool WritePng(const std::filesystem::path& file, const RgbImage& image, std::string* error);

// Reads a PNG; nullopt with `error` set when the file is missing, damaged or of a kind this reader
// does not take.
std::optional<RgbImage> ReadPng(const std::filesystem::path& file, std::string* error);

}  // namespace kolvex::app
