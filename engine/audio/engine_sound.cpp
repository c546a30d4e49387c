#include "engine/audio/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/log.h"

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Glide times (s): how fast the sound follows a new value. Short enough to track a gear change,
// long enough that a jump between two Render calls does not click.
constexpr double kRpmGlide = 0.03;
constexpr double kLoadGlide = 0.02;
constexpr double kVolumeGlide = 0.01;
constexpr double kSpeedGlide = 0.1;

// Tone: amplitudes of the firing-rate harmonics 1..4, the crank order and the half order (the
// slight unevenness of real cylinders). The fundamental dominates at every load.
constexpr double kHarmonic[4] = {0.50, 0.22, 0.12, 0.07};
constexpr double kCrankOrder = 0.10;
constexpr double kHalfOrder = 0.05;
constexpr double kToneGain = 0.55;

// Load: pedal down 1, overrun (pedal up) and gear changes less.
constexpr double kLoadPedal = 1.0;
constexpr double kLoadOverrun = 0.3;
constexpr double kLoadShift = 0.12;

constexpr double kCombustionNoise = 0.16;
constexpr double kWindNoise = 0.07;
constexpr double kWindFullSpeedKmh = 220.0;

// The rev limiter: ignition cut for kCutTime out of every kCutPeriod while at the limit.
constexpr double kCutPeriod = 0.045;
constexpr double kCutTime = 0.018;
constexpr double kCutGain = 0.25;

// "City": one feedback echo off the buildings.
constexpr double kCityDelay = 0.047;
constexpr double kCityFeedback = 0.35;
constexpr double kCityMix = 0.3;

// Beyond this the output is bent softly toward (never onto) full scale.
constexpr double kSoftKnee = 0.9;

// The share of the way to a new value a glide of `seconds` covers in one sample of `dt`.
double GlideShare(double seconds, double dt) { return 1.0 - std::exp(-dt / seconds); }

// sin(2π·x) for x of any size, in plain arithmetic: x is brought to a quarter turn around 0 and
// the sine's series taken to its 11th power there (off by less than 1e-7). Four calls a sample
// with the library's sine were most of the synthesizer's cost.
inline double SinTurns(double x) {
  x -= static_cast<double>(static_cast<int64_t>(x));  // -1 < x < 1
  if (x >= 0.5) x -= 1.0;
  if (x < -0.5) x += 1.0;
  if (x > 0.25) x = 0.5 - x;
  if (x < -0.25) x = -0.5 - x;
  const double t = kTwoPi * x;
  const double t2 = t * t;
  return t * (1.0 + t2 * (-1.0 / 6 + t2 * (1.0 / 120 + t2 * (-1.0 / 5040 + t2 * (1.0 / 362880 + t2 * (-1.0 / 39916800))))));
}

double SoftLimit(double y) {
  const double a = std::fabs(y);
  if (a <= kSoftKnee) return y;
  const double bent = kSoftKnee + (1.0 - kSoftKnee) * std::tanh((a - kSoftKnee) / (1.0 - kSoftKnee));
  return y < 0 ? -bent : bent;
}

}  // namespace

const char* ToString(EngineReverbPreset preset) {
  return preset == EngineReverbPreset::City ? "City" : "Off";
}

void EngineSound::SetRpm(float rpm) {
  if (!std::isfinite(rpm) || rpm < 0) {
    Log::Warning("Engine sound: refused revs {}", rpm);
    return;
  }
  rpm_ = rpm;
}

void EngineSound::SetMaxRpmLimit(float rpm) {
  if (!std::isfinite(rpm) || rpm <= 0) {
    Log::Warning("Engine sound: refused rev limit {}", rpm);
    return;
  }
  maxRpmLimit_ = rpm;
}

void EngineSound::SetCarSpeedKmh(float kmh) {
  if (!std::isfinite(kmh)) {
    Log::Warning("Engine sound: refused speed {}", kmh);
    return;
  }
  speedKmh_ = std::fabs(kmh);
}

void EngineSound::SetMasterVolume(float volume) {
  if (!std::isfinite(volume)) {
    Log::Warning("Engine sound: refused volume {}", volume);
    return;
  }
  masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

void EngineSound::SetSpatialBlend(float blend) {
  if (!std::isfinite(blend)) return;
  spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}

void EngineSound::SetPitchMultiplier(float multiplier) {
  if (!std::isfinite(multiplier)) {
    Log::Warning("Engine sound: refused pitch multiplier {}", multiplier);
    return;
  }
  pitchMultiplier_ = std::clamp(multiplier, 0.1f, 4.0f);
}

EngineSoundParameters EngineSound::parameters() const {
  EngineSoundParameters p;
  p.rpm = rpm_;
  p.maxRpmLimit = maxRpmLimit_;
  p.gasPedalPressed = gasPedal_;
  p.isShifting = shifting_;
  p.carSpeedKmh = speedKmh_;
  p.masterVolume = masterVolume_;
  p.spatialBlend = spatialBlend_;
  p.reverbPreset = reverb_;
  p.pitchMultiplier = pitchMultiplier_;
  p.outputGroup = group_ ? group_->path() : std::string();
  return p;
}

float EngineSound::FiringFrequency(float rpm) const {
  return rpm / 60.0f * static_cast<float>(std::max(cylinders, 1)) * 0.5f * pitchMultiplier_;
}

void EngineSound::OnEnable() {
  auto& list = AudioSystem::Get().engineSounds;
  std::erase_if(list, [this](const Ref<EngineSound>& s) { return !s || s.get() == this; });
  list.emplace_back(this);
}

void EngineSound::OnDisable() {
  if (AudioSystem* a = AudioSystem::Find()) {
    std::erase_if(a->engineSounds, [this](const Ref<EngineSound>& s) { return !s || s.get() == this; });
  }
}

void EngineSound::ResetSynthesis() {
  crankPhase_ = 0;
  glideRpm_ = -1;
  glideLoad_ = 0;
  glideVolume_ = 0;
  glideSpeed_ = 0;
  limiterTime_ = 0;
  noiseState_ = 0x9E3779B9u;
  noiseLow_ = 0;
  windLow_ = 0;
  std::fill(reverbLine_.begin(), reverbLine_.end(), 0.0f);
  reverbPos_ = 0;
  rendered_ = 0;
}

std::vector<float> EngineSound::Render(int sampleCount, int sampleRate) {
  std::vector<float> out(static_cast<size_t>(std::max(sampleCount, 0)));
  Render(out, sampleRate);
  return out;
}

void EngineSound::Render(std::span<float> out, int sampleRate) {
  if (sampleRate < 8000 || sampleRate > 192000) {
    Log::Warning("Engine sound: refused sample rate {}", sampleRate);
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  const double dt = 1.0 / sampleRate;
  const double firingsPerTurn = std::max(cylinders, 1) * 0.5;
  const double limit = maxRpmLimit_;
  const double targetLoad = shifting_ ? kLoadShift : (gasPedal_ ? kLoadPedal : kLoadOverrun);
  if (glideRpm_ < 0) {
    glideRpm_ = rpm_;
    glideLoad_ = targetLoad;
    glideVolume_ = masterVolume_;
    glideSpeed_ = speedKmh_;
  }
  if (reverbRate_ != sampleRate) {
    reverbLine_.assign(static_cast<size_t>(std::lround(kCityDelay * sampleRate)), 0.0f);
    reverbPos_ = 0;
    reverbRate_ = sampleRate;
  }

  // Per-sample constants of this block (the sample rate is fixed within it).
  const double rpmShare = GlideShare(kRpmGlide, dt);
  const double loadShare = GlideShare(kLoadGlide, dt);
  const double volumeShare = GlideShare(kVolumeGlide, dt);
  const double speedShare = GlideShare(kSpeedGlide, dt);
  const double windShare = 1.0 - std::exp(-kTwoPi * 400.0 * dt);
  // The combustion noise's brightness follows the revs; once per block is close enough.
  const double blockRevShare = std::clamp(glideRpm_ / limit, 0.0, 1.2);
  const double noiseShare = 1.0 - std::exp(-kTwoPi * (300.0 + 900.0 * blockRevShare) * dt);
  // Products instead of quotients in the loop (a division costs as much as the rest of a step).
  const double turnsPerRpm = pitchMultiplier_ * dt / 60.0;
  const double perLimit = 1.0 / limit;
  constexpr double kPerHalfRange = 1.0 / 2147483647.5;
  constexpr double kPerWindSpeed = 1.0 / kWindFullSpeedKmh;
  const size_t reverbSize = reverbLine_.size();

  for (float& sample : out) {
    glideRpm_ += (rpm_ - glideRpm_) * rpmShare;
    glideLoad_ += (targetLoad - glideLoad_) * loadShare;
    glideVolume_ += (masterVolume_ - glideVolume_) * volumeShare;
    glideSpeed_ += (speedKmh_ - glideSpeed_) * speedShare;

    crankPhase_ += glideRpm_ * turnsPerRpm;
    if (crankPhase_ >= 2.0) crankPhase_ -= 2.0;  // one four-stroke cycle: two turns (a step is far less)
    const double firing = crankPhase_ * firingsPerTurn;

    // Brighter with load: the upper harmonics grow when the pedal is down.
    const double brightness = 0.55 + 0.45 * glideLoad_;
    // The harmonics from the fundamental's sine and cosine (angle-sum identities).
    const double s1 = SinTurns(firing);
    const double c1 = SinTurns(firing + 0.25);
    const double s2 = 2 * s1 * c1;
    const double c2 = c1 * c1 - s1 * s1;
    const double s3 = s2 * c1 + c2 * s1;
    const double s4 = 2 * s2 * c2;
    double tone = kHarmonic[0] * s1 + brightness * (kHarmonic[1] * s2 + kHarmonic[2] * s3 + kHarmonic[3] * s4);
    tone += kCrankOrder * SinTurns(crankPhase_);
    tone += kHalfOrder * SinTurns(0.5 * crankPhase_);
    tone *= kToneGain * (0.5 + 0.5 * glideLoad_);

    // Combustion noise: rhythmic with the firings, louder with load and revs.
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    const double white = static_cast<double>(noiseState_) * kPerHalfRange - 1.0;
    const double revShare = std::clamp(glideRpm_ * perLimit, 0.0, 1.2);
    noiseLow_ += (white - noiseLow_) * noiseShare;
    const double pulse = 0.5 + 0.5 * std::max(0.0, s1);
    const double combustion = kCombustionNoise * glideLoad_ * (0.3 + 0.7 * revShare) * pulse * noiseLow_;

    windLow_ += (white - windLow_) * windShare;
    const double wind = kWindNoise * std::clamp(glideSpeed_ * kPerWindSpeed, 0.0, 1.0) * windLow_;

    double gate = 1.0;
    if (glideRpm_ >= limit) {
      limiterTime_ += dt;
      if (std::fmod(limiterTime_, kCutPeriod) < kCutTime) gate = kCutGain;
    } else {
      limiterTime_ = 0;
    }

    double y = (tone + combustion) * gate + wind;
    if (reverb_ == EngineReverbPreset::City && reverbSize > 0) {
      const double echo = reverbLine_[reverbPos_];
      reverbLine_[reverbPos_] = static_cast<float>(y + kCityFeedback * echo);
      if (++reverbPos_ >= reverbSize) reverbPos_ = 0;
      y += kCityMix * echo;
    }
    sample = static_cast<float>(SoftLimit(y * glideVolume_));
  }
  rendered_ += out.size();
}

}  // namespace engine
