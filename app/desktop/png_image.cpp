#include "app/desktop/png_image.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>

namespace kolvex::app {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Far beyond any window; keeps a damaged header from asking for gigabytes.
constexpr uint32_t kMaxSide = 16384;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

uint32_t Get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<uint32_t>(crc));
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

size_t RgbImage::DistinctColors(size_t limit) const {
  std::unordered_set<uint32_t> seen;
  for (size_t i = 0; i + 2 < pixels.size() && seen.size() < limit; i += 3) {
    seen.insert((uint32_t{pixels[i]} << 16) | (uint32_t{pixels[i + 1]} << 8) | pixels[i + 2]);
  }
  return seen.size();
}

bool WritePng(const std::filesystem::path& file, const RgbImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 || static_cast<uint32_t>(image.width) > kMaxSide ||
      static_cast<uint32_t>(image.height) > kMaxSide ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
    *error = "the image has no pixels or the wrong number of them";
    return false;
  }
  const size_t row = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    const uint8_t* src = image.pixels.data() + row * y;
    raw.insert(raw.end(), src, src + row);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    *error = "compression failed";
    return false;
  }
  packed.resize(packedSize);

  std::vector<uint8_t> png(kSignature.begin(), kSignature.end());
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(image.width));
  Put32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive, progressive
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});

  std::filesystem::path temp = file;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) {
      *error = temp.string() + ": can't be written";
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    *error = file.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<RgbImage> ReadPng(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = file.string() + ": can't be read";
    return std::nullopt;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fail = [&](const std::string& what) {
    *error = file.string() + ": " + what;
    return std::nullopt;
  };
  if (data.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), data.begin())) {
    return fail("not a PNG file");
  }
  uint32_t width = 0, height = 0;
  int channels = 0;
  bool sawHeader = false, sawEnd = false;
  std::vector<uint8_t> packed;
  for (size_t pos = kSignature.size(); pos < data.size() && !sawEnd;) {
    if (data.size() - pos < 12) return fail("cut short");
    const uint32_t length = Get32(&data[pos]);
    if (length > data.size() - pos - 12) return fail("cut short");
    const uint8_t* type = &data[pos + 4];
    const uint8_t* body = type + 4;
    const uLong crc = crc32(0, type, length + 4);
    if (Get32(body + length) != static_cast<uint32_t>(crc)) return fail("damaged (checksum)");
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13) return fail("bad header");
      width = Get32(body);
      height = Get32(body + 4);
      const uint8_t depth = body[8], colour = body[9], interlace = body[12];
      if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return fail("bad size");
      if (depth != 8 || interlace != 0 || body[10] != 0 || body[11] != 0) return fail("unsupported format");
      channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (channels == 0) return fail("unsupported colour type");
      sawHeader = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      packed.insert(packed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      sawEnd = true;
    }
    pos += 12 + static_cast<size_t>(length);
  }
  if (!sawHeader || !sawEnd) return fail("cut short");

  const size_t stride = static_cast<size_t>(width) * channels;
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return fail("damaged (image data)");
  }
  std::vector<uint8_t> rows(stride * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* src = &raw[y * (stride + 1) + 1];
    uint8_t* dst = &rows[y * stride];
    const uint8_t* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
    for (size_t x = 0; x < stride; ++x) {
      const int a = x >= static_cast<size_t>(channels) ? dst[x - channels] : 0;
      const int b = up ? up[x] : 0;
      const int c = up && x >= static_cast<size_t>(channels) ? up[x - channels] : 0;
      int v = src[x];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
        default: return fail("damaged (row filter)");
      }
      dst[x] = static_cast<uint8_t>(v);
    }
  }
  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    for (int k = 0; k < 3; ++k) {
      image.pixels[i * 3 + k] = rows[i * channels + (channels == 1 ? 0 : k)];
    }
  }
  return image;
}

}  // namespace kolvex::app
