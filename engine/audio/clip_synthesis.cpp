#include "engine/audio/clip_synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include <spdlog/fmt/fmt.h>

#include "engine/random.h"

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// ---------------------------------------------------------------------------------------------
// Reading

struct Field {
  const char* name;
  bool required;
};

// Fails on a field the kind does not know (a misspelt value would otherwise be ignored).
void CheckFields(const TuningReader& pcm, const std::string& kind, std::initializer_list<Field> fields) {
  for (const auto& item : pcm.json().items()) {
    const std::string& key = item.key();
    if (key == "kind" || key == "seed") continue;
    bool known = false;
    for (const Field& f : fields) known = known || key == f.name;
    if (!known) {
      std::string list;
      for (const Field& f : fields) list += std::string(list.empty() ? "" : ", ") + f.name;
      pcm.Fail(key, "unknown field for kind \"" + kind + "\" (its fields: " + list + ")");
    }
  }
  for (const Field& f : fields) {
    if (f.required && !pcm.Has(f.name)) pcm.Fail(f.name, "missing field");
  }
}

void ReadIn(const TuningReader& r, const char* field, float& out, float lo, float hi, const char* unit) {
  if (!r.Has(field)) return;
  r.Required(field, out);
  if (!(out >= lo && out <= hi)) {
    r.Fail(field, fmt::format("{} is out of range: {} to {}{}", out, lo, hi, unit));
  }
}

void ReadIn(const TuningReader& r, const char* field, int& out, int lo, int hi) {
  if (!r.Has(field)) return;
  r.Required(field, out);
  if (out < lo || out > hi) r.Fail(field, fmt::format("{} is out of range: {} to {}", out, lo, hi));
}

// "A", "C#m", "Bb7", "F#m7": a root A to G, an optional # or b, an optional m, an optional 7.
bool ParseChord(std::string_view text, int& root, bool& minor, bool& seventh) {
  static constexpr std::array<int, 7> kLetter = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
  root = kLetter[static_cast<size_t>(text[0] - 'A')];
  size_t i = 1;
  if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
    root += text[i] == '#' ? 1 : -1;
    ++i;
  }
  root = (root + 12) % 12;
  minor = i < text.size() && text[i] == 'm';
  if (minor) ++i;
  seventh = i < text.size() && text[i] == '7';
  if (seventh) ++i;
  return i == text.size();
}

// ---------------------------------------------------------------------------------------------
// Rendering helpers

float White(Random& rng) { return rng.Range(-1.0f, 1.0f); }

std::vector<float> WhiteNoise(Random& rng, int frames) {
  std::vector<float> out(static_cast<size_t>(frames));
  for (float& v : out) v = White(rng);
  return out;
}

double OnePoleShare(double hz, int rate) {
  return 1.0 - std::exp(-kTwoPi * std::min(hz, 0.45 * rate) / rate);
}

// A filter run over a buffer in place. A looping clip is filtered round the loop: a first pass
// brings the filter's state to what the clip's end leaves, the second pass writes, so the first
// sample follows the last as any sample follows its neighbour.
template <class Filter>
void FilterInPlace(std::vector<float>& x, bool loop, Filter filter) {
  if (loop) {
    for (float v : x) filter(v);
  }
  for (float& v : x) v = static_cast<float>(filter(v));
}

// Two one-pole lowpasses in series (12 dB per octave).
void Lowpass(std::vector<float>& x, double hz, int rate, bool loop) {
  const double a = OnePoleShare(hz, rate);
  double s1 = 0, s2 = 0;
  FilterInPlace(x, loop, [&](double v) {
    s1 += (v - s1) * a;
    s2 += (s1 - s2) * a;
    return s2;
  });
}

// A one-pole highpass: what lowpassed noise keeps below hearing (down to DC) only takes
// headroom.
void Highpass(std::vector<float>& x, double hz, int rate, bool loop) {
  const double a = OnePoleShare(hz, rate);
  double low = 0;
  FilterInPlace(x, loop, [&](double v) {
    low += (v - low) * a;
    return v - low;
  });
}

// A band-pass biquad (0 dB at its centre).
void Bandpass(std::vector<float>& x, double hz, double q, int rate, bool loop) {
  const double w0 = kTwoPi * std::min(hz, 0.45 * rate) / rate;
  const double alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0;
  const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  FilterInPlace(x, loop, [&](double v) {
    const double y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    return y;
  });
}

float Peak(const std::vector<float>& x) {
  float p = 0;
  for (float v : x) p = std::max(p, std::fabs(v));
  return p;
}

double Rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

void Scale(std::vector<float>& x, double by) {
  for (float& v : x) v = static_cast<float>(v * by);
}

void NormalizePeak(std::vector<float>& x, double peak) {
  const float p = Peak(x);
  if (p > 0) Scale(x, peak / p);
}

void NormalizeRms(std::vector<float>& x) {
  const double r = Rms(x);
  if (r > 0) Scale(x, 1.0 / r);
}

// out = a·x + b·y.
void MixInto(std::vector<float>& x, double a, const std::vector<float>& y, double b) {
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(a * x[i] + b * y[i]);
}

// A clip that does not loop starts and ends at silence: 5 ms ramps (a quarter of a shorter
// clip) at both ends.
void FadeEnds(std::vector<float>& x, int rate, bool fadeIn) {
  const size_t ramp = std::min(x.size() / 4, static_cast<size_t>(rate / 200));
  for (size_t i = 0; i < ramp; ++i) {
    const double g = static_cast<double>(i) / static_cast<double>(ramp);
    x[x.size() - 1 - i] = static_cast<float>(x[x.size() - 1 - i] * g);
    if (fadeIn) x[i] = static_cast<float>(x[i] * g);
  }
}

// Per-sample factor of an exponential decay with the given time constant.
double DecayFactor(double seconds, int rate) { return std::exp(-1.0 / (std::max(seconds, 1e-5) * rate)); }

// Adds value at frame i of a buffer: round the loop for a looping clip, dropped past the end
// otherwise. False once past the end of a clip that does not loop.
inline bool AddAt(std::vector<float>& x, int64_t i, double value, bool loop) {
  const auto n = static_cast<int64_t>(x.size());
  if (i >= n) {
    if (!loop) return false;
    i %= n;
  }
  x[static_cast<size_t>(i)] += static_cast<float>(value);
  return true;
}

// A falling tone (a pop's or a kick's body): from `from` Hz glides to `to` Hz with the time
// constant `glide`, fading with `decay`; starts at frame `start`.
void AddFallingTone(std::vector<float>& x, int64_t start, double from, double to, double glide, double decay,
                    double amp, int rate, bool loop) {
  const double glideK = DecayFactor(glide, rate), decayK = DecayFactor(decay, rate);
  double phase = 0, glideEnv = 1, env = amp;
  const int64_t frames = static_cast<int64_t>(std::ceil(decay * 9.2 * rate));  // down to 1e-4
  const double attack = 0.0008 * rate;
  for (int64_t j = 0; j < frames; ++j) {
    const double hz = to + (from - to) * glideEnv;
    const double a = j < attack ? j / attack : 1.0;
    if (!AddAt(x, start + j, env * a * std::sin(kTwoPi * phase), loop)) break;
    phase += hz / rate;
    if (phase >= 1.0) phase -= 1.0;
    glideEnv *= glideK;
    env *= decayK;
  }
}

// A periodic smooth random curve in about -1..1 over `frames`: three sines of whole cycles.
std::vector<float> Wander(Random& rng, int frames, int rate, std::initializer_list<double> hz) {
  std::vector<float> out(static_cast<size_t>(frames), 0.0f);
  const double seconds = static_cast<double>(frames) / rate;
  double weight = 0.5;
  for (double f : hz) {
    const double cycles = std::max(1.0, std::round(f * seconds));
    const double phase = rng.value();
    for (int i = 0; i < frames; ++i) {
      out[static_cast<size_t>(i)] +=
          static_cast<float>(weight * std::sin(kTwoPi * (cycles * i / frames + phase)));
    }
    weight *= 0.6;
  }
  return out;
}

// One cycle of a tone with the given harmonic amplitudes, read with linear interpolation.
class Wavetable {
 public:
  static constexpr int kSize = 2048;
  explicit Wavetable(std::initializer_list<double> harmonics) {
    table_.fill(0);
    int n = 1;
    for (double a : harmonics) {
      for (int i = 0; i < kSize; ++i) table_[static_cast<size_t>(i)] += static_cast<float>(a * std::sin(kTwoPi * n * i / kSize));
      ++n;
    }
    table_[kSize] = table_[0];
  }
  float At(double phase) const {
    const double p = phase * kSize;
    const auto i = static_cast<size_t>(p);
    const double f = p - static_cast<double>(i);
    return static_cast<float>(table_[i] + (table_[i + 1] - table_[i]) * f);
  }

 private:
  std::array<float, kSize + 1> table_{};
};

double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A note into a buffer (round the loop): an attack, a hold of `hold` frames and an exponential
// tail of time constant `release` seconds (a pluck holds 0 frames); `detune` > 0 plays it as two
// voices that far apart (a share of the frequency), half as loud each.
void AddNote(std::vector<float>& x, int64_t start, int64_t hold, double attack, double release, double hz,
             double amp, const Wavetable& table, int rate, bool loop, double detune = 0) {
  const double attackFrames = std::max(1.0, attack * rate);
  const double releaseK = DecayFactor(release, rate);
  const int64_t frames = hold + static_cast<int64_t>(std::ceil(release * 6.0 * rate));
  const double inc1 = hz * (1.0 - detune) / rate, inc2 = hz * (1.0 + detune) / rate;
  const double each = detune > 0 ? 0.5 * amp : amp;
  const auto n = static_cast<int64_t>(x.size());
  if (n == 0 || (start >= n && !loop)) return;
  int64_t at = start % n;
  double p1 = 0, p2 = 0.37, tail = 1;
  for (int64_t j = 0; j < frames; ++j) {
    const double a = j < attackFrames ? j / attackFrames : 1.0;
    if (j >= hold) tail *= releaseK;
    double v = table.At(p1);
    if (detune > 0) {
      v += table.At(p2);
      p2 += inc2;
      if (p2 >= 1.0) p2 -= 1.0;
    }
    x[static_cast<size_t>(at)] += static_cast<float>(each * a * tail * v);
    p1 += inc1;
    if (p1 >= 1.0) p1 -= 1.0;
    if (++at == n) {
      if (!loop) break;
      at = 0;
    }
  }
}

// A noise hit: white noise through a one-pole highpass (hats) or none, fading with `decay`.
void AddNoiseHit(std::vector<float>& x, int64_t start, double decay, double amp, double highpassHz, Random& rng,
                 int rate, bool loop) {
  const double k = DecayFactor(decay, rate);
  const double a = highpassHz > 0 ? OnePoleShare(highpassHz, rate) : 0.0;
  const int64_t frames = static_cast<int64_t>(std::ceil(decay * 7.0 * rate));
  double env = amp, low = 0;
  for (int64_t j = 0; j < frames; ++j) {
    const double w = White(rng);
    low += (w - low) * a;
    if (!AddAt(x, start + j, env * (w - low), loop)) break;
    env *= k;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const char* ToString(ClipSynthesis::Kind kind) {
  switch (kind) {
    case ClipSynthesis::Kind::NoiseBurst: return "noise-burst";
    case ClipSynthesis::Kind::NoiseBurstTrain: return "noise-burst-train";
    case ClipSynthesis::Kind::FilteredNoise: return "filtered-noise";
    case ClipSynthesis::Kind::Impact: return "impact";
    case ClipSynthesis::Kind::ChordLoop: return "chord-loop";
  }
  return "";
}

uint32_t ClipSynthesis::HashSeed(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

ClipSynthesis ClipSynthesis::Read(const TuningReader& clip) {
  ClipSynthesis s;
  std::string name;
  clip.Required("name", name);
  clip.Required("length", s.length_);
  if (!(s.length_ > 0 && s.length_ <= 600)) clip.Fail("length", fmt::format("{} s: must be above 0 and at most 600", s.length_));
  clip.Optional("loop", s.loop_);
  const TuningReader pcm = clip.Child("pcm");
  std::string kind;
  pcm.Required("kind", kind);

  s.seed_ = HashSeed(name);
  if (pcm.Has("seed")) {
    int64_t seed = 0;
    pcm.Required("seed", seed);
    if (seed < 0 || seed > 0xFFFFFFFFll) pcm.Fail("seed", "must be an integer from 0 to 4294967295");
    s.seed_ = static_cast<uint32_t>(seed);
  }
  ReadIn(pcm, "gain", s.gain_, 0.0f, 1.0f, "");

  constexpr float kMaxHz = 20000;
  if (kind == "noise-burst") {
    s.kind_ = Kind::NoiseBurst;
    CheckFields(pcm, kind, {{"attack", true}, {"decay", true}, {"lowpassHz", true}, {"gain", true},
                            {"thumpHz", false}, {"thumpMix", false}});
    s.thumpHz_ = 70;
    s.thumpMix_ = 0.45f;
    ReadIn(pcm, "attack", s.attack_, 0.0001f, s.length_, " s (within the clip)");
    ReadIn(pcm, "decay", s.decay_, 0.0005f, 10.0f, " s");
    ReadIn(pcm, "lowpassHz", s.lowpassHz_, 20.0f, kMaxHz, " Hz");
    ReadIn(pcm, "thumpHz", s.thumpHz_, 0.0f, 2000.0f, " Hz");
    ReadIn(pcm, "thumpMix", s.thumpMix_, 0.0f, 1.0f, "");
  } else if (kind == "noise-burst-train") {
    s.kind_ = Kind::NoiseBurstTrain;
    CheckFields(pcm, kind, {{"bursts", true}, {"spacing", true}, {"decay", true}, {"lowpassHz", true},
                            {"gain", true}, {"jitter", false}, {"thumpHz", false}, {"thumpMix", false}});
    s.thumpHz_ = 60;
    s.thumpMix_ = 0.35f;
    ReadIn(pcm, "bursts", s.bursts_, 1, 64);
    ReadIn(pcm, "spacing", s.spacing_, 0.005f, 10.0f, " s");
    ReadIn(pcm, "decay", s.decay_, 0.0005f, 10.0f, " s");
    ReadIn(pcm, "lowpassHz", s.lowpassHz_, 20.0f, kMaxHz, " Hz");
    ReadIn(pcm, "jitter", s.jitter_, 0.0f, 1.0f, " of the spacing");
    ReadIn(pcm, "thumpHz", s.thumpHz_, 0.0f, 2000.0f, " Hz");
    ReadIn(pcm, "thumpMix", s.thumpMix_, 0.0f, 1.0f, "");
    if ((s.bursts_ - 1) * s.spacing_ >= s.length_) {
      pcm.Fail("spacing", fmt::format("{} bursts {} s apart do not fit in the clip's {} s", s.bursts_, s.spacing_, s.length_));
    }
  } else if (kind == "filtered-noise") {
    s.kind_ = Kind::FilteredNoise;
    CheckFields(pcm, kind, {{"lowpassHz", false}, {"bandpassHz", false}, {"q", false}, {"gain", true},
                            {"tremoloHz", false}, {"tremoloDepth", false}, {"toneHz", false},
                            {"toneMix", false}, {"wobble", false}, {"crackleRate", false}, {"crackleMix", false}});
    if (pcm.Has("lowpassHz") == pcm.Has("bandpassHz")) {
      pcm.Fail(pcm.Has("lowpassHz") ? "bandpassHz" : "lowpassHz", "give exactly one of lowpassHz and bandpassHz");
    }
    if (pcm.Has("q") && !pcm.Has("bandpassHz")) pcm.Fail("q", "only a band-pass has a q");
    ReadIn(pcm, "lowpassHz", s.lowpassHz_, 20.0f, kMaxHz, " Hz");
    ReadIn(pcm, "bandpassHz", s.bandpassHz_, 20.0f, kMaxHz, " Hz");
    ReadIn(pcm, "q", s.q_, 0.1f, 50.0f, "");
    ReadIn(pcm, "tremoloHz", s.tremoloHz_, 0.0f, 200.0f, " Hz");
    ReadIn(pcm, "tremoloDepth", s.tremoloDepth_, 0.0f, 1.0f, "");
    ReadIn(pcm, "toneHz", s.toneHz_, 0.0f, kMaxHz, " Hz");
    ReadIn(pcm, "toneMix", s.toneMix_, 0.0f, 1.0f, "");
    ReadIn(pcm, "wobble", s.wobble_, 0.0f, 0.5f, "");
    ReadIn(pcm, "crackleRate", s.crackleRate_, 0.0f, 2000.0f, " per s");
    ReadIn(pcm, "crackleMix", s.crackleMix_, 0.0f, 1.0f, "");
  } else if (kind == "impact") {
    s.kind_ = Kind::Impact;
    CheckFields(pcm, kind, {{"bodyHz", true}, {"decay", true}, {"noise", true}, {"gain", true}});
    ReadIn(pcm, "bodyHz", s.bodyHz_, 10.0f, 5000.0f, " Hz");
    ReadIn(pcm, "decay", s.decay_, 0.001f, 10.0f, " s");
    ReadIn(pcm, "noise", s.noise_, 0.0f, 1.0f, "");
  } else if (kind == "chord-loop") {
    s.kind_ = Kind::ChordLoop;
    CheckFields(pcm, kind, {{"bpm", true}, {"chords", true}, {"gain", true}, {"beatsPerBar", false}});
    ReadIn(pcm, "bpm", s.bpm_, 30.0f, 300.0f, "");
    ReadIn(pcm, "beatsPerBar", s.beatsPerBar_, 2, 12);
    std::vector<std::string> chords;
    pcm.Required("chords", chords);
    if (chords.empty()) pcm.Fail("chords", "needs at least one chord");
    for (size_t i = 0; i < chords.size(); ++i) {
      Chord c;
      if (!ParseChord(chords[i], c.root, c.minor, c.seventh)) {
        pcm.Fail("chords[" + std::to_string(i) + "]",
                 "\"" + chords[i] + "\" is not a chord (a root A to G, then an optional # or b, m, 7)");
      }
      s.chords_.push_back(c);
    }
    const double bar = 60.0 / s.bpm_ * s.beatsPerBar_;
    const double bars = s.length_ / bar;
    if (bars < 1 || std::fabs(bars - std::round(bars)) * bar > 0.001) {
      clip.Fail("length", fmt::format("{} s is not a whole number of {}-beat bars at {} bpm ({} s each)", s.length_,
                                      s.beatsPerBar_, s.bpm_, bar));
    }
  } else {
    pcm.Fail("kind", "\"" + kind + "\" is not a kind (noise-burst, noise-burst-train, filtered-noise, impact, chord-loop)");
  }
  return s;
}

int ClipSynthesis::FrameCount(int sampleRate) const {
  return static_cast<int>(std::lround(static_cast<double>(length_) * sampleRate));
}

std::vector<float> ClipSynthesis::Render(int sampleRate) const {
  const int rate = std::clamp(sampleRate, 8000, 192000);
  std::vector<float> out;
  switch (kind_) {
    case Kind::NoiseBurst: out = RenderNoiseBurst(rate); break;
    case Kind::NoiseBurstTrain: out = RenderBurstTrain(rate); break;
    case Kind::FilteredNoise: out = RenderFilteredNoise(rate); break;
    case Kind::Impact: out = RenderImpact(rate); break;
    case Kind::ChordLoop: out = RenderChordLoop(rate); break;
  }
  if (!loop_) FadeEnds(out, rate, kind_ == Kind::FilteredNoise || kind_ == Kind::ChordLoop);
  NormalizePeak(out, gain_);
  return out;
}

// A backfire: a crack of bright noise, low-passed noise falling away with `decay`, and a low
// thump that drops in pitch.
std::vector<float> ClipSynthesis::RenderNoiseBurst(int rate) const {
  const int n = FrameCount(rate);
  Random rng(seed_);
  std::vector<float> noise = WhiteNoise(rng, n);
  Lowpass(noise, lowpassHz_, rate, false);
  NormalizeRms(noise);
  const double attack = attack_ * rate;
  const double k = DecayFactor(decay_, rate);
  double env = 1;
  for (int i = 0; i < n; ++i) {
    double a = 1;
    if (i < attack) {
      a = i / attack;
    } else {
      env *= k;
    }
    noise[static_cast<size_t>(i)] = static_cast<float>(noise[static_cast<size_t>(i)] * a * env);
  }
  // The crack: a millisecond of unfiltered noise at the start (rising over 0.2 ms, so even the
  // crack starts from silence).
  double crack = 1.2;
  const double crackK = DecayFactor(0.0006, rate);
  const double rise = 0.0002 * rate;
  for (int i = 0; i < n && crack > 1e-4; ++i, crack *= crackK) {
    noise[static_cast<size_t>(i)] += static_cast<float>(crack * std::min(1.0, i / rise) * White(rng));
  }
  NormalizePeak(noise, 1);
  if (thumpHz_ > 0 && thumpMix_ > 0) {
    std::vector<float> thump(static_cast<size_t>(n), 0.0f);
    AddFallingTone(thump, 0, thumpHz_ * 1.8, thumpHz_, 0.015, decay_ * 1.6, 1.0, rate, false);
    NormalizePeak(thump, 1);
    MixInto(noise, 1.0 - thumpMix_, thump, thumpMix_);
  }
  return noise;
}

// A volley of pops, each a little later or earlier than the beat, quieter down the train.
std::vector<float> ClipSynthesis::RenderBurstTrain(int rate) const {
  const int n = FrameCount(rate);
  Random rng(seed_);
  std::vector<float> noise = WhiteNoise(rng, n);
  Lowpass(noise, lowpassHz_, rate, false);
  NormalizeRms(noise);
  std::vector<float> env(static_cast<size_t>(n), 0.0f);
  std::vector<float> cracks(static_cast<size_t>(n), 0.0f);
  std::vector<float> thump(static_cast<size_t>(n), 0.0f);
  const double attack = 0.0015 * rate;
  const double crackRise = 0.0002 * rate;
  for (int b = 0; b < bursts_; ++b) {
    double start = b * spacing_;
    if (b > 0) start += jitter_ * spacing_ * rng.Range(-0.5f, 0.5f);
    const auto first = static_cast<int64_t>(std::clamp(start, 0.0, static_cast<double>(length_)) * rate);
    const double amp = rng.Range(0.65f, 1.0f) * (1.0 - 0.35 * b / bursts_);
    const double decay = decay_ * rng.Range(0.8f, 1.25f);
    const double k = DecayFactor(decay, rate);
    double e = amp;
    for (int64_t j = 0; first + j < n && e > 1e-4 * amp; ++j) {
      env[static_cast<size_t>(first + j)] += static_cast<float>(e * (j < attack ? j / attack : 1.0));
      if (j >= attack) e *= k;
    }
    // Each pop's crack.
    double crack = amp;
    const double crackK = DecayFactor(0.0005, rate);
    for (int64_t j = 0; first + j < n && crack > 1e-4; ++j, crack *= crackK) {
      cracks[static_cast<size_t>(first + j)] += static_cast<float>(crack * std::min(1.0, j / crackRise) * White(rng));
    }
    if (thumpHz_ > 0) {
      AddFallingTone(thump, first, thumpHz_ * 1.7, thumpHz_ * rng.Range(0.9f, 1.1f), 0.01, decay * 1.6, amp, rate, false);
    }
  }
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = noise[i] * env[i] + cracks[i];
  NormalizePeak(noise, 1);
  if (thumpHz_ > 0 && thumpMix_ > 0) {
    NormalizePeak(thump, 1);
    MixInto(noise, 1.0 - thumpMix_, thump, thumpMix_);
  }
  return noise;
}

// A noise bed (tyre hiss, rolling gravel, a scrape) with an optional squealing tone, tremolo
// and crackle.
std::vector<float> ClipSynthesis::RenderFilteredNoise(int rate) const {
  const int n = FrameCount(rate);
  Random rng(seed_);
  std::vector<float> bed = WhiteNoise(rng, n);
  if (lowpassHz_ > 0) {
    Lowpass(bed, lowpassHz_, rate, loop_);
    Highpass(bed, std::min(40.0, lowpassHz_ * 0.25), rate, loop_);
  } else {
    Bandpass(bed, bandpassHz_, q_, rate, loop_);
    Bandpass(bed, bandpassHz_, q_ * 1.5, rate, loop_);
  }
  NormalizeRms(bed);

  if (toneHz_ > 0 && toneMix_ > 0) {
    // The squeal: a tone whose pitch wanders, rough in level. Its frequency is nudged so the
    // tone makes whole cycles over the clip.
    const std::vector<float> pitch = Wander(rng, n, rate, {2.3, 4.1, 7.7});
    const std::vector<float> rough = Wander(rng, n, rate, {13.0, 23.0, 31.0});
    double cycles = 0;
    for (float w : pitch) cycles += toneHz_ * (1.0 + wobble_ * w) / rate;
    const double fit = loop_ && cycles > 0 ? std::max(1.0, std::round(cycles)) / cycles : 1.0;
    std::vector<float> tone(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const double p = kTwoPi * phase;
      const double v = std::sin(p) + 0.35 * std::sin(2 * p) + 0.15 * std::sin(3 * p);
      tone[static_cast<size_t>(i)] = static_cast<float>(v * (0.7 + 0.3 * rough[static_cast<size_t>(i)]));
      phase += toneHz_ * (1.0 + wobble_ * pitch[static_cast<size_t>(i)]) * fit / rate;
      if (phase >= 1.0) phase -= 1.0;
    }
    NormalizeRms(tone);
    MixInto(bed, 1.0 - toneMix_, tone, toneMix_);
  }

  if (tremoloHz_ > 0 && tremoloDepth_ > 0) {
    const double cycles = std::max(1.0, std::round(double(tremoloHz_) * length_));
    const double start = rng.value();
    for (int i = 0; i < n; ++i) {
      const double m = 1.0 - tremoloDepth_ * (0.5 + 0.5 * std::sin(kTwoPi * (cycles * i / n + start)));
      bed[static_cast<size_t>(i)] = static_cast<float>(bed[static_cast<size_t>(i)] * m);
    }
  }

  if (crackleRate_ > 0 && crackleMix_ > 0) {
    std::vector<float> crackle(static_cast<size_t>(n), 0.0f);
    const int count = std::max(1, static_cast<int>(std::lround(crackleRate_ * length_)));
    for (int c = 0; c < count; ++c) {
      const int64_t at = rng.Range(0, n);
      const double amp = rng.Range(0.3f, 1.0f);
      const double k = DecayFactor(rng.Range(0.0004f, 0.0025f), rate);
      double e = amp;
      for (int64_t j = 0; e > 1e-3; ++j, e *= k) {
        if (!AddAt(crackle, at + j, e * White(rng), loop_)) break;
      }
    }
    NormalizePeak(crackle, 1);
    // The bed's peaks are about 3.5 times its RMS of 1: the ticks stand out of it.
    MixInto(bed, 1.0 - crackleMix_, crackle, crackleMix_ * 4.0);
  }
  return bed;
}

// A hit: the body's thud (a tone falling onto `bodyHz` with a panel's higher partial) and the
// crunch (band-passed noise with a rattle of debris after it).
std::vector<float> ClipSynthesis::RenderImpact(int rate) const {
  const int n = FrameCount(rate);
  Random rng(seed_);
  std::vector<float> thud(static_cast<size_t>(n), 0.0f);
  AddFallingTone(thud, 0, bodyHz_ * 2.2, bodyHz_, 0.018, decay_, 1.0, rate, false);
  AddFallingTone(thud, 0, bodyHz_ * 2.76 * 1.3, bodyHz_ * 2.76, 0.01, decay_ * 0.35, 0.45, rate, false);
  NormalizePeak(thud, 1);

  std::vector<float> crunch(static_cast<size_t>(n), 0.0f);
  {
    const double k = DecayFactor(decay_ * 0.5, rate);
    const double attack = 0.0005 * rate;
    double e = 1;
    for (int i = 0; i < n && e > 1e-4; ++i) {
      crunch[static_cast<size_t>(i)] = static_cast<float>(White(rng) * e * (i < attack ? i / attack : 1.0));
      e *= k;
    }
  }
  const int ticks = 5 + rng.Range(0, 6);
  for (int t = 0; t < ticks; ++t) {
    const double at = rng.Range(0.02f, 0.7f) * length_;
    const double amp = rng.Range(0.15f, 0.5f) * std::exp(-at / (0.4 * length_));
    const double k = DecayFactor(0.0012, rate);
    double e = amp;
    for (auto j = static_cast<int64_t>(at * rate); j < n && e > 1e-4; ++j, e *= k) {
      crunch[static_cast<size_t>(j)] += static_cast<float>(e * White(rng));
    }
  }
  Bandpass(crunch, 1800, 0.9, rate, false);
  NormalizePeak(crunch, 1);
  MixInto(thud, 1.0 - noise_, crunch, noise_);
  return thud;
}

// Music: a pad holding each bar's chord, a bass on the roots, an arpeggio of eighths and a
// drum kit; each pass over the chords varies its arpeggio and bass a little. Every note's tail
// that runs past the end is heard at the start, so the loop has no seam.
std::vector<float> ClipSynthesis::RenderChordLoop(int rate) const {
  const int n = FrameCount(rate);
  Random rng(seed_);
  const double beat = 60.0 / bpm_ * rate;
  const double bar = beat * beatsPerBar_;
  const int bars = std::max(1, static_cast<int>(std::lround(n / bar)));
  const Wavetable padTone({1.0, 0.5, 0.33, 0.25, 0.2, 0.16, 0.12});
  const Wavetable pluckTone({1.0, 0.5, 0.3, 0.15});
  const Wavetable bassTone({1.0, 0.6, 0.3, 0.1});

  std::vector<float> pad(static_cast<size_t>(n), 0.0f), bass(pad), arp(pad), drums(pad);
  std::vector<std::vector<float>> padCache(chords_.size());
  int arpStyle = 0;
  for (int b = 0; b < bars; ++b) {
    const size_t ci = static_cast<size_t>(b) % chords_.size();
    if (ci == 0) arpStyle = rng.Range(0, 4);
    const Chord& c = chords_[ci];
    const auto start = static_cast<int64_t>(std::llround(b * bar));
    const auto barFrames = static_cast<int64_t>(std::llround(bar));
    const int root = 57 + (c.root - 9 + 12) % 12;  // A3 .. G#4
    std::vector<int> tones = {root, root + (c.minor ? 3 : 4), root + 7};
    if (c.seventh) tones.push_back(root + 10);

    // The pad is the same every time a chord comes round: made once per chord, added per bar.
    std::vector<float>& chordPad = padCache[ci];
    if (chordPad.empty()) {
      chordPad.assign(static_cast<size_t>(barFrames + static_cast<int64_t>(std::ceil(0.35 * 6.0 * rate))), 0.0f);
      for (int t : tones) AddNote(chordPad, 0, barFrames, 0.12, 0.35, MidiHz(t), 1.0, padTone, rate, false, 0.0015);
    }
    for (size_t j = 0; j < chordPad.size(); ++j) {
      if (!AddAt(pad, start + static_cast<int64_t>(j), chordPad[j], loop_)) break;
    }

    // Bass: the root on the downbeat and the half bar, and a few pushes between.
    const int bassNote = root - 24;
    for (int e = 0; e < beatsPerBar_ * 2; ++e) {
      const bool strong = e == 0 || (e == beatsPerBar_ && beatsPerBar_ >= 4);
      if (!strong && rng.value() > 0.28f) continue;
      const int note = strong || rng.value() < 0.6f ? bassNote : bassNote + 12;
      AddNote(bass, start + static_cast<int64_t>(std::llround(e * beat / 2)), 0, 0.004, strong ? 0.3 : 0.18,
              MidiHz(note), strong ? 1.0 : 0.7, bassTone, rate, loop_);
    }

    // Arpeggio: the chord's tones an octave up, in eighths.
    std::vector<int> up;
    for (int t : tones) up.push_back(t + 12);
    up.push_back(root + 24);
    const int steps = beatsPerBar_ * 2;
    for (int e = 0; e < steps; ++e) {
      if (rng.value() < 0.12f) continue;
      const size_t m = up.size();
      size_t idx = 0;
      switch (arpStyle) {
        case 0: idx = static_cast<size_t>(e) % m; break;
        case 1: idx = m - 1 - static_cast<size_t>(e) % m; break;
        case 2: {
          const size_t period = 2 * m - 2;
          const size_t p = static_cast<size_t>(e) % period;
          idx = p < m ? p : period - p;
          break;
        }
        default: idx = static_cast<size_t>(rng.Range(0, static_cast<int>(m))); break;
      }
      AddNote(arp, start + static_cast<int64_t>(std::llround(e * beat / 2)), 0, 0.003, 0.16, MidiHz(up[idx]),
              rng.Range(0.7f, 1.0f), pluckTone, rate, loop_);
    }

    // Drums: kick on the downbeat and the half bar, snare on the off beats, hats in eighths;
    // the last bar of the loop ends on a snare roll.
    const bool lastBar = b == bars - 1;
    for (int e = 0; e < steps; ++e) {
      const int64_t at = start + static_cast<int64_t>(std::llround(e * beat / 2));
      const int beatIndex = e / 2;
      const bool onBeat = e % 2 == 0;
      if (onBeat && (beatIndex == 0 || (beatIndex * 2 == beatsPerBar_))) {
        AddFallingTone(drums, at, 140, 48, 0.03, 0.16, 1.0, rate, loop_);
      }
      if (onBeat && beatIndex % 2 == 1 && !(lastBar && beatIndex == beatsPerBar_ - 1)) {
        AddNoiseHit(drums, at, 0.07, 0.55, 1200, rng, rate, loop_);
        AddFallingTone(drums, at, 260, 185, 0.01, 0.05, 0.35, rate, loop_);
      }
      AddNoiseHit(drums, at, e == steps - 1 && rng.value() < 0.3f ? 0.09 : 0.022, onBeat ? 0.16 : 0.24, 6000, rng,
                  rate, loop_);
    }
    if (lastBar) {
      for (int s = 0; s < 4; ++s) {
        const int64_t at = start + static_cast<int64_t>(std::llround((beatsPerBar_ - 1) * beat + s * beat / 4));
        AddNoiseHit(drums, at, 0.05, 0.3 + 0.08 * s, 1200, rng, rate, loop_);
      }
    }
  }
  Lowpass(pad, 2200, rate, loop_);
  Lowpass(bass, 900, rate, loop_);

  std::vector<float> out(static_cast<size_t>(n));
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = 0.16f * pad[i] + 0.42f * bass[i] + 0.17f * arp[i] + 0.5f * drums[i];
  }
  return out;
}

}  // namespace engine
