// The stereo mixer read directly, headless: levels along the group path, pitch by resampling,
// seamless loops, following the source's position, 3-D distance and pan, pause, one-shots,
// the voice limit by priority, the limiter, and the engine-sound synthesizers in the mix.

#include "engine/audio/stereo_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/application.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/engine_sound.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/transform.h"

namespace engine {
namespace {

constexpr int kRate = 44100;

// Renders a mono sine with its length rounded to whole samples. It loops without a break only when
// hz times seconds is a whole number of cycles.
std::shared_ptr<AudioClip> Sine(float hz, float seconds, float amplitude = 0.5f, int rate = kRate) {
  std::vector<float> s(static_cast<size_t>(std::lround(seconds * rate)));
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return AudioClip::FromSamples("Sine", std::move(s), rate, 1);
}

// With a flat clip the output is simply this value times the gain, so a single output sample is
// enough to read the gain.
std::shared_ptr<AudioClip> Constant(float value, float seconds) {
  return AudioClip::FromSamples("Constant", std::vector<float>(static_cast<size_t>(seconds * kRate), value), kRate, 1);
}

// Splits interleaved output, where 0 is the left ear and 1 the right.
std::vector<float> Channel(const std::vector<float>& stereo, int channel) {
  std::vector<float> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + static_cast<size_t>(channel)];
  return out;
}

// The start index counts vector entries, not frames. On raw mixer output two entries make a frame,
// so 882 skips 10 ms at 44100 Hz; on a single channel 882 skips 20 ms.
float Peak(const std::vector<float>& x, size_t from = 0) {
  float p = 0;
  for (size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

double Rms(const std::vector<float>& x) {
  double s = 0;
  for (float v : x) s += double(v) * v;
  return x.empty() ? 0 : std::sqrt(s / static_cast<double>(x.size()));
}

// Counts sign changes, with zero taken as positive. A sine crosses twice a cycle, so one second of
// 440 Hz gives about 880.
int ZeroCrossings(const std::vector<float>& x) {
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0) != (x[i] < 0);
  return n;
}

// Power of one frequency (Goertzel).
double PowerAt(const std::vector<float>& x, double hz, int rate = kRate) {
  const double c = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (float v : x) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Dividing by the squared length makes results from clips of different lengths comparable: a
  // sine of amplitude A gives about A * A / 4 at its own frequency.
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (double(x.size()) * x.size());
}

class StereoMixerTest : public ::testing::Test {
 protected:
  AudioSource& Source(std::shared_ptr<AudioClip> clip, const char* name = "Source") {
    GameObject& go = GameObject::Create(name);
    AudioSource& s = go.AddComponent<AudioSource>();
    s.playOnAwake = false;
    s.SetClip(std::move(clip));
    return s;
  }
  // Mixes `seconds` in blocks of one 60 Hz frame, stepping the application between blocks as
  // the desktop does (the frame advances the sources' positions).
  std::vector<float> Run(float seconds, StereoMixer& m) {
    // 44100 / 60 is exactly 735 frames, so a block lasts as long as the frame stepped after it,
    // and the mixer's position and the source's stay together.
    const int block = kRate / 60;
    std::vector<float> all, part(2 * static_cast<size_t>(block));
    const int blocks = static_cast<int>(std::lround(seconds * 60));
    for (int b = 0; b < blocks; ++b) {
      // Mixing comes before the frame step, so the first block already works with whatever the
      // test has just set.
      m.Mix(part);
      all.insert(all.end(), part.begin(), part.end());
      app.Frame(1.0f / 60);
    }
    return all;
  }
  std::vector<float> Run(float seconds) { return Run(seconds, mixer); }

  Application app;
  StereoMixer mixer{kRate};
};

TEST_F(StereoMixerTest, LevelIsVolumeTimesTheGroupPathTimesTheListener) {
  auto mixerGroups = AudioMixer::Create("Game", {"Cars/Player"});
  AudioSource& s = Source(Constant(0.8f, 2));
  s.loop = true;
  s.Play();
  const std::vector<float> full = Run(0.1f);
  // The last two entries are the left and right samples of the final frame, long enough after the
  // start for any gain change to have settled.
  EXPECT_NEAR(full[full.size() - 2], 0.8f, 1e-5f);
  EXPECT_NEAR(full[full.size() - 1], 0.8f, 1e-5f) << "2-D: the same in both ears";

  s.SetVolume(0.5f);
  s.outputAudioMixerGroup = mixerGroups->FindGroup("Cars/Player");
  // Set on the parent group, not on the one the source plays into: 0.5 of the source times 0.5 of
  // Cars leaves a quarter of 0.8, which is 0.2.
  mixerGroups->FindGroup("Cars")->volume = 0.5f;
  const std::vector<float> quarter = Run(0.1f);
  EXPECT_NEAR(quarter.back(), 0.8f * 0.25f, 1e-5f) << "0.5 x 0.5 of the group above";

  AudioListener::SetVolume(0.5f);
  EXPECT_NEAR(Run(0.1f).back(), 0.8f * 0.125f, 1e-5f);
  mixerGroups->master()->mute = true;
  EXPECT_NEAR(Run(0.1f).back(), 0.0f, 1e-7f);
  // Lifted before the source is muted, so each mute is shown to silence the sound on its own.
  mixerGroups->master()->mute = false;
  s.mute = true;
  EXPECT_NEAR(Run(0.1f).back(), 0.0f, 1e-7f);
}

TEST_F(StereoMixerTest, GainChangesGlideOverTheBlockWithoutAStep) {
  AudioSource& s = Source(Constant(0.5f, 2));
  s.loop = true;
  s.Play();
  Run(0.05f);
  s.SetVolume(0.2f);
  // Exactly one block. The level falls from 0.5 to 0.1, and spread evenly over 735 frames that is
  // about 0.00054 a sample; the check allows 1% more.
  const std::vector<float> left = Channel(Run(1.0f / 60), 0);
  for (size_t i = 1; i < left.size(); ++i) ASSERT_LE(std::fabs(left[i] - left[i - 1]), 0.4f / left.size() * 1.01f) << i;
  EXPECT_NEAR(left.back(), 0.1f, 1e-4f);
}

TEST_F(StereoMixerTest, PitchTwoDoublesTheZeroCrossingsOfA440HzClip) {
  AudioSource& s = Source(Sine(440, 3));
  s.Play();
  const int normal = ZeroCrossings(Channel(Run(1), 0));
  EXPECT_NEAR(normal, 880, 3);
  s.Play();
  s.SetPitch(2);
  const int doubled = ZeroCrossings(Channel(Run(1), 0));
  EXPECT_NEAR(doubled, 2 * normal, 4);
  s.SetPitch(0.5f);
  s.Play();
  EXPECT_NEAR(ZeroCrossings(Channel(Run(1), 0)), normal / 2, 3);
  s.SetPitch(0);
  // The skipped 882 entries are 10 ms of stereo, which leaves time for the sound to fade out once
  // the clip stands still.
  EXPECT_EQ(Peak(Run(0.1f), kRate / 50), 0.0f) << "at pitch 0 the clip stands still";
}

TEST_F(StereoMixerTest, ClipsAtAnotherRateAreResampledToTheOutput) {
  AudioSource& s = Source(Sine(440, 2, 0.5f, 22050));
  s.Play();
  EXPECT_NEAR(ZeroCrossings(Channel(Run(1), 0)), 880, 3);
  StereoMixer at48(48000);
  s.Play();
  std::vector<float> out(2 * 48000);
  // A second mixer with its own rate reads the same source. One second is mixed in a single block
  // with no frame step between.
  at48.Mix(out);
  EXPECT_NEAR(ZeroCrossings(Channel(out, 0)), 880, 3);
}

// A loop of a whole number of cycles mixes into an unbroken tone across its loop point, at any
// pitch (the interpolation reads across the seam).
TEST_F(StereoMixerTest, ALoopIsSeamlessAcrossItsEnd) {
  for (float pitch : {1.0f, 1.37f}) {
    AudioSource& s = Source(Sine(450, 0.1f));  // 45 whole cycles
    s.loop = true;
    s.SetPitch(pitch);
    s.Play();
    const std::vector<float> left = Channel(Run(0.5f), 0);
    // The steepest step a sine of amplitude 0.5 can take, plus 2%: about 0.033 at pitch 1. A click
    // at the loop point would exceed it.
    const double maxStep = 2 * std::numbers::pi * 450 * pitch / kRate * 0.5 * 1.02;
    for (size_t i = 1; i < left.size(); ++i) ASSERT_LE(std::fabs(left[i] - left[i - 1]), maxStep) << pitch << " at " << i;
    // A full sine of amplitude 0.5 has an RMS of about 0.354. Gaps at the seam would pull it down
    // even if they were smooth enough to pass the step check.
    EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0), 0.01);
    Destroy(s.gameObject());
    Run(0.05f);  // the first loop fades out before the next starts
  }
}

TEST_F(StereoMixerTest, ANonLoopingClipEndsAndOneShotsEnd) {
  AudioSource& s = Source(Constant(0.5f, 0.1f));
  s.Play();
  const std::vector<float> out = Channel(Run(0.5f), 0);
  EXPECT_NEAR(out[kRate / 20], 0.5f, 1e-5f);
  // Counted from 10 ms after the 0.1 s clip has ended; from there the output must be exactly zero.
  EXPECT_EQ(Peak(out, static_cast<size_t>(kRate * 0.11)), 0.0f);

  // One-shots need no clip on the source, so this one is given none.
  AudioSource& shots = Source(nullptr, "Shots");
  shots.PlayOneShot(Constant(0.4f, 0.1f), 0.5f);
  Run(0.05f);
  shots.PlayOneShot(Constant(0.4f, 0.1f), 1.0f);
  // Two more blocks put the first shot about 83 ms in and the second 33 ms in, so both 0.1 s clips
  // still sound when the last sample is read.
  const std::vector<float> both = Channel(Run(0.04f), 0);
  EXPECT_NEAR(both.back(), 0.2f + 0.4f, 1e-4f) << "two one-shots add up";
  const std::vector<float> after = Channel(Run(0.3f), 0);
  EXPECT_EQ(Peak(after, after.size() / 2), 0.0f);
  EXPECT_TRUE(shots.oneShots().empty());
}

// The mixer plays on from its own position and goes where the source is told to be.
TEST_F(StereoMixerTest, FollowsTheSourcesTime) {
  // Silence for the first second, a tone from 1 s on.
  std::vector<float> pcm(static_cast<size_t>(2 * kRate), 0.0f);
  for (size_t i = kRate; i < pcm.size(); ++i) pcm[i] = 0.5f;
  AudioSource& s = Source(AudioClip::FromSamples("Step", pcm, kRate, 1));
  s.Play();
  EXPECT_EQ(Peak(Channel(Run(0.3f), 0)), 0.0f);
  // The mixer has reached only 0.3 s, inside the silence. The tone can be heard here only if it
  // jumps with the source.
  s.SetTime(1.2f);
  const std::vector<float> jumped = Channel(Run(0.1f), 0);
  EXPECT_NEAR(jumped.back(), 0.5f, 1e-4f);
  // A restart of the same clip starts it over.
  s.Play();
  // Skips 10 ms, in which the tone from before the restart may fade away.
  EXPECT_EQ(Peak(Channel(Run(0.3f), 0), kRate / 100), 0.0f);
}

TEST_F(StereoMixerTest, ThreeDSoundsFadeOverDistanceAndPanTowardTheirSide) {
  GameObject& cam = GameObject::Create("Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>();
  // The listener is moved off the origin, so a distance wrongly measured from the origin would
  // give 14 m instead of 4 m below.
  cam.transform().SetPosition({10, 0, 0});

  AudioSource& s = Source(Constant(0.5f, 5));
  s.loop = true;
  s.SetSpatialBlend(1);
  s.transform().SetPosition({10 + 4, 0, 0});  // 4 m to the listener's right
  s.Play();
  std::vector<float> out = Run(0.1f);
  const float l = out[out.size() - 2], r = out.back();
  EXPECT_GT(r, l) << "louder on its side";
  EXPECT_GT(l, 0.0f) << "still heard in the far ear";
  // The near ear gets the whole distance gain; panning takes level away from the far ear only.
  EXPECT_NEAR(r, 0.5f * StereoMixer::DistanceGain(4), 1e-4f);

  s.transform().SetPosition({10 - 4, 0, 0});
  out = Run(0.1f);
  EXPECT_GT(out[out.size() - 2], out.back()) << "and on the left when it is there";

  s.transform().SetPosition({10, 0, 501});
  // Skips 1470 entries, which is one block of 735 frames, for the gain to glide down to zero.
  EXPECT_EQ(Peak(Run(0.1f), kRate / 30), 0.0f) << "silent past 500 m";

  // Half 3-D: half the level stays whatever the distance.
  s.SetSpatialBlend(0.5f);
  // The flat half gives 0.5 * 0.5 = 0.25, and the 3-D half adds nothing at 501 m.
  EXPECT_NEAR(Run(0.1f).back(), 0.25f, 1e-4f);

  struct Case {
    float metres, gain;
  };
  // The expected gains are 1 up to 1 m and then (1/d - 0.002) / 0.998. As 0.002 is 1/500, the
  // curve reaches zero at 500 m without a jump; at 2 m it gives about 0.499.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, (0.5f - 0.002f) / 0.998f}, Case{100, (0.01f - 0.002f) / 0.998f},
                       Case{499.9f, 0.0000004f}, Case{500, 0}, Case{5000, 0}}) {
    EXPECT_NEAR(StereoMixer::DistanceGain(c.metres), c.gain, 1e-5f) << c.metres;
  }
}

TEST_F(StereoMixerTest, PauseSilencesAndPlaysOnFromTheSamePlace) {
  AudioSource& s = Source(Constant(0.5f, 5));
  s.loop = true;
  s.Play();
  Run(0.1f);
  AudioListener::SetPause(true);
  const std::vector<float> paused = Run(0.2f);
  // The index skips 10 ms of stereo, twice the length of the fade.
  EXPECT_EQ(Peak(paused, 2 * kRate / 100), 0.0f) << "silent after a 5 ms fade";
  EXPECT_NEAR(Peak(paused), 0.5f, 0.01f) << "the fade starts where the sound was";
  AudioListener::SetPause(false);
  EXPECT_NEAR(Run(0.1f).back(), 0.5f, 1e-4f);

  s.Pause();
  EXPECT_EQ(Peak(Run(0.1f), 2 * kRate / 100), 0.0f) << "a paused source is silent";
  s.UnPause();
  EXPECT_NEAR(Run(0.1f).back(), 0.5f, 1e-4f);
  s.Stop();
  const std::vector<float> stopped = Run(0.1f);
  EXPECT_EQ(Peak(stopped, 2 * kRate / 100), 0.0f);
  // Entries 0 and 2 are the left samples of the first two frames. A 5 ms fade from 0.5 drops about
  // 0.0023 a frame when spread evenly, well below the limit.
  EXPECT_LT(std::fabs(stopped[2] - stopped[0]), 0.01f) << "a stop fades, never steps";
}

// 33 sounds: the 32 with the lowest priority numbers are heard; the last comes in when one of
// them stops.
TEST_F(StereoMixerTest, ThirtyTwoVoicesByPriority) {
  std::vector<AudioSource*> common;
  // Fills the voice limit with tones 10 Hz apart, from 300 to 610 Hz, so each can be measured by
  // itself and 1500 Hz stays clear of them. At amplitude 0.01 the 32 add up to 0.32 at most, far
  // from full scale.
  for (int i = 0; i < StereoMixer::kMaxVoices; ++i) {
    AudioSource& s = Source(Sine(300 + 10 * i, 5, 0.01f));
    s.loop = true;
    s.SetPriority(10);
    s.Play();
    common.push_back(&s);
  }
  AudioSource& low = Source(Sine(1500, 5, 0.01f), "Low");
  low.loop = true;
  low.SetPriority(200);
  low.Play();
  const std::vector<float> full = Channel(Run(0.5f), 0);
  EXPECT_EQ(mixer.voicesHeard(), 32);
  EXPECT_EQ(mixer.voicesCulled(), 1);
  // A ten-thousandth of the power is a hundredth of the amplitude, so the culled tone must be
  // practically absent.
  EXPECT_LT(PowerAt(full, 1500), PowerAt(full, 300) * 1e-4);
  common[0]->Stop();
  const std::vector<float> freed = Channel(Run(0.5f), 0);
  EXPECT_EQ(mixer.voicesCulled(), 0);
  // Measured against 310 Hz because the 300 Hz source has just been stopped.
  EXPECT_GT(PowerAt(freed, 1500), PowerAt(freed, 310) * 0.5);

  // Of equal priority, the loudest are kept.
  low.SetPriority(10);
  low.SetVolume(1);
  for (AudioSource* s : common) s->SetVolume(0.5f);
  // Brings the count back to 33, now all at priority 10, so loudness has to decide. The low source
  // plays at twice the others' amplitude and so four times their power, of which the check asks
  // for two.
  common[0]->Play();
  // Lets the change of voices fade through before the half second that is measured.
  Run(0.1f);
  const std::vector<float> loudest = Channel(Run(0.5f), 0);
  EXPECT_EQ(mixer.voicesCulled(), 1);
  EXPECT_GT(PowerAt(loudest, 1500), PowerAt(loudest, 310) * 2);
}

TEST_F(StereoMixerTest, TheLimiterKeepsTheSumBelowFullScale) {
  // Eight sines of 0.9 could add up to 7.2, and their spacing of 37 Hz brings the peaks together
  // now and then.
  for (int i = 0; i < 8; ++i) {
    AudioSource& s = Source(Sine(200 + 37 * i, 2, 0.9f));
    s.loop = true;
    s.Play();
  }
  const std::vector<float> out = Run(1);
  EXPECT_LE(Peak(out), StereoMixer::kCeiling + 1e-6f);
  // The peak must also come within 2% of the ceiling, so a limiter that turns the sum down too far
  // fails as well.
  EXPECT_GT(Peak(out), StereoMixer::kCeiling * 0.98f);
  EXPECT_LT(mixer.limiterGain(), 0.5f);
  // Quiet again, the limiter lets go.
  for (Ref<AudioSource>& r : AudioSystem::Get().sources) r->SetVolume(0.05f);
  // At volume 0.05 the sum is at most 0.36, which needs no limiting; one second is given for the
  // gain to climb back to 1.
  Run(1);
  EXPECT_NEAR(mixer.limiterGain(), 1.0f, 1e-3f);
}

TEST_F(StereoMixerTest, ClipsWithoutSamplesAreNotHeard) {
  // Made from a length alone, the clip can play but has no samples to mix, so it must not take up
  // a voice either.
  AudioSource& s = Source(AudioClip::Create("LengthOnly", 1));
  s.Play();
  EXPECT_EQ(Peak(Run(0.2f)), 0.0f);
  EXPECT_EQ(mixer.voicesHeard(), 0);
}

// Strongest frequency between lo and hi in 0.5 Hz steps.
double Dominant(const std::vector<float>& x, double lo, double hi) {
  // The power starts below zero so that the first frequency tried is taken even in silence; of
  // equal powers the lowest frequency stays.
  double best = lo, power = -1;
  for (double f = lo; f <= hi; f += 0.5) {
    const double p = PowerAt(x, f);
    if (p > power) {
      power = p;
      best = f;
    }
  }
  return best;
}

TEST_F(StereoMixerTest, EngineSoundsAreMixedWithTheirGroupPitchAndReverb) {
  auto groups = AudioMixer::Create("Game", {"Cars/Player", "Cars/Opponent"});
  auto Engine = [&](const char* name) -> EngineSound& {
    auto& e = GameObject::Create(name).AddComponent<EngineSound>();
    e.SetRpm(3000);
    e.SetGasPedalPressed(true);
    return e;
  };
  EngineSound& player = Engine("Player");
  player.SetOutputAudioMixerGroup(groups->FindGroup("Cars/Player"));
  app.Frame(0.02f);
  const std::vector<float> alone = Channel(Run(1), 0);
  ASSERT_GT(Peak(alone), 0.05f);
  // 3000 rpm, four cylinders: 100 firings a second.
  EXPECT_NEAR(Dominant(alone, 80, 130), 100, 1.0);

  // The ghost's engine: "City" and a pitch multiplier of 1.05, heard as such.
  player.SetEnabled(false);
  EngineSound& ghost = Engine("Ghost");
  ghost.SetOutputAudioMixerGroup(groups->FindGroup("Cars/Opponent"));
  ghost.SetPitchMultiplier(1.05f);
  ghost.SetReverbPreset(EngineReverbPreset::City);
  app.Frame(0.02f);
  Run(0.2f);
  const std::vector<float> ghostMix = Channel(Run(1), 0);
  EXPECT_NEAR(Dominant(ghostMix, 80, 130), 105, 1.0);
  // The echo 47 ms behind: the same synthesizer from the same start with and without it differs
  // by a copy of the dry sound 47 ms late.
  ghost.SetReverbPreset(EngineReverbPreset::Off);
  // Restarts the synthesizer from its initial state. The same is done before the wet run, so the
  // two recordings line up sample for sample and can be subtracted.
  ghost.ResetSynthesis();
  const std::vector<float> dry = Channel(Run(1), 0);
  EXPECT_NEAR(Dominant(dry, 80, 130), 105, 1.0);
  ghost.SetReverbPreset(EngineReverbPreset::City);
  ghost.ResetSynthesis();
  const std::vector<float> wet = Channel(Run(1), 0);
  // 0.047 * 44100 is 2072.7, rounded to 2073 samples.
  const auto lag = static_cast<size_t>(std::lround(0.047 * kRate));
  double xy = 0, xx = 0, yy = 0;
  // Starting after the lag keeps i - lag from going below zero, and the extra 100 ms passes over
  // the start of the sound.
  for (size_t i = lag + kRate / 10; i < dry.size(); ++i) {
    // Both runs hold the same dry sound, so subtracting leaves what the reverb added.
    const double echo = wet[i] - dry[i];
    xy += echo * dry[i - lag];
    xx += echo * echo;
    yy += double(dry[i - lag]) * dry[i - lag];
  }
  ASSERT_GT(xx, 0.0) << "the reverb changes the sound";
  // The correlation is divided by both energies, so it measures likeness whatever the loudness of
  // the echo: 1 would be an exact scaled copy of the dry sound 47 ms earlier.
  EXPECT_GT(xy / std::sqrt(xx * yy), 0.8) << "by an echo of it";

  groups->FindGroup("Cars/Opponent")->volume = 0;
  EXPECT_EQ(Peak(Channel(Run(0.2f), 0), kRate / 10), 0.0f) << "the group silences it";
}

}  // namespace
}  // namespace engine
