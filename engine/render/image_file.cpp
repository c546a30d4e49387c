/*
 * Turns PNG bytes into 8-bit RGBA pixels and pixels back into PNG files, reporting each failure as
 * the file's name followed by a reason. Reading from a path loads the whole file and hands the
 * bytes to the decoder, which feeds them to libpng through a memory cursor. A libpng error saves
 * its message in a sink and jumps back to the setjmp point in the decoder, where the message is
 * reworded. Writing checks the buffer's size, encodes in memory and only then touches the disk.
 * Callers must pass a valid `error` pointer, as failures write through it unchecked.
 */
#include "engine/render/image_file.h"

#include <png.h>

#include <cstring>

#include "engine/file_util.h"

namespace engine {

namespace {

// Bounds the memory one picture can ask for: at the limit, RGBA takes 16384 * 16384 * 4 =
// 1,073,741,824 bytes. It also keeps both sides well within int.
constexpr uint32_t kMaxSide = 16384;
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string Reason(std::string_view name, std::string_view why) {
  return std::string(name) + ": " + std::string(why);
}

// libpng's messages, in the words a person looking at the file needs.
std::string Damage(std::string_view name, const char* message) {
  const std::string_view m = message;
  if (m.find("beyond end") != std::string_view::npos) return Reason(name, "the file is cut short");
  if (m.find("CRC") != std::string_view::npos) return Reason(name, "checksum mismatch (" + std::string(m) + ")");
  return Reason(name, "damaged PNG (" + std::string(m) + ")");
}

}  // namespace

namespace {

// `at` stays at or below bytes.size(), so the subtraction in ReadFromMemory can't wrap. With 10
// bytes and `at` = 8, a request for 4 finds 2 left and is an error.
struct MemoryReader {
  std::string_view bytes;
  size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // The wording matters: Damage looks for "beyond end" to report a file that is cut short.
  // png_error does not return, so the copy below runs only when enough bytes remain.
  if (reader->bytes.size() - reader->at < count) png_error(png, "read beyond end of data");
  std::memcpy(out, reader->bytes.data() + reader->at, count);
  reader->at += count;
}

// libpng reports errors by longjmp; the message is kept for the caller.
struct ErrorSink {
  std::string message;
};

// The text is copied before the jump because libpng may build it in a stack buffer that the jump
// discards.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<ErrorSink*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr; decoding goes on after one.
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::optional<RgbaImage> DecodePng(std::string_view bytes, std::string_view name, std::string* error) {
  // The length is tested first so that memcmp can't read past a shorter input.
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    *error = Reason(name, "not a PNG file");
    return std::nullopt;
  }
  // The full interface rather than the simplified one: that one takes 16-bit samples as linear
  // light and gamma-encodes them, where painters' 16-bit files hold sRGB values like 8-bit ones.
  ErrorSink sink;
  MemoryReader reader{bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (!png) {
    *error = Reason(name, "out of memory");
    return std::nullopt;
  }
  png_infop info = png_create_info_struct(png);
  RgbaImage out;
  // Declared ahead of setjmp, like `out`, so a jump back bypasses no destructor of theirs.
  std::vector<png_bytep> rows;
  // setjmp gives 0 on the direct call; an error in a later libpng call lands here again with 1. A
  // null `info` takes the same branch with no message recorded, hence the "out of memory"
  // fallback.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    *error = Damage(name, sink.message.empty() ? "out of memory" : sink.message.c_str());
    return std::nullopt;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Checked before the pixel buffer is allocated, since the header alone decides how large it
  // would be.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = Reason(name, "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels, beyond what is taken");
    return std::nullopt;
  }
  const int colorType = png_get_color_type(png, info);
  // Every kind becomes 8-bit RGBA: palettes and low bit depths expanded, tRNS as alpha, 16-bit
  // samples cut to their high byte, grey copied into the three colours, opaque alpha added.
  png_set_expand(png);
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image merge interlaced passes into full rows. Like the other conversions it must
  // be requested before png_read_update_info, which makes png_get_rowbytes report the converted
  // row size.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // libpng writes this many bytes through each row pointer, and the pointers are set width * 4
  // apart; a longer row would overrun the next one. A picture 3 wide must give 12.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = Reason(name, "a kind of PNG this reader does not take");
    return std::nullopt;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.resize(static_cast<size_t>(width) * height * 4);
  rows.resize(height);
  // For a 3 x 2 picture the buffer has 24 bytes, and the rows start at offsets 0 and 12.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.pixels.data() + static_cast<size_t>(y) * width * 4;
  png_read_image(png, rows.data());
  // Reads on through the closing chunk, so a file cut off after its pixel data is still refused.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

std::optional<RgbaImage> ReadImageFile(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  const std::optional<std::string> bytes = ReadFile(file, &ec);
  if (!bytes) {
    *error = Reason(file.string(), "can't be read (" + ec.message() + ")");
    return std::nullopt;
  }
  return DecodePng(*bytes, file.string(), error);
}

bool WritePngFile(const std::filesystem::path& file, const uint8_t* pixels, size_t size, int width,
                  int height, int channels, std::string* error) {
  // Signs are tested before the casts to size_t, so a negative side can't become a huge product.
  // Rows must be packed without padding: 3 x 2 RGB needs exactly 18 bytes.
  if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxSide ||
      static_cast<uint32_t>(height) > kMaxSide || (channels != 3 && channels != 4) || !pixels ||
      size != static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels)) {
    *error = Reason(file.string(), "the image has no pixels or the wrong number of them");
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  // With a null buffer this call only reports the encoded size in `bytes`. The row stride of 0
  // means tightly packed rows.
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels, 0, nullptr)) {
    *error = Reason(file.string(), image.message);
    return false;
  }
  std::string encoded(bytes, '\0');
  // `bytes` goes in as the buffer's capacity and comes out as the length written, which the resize
  // below applies.
  if (!png_image_write_to_memory(&image, encoded.data(), &bytes, 0, pixels, 0, nullptr)) {
    *error = Reason(file.string(), image.message);
    return false;
  }
  encoded.resize(bytes);
  // Reached only with a complete encoding, so a failed encode leaves an existing file untouched.
  if (!WriteFileAtomic(file, encoded)) {
    *error = Reason(file.string(), "can't be written");
    return false;
  }
  return true;
}

}  // namespace engine
