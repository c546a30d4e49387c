/*
 * Builds sound clips from a WAV file, from raw samples or from a synthesis description, and hands
 * out their samples as floats. Load turns a resource path into a file, ReadWav reads it whole,
 * DecodeWav checks and converts the bytes, and FromSamples wraps the result in a clip. A failure
 * in reading or decoding is logged and gives nullptr. A synthesized clip knows its frame count
 * from the start but has no samples until pcm() first renders them, after which they are kept.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

#include "engine/audio/clip_synthesis.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Larger files are refused rather than read whole into memory.
constexpr uintmax_t kMaxWavBytes = uintmax_t{512} << 20;

// Builds the value from the last byte down, so the bytes 0x44 0xAC give 0xAC44, which is 44100.
// The result has 32 bits, so bytes must be at most 4; the 64-bit float path calls it twice.
uint32_t LittleEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// NaN and infinities become silence here, since std::clamp alone would let a NaN through into the
// samples.
float Finite(double v) { return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1.0, 1.0)) : 0.0f; }

struct WavFormat {
  int tag = 0;  // 1 integer PCM, 3 IEEE float
  int channels = 0;
  int rate = 0;
  int blockAlign = 0;
  int bits = 0;
};

// The samples of a RIFF/WAVE file, or the reason they cannot be read.
struct WavResult {
  std::vector<float> samples;
  WavFormat format;
  std::string error;
};

WavResult DecodeWav(const std::vector<unsigned char>& bytes) {
  WavResult r;
  auto fail = [&r](std::string why) {
    r.error = std::move(why);
    r.samples.clear();
    return r;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return fail("not a RIFF/WAVE file");
  }
  std::optional<WavFormat> format;
  const unsigned char* data = nullptr;
  size_t dataBytes = 0;
  size_t at = 12;
  // Stops when fewer than 8 bytes are left, too few for a chunk id and size. Chunks with other ids
  // are stepped over, and if an id repeats, the last one counts.
  while (at + 8 <= bytes.size()) {
    const unsigned char* h = bytes.data() + at;
    const uint32_t size = LittleEndian(h + 4, 4);
    const size_t body = at + 8;
    // The subtraction cannot wrap, because the loop condition keeps body within the file; adding
    // size to body instead could overflow where size_t has 32 bits.
    if (size > bytes.size() - body) {
      return fail("the \"" + std::string(reinterpret_cast<const char*>(h), 4) + "\" chunk runs past the end of the file");
    }
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size < 16) return fail("the \"fmt \" chunk is too short");
      const unsigned char* f = bytes.data() + body;
      WavFormat w;
      w.tag = static_cast<int>(LittleEndian(f, 2));
      w.channels = static_cast<int>(LittleEndian(f + 2, 2));
      w.rate = static_cast<int>(LittleEndian(f + 4, 4));
      w.blockAlign = static_cast<int>(LittleEndian(f + 12, 2));
      w.bits = static_cast<int>(LittleEndian(f + 14, 2));
      if (w.tag == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the real format opens the sub-format GUID
        if (size < 40) return fail("the extensible \"fmt \" chunk is too short");
        w.tag = static_cast<int>(LittleEndian(f + 24, 2));
      }
      format = w;
    } else if (std::memcmp(h, "data", 4) == 0) {
      data = bytes.data() + body;
      dataBytes = size;
    }
    // Chunks start at even offsets, so an odd size is followed by one pad byte: a body at 44 with
    // 5 bytes puts the next chunk at 50.
    at = body + size + (size & 1);
  }
  if (!format) return fail("no \"fmt \" chunk");
  if (!data) return fail("no \"data\" chunk");
  const WavFormat& w = *format;
  if (w.tag != 1 && w.tag != 3) return fail("format " + std::to_string(w.tag) + " is not PCM or float");
  if (w.channels < 1 || w.channels > 2) return fail(std::to_string(w.channels) + " channels (mono or stereo only)");
  // A rate above the int range became negative in the cast and fails the lower bound.
  if (w.rate < 8000 || w.rate > 192000) return fail("sample rate " + std::to_string(w.rate) + " Hz");
  const bool intOk = w.tag == 1 && (w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32);
  const bool floatOk = w.tag == 3 && (w.bits == 32 || w.bits == 64);
  if (!intOk && !floatOk) return fail(std::to_string(w.bits) + "-bit samples");
  const int width = w.bits / 8;
  // For 24-bit stereo this must be 3 * 2 = 6. The check also rules out a zero divisor below and
  // keeps the sample loop, which steps by width, inside the data chunk.
  if (w.blockAlign != width * w.channels) return fail("block size " + std::to_string(w.blockAlign) + " does not fit the format");
  const size_t frames = dataBytes / static_cast<size_t>(w.blockAlign);
  if (frames == 0) return fail("no samples");
  if (frames > static_cast<size_t>(INT32_MAX)) return fail("too many samples");

  r.format = w;
  r.samples.resize(frames * static_cast<size_t>(w.channels));
  const unsigned char* p = data;
  for (float& out : r.samples) {
    if (w.tag == 3) {
      if (w.bits == 32) {
        const uint32_t u = LittleEndian(p, 4);
        float v;
        std::memcpy(&v, &u, 4);
        out = Finite(v);
      } else {
        const uint64_t u = uint64_t{LittleEndian(p, 4)} | (uint64_t{LittleEndian(p + 4, 4)} << 32);
        double v;
        std::memcpy(&v, &u, 8);
        out = Finite(v);
      }
    } else if (w.bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 gives -1, 255 gives about 0.992.
      out = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    } else {
      // Moves the sample's sign bit to bit 31, then shifts back so that it spreads. For 24 bits,
      // 0xFFFFFF becomes 0xFFFFFF00 and then -1, which is divided by 8388608.
      const uint32_t u = LittleEndian(p, width);
      const int shift = 32 - w.bits;
      const auto v = static_cast<int32_t>(u << shift) >> shift;  // sign-extended
      out = Finite(static_cast<double>(v) / static_cast<double>(int64_t{1} << (w.bits - 1)));
    }
    p += width;
  }
  return r;
}

}  // namespace

AudioClip::AudioClip(std::string name, float lengthSeconds, int frequency, int channels)
    : name_(std::move(name)),
      length_(lengthSeconds > 0 ? lengthSeconds : 0),
      frequency_(frequency),
      channels_(channels) {
  frames_ = static_cast<int>(std::lround(static_cast<double>(length_) * std::max(frequency_, 0)));
}

// Defined here, where ClipSynthesis is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds, int frequency, int channels) {
  return std::make_shared<AudioClip>(std::move(name), lengthSeconds, frequency, channels);
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int frequency,
                                                  int channels) {
  channels = std::clamp(channels, 1, 2);
  frequency = std::clamp(frequency, 1, 192000);
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  samples.resize(frames * static_cast<size_t>(channels));
  auto clip = Create(std::move(name), static_cast<float>(static_cast<double>(frames) / frequency), frequency, channels);
  // The constructor worked the count out from a float length, which may round it for long clips;
  // the exact count replaces it so that it matches the samples.
  clip->frames_ = static_cast<int>(frames);
  clip->pcm_ = std::move(samples);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSynthesis(std::string name, const ClipSynthesis& synthesis, int frequency) {
  frequency = std::clamp(frequency, 8000, 192000);
  const int frames = synthesis.FrameCount(frequency);
  auto clip = Create(std::move(name), static_cast<float>(static_cast<double>(frames) / frequency), frequency, 1);
  clip->frames_ = frames;
  clip->synthesis_ = std::make_unique<const ClipSynthesis>(synthesis);
  return clip;
}

std::span<const float> AudioClip::pcm() const {
  if (synthesis_) {
    // Runs once even if several threads ask together. pcm_ is mutable so this const method can
    // fill it, and the resize cuts or pads with silence to the count samples() already reported.
    // The span points into the clip, so it must not outlive it.
    std::call_once(rendered_, [this] {
      pcm_ = synthesis_->Render(frequency_);
      pcm_.resize(static_cast<size_t>(frames_), 0.0f);
    });
  }
  return pcm_;
}

std::shared_ptr<AudioClip> AudioClip::ReadWav(const fs::path& file, std::string name) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec) {
    Log::Warning("Audio clip {} refused: {}", file.string(), ec.message());
    return nullptr;
  }
  if (size > kMaxWavBytes) {
    Log::Warning("Audio clip {} refused: {} bytes is more than a clip may hold", file.string(), size);
    return nullptr;
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  std::ifstream in(file, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    Log::Warning("Audio clip {} refused: it cannot be read", file.string());
    return nullptr;
  }
  WavResult wav = DecodeWav(bytes);
  if (!wav.error.empty()) {
    Log::Warning("Audio clip {} refused: its length cannot be read ({})", file.string(), wav.error);
    return nullptr;
  }
  return FromSamples(std::move(name), std::move(wav.samples), wav.format.rate, wav.format.channels);
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  const fs::path wav = Paths::ResourcePath(std::string(path) + ".wav");
  if (wav.empty()) return nullptr;
  std::error_code ec;
  if (fs::is_regular_file(wav, ec)) return ReadWav(wav, std::move(name));
  // The .ogg file is looked up only to log a clearer reason; the result is nullptr either way.
  const fs::path ogg = Paths::ResourcePath(std::string(path) + ".ogg");
  if (fs::is_regular_file(ogg, ec)) {
    Log::Warning("Audio clip {} refused: its length cannot be read (Ogg Vorbis is not decoded; give a WAV)",
                 ogg.string());
    return nullptr;
  }
  Log::Warning("No audio clip at resource path \"{}\"", path);
  return nullptr;
}

}  // namespace engine
