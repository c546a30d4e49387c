// Clips made from descriptions: the game's list renders with the lengths it gives, the same
// samples every time and (within one 16-bit step) the samples recorded beside the fixture;
// loops have no seam, one-shots start and end at silence; bad values are refused naming the
// file and the field (or the line of a JSON fault).

#include "engine/audio/clip_synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

#include "engine/audio/clip_list.h"
#include "engine/paths.h"
#include "engine/tuning.h"
#include "support/scratch_folder.h"

namespace engine {
namespace {

using nlohmann::json;

const std::filesystem::path kFixture = std::filesystem::path(KOLVEX_TEST_FIXTURES) / "audio";

// json::parse throws on an absent or malformed file, so a broken fixture fails the test instead of
// passing as an empty document.
json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

// Neighbouring samples' differences, sorted: a seam must look like one of them.
std::vector<float> Steps(std::span<const float> x) {
  // Starting at 1 pairs each sample with the one before it: n samples give n - 1 steps, and an
  // empty or one-sample span gives none.
  std::vector<float> d;
  for (size_t i = 1; i < x.size(); ++i) d.push_back(std::fabs(x[i] - x[i - 1]));
  std::sort(d.begin(), d.end());
  return d;
}

TEST(ClipSynthesis, TheGamesClipsHaveTheirListedLengthsAndRenderTheSameEveryTime) {
  const json doc = ReadJson(Paths::ResourcePath("audio/Clips.json"));
  const int rate = doc.at("sampleRate");
  const ClipList list = LoadClipList("audio/Clips.json");
  // Entries are looked up by name below, so equal sizes also show that none was dropped or merged
  // on the way.
  ASSERT_EQ(list.size(), doc.at("clips").size());
  for (size_t i = 0; i < doc.at("clips").size(); ++i) {
    const json& entry = doc.at("clips")[i];
    const std::string name = entry.at("name");
    SCOPED_TRACE(name);
    const ClipListEntry& clip = list.at(name);
    EXPECT_EQ(clip.loop, entry.value("loop", false));
    const double listed = entry.at("length");
    // A clip holds whole samples, so its length may differ from the listed one by up to half a
    // sample, about 0.011 ms at 44100 Hz.
    EXPECT_NEAR(clip.clip->length(), listed, 0.5 / rate);
    EXPECT_EQ(clip.clip->samples(), std::lround(listed * rate));
    EXPECT_EQ(clip.clip->frequency(), rate);
    const std::span<const float> pcm = clip.clip->pcm();
    ASSERT_EQ(pcm.size(), static_cast<size_t>(clip.clip->samples()));

    // The same description renders the same samples again.
    const ClipSynthesis again = ClipSynthesis::Read(TuningReader(entry, "audio/Clips.json"));
    // This render starts from the JSON entry alone and bypasses the loaded list, so the samples
    // may depend on nothing but the description and the rate. The comparison below is exact, with
    // no tolerance.
    const std::vector<float> second = again.Render(rate);
    ASSERT_EQ(second.size(), pcm.size());
    EXPECT_TRUE(std::equal(second.begin(), second.end(), pcm.begin()));

    // Normalised to its gain.
    float peak = 0;
    for (float v : pcm) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, entry.at("pcm").at("gain").get<float>(), 1e-4f);

    const std::vector<float> steps = Steps(pcm);
    if (clip.loop) {
      // The seam is an ordinary step: below the 99.9th percentile of the clip's own.
      const float seam = std::fabs(pcm.front() - pcm.back());
      // Multiplying before dividing keeps the integer index precise: 9999 steps give index 9989,
      // which leaves ten steps at or above the limit. One harsh step inside the clip therefore
      // cannot excuse a harsh seam.
      EXPECT_LE(seam, steps[steps.size() * 999 / 1000]) << "seam " << seam;
    } else {
      // The last sample must be exactly zero, while the first may already have risen to just under
      // 0.02.
      EXPECT_EQ(pcm.back(), 0.0f) << "ends at silence";
      EXPECT_LT(std::fabs(pcm.front()), 0.02f) << "starts at silence";
    }
  }
}

// A loop that did not wrap (a filter started cold, a tremolo of a broken cycle) would show as
// a jump in level at its end: the last and first 20 ms of each loop are as loud as its middle.
TEST(ClipSynthesis, LoopsKeepTheirLevelAcrossTheSeam) {
  const ClipList list = LoadClipList("audio/Clips.json");
  for (const auto& [name, entry] : list) {
    if (!entry.loop || entry.clip->length() > 5) continue;  // the music's bars are their own test
    SCOPED_TRACE(name);
    const std::span<const float> pcm = entry.clip->pcm();
    // A fiftieth of a second in samples: 882 at 44100 Hz.
    const size_t w = static_cast<size_t>(entry.clip->frequency() / 50);
    // The index wraps round the end of the clip, so a window may begin near the end and run on
    // into the start, as a looping playback would.
    auto rms = [&](size_t from) {
      double s = 0;
      for (size_t i = 0; i < w; ++i) {
        const float v = pcm[(from + i) % pcm.size()];
        s += double(v) * v;
      }
      return std::sqrt(s / static_cast<double>(w));
    };
    double sum = 0;
    const size_t windows = pcm.size() / w;
    // Only whole windows enter the mean; a remainder shorter than w is left out.
    for (size_t k = 0; k < windows; ++k) sum += rms(k * w);
    const double mean = sum / static_cast<double>(windows);
    // The window starts half its width before the end, so it covers the last 10 ms and the first
    // 10 ms together. The tolerance is a share of the mean, which holds quiet and loud loops to
    // the same measure.
    EXPECT_NEAR(rms(pcm.size() - w / 2), mean, mean * 0.6);
  }
}

// Every 50th sample of each fixture clip, as recorded when the synthesis was written; a change
// of the sound fails here (KOLVEX_WRITE_GOLDEN=1 records the new samples).
TEST(ClipSynthesis, FixtureClipsRenderTheRecordedSamplesWithinOneStep) {
  const ClipList list = ReadClipList(ReadJson(kFixture / "Synthesis.json"), "Synthesis.json");
  const std::filesystem::path goldenFile = kFixture / "SynthesisGolden.json";
  // Only the presence of the variable counts, so even an empty value rewrites the file. The stream
  // closes at the end of this block, which puts the text on disk before ReadJson opens it below;
  // the comparison then runs against the new samples.
  if (std::getenv("KOLVEX_WRITE_GOLDEN")) {
    // One clip a line.
    std::ofstream out(goldenFile);
    out << "{\"comment\": \"Every 50th sample of each clip of Synthesis.json, as 16-bit values (x * 32767, "
           "rounded); KOLVEX_WRITE_GOLDEN=1 kolvex_tests --gtest_filter=ClipSynthesis.Fixture* writes it again.\",\n \"stride\": 50,\n \"clips\": {";
    // Written before each clip and switched to a comma after the first, so no comma trails the
    // last clip, which JSON would refuse.
    const char* separator = "\n";
    for (const auto& [name, entry] : list) {
      std::vector<int> v;
      const std::span<const float> pcm = entry.clip->pcm();
      // The step of 50 must match the stride written in the header above, because the comparison
      // takes its stride from the file.
      for (size_t i = 0; i < pcm.size(); i += 50) v.push_back(static_cast<int>(std::lround(pcm[i] * 32767)));
      out << separator << "  " << json(name).dump() << ": "
          << json({{"frames", entry.clip->samples()}, {"samples", v}}).dump();
      separator = ",\n";
    }
    out << "\n }\n}\n";
  }
  const json golden = ReadJson(goldenFile);
  const int stride = golden.at("stride");
  // Equal counts, together with the lookup of each name below, mean that neither side has a clip
  // the other lacks.
  ASSERT_EQ(golden.at("clips").size(), list.size());
  for (const auto& [name, entry] : list) {
    SCOPED_TRACE(name);
    const json& g = golden.at("clips").at(name);
    ASSERT_EQ(entry.clip->samples(), g.at("frames").get<int>());
    const std::span<const float> pcm = entry.clip->pcm();
    const std::vector<int> expected = g.at("samples");
    // The division rounds up because sample 0 is recorded too: 101 samples at stride 50 give 3
    // values, at 0, 50 and 100.
    ASSERT_EQ(expected.size(), (pcm.size() + stride - 1) / stride);
    for (size_t k = 0; k < expected.size(); ++k) {
      // A tiny change in a float can move its rounded value by one: 0.5 * 32767 is 16383.5 and
      // rounds to 16384, while a hair less gives 16383.
      ASSERT_NEAR(std::lround(pcm[k * stride] * 32767), expected[k], 1) << "sample " << k * stride;
    }
  }
}

TEST(ClipSynthesis, TheSeedChangesTheNoiseAndDefaultsToTheNamesHash) {
  // Renders a short noise clip and returns the seed it used with its samples. A null seed leaves
  // the field out of the description altogether, which is what brings in the default.
  auto render = [](const char* name, const json& seed) {
    json c = {{"name", name}, {"length", 0.05}, {"pcm", {{"kind", "filtered-noise"}, {"lowpassHz", 800}, {"gain", 0.5}}}};
    if (!seed.is_null()) c["pcm"]["seed"] = seed;
    const ClipSynthesis s = ClipSynthesis::Read(TuningReader(c, "test"));
    return std::make_pair(s.seed(), s.Render(22050));
  };
  const auto [seedA, a] = render("A", nullptr);
  const auto [seedB, b] = render("B", nullptr);
  EXPECT_EQ(seedA, ClipSynthesis::HashSeed("A"));
  // The two descriptions differ only in their names, so the difference in samples comes from the
  // default seeds.
  EXPECT_NE(a, b);
  EXPECT_EQ(render("B", seedA).second, a) << "the seed, not the name, makes the noise";
}

// The music's bars: a chord loop of four chords over 16 bars holds every chord's root in its
// bar (the pad and the bass play it).
TEST(ClipSynthesis, AChordLoopPlaysItsChordsBarByBar) {
  // At 120 bpm a beat lasts 0.5 s and a bar of four beats 2 s, so 8 s hold four bars and the two
  // chords go round twice: A, F, A, F.
  const json c = {{"name", "Music"}, {"length", 8}, {"loop", true},
                  {"pcm", {{"kind", "chord-loop"}, {"bpm", 120}, {"chords", {"A", "F"}}, {"gain", 0.5}}}};
  const int rate = 22050;
  const std::vector<float> pcm = ClipSynthesis::Read(TuningReader(c, "test")).Render(rate);
  ASSERT_EQ(pcm.size(), static_cast<size_t>(8 * rate));
  // Goertzel power of one frequency over part of the clip. It is not divided by the length, so
  // only results over the same count can be compared.
  auto power = [&](size_t from, size_t count, double hz) {
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count; ++i) {
      const double s0 = pcm[i] + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
  };
  // A (220 Hz, A3) in bars 1 and 3; F (174.6 Hz, F3) in bars 2 and 4; skip each bar's start.
  const size_t bar = 2 * rate;
  for (int b = 0; b < 4; ++b) {
    // Bar 1, for example, starts at sample 44100 and is measured from 55125 over 22050 samples.
    // That leaves out the quarter bar at each end, where a neighbouring chord could still sound.
    const size_t from = b * bar + bar / 4;
    const double a = power(from, bar / 2, 220.0), f = power(from, bar / 2, 174.61);
    if (b % 2 == 0) {
      // Four times the power is twice the amplitude, so the bar's own root must stand out clearly
      // and not just win by a rounding error.
      EXPECT_GT(a, 4 * f) << "bar " << b;
    } else {
      EXPECT_GT(f, 4 * a) << "bar " << b;
    }
  }
}

// One refused clip: what labels the trace, and message is a part of the error text that must
// appear in it.
struct BadCase {
  const char* what;
  json clip;
  const char* message;
};

// Wraps a pcm block in an otherwise complete entry, so the fault under test is the one a case puts
// in.
json Clip(json pcm, double length = 0.2, bool loop = false) {
  return {{"name", "Bad"}, {"length", length}, {"loop", loop}, {"pcm", std::move(pcm)}};
}

TEST(ClipSynthesis, BadValuesAreRefusedNamingTheFileAndTheField) {
  // A valid description that the cases below change one field at a time; the good entry uses it
  // unchanged.
  const json burst = {{"kind", "noise-burst"}, {"attack", 0.002}, {"decay", 0.03}, {"lowpassHz", 2000}, {"gain", 0.9}};
  // Copies burst and sets one field, or removes the field when the value is null. That is how
  // nullptr stands for an absent gain in the cases.
  auto with = [&](const char* field, json value) {
    json b = burst;
    if (value.is_null()) {
      b.erase(field);
    } else {
      b[field] = std::move(value);
    }
    return Clip(b);
  };
  const std::vector<BadCase> cases = {
      {"no kind", Clip({{"gain", 1}}), "field 'clips[1].pcm.kind': missing field"},
      {"unknown kind", Clip({{"kind", "laser"}, {"gain", 1}}), "field 'clips[1].pcm.kind': \"laser\" is not a kind"},
      {"no pcm", {{"name", "Bad"}, {"length", 1}}, "field 'clips[1].pcm': missing field"},
      {"no length", {{"name", "Bad"}, {"pcm", burst}}, "field 'clips[1].length': missing field"},
      {"zero length", Clip(burst, 0), "field 'clips[1].length': 0 s: must be above 0"},
      {"cutoff out of range", with("lowpassHz", 0), "field 'clips[1].pcm.lowpassHz': 0 is out of range: 20 to 20000 Hz"},
      {"gain above 1", with("gain", 1.5), "field 'clips[1].pcm.gain': 1.5 is out of range"},
      {"gain missing", with("gain", nullptr), "field 'clips[1].pcm.gain': missing field"},
      {"a text for a number", with("decay", "long"), "field 'clips[1].pcm.decay': expected a number"},
      {"a misspelt field", with("lowpasHz", 100), "field 'clips[1].pcm.lowpasHz': unknown field for kind \"noise-burst\""},
      {"a negative seed", with("seed", -1), "field 'clips[1].pcm.seed': must be an integer from 0"},
      {"bursts that do not fit",
       Clip({{"kind", "noise-burst-train"}, {"bursts", 5}, {"spacing", 0.1}, {"decay", 0.02}, {"lowpassHz", 2000}, {"gain", 0.5}}),
       "field 'clips[1].pcm.spacing': 5 bursts 0.1 s apart do not fit in the clip's 0.2 s"},
      {"two filters", Clip({{"kind", "filtered-noise"}, {"lowpassHz", 500}, {"bandpassHz", 900}, {"gain", 0.5}}),
       "field 'clips[1].pcm.bandpassHz': give exactly one of lowpassHz and bandpassHz"},
      {"no filter", Clip({{"kind", "filtered-noise"}, {"gain", 0.5}}), "give exactly one of lowpassHz and bandpassHz"},
      {"a q without a band-pass", Clip({{"kind", "filtered-noise"}, {"lowpassHz", 500}, {"q", 2}, {"gain", 0.5}}),
       "field 'clips[1].pcm.q': only a band-pass has a q"},
      {"a bad chord", Clip({{"kind", "chord-loop"}, {"bpm", 120}, {"chords", {"Am", "H"}}, {"gain", 0.5}}, 4, true),
       "field 'clips[1].pcm.chords[1]': \"H\" is not a chord"},
      {"music of broken bars", Clip({{"kind", "chord-loop"}, {"bpm", 112}, {"chords", {"Am"}}, {"gain", 0.5}}, 96, true),
       "field 'clips[1].length': 96 s is not a whole number of 4-beat bars at 112 bpm"},
  };
  // Comes first in the list so that the bad clip sits at index 1. The expected clips[1] then shows
  // that the message counts entries and does not just print 0.
  const json good = {{"name", "Good"}, {"length", 0.1}, {"pcm", burst}};
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const json doc = {{"sampleRate", 44100}, {"clips", {good, c.clip}}};
    try {
      ReadClipList(doc, "audio/Clips.json");
      ADD_FAILURE() << "accepted";
    } catch (const TuningError& e) {
      const std::string text = e.what();
      // A search backwards from position 0 can match only at the very start, so this demands the
      // file name as a prefix, while the find below accepts the field's message anywhere.
      EXPECT_EQ(text.rfind("audio/Clips.json: ", 0), 0u) << text;
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
  }
}

TEST(ClipSynthesis, ListFaultsNameTheFileAndLine) {
  kolvex_test::ScratchFolder dir;
  // Points the resource lookup at the scratch folder. It is declared after dir and so is destroyed
  // before it.
  kolvex_test::ScopedEnv resources("KOLVEX_RESOURCES", dir.path().c_str());
  std::filesystem::create_directories(dir / "audio");
  kolvex_test::WriteText(dir / "audio/Clips.json", "{\n  \"clips\": [\n    {\"name\": \"A\", \"length\": 0.1,}\n  ]\n}\n");
  try {
    LoadClipList("audio/Clips.json");
    ADD_FAILURE() << "accepted";
  } catch (const TuningError& e) {
    EXPECT_NE(std::string(e.what()).find("audio/Clips.json: not valid JSON"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
  // Two entries with the same name and file. This check asks only for the exception type, not for
  // its text.
  const json twice = {{"clips", {{{"name", "A"}, {"file", "audio/A"}}, {{"name", "A"}, {"file", "audio/A"}}}}};
  EXPECT_THROW(ReadClipList(twice, "audio/Clips.json"), TuningError);
  // The scratch folder holds only Clips.json, so this file cannot exist; the failure must arrive
  // as a TuningError like the others.
  EXPECT_THROW(LoadClipList("audio/Missing.json"), TuningError);
}

}  // namespace
}  // namespace engine
