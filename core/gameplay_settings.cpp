/*
 * Fills three tuning records from JSON files and works out a car's launch windows from them. Each
 * Load reads its file afresh and returns a new record; each Get loads the default file on its
 * first call and hands out that same record from then on, so a later change to the file doesn't
 * reach it. The three window getters share one interpolation helper, and StartGradeText grades a
 * reaction time against a window its caller passes in.
 */
#include "core/gameplay_settings.h"

#include <cmath>

#include "engine/math.h"
#include "engine/tuning.h"

namespace kolvex {

namespace {

// Places the acceleration within its range, lets the curve bend that position, and uses the result
// to blend from min to max. With a range of 10 to 20, an acceleration of 15 sits at 0.5; if the
// curve gives 0.25 there, limits of 100 and 300 yield 150.
float Window(float acceleration, float accelerationMin, float accelerationMax, float min, float max,
             const engine::AnimationCurve& curve) {
  const float t = engine::InverseLerp(accelerationMin, accelerationMax, acceleration);
  return engine::Lerp(min, max, curve.Evaluate(t));
}

}  // namespace

GameplaySettings GameplaySettings::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(json, fileOrName.string());
  GameplaySettings s;
// The field's name doubles as its JSON key, so renaming a field means renaming the key in the
// file. A field added to the struct also needs a line here, or it keeps its initial value.
#define REQ(field) r.Required(#field, s.field)
  REQ(rpmOvershootMax);
  REQ(rpmOvershootMin);
  REQ(rpmOvershoot);
  REQ(rpmUndershootMax);
  REQ(rpmUndershootMin);
  REQ(rpmUndershoot);
  REQ(perfectStartTimeMax);
  REQ(perfectStartTimeMin);
  REQ(perfectStartTime);
  REQ(accelerationMin);
  REQ(accelerationMax);
  REQ(launchRevHoldTime);
  // When the key is absent the default from the struct's declaration stands.
  r.Optional("maxOfftrackTime", s.maxOfftrackTime);
  REQ(maxLifterToWheelDistance);
  REQ(offroadIntroStartDistance);
  REQ(offroadIntroEndDistance);
  REQ(opponentMinDistance);
  REQ(opponentMaxDistance);
  REQ(opponentMinAlpha);
  REQ(opponentInvisibleAlpha);
  REQ(overlapOpponentAlpha);
  REQ(ghostMinDistance);
  REQ(ghostMaxDistance);
  REQ(ghostMaxDistanceToShow);
  REQ(ghostMaxAlpha);
  REQ(opponentIndicatorMinDistance);
  REQ(opponentIndicatorMaxDistance);
  REQ(opponentNameDistanceMin);
  REQ(opponentNameDistanceMax);
  REQ(opponentNameEnabled);
  REQ(carAlphaChangeSpeed);
  REQ(carAlphaFadeSpeed);
  REQ(carAlphaFadeDurationStart);
  REQ(lightMinBlinkSpeed);
  REQ(lightBlinkPeriod);
  REQ(audioMaxDistance);
  REQ(maxMasterVolume);
  REQ(carAudioChangeSpeed);
  REQ(audioFadeDistancePercentage);
  REQ(minAudioHitForce);
  REQ(maxAudioHitForce);
  REQ(minAudioScratchForce);
  REQ(minAudioScratchSpeed);
  REQ(maxAudioScratchSpeed);
  REQ(audioScratchLingerTime);
  REQ(audioScratchFadeInTime);
  REQ(audioScratchFadeOutTime);
  REQ(duelCountdownTime);
  REQ(stoppageTime);
  REQ(timeDisplayTime);
  REQ(raceLingerTime);
  REQ(reactionTimeDisplayTime);
  REQ(goodStartDisplayTime);
  REQ(raceNoDisplayTime);
  REQ(tipsPresentationMinTime);
  REQ(uploadReplays);
  REQ(keepAllReplays);
  REQ(enableGhostForServer);
  REQ(interstitialAdPeriod);
  REQ(advertisementTestMode);
  REQ(exhaustFireMinRevs);
  REQ(exhaustFireBigRevs);
  REQ(finishBrakingFinalSpeed);
  r.Optional("lowLevelRam", s.lowLevelRam);
  r.Optional("tutorialTrackNumber", s.tutorialTrackNumber);
  REQ(showSteeringFlow);
#undef REQ
  return s;
}

// The static is set up once, even with several threads calling. If Load throws, nothing is stored
// and the next call tries again. The reference stays valid until the program's static objects are
// destroyed.
const GameplaySettings& GameplaySettings::Get() {
  static const GameplaySettings loaded = Load();
  return loaded;
}

float GameplaySettings::GetRpmOvershoot(float acceleration) const {
  // Minimum before maximum, the reverse of the order in which the record declares them. All are
  // floats, so the compiler won't notice a swap.
  return Window(acceleration, accelerationMin, accelerationMax, rpmOvershootMin, rpmOvershootMax,
                rpmOvershoot);
}

float GameplaySettings::GetRpmUndershoot(float acceleration) const {
  return Window(acceleration, accelerationMin, accelerationMax, rpmUndershootMin, rpmUndershootMax,
                rpmUndershoot);
}

float GameplaySettings::GetPerfectStartTime(float acceleration) const {
  return Window(acceleration, accelerationMin, accelerationMax, perfectStartTimeMin,
                perfectStartTimeMax, perfectStartTime);
}

// Each limit belongs to the next grade down. With a window of 0.25 s, 0.2 is perfect, 0.25 great,
// 0.5 good and 0.75 late, while -0.75 is early. With a window of 0 even a reaction time of 0 reads
// "Late start". The factors 2 and 3 match GetGreatStartTime and GetTutorialPerfectStartTime and
// have to change together with them.
std::string StartGradeText(float reactionTime, float perfectStartTime) {
  const float r = std::abs(reactionTime);
  if (r < perfectStartTime) return "Perfect start";
  if (r < 2 * perfectStartTime) return "Great start";
  if (r < 3 * perfectStartTime) return "Good start";
  return reactionTime < 0 ? "Early start" : "Late start";
}

TechnicalSettings TechnicalSettings::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(json, fileOrName.string());
  TechnicalSettings s;
  r.Required("replaySamplesPerSecond", s.replaySamplesPerSecond);
  // A present but zero or negative rate is refused as well, not just a missing one.
  if (s.replaySamplesPerSecond <= 0) r.Fail("replaySamplesPerSecond", "must be above 0");
  return s;
}

const TechnicalSettings& TechnicalSettings::Get() {
  static const TechnicalSettings loaded = Load();
  return loaded;
}

RenderPipelineSettings RenderPipelineSettings::Load(const std::filesystem::path& fileOrName) {
  const nlohmann::json json = engine::LoadTuningJson(fileOrName);
  const engine::TuningReader r(json, fileOrName.string());
  RenderPipelineSettings s;
  // Reads one nested object. The checks go through the child reader, so a failure is reported
  // against that asset's own field.
  auto asset = [&](const char* field, RenderPipelineAsset& out) {
    const engine::TuningReader a = r.Child(field);
    a.Required("name", out.name);
    a.Required("renderScale", out.renderScale);
    // Written as a negated range so that a NaN, which fails every comparison, is refused too. A
    // scale of exactly 2 passes, 0 does not.
    if (!(out.renderScale > 0 && out.renderScale <= 2)) a.Fail("renderScale", "must be in (0, 2]");
  };
  asset("resolutionFullAsset", s.resolutionFullAsset);
  asset("resolutionHalfAsset", s.resolutionHalfAsset);
  asset("resolutionThreeQuartersAsset", s.resolutionThreeQuartersAsset);
  asset("resolutionFullShowroomAsset", s.resolutionFullShowroomAsset);
  asset("resolutionHalfShowroomAsset", s.resolutionHalfShowroomAsset);
  asset("resolutionThreeQuartersShowroomAsset", s.resolutionThreeQuartersShowroomAsset);
  return s;
}

const RenderPipelineSettings& RenderPipelineSettings::Get() {
  static const RenderPipelineSettings loaded = Load();
  return loaded;
}

}  // namespace kolvex
