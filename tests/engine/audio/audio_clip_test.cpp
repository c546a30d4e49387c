// Clips from WAV files: every sample format reads back to the same values, lengths come from
// the data, and a file whose length cannot be read is refused with a log line naming it.

#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/clip_list.h"
#include "engine/log.h"
#include "engine/tuning.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

// Appends the lowest bytes of v, the least significant first, as WAV files store numbers. Put(out,
// 22050, 4) appends 0x22 0x56 0x00 0x00, since 22050 is 0x5622.
void Put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Describes a WAV file to be written. The fields go into the header unchecked, so a test can also
// make a header that contradicts itself or the data. The defaults are 16-bit mono PCM without
// samples.
struct Wav {
  // The format code: 1 is PCM and 3 is floating point.
  int tag = 1;
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  std::string data;
  bool extensible = false;
  std::string extraChunk;  // written before "data"
  // Below 0, the header gives the true size of data. From 0 up, this number is written instead,
  // which lets a file claim more than it holds.
  int64_t dataSizeOverride = -1;
  bool withFmt = true;
  bool withData = true;

  // Builds everything after the RIFF size field first, because that field needs the length of the
  // rest. "WAVE" is part of the counted bytes.
  std::string Bytes() const {
    std::string body = "WAVE";
    if (withFmt) {
      body += "fmt ";
      // The extensible format chunk is 40 bytes: the 16 basic ones, 2 for the length of the
      // extension, and the 22 of the extension itself.
      Put(body, extensible ? 40 : 16, 4);
      // An extensible file has 0xFFFE here and carries its real format code in the sub-format
      // further down.
      Put(body, extensible ? 0xFFFE : tag, 2);
      Put(body, channels, 2);
      Put(body, rate, 4);
      // Bytes per second, then bytes per frame. The defaults give 22050 * 1 * 16 / 8 = 44100 and
      // 2.
      Put(body, rate * channels * bits / 8, 4);
      Put(body, channels * bits / 8, 2);
      Put(body, bits, 2);
      if (extensible) {
        // The extension's 22 bytes are 2 for the valid bits, 4 for the speaker mask and 16 for the
        // GUID.
        Put(body, 22, 2);
        Put(body, bits, 2);
        // Speaker mask: 3 is front left plus front right, 4 is the front centre.
        Put(body, channels == 2 ? 3 : 4, 4);
        Put(body, tag, 2);  // the sub-format GUID opens with the format tag
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end. With the 2 bytes of the tag it makes up the 16 of the GUID.
        body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
      }
    }
    body += extraChunk;
    if (withData) {
      body += "data";
      Put(body, static_cast<uint32_t>(dataSizeOverride >= 0 ? dataSizeOverride : static_cast<int64_t>(data.size())), 4);
      body += data;
    }
    std::string out = "RIFF";
    Put(out, static_cast<uint32_t>(body.size()), 4);
    return out + body;
  }
};

// A WAV of the default format with some fields changed.
template <class Change>
Wav Make(Change change) {
  Wav w;
  change(w);
  return w;
}

std::string Samples16(const std::vector<int>& v) {
  std::string s;
  // The mask keeps the low 16 bits of a negative value: -16384 becomes 0xC000 and is written as
  // 0x00 0xC0.
  for (int x : v) Put(s, static_cast<uint32_t>(x) & 0xFFFF, 2);
  return s;
}

class AudioClipTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const Wav& wav) {
    const std::filesystem::path file = dir / name;
    kolvex_test::WriteText(file, wav.Bytes());
    return file;
  }
  kolvex_test::ScratchFolder dir;
};

TEST_F(AudioClipTest, EveryPcmFormatReadsBackToTheSameValues) {
  struct Case {
    const char* what;
    Wav wav;
    std::vector<float> expected;
  };
  auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(static_cast<char>(x));
    return s;
  };
  std::string f32, f64;
  for (float v : {0.5f, -0.25f}) {
    // Copies the float's memory as it stands, so the bytes have the order of the machine that runs
    // the test.
    char b[4];
    std::memcpy(b, &v, 4);
    f32.append(b, 4);
  }
  for (double v : {0.75, -1.0}) {
    char b[8];
    std::memcpy(b, &v, 8);
    f64.append(b, 8);
  }
  // Integer samples are divided by half their range. 8-bit ones are unsigned around 128, so 192
  // gives 64 / 128 = 0.5 and 0 gives -1. The 24-bit bytes 0, 0, 0x40 are 0x400000, and over 2^23
  // that is 0.5. The odd chunk has 3 bytes of content and a padding byte that its size leaves out;
  // a reader that ignored the padding would miss "data" by one byte.
  const std::vector<Case> cases = {
      {"16-bit mono", Make([](Wav& w) { w.data = Samples16({0, 16384, -32768, 32767}); }), {0, 0.5f, -1, 32767 / 32768.0f}},
      {"16-bit stereo", Make([](Wav& w) { w.channels = 2; w.data = Samples16({16384, -16384, 8192, 0}); }), {0.5f, -0.5f, 0.25f, 0}},
      {"8-bit", Make([&](Wav& w) { w.bits = 8; w.data = bytes({128, 192, 0, 255}); }), {0, 0.5f, -1, 127 / 128.0f}},
      {"24-bit", Make([&](Wav& w) { w.bits = 24; w.data = bytes({0, 0, 0x40, 0, 0, 0xC0}); }), {0.5f, -0.5f}},
      {"32-bit", Make([&](Wav& w) { w.bits = 32; w.data = bytes({0, 0, 0, 0x40, 0, 0, 0, 0xE0}); }), {0.5f, -0.25f}},
      {"32-bit float", Make([&](Wav& w) { w.tag = 3; w.bits = 32; w.data = f32; }), {0.5f, -0.25f}},
      {"64-bit float", Make([&](Wav& w) { w.tag = 3; w.bits = 64; w.data = f64; }), {0.75f, -1.0f}},
      {"extensible 16-bit", Make([](Wav& w) { w.data = Samples16({16384, 0}); w.extensible = true; }), {0.5f, 0}},
      {"an odd chunk before the data", Make([](Wav& w) { w.data = Samples16({16384}); w.extraChunk = std::string("LIST\x03\0\0\0abc\0", 12); }), {0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto clip = AudioClip::ReadWav(Write("c.wav", c.wav), "Clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "Clip");
    EXPECT_EQ(clip->channels(), c.wav.channels);
    EXPECT_EQ(clip->frequency(), c.wav.rate);
    // samples() counts frames, not values: the four stereo values make 2.
    EXPECT_EQ(clip->samples(), static_cast<int>(c.expected.size()) / c.wav.channels);
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(clip->samples()) / c.wav.rate);
    EXPECT_TRUE(clip->hasPcm());
    const std::span<const float> pcm = clip->pcm();
    // pcm() holds the values of both channels, so its size is that of the whole list. The ASSERT
    // keeps the loop within expected.
    ASSERT_EQ(pcm.size(), c.expected.size());
    for (size_t i = 0; i < pcm.size(); ++i) EXPECT_NEAR(pcm[i], c.expected[i], 1e-6f) << i;
  }
}

TEST_F(AudioClipTest, AFileWhoseLengthCannotBeReadIsRefusedNamingIt) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // A valid file of four samples. Each variant below changes a copy of it, so that only the named
  // fault can be the cause of the refusal.
  const Wav good = Make([](Wav& w) { w.data = Samples16({1, 2, 3, 4}); });
  auto variant = [&](auto change) {
    Wav w = good;
    change(w);
    return w.Bytes();
  };
  // The cut-short file claims 4000 bytes but has 8. The one with three channels gets three
  // samples, a whole frame, so the channel count is its only fault.
  const std::vector<Case> cases = {
      {"not a WAV", "OggS and then some bytes", "not a RIFF/WAVE file"},
      {"empty", "", "not a RIFF/WAVE file"},
      {"no format", variant([](Wav& w) { w.withFmt = false; }), "no \"fmt \" chunk"},
      {"no data", variant([](Wav& w) { w.withData = false; }), "no \"data\" chunk"},
      {"cut short", variant([](Wav& w) { w.dataSizeOverride = 4000; }), "runs past the end of the file"},
      {"no samples", variant([](Wav& w) { w.data.clear(); }), "no samples"},
      {"three channels", variant([](Wav& w) { w.channels = 3; w.data = Samples16({1, 2, 3}); }), "3 channels"},
      {"compressed", variant([](Wav& w) { w.tag = 2; }), "format 2 is not PCM or float"},
      {"12-bit", variant([](Wav& w) { w.bits = 12; }), "12-bit samples"},
      {"a rate of 0", variant([](Wav& w) { w.rate = 0; }), "sample rate 0 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir / "bad.wav";
    kolvex_test::WriteText(file, c.bytes);
    // A new capture for each case, so that a line logged by an earlier one cannot satisfy the
    // checks.
    LogCapture log;
    EXPECT_EQ(AudioClip::ReadWav(file, "Bad"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, file.string())) << log.Text();
    EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
  }
  LogCapture log;
  // A file that does not exist is handled like a bad one: null and a log line with its path, with
  // no exception.
  EXPECT_EQ(AudioClip::ReadWav(dir / "none.wav", "None"), nullptr);
  EXPECT_TRUE(log.Contains((dir / "none.wav").string())) << log.Text();
}

// Built-in clips by resource path, and WAV entries of a clip list.
TEST_F(AudioClipTest, ResourceClipsLoadByPathAndListEntriesByFile) {
  // Makes the scratch folder the resource folder, so the paths below are looked up in it.
  kolvex_test::ScopedEnv resources("KOLVEX_RESOURCES", dir.path().c_str());
  std::filesystem::create_directories(dir / "audio");
  // 8000 samples at 8000 Hz, so the clip must be exactly 1 second long.
  Write("audio/Horn.wav", Make([](Wav& w) { w.rate = 8000; w.data = Samples16(std::vector<int>(8000, 100)); }));
  kolvex_test::WriteText(dir / "audio/Theme.ogg", "OggS");
  // Claims 99 bytes of data where there are 4, so the list below has an entry that cannot be read.
  Write("audio/Broken.wav", Make([](Wav& w) { w.data = Samples16({1, 2}); w.dataSizeOverride = 99; }));

  // Resource paths have no extension, and the clip is named after the last part of the path.
  auto horn = AudioClip::Load("audio/Horn");
  ASSERT_NE(horn, nullptr);
  EXPECT_EQ(horn->name(), "Horn");
  EXPECT_FLOAT_EQ(horn->length(), 1.0f);
  {
    LogCapture log;
    // The file is there but in a format that is not read, so the log names it as refused. The
    // missing one below can only be logged by the path that was asked for.
    EXPECT_EQ(AudioClip::Load("audio/Theme"), nullptr);
    EXPECT_TRUE(log.Contains("Theme.ogg refused")) << log.Text();
    EXPECT_EQ(AudioClip::Load("audio/Nothing"), nullptr);
    EXPECT_TRUE(log.Contains("\"audio/Nothing\"")) << log.Text();
  }

  // One entry from a good file, one from the broken file, and one that is generated from a length
  // and a recipe.
  const nlohmann::json list = {
      {"clips",
       {{{"name", "Honk"}, {"file", "audio/Horn"}, {"loop", true}},
        {{"name", "Broken"}, {"file", "audio/Broken"}},
        {{"name", "Pop"}, {"length", 0.1}, {"pcm", {{"kind", "impact"}, {"bodyHz", 80}, {"decay", 0.05}, {"noise", 0.5}, {"gain", 0.8}}}}}}};
  LogCapture log;
  const ClipList clips = ReadClipList(list, "audio/Clips.json");
  EXPECT_EQ(clips.size(), 2u) << "the broken file is left out";
  EXPECT_TRUE(log.Contains("Broken.wav refused")) << log.Text();
  ASSERT_TRUE(clips.count("Honk"));
  // The list's name wins over the file's: the same file loaded by path above was called Horn.
  EXPECT_EQ(clips.at("Honk").clip->name(), "Honk");
  EXPECT_TRUE(clips.at("Honk").loop);
  EXPECT_EQ(clips.at("Honk").clip->samples(), 8000);
  ASSERT_TRUE(clips.count("Pop"));
  // 0.1 seconds at 44100 Hz.
  EXPECT_EQ(clips.at("Pop").clip->samples(), 4410);
  EXPECT_TRUE(clips.at("Pop").clip->hasPcm());

  const nlohmann::json both = {{"clips", {{{"name", "X"}, {"file", "audio/Horn"}, {"length", 1}}}}};
  // An entry may take its length from a file or state one, but not both. That is a mistake in the
  // list itself, so it throws, whereas an unreadable file only drops its entry.
  EXPECT_THROW(ReadClipList(both, "audio/Clips.json"), TuningError);
}

TEST(AudioClip, AClipOfALengthOnlyHasNoSamples) {
  auto clip = AudioClip::Create("Hum", 2);
  EXPECT_FALSE(clip->hasPcm());
  EXPECT_TRUE(clip->pcm().empty());
  // Without samples, the count comes from the length at 44100 Hz.
  EXPECT_EQ(clip->samples(), 2 * 44100);
  // Three values for two channels make one full frame and one value left over, so 0.3 is dropped
  // and two values stay.
  auto given = AudioClip::FromSamples("Given", {0.1f, 0.2f, 0.3f}, 8000, 2);
  EXPECT_EQ(given->samples(), 1) << "the partial frame is dropped";
  EXPECT_EQ(given->pcm().size(), 2u);
}

}  // namespace
}  // namespace engine
