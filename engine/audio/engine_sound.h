#pragma once
// An engine-sound synthesizer: a component that is told how a vehicle's engine runs (revs, the
// rev limit, whether the gas pedal is down, whether a gear change is under way, road speed) and
// how it is to be heard (master volume, spatial blend, reverb preset, pitch multiplier, mixer
// group), and renders that as PCM when asked. Every value it is given can be read back, so a
// headless run can check what the desktop audio would play; the desktop audio pulls samples from
// Render into its stream.
//
// The sound: a four-stroke tone whose fundamental is the firing rate (cylinders / 2 firings per
// crank turn) with its harmonics, a half-order component for the uneven firing of a real engine,
// and noise whose level follows the load (pedal down, revs) and the road speed. Above the rev
// limit the ignition cuts in short bursts, as a limiter does. The output never leaves -1..1.
//
// Rendering is deterministic: the same parameters and the same sequence of Render calls give the
// same samples (the noise comes from a generator seeded per synthesizer; no clock is read).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/component.h"

namespace engine {

enum class EngineReverbPreset { Off, City };

// Everything the synthesizer is told, as one comparable value.
struct EngineSoundParameters {
  float rpm = 0;
  float maxRpmLimit = 7000;
  bool gasPedalPressed = false;
  bool isShifting = false;
  float carSpeedKmh = 0;
  float masterVolume = 1;
  float spatialBlend = 0;
  EngineReverbPreset reverbPreset = EngineReverbPreset::Off;
  float pitchMultiplier = 1;
  std::string outputGroup;  // the group's path, empty for none

  friend bool operator==(const EngineSoundParameters&, const EngineSoundParameters&) = default;
};

class EngineSound : public Component {
 public:
  static constexpr int kDefaultSampleRate = 44100;

  // Cylinders of the modelled engine (firings per crank turn = cylinders / 2).
  int cylinders = 4;

  float rpm() const { return rpm_; }
  // Non-finite or negative values are refused (the value stays).
  void SetRpm(float rpm);
  float maxRpmLimit() const { return maxRpmLimit_; }
  // Above 0; other values are refused.
  void SetMaxRpmLimit(float rpm);
  bool gasPedalPressed() const { return gasPedal_; }
  void SetGasPedalPressed(bool pressed) { gasPedal_ = pressed; }
  bool isShifting() const { return shifting_; }
  void SetIsShifting(bool shifting) { shifting_ = shifting; }
  float carSpeedKmh() const { return speedKmh_; }
  // Negative speeds count as their size; non-finite ones are refused.
  void SetCarSpeedKmh(float kmh);
  float masterVolume() const { return masterVolume_; }
  // Clamped to 0..1; non-finite values are refused.
  void SetMasterVolume(float volume);
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend);  // clamped to 0..1
  EngineReverbPreset reverbPreset() const { return reverb_; }
  void SetReverbPreset(EngineReverbPreset preset) { reverb_ = preset; }
  float pitchMultiplier() const { return pitchMultiplier_; }
  // Clamped to 0.1..4; non-finite values are refused.
  void SetPitchMultiplier(float multiplier);
  const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return group_; }
  void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) { group_ = std::move(group); }

  EngineSoundParameters parameters() const;

  // Fills `out` with mono samples at `sampleRate` (8000..192000), continuing from the previous
  // call. Parameter changes glide in over a few milliseconds, so changing them between calls
  // never clicks.
  void Render(std::span<float> out, int sampleRate = kDefaultSampleRate);
  std::vector<float> Render(int sampleCount, int sampleRate = kDefaultSampleRate);
  // Back to silence: phases, glides, noise and reverb start afresh.
  void ResetSynthesis();
  // Samples rendered since the last reset.
  uint64_t renderedSamples() const { return rendered_; }

  // The firing rate (Hz) at the given revs: what the ear hears as the engine's pitch.
  float FiringFrequency(float rpm) const;

  // Enabled synthesizers are listed with the audio state, for the backends to play and record.
  void OnEnable() override;
  void OnDisable() override;

 private:
  float rpm_ = 0;
  float maxRpmLimit_ = 7000;
  bool gasPedal_ = false;
  bool shifting_ = false;
  float speedKmh_ = 0;
  float masterVolume_ = 1;
  float spatialBlend_ = 0;
  EngineReverbPreset reverb_ = EngineReverbPreset::Off;
  float pitchMultiplier_ = 1;
  std::shared_ptr<AudioMixerGroup> group_;

  // Synthesis state.
  double crankPhase_ = 0;  // crank turns, fractional part kept
  double glideRpm_ = -1;   // < 0: not started (jumps to the first value)
  double glideLoad_ = 0;
  double glideVolume_ = 0;
  double glideSpeed_ = 0;
  double limiterTime_ = 0;
  uint32_t noiseState_ = 0x9E3779B9u;
  double noiseLow_ = 0;
  double windLow_ = 0;
  std::vector<float> reverbLine_;
  size_t reverbPos_ = 0;
  int reverbRate_ = 0;
  uint64_t rendered_ = 0;
};

const char* ToString(EngineReverbPreset preset);

}  // namespace engine
