// The engine-sound synthesizer: its pitch follows the revs (measured on the rendered samples),
// it stays inside full scale at the rev limit, it renders the same samples for the same input,
// and every value it is given reads back.

#include "engine/audio/engine_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/application.h"
#include "engine/audio/audio_mixer.h"
#include "engine/game_object.h"

namespace engine {
namespace {

constexpr int kRate = 44100;
constexpr int kAnalysisRate = 11025;

// Power of one frequency in the samples (Goertzel).
double PowerAt(const std::vector<float>& x, double hz, int rate) {
  const double w = 2.0 * 3.14159265358979323846 * hz / rate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (float v : x) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency between lo and hi: a 1 Hz scan over a quarter of the samples (whose
// wider peaks the coarse steps cannot miss), then a 0.1 Hz scan over all of them near its peak.
double DominantFrequency(const std::vector<float>& x, double lo, double hi, int rate) {
  auto scan = [&](const std::vector<float>& samples, double from, double to, double step) {
    double best = from, bestPower = -1;
    for (double f = from; f <= to; f += step) {
      const double p = PowerAt(samples, f, rate);
      if (p > bestPower) {
        bestPower = p;
        best = f;
      }
    }
    return best;
  };
  const std::vector<float> quarter(x.begin(), x.begin() + static_cast<long>(x.size() / 4));
  const double coarse = scan(quarter, lo, hi, 1.0);
  return scan(x, coarse - 3, coarse + 3, 0.1);
}

float Peak(const std::vector<float>& x) {
  float m = 0;
  for (float v : x) m = std::max(m, std::fabs(v));
  return m;
}

double Rms(const std::vector<float>& x, size_t from = 0, size_t count = std::numeric_limits<size_t>::max()) {
  double sum = 0;
  const size_t end = std::min(x.size(), count == std::numeric_limits<size_t>::max() ? x.size() : from + count);
  for (size_t i = from; i < end; ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / std::max<size_t>(1, end - from));
}

class EngineSoundTest : public ::testing::Test {
 protected:
  EngineSoundTest() : synth(GameObject::Create("Engine").AddComponent<EngineSound>()) {
    synth.SetMaxRpmLimit(7000);
    synth.SetGasPedalPressed(true);
  }
  // One second at these revs, after the glide has settled.
  std::vector<float> SecondAt(float rpm, int rate = kRate) {
    synth.SetRpm(rpm);
    synth.Render(rate / 2, rate);
    return synth.Render(rate, rate);
  }
  Application app;
  EngineSound& synth;
};

TEST_F(EngineSoundTest, TheDominantFrequencyOfTheSoundRisesWithTheRevsAtTheFiringRate) {
  double previous = 0;
  for (float rpm : {1200.0f, 2500.0f, 4000.0f, 5500.0f, 6800.0f}) {
    // A low sample rate keeps the scan quick; the firing rate and its harmonics stay far below it.
    const std::vector<float> pcm = SecondAt(rpm, kAnalysisRate);
    const double f = DominantFrequency(pcm, 15, 1500, kAnalysisRate);
    // Four cylinders: two firings per crank turn.
    EXPECT_NEAR(f, rpm / 60.0 * 2, 2.0) << rpm;
    EXPECT_NEAR(f, synth.FiringFrequency(rpm), 2.0) << rpm;
    EXPECT_GT(f, previous) << rpm;
    previous = f;
  }
  // The ghost's pitch multiplier raises it by the same factor.
  synth.SetPitchMultiplier(1.05f);
  const double raised = DominantFrequency(SecondAt(4000, kAnalysisRate), 15, 1500, kAnalysisRate);
  EXPECT_NEAR(raised, 4000 / 60.0 * 2 * 1.05, 2.0);
}

TEST_F(EngineSoundTest, AtTheRevLimitItStaysInsideFullScaleAndTheLimiterCutsIn) {
  synth.SetCarSpeedKmh(260);
  synth.SetMasterVolume(1);
  synth.SetReverbPreset(EngineReverbPreset::City);
  for (float rpm : {6900.0f, 7000.0f, 9000.0f}) {
    const std::vector<float> pcm = SecondAt(rpm);
    EXPECT_LT(Peak(pcm), 1.0f) << rpm;
    EXPECT_GT(Rms(pcm), 0.05) << "loud, not silenced: " << rpm;
    const auto pinned = std::count_if(pcm.begin(), pcm.end(), [](float v) { return std::fabs(v) > 0.995f; });
    EXPECT_EQ(pinned, 0) << rpm;
  }
  // The ignition cut: over 5 ms windows the level dips at the limit, not just below it.
  auto dips = [&](float rpm) {
    const std::vector<float> pcm = SecondAt(rpm);
    const size_t window = kRate / 200;
    double lo = 1e9, hi = 0;
    for (size_t i = 0; i + window <= pcm.size(); i += window) {
      const double r = Rms(pcm, i, window);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    return lo / hi;
  };
  EXPECT_LT(dips(7200), 0.5 * dips(6000));
}

TEST_F(EngineSoundTest, TheSameInputRendersTheSameSamplesHoweverTheyAreAskedFor) {
  EngineSound& other = GameObject::Create("Other").AddComponent<EngineSound>();
  for (EngineSound* s : {&synth, &other}) {
    s->SetRpm(3300);
    s->SetMaxRpmLimit(7000);
    s->SetGasPedalPressed(true);
    s->SetCarSpeedKmh(80);
    s->SetReverbPreset(EngineReverbPreset::City);
  }
  const std::vector<float> whole = synth.Render(8000, kRate);
  std::vector<float> pieces = other.Render(3000, kRate);
  const std::vector<float> rest = other.Render(5000, kRate);
  pieces.insert(pieces.end(), rest.begin(), rest.end());
  EXPECT_EQ(whole, pieces);
  synth.ResetSynthesis();
  EXPECT_EQ(synth.renderedSamples(), 0u);
  EXPECT_EQ(synth.Render(8000, kRate), whole);

  // Pedal up is quieter than pedal down at the same revs; a muted master is silent.
  synth.SetGasPedalPressed(true);
  const double down = Rms(SecondAt(4000));
  synth.SetGasPedalPressed(false);
  const double up = Rms(SecondAt(4000));
  EXPECT_LT(up, down * 0.9);
  synth.SetMasterVolume(0);
  EXPECT_LT(Peak(SecondAt(4000)), 1e-6f);
}

TEST_F(EngineSoundTest, EveryValueReadsBackAndBadValuesAreRefused) {
  auto mixer = AudioMixer::Create("Game", {"Cars/Opponent"});
  synth.SetRpm(4100);
  synth.SetMaxRpmLimit(6500);
  synth.SetIsShifting(true);
  synth.SetCarSpeedKmh(-120);
  synth.SetMasterVolume(0.4f);
  synth.SetSpatialBlend(0.75f);
  synth.SetReverbPreset(EngineReverbPreset::City);
  synth.SetPitchMultiplier(1.05f);
  synth.SetOutputAudioMixerGroup(mixer->FindGroup("Cars/Opponent"));
  EngineSoundParameters expected;
  expected.rpm = 4100;
  expected.maxRpmLimit = 6500;
  expected.gasPedalPressed = true;
  expected.isShifting = true;
  expected.carSpeedKmh = 120;
  expected.masterVolume = 0.4f;
  expected.spatialBlend = 0.75f;
  expected.reverbPreset = EngineReverbPreset::City;
  expected.pitchMultiplier = 1.05f;
  expected.outputGroup = "Master/Cars/Opponent";
  EXPECT_EQ(synth.parameters(), expected);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  synth.SetRpm(nan);
  synth.SetRpm(-5);
  synth.SetMaxRpmLimit(0);
  synth.SetMasterVolume(nan);
  synth.SetPitchMultiplier(std::numeric_limits<float>::infinity());
  synth.SetCarSpeedKmh(nan);
  EXPECT_EQ(synth.parameters(), expected);
  synth.SetMasterVolume(3);
  synth.SetSpatialBlend(-1);
  EXPECT_EQ(synth.masterVolume(), 1);
  EXPECT_EQ(synth.spatialBlend(), 0);
  // A sample rate out of range gives silence rather than a crash.
  std::vector<float> out(64, 0.5f);
  synth.Render(out, 100);
  EXPECT_EQ(out, std::vector<float>(64, 0.0f));
}

}  // namespace
}  // namespace engine
