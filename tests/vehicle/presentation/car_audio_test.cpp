// Car audio: the hub's volume by distance, visibility, pause and duel state; the road and ghost
// set-ups; what the engine part tells the synthesizer; skids, dirt, scrapes and impacts.

#include "vehicle/presentation/car_audio.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/physics/physics_types.h"
#include "engine/render/presentation_recorder.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/race.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/collision_sounds.h"
#include "vehicle/presentation/dirt_audio.h"
#include "vehicle/presentation/engine_sound_controller.h"
#include "vehicle/presentation/exhaust_sounds.h"
#include "vehicle/presentation/scratching_sounds.h"
#include "vehicle/presentation/skid_audio.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_presentation {
namespace {

using engine::Vector3;

// Two cars stand 4 m apart, and the race is told that the opponent is the second car but that its
// position is the marker's. The distance the audio hears can therefore change while both cars stay
// where they were spawned.
class CarAudioTest : public PresentationTest {
 protected:
  CarAudioTest() {
    testing_vehicle::FlatGround();
    player = &bed().SpawnPlayer({0, 0.05f, 0});
    opponent = &bed().Spawn({4, 0.05f, 0}, 0, "OpponentCar");
    marker = &engine::GameObject::Create("OpponentMarker").transform();
    Race& race = bed().race();
    race.opponentCar = opponent;
    race.opponentTransform = *marker;
    race.opponentCarVisuals = opponent->GetComponent<CarVisuals>();
    audio = opponent->GetComponent<CarAudio>();
    settings = bed().assets().gameplaySettings.get();
    // The race receives its opponent car, transform and visuals before this frame runs, so the
    // frame does not start from a half-filled race.
    bed().Frame();
  }
  // The opponent (as far as the audio is concerned) `d` metres ahead of the player's car.
  void PlaceOpponent(float d) { marker->SetPosition(player->transform().position() + Vector3(0, 0, d)); }
  // The parts' volume factor is the test's to write.
  static void SilenceHub(CarMovement& car) { car.GetComponent<CarAudio>()->SetEnabled(false); }
  // Looks up a child of the car's "Audio" object by its exact name, and the result of the search
  // is used at once, so the name must exist. One child can carry several components: "EngineSound"
  // yields both the controller and the synthesizer, depending on T.
  template <class T>
  T* Part(CarMovement& car, const char* name) {
    return car.transform().Find(std::string("Audio/") + name)->gameObject().GetComponent<T>();
  }

  CarMovement* player = nullptr;
  CarMovement* opponent = nullptr;
  engine::Transform* marker = nullptr;
  CarAudio* audio = nullptr;
  // Borrowed from the bed's assets, which keep ownership; valid only as long as the bed holds
  // them.
  const GameplaySettings* settings = nullptr;
};

TEST_F(CarAudioTest, AReplayCarFadesWithDistanceAndAnInvisibleChaserIsSilentUpClose) {
  ASSERT_NE(audio, nullptr);
  StoredSettings::SetGameMode("Server");
  DuelSession::Instance().playerLeads = true;  // the opponent chases unseen
  audio->SetupForReplay();
  ASSERT_TRUE(audio->fadeByDistance);
  const float max = settings->audioMaxDistance;
  const float fade = max * settings->audioFadeDistancePercentage;
  // The expected volumes divide by fade, and the cases need room on both sides of it: closer,
  // where an unseen chaser is silent, and between fade and max, where distance sets the volume.
  ASSERT_GT(fade, 0);
  ASSERT_LT(fade, max);
  struct Case {
    float distance;
    float volume;
  };
  // With max 100 and fade 50, a car at 51 is expected at 49/50 of maxMasterVolume, one at 75 at
  // half of it, and one at 100 or 150 at 0. At 25 and 45 it is 0 as well, because the chaser is
  // unseen, not because it is far.
  for (const Case c : {Case{fade * 0.5f, 0.0f}, Case{fade + 1, settings->maxMasterVolume * (max - fade - 1) / fade},
                       Case{(fade + max) / 2, settings->maxMasterVolume * 0.5f}, Case{max, 0.0f},
                       Case{max + 50, 0.0f}, Case{fade * 0.9f, 0.0f}}) {
    // Each case starts from full volume, so the first frame shows a single downward step whatever
    // the previous case left behind.
    audio->currentVolume = 1;
    PlaceOpponent(c.distance);
    bed().Frame();
    // Two different speeds apply: the audio's own beyond fade, and the one of the car's alpha
    // inside it. With a rate of 2 per second and a 0.02 s frame, the volume goes from 1 to 0.96
    // unless the target is higher, in which case the step stops there.
    const float rate = c.distance > fade ? settings->carAudioChangeSpeed : settings->carAlphaChangeSpeed;
    EXPECT_NEAR(audio->currentVolume, std::max(c.volume, 1 - rate * bed().dt()), 1e-5f) << c.distance;
    // Long enough to settle as long as the rate is not below about 0.5 per second, since a silent
    // target is a full 1.0 away.
    bed().Run(2.0f);
    EXPECT_NEAR(audio->currentVolume, c.volume, 1e-4f) << c.distance;
    for (CarSoundPart* p : audio->Parts()) EXPECT_EQ(p->Alpha, audio->currentVolume);
  }
  EXPECT_EQ(audio->Parts().size(), 7u);

  // A chaser that can be seen (the player is Tail) sounds as visible as it is.
  DuelSession::Instance().playerLeads = false;
  // Inside the fade distance the target is now the alpha of the visuals. The last case above ended
  // at 0, so here the volume has to climb to 0.6 rather than fall to it.
  opponent->GetComponent<CarVisuals>()->SetAlpha(0.6f);
  PlaceOpponent(fade * 0.5f);
  bed().Run(2.0f);
  EXPECT_NEAR(audio->currentVolume, 0.6f, 1e-4f);

  // While a stored replay is watched the replay car plays at full volume wherever it is.
  DuelSession::Instance().watchingReplay = true;
  // The set-up is repeated after the flag changes. One frame then gives exactly 1, with no ramp up
  // from 0.6, at a distance where the fade gave 0.
  audio->SetupForReplay();
  PlaceOpponent(max + 50);
  bed().Frame();
  EXPECT_EQ(audio->currentVolume, 1);
}

TEST_F(CarAudioTest, APauseSilencesEveryCarUnlessATutorialLessonKeepsTheSound) {
  CarAudio* mine = player->GetComponent<CarAudio>();
  mine->SetupForDriving();
  bed().Frame();
  EXPECT_EQ(mine->currentVolume, 1);
  // A step proportional to scaled time would be zero at this time scale, so silence has to be set
  // directly rather than faded to.
  engine::Time::SetTimeScale(0);
  bed().Frame();
  EXPECT_EQ(mine->currentVolume, 0) << "at once";
  for (CarSoundPart* p : mine->Parts()) EXPECT_EQ(p->Alpha, 0);

  TutorialController::keepSoundOnTimeStop = true;
  bed().Frame();
  EXPECT_EQ(mine->currentVolume, 1);
  // Both values are static and outlive this step. They go back to normal so that the tour checks
  // below see neither a pause nor the lesson's exception to it.
  engine::Time::SetTimeScale(1);
  TutorialController::keepSoundOnTimeStop = false;

  // A completed tour silences the cars in "Server" mode only.
  DuelSession::Instance().tourState = TourSelectionState::Completed;
  // "Local" is checked first, while the volume is still 1, so the later drop to 0 is due to the
  // change of mode alone.
  StoredSettings::SetGameMode("Local");
  bed().Frame();
  EXPECT_EQ(mine->currentVolume, 1);
  StoredSettings::SetGameMode("Server");
  bed().Frame();
  EXPECT_EQ(mine->currentVolume, 0);
}

TEST_F(CarAudioTest, TheRoadAndGhostSetUpsGiveTheirSoundValuesAndRepeatingThemChangesNothing) {
  CarAudio* mine = player->GetComponent<CarAudio>();
  auto* engine = Part<engine::EngineSound>(*player, "EngineSound");
  mine->SetupForDriving();
  // Held by value, so the comparison after the second set-up is against a snapshot and not against
  // the live parameters.
  const engine::EngineSoundParameters road = engine->parameters();
  EXPECT_EQ(road.spatialBlend, 0);
  EXPECT_EQ(road.reverbPreset, engine::EngineReverbPreset::Off);
  EXPECT_EQ(road.pitchMultiplier, 1.0f);
  EXPECT_EQ(road.outputGroup, "Master/Cars/Player");
  for (CarSoundPart* p : mine->Parts()) {
    // A part need not have an audio source of its own, so the pointer is tested before use here
    // and in the loops below.
    if (!p->source) continue;
    EXPECT_EQ(p->source->spatialBlend(), 0) << p->gameObject().name();
    EXPECT_EQ(p->source->outputAudioMixerGroup->path(), "Master/Cars/Player");
  }
  mine->SetupForDriving();
  EXPECT_EQ(engine->parameters(), road);
  // What the headless backend records of the synthesizer is what it was told.
  const engine::FrameRecord record = engine::PresentationRecorder::Capture();
  // Records are found by the path from the root object, so the car's name is part of the key; the
  // second car's comes from the name given to Spawn.
  const engine::EngineSoundRecord* recorded = record.FindEngineSound("Car/Audio/EngineSound");
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->parameters, road);
  EXPECT_NE(record.FindEngineSound("OpponentCar/Audio/EngineSound"), nullptr);

  auto* ghostEngine = Part<engine::EngineSound>(*opponent, "EngineSound");
  // Must be read before the replay set-up overwrites it. The factor applies to this created pitch,
  // so a second set-up gives 1.05 times it again; building on the current value would give 1.1025.
  const float createdPitch = ghostEngine->pitchMultiplier();
  audio->SetupForReplay();
  const engine::EngineSoundParameters ghost = ghostEngine->parameters();
  EXPECT_EQ(ghost.spatialBlend, 0);
  EXPECT_EQ(ghost.reverbPreset, engine::EngineReverbPreset::City);
  EXPECT_FLOAT_EQ(ghost.pitchMultiplier, 1.05f * createdPitch);
  EXPECT_EQ(ghost.outputGroup, "Master/Cars/Opponent");
  std::vector<int> priorities;
  for (CarSoundPart* p : audio->Parts()) {
    if (!p->source) continue;
    EXPECT_EQ(p->source->spatialBlend(), 1) << p->gameObject().name();
    EXPECT_EQ(p->source->outputAudioMixerGroup->path(), "Master/Cars/Opponent");
    priorities.push_back(p->source->priority());
  }
  // The expected list takes its length from the collected one, so the check does not depend on how
  // many parts have a source.
  EXPECT_EQ(priorities, std::vector<int>(priorities.size(), 129));
  audio->SetupForReplay();
  EXPECT_EQ(ghostEngine->parameters(), ghost);
  for (CarSoundPart* p : audio->Parts()) {
    if (p->source) {
      EXPECT_EQ(p->source->priority(), 129) << "the step down is taken from the created priority";
    }
  }
}

TEST_F(CarAudioTest, TheSoundSettingSwitchesThePartsAndATiltRigCarHasNone) {
  CarAudio* mine = player->GetComponent<CarAudio>();
  StoredSettings::SetInt("sound", 0);
  mine->SetupForDriving();
  // No frame runs between the set-up and this check, so the set-up itself has to switch the part
  // objects.
  for (CarSoundPart* p : mine->Parts()) EXPECT_FALSE(p->gameObject().activeSelf()) << p->gameObject().name();
  StoredSettings::SetInt("sound", 1);
  mine->SetupForReplay();
  for (CarSoundPart* p : mine->Parts()) EXPECT_TRUE(p->gameObject().activeSelf()) << p->gameObject().name();
  // The sound setting is still 1 here, so the parts go off because of this set-up and not because
  // of the setting.
  mine->SetupForOffroad();
  for (CarSoundPart* p : mine->Parts()) EXPECT_FALSE(p->gameObject().activeSelf()) << p->gameObject().name();
}

TEST_F(CarAudioTest, TheEngineHearsTheGasPedalLiftedInEveryForwardShiftAndOnlyThrottleWhileRacing) {
  // The table below writes the car's, gearbox's and timer's fields by hand, and they have to keep
  // those values until the controller reads them in the next frame.
  Freeze(*player);
  SilenceHub(*player);
  auto* controller = Part<EngineSoundController>(*player, "EngineSound");
  auto* synth = Part<engine::EngineSound>(*player, "EngineSound");
  Gearbox& box = *player->gearbox;
  RaceTimer& timer = bed().timer();
  const float maxRpm = player->carStatsCommon->maxRPM;
  EXPECT_EQ(synth->maxRpmLimit(), maxRpm);
  struct Case {
    bool racing, grounded, forward, backward;
    int gear;
    float rpm;
    bool shifting;
    int nextGear;
    bool pedal;
  };
  // A shift is judged by the gear it goes to: 2 to 3 lifts the pedal with the throttle held, 1 to
  // 0 does not. In the air both rows hold the throttle and only the revs differ, 3000 counting as
  // pressed and 0 as lifted. Before the start 1000 rpm counts as pressed with no throttle at all.
  for (const Case c : {
           Case{true, true, true, false, 2, 4000, false, 2, true},
           Case{true, true, false, false, 2, 4000, false, 2, false},
           Case{true, true, true, false, 2, 4000, true, 3, false},    // upshift: lifted
           Case{true, true, true, false, 1, 4000, true, 0, true},     // into neutral: not a forward shift
           Case{true, true, true, false, -1, 3000, false, -1, false},  // forward in reverse gear
           Case{true, true, false, true, -1, 3000, false, -1, true},
           Case{true, false, true, false, 0, 3000, false, 0, true},   // in the air: revs count
           Case{true, false, true, false, 0, 0, false, 0, false},
           Case{false, true, false, false, 0, 1000, false, 0, true},  // before the start
           Case{false, true, false, false, 3, 5000, true, 4, false},  // a shift still lifts it
       }) {
    timer.inProgress = c.racing;
    player->grounded = c.grounded;
    player->input = {c.forward, c.backward, 0};
    box.currentGear = c.gear;
    box.currentRpm = c.rpm;
    box.isShifting = c.shifting;
    box.nextGear = c.nextGear;
    bed().Frame();
    EXPECT_EQ(synth->gasPedalPressed(), c.pedal) << c.racing << c.grounded << c.forward << c.backward << c.gear
                                                 << " " << c.rpm << c.shifting << c.nextGear;
    EXPECT_EQ(synth->isShifting(), c.shifting);
  }
  box.currentRpm = maxRpm / 2;
  player->speed = -10;
  controller->Alpha = 0.5f;
  controller->volumeControl = 0.8f;
  bed().Frame();
  // Revs are rescaled from the car's range to the sound's, so half of maxRPM becomes half of
  // soundMaxRpm.
  EXPECT_FLOAT_EQ(synth->rpm(), controller->soundMaxRpm * 0.5f);
  // The synthesizer gets a magnitude in km/h: 10 m/s backwards times 3.6 is 36, without the sign.
  EXPECT_FLOAT_EQ(synth->carSpeedKmh(), 36);
  EXPECT_FLOAT_EQ(synth->masterVolume(), 0.5f * controller->baseMasterVolume * 0.8f);
}

TEST_F(CarAudioTest, ALouderHitCutsAQuieterOneAndAGroundHitAtTheThresholdPlaysSilently) {
  SilenceHub(*player);
  auto* hits = Part<CollisionSounds>(*player, "CollisionSounds");
  engine::AudioSource& s = *hits->source;
  const float min = settings->minAudioHitForce;
  const float max = settings->maxAudioHitForce;
  hits->Alpha = 0.5f;
  // Maximum force alone would give volume 1; the Alpha of 0.5 halves it.
  hits->HandleObstacleHit(max, 10);
  ASSERT_TRUE(s.isPlaying());
  EXPECT_FLOAT_EQ(s.volume(), 0.5f) << "obstacle hits follow the car's fade";
  const int plays = s.playCount();
  hits->HandleObstacleHit((min + max) / 2, 10);  // quieter while the louder one plays
  EXPECT_EQ(s.playCount(), plays);
  // The force is the same as in the first hit. What lets this one cut in is its resulting volume,
  // 1 against the 0.5 still playing.
  hits->HandleGroundHit(max, 10);  // louder: ground hits are not faded
  EXPECT_EQ(s.playCount(), plays + 1);
  EXPECT_FLOAT_EQ(s.volume(), 1);
  EXPECT_NE(std::find(hits->hitSoundsGround.begin(), hits->hitSoundsGround.end(), s.clip()), hits->hitSoundsGround.end());

  // Stopped first, because a louder sound still playing would hold back the quiet hits that follow
  // and hide what the threshold does.
  s.Stop();
  hits->HandleGroundHit(min - 1, 10);
  EXPECT_FALSE(s.isPlaying()) << "below the threshold a landing is ignored";
  // The threshold is inclusive and is also the foot of the volume ramp: a landing at min starts a
  // clip at 0, one at max plays at 1.
  hits->HandleGroundHit(min, 10);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(s.volume(), 0);
}

TEST_F(CarAudioTest, AScrapeFadesInWithContactsLingersAndFadesOut) {
  SilenceHub(*player);
  auto* scrape = Part<ScratchingSounds>(*player, "ScratchingSounds");
  engine::AudioSource& s = *scrape->source;
  EXPECT_TRUE(s.isPlaying()) << "the loop runs from the start";
  EXPECT_EQ(s.volume(), 0);
  const float fadeIn = settings->audioScratchFadeInTime;
  // Speed sets the target volume, so the midpoint of its range gives the 0.5 expected below. Force
  // only decides whether a contact counts: doubling it later leaves the target at 0.5.
  const float speed = (settings->minAudioScratchSpeed + settings->maxAudioScratchSpeed) / 2;
  scrape->Alpha = 1;
  scrape->Scratch(settings->minAudioScratchForce - 1, speed);
  EXPECT_EQ(s.volume(), 0) << "too light a touch";
  scrape->Scratch(settings->minAudioScratchForce, speed);
  // One contact raises the volume by the last frame's delta time over the fade-in time, and never
  // past the target.
  EXPECT_NEAR(s.volume(), std::min(0.5f, engine::Time::deltaTime() / fadeIn), 1e-5f);
  // No frame runs inside the loop, so every call adds the same step. With a delta of 0.02 s the 51
  // contacts so far cover 1.02 s of fading, enough to reach 0.5 for a fade-in time of up to about
  // 2 s.
  for (int i = 0; i < 50; ++i) scrape->Scratch(settings->minAudioScratchForce * 2, speed);
  EXPECT_NEAR(s.volume(), 0.5f, 1e-5f);

  // It holds through the linger time after the last contact, then fades out.
  const float linger = settings->audioScratchLingerTime;
  bed().Run(linger * 0.5f);
  EXPECT_NEAR(s.volume(), 0.5f, 1e-5f);
  // Now 1.5 linger times have passed since the last contact, so the fade-out has been running for
  // about half a linger time.
  bed().Run(linger);
  EXPECT_LT(s.volume(), 0.5f);
  bed().Run(settings->audioScratchFadeOutTime + 0.1f);
  EXPECT_EQ(s.volume(), 0);
  // Silence is reached through the volume alone; the loop keeps running, ready for the next
  // contact.
  EXPECT_TRUE(s.isPlaying());
}

TEST_F(CarAudioTest, SkidAndDirtLoopsPlayOnTheirSurfacesAndStopOffThemOrWhenSilenced) {
  Freeze(*player);
  SilenceHub(*player);
  auto* skid = Part<SkidAudio>(*player, "SkidAudio");
  auto* dirtSkid = Part<SkidAudio>(*player, "DirtSkidAudio");
  auto* dirt = Part<DirtAudio>(*player, "DirtAudio");
  auto asphalt = engine::PhysicMaterial::Named("Asphalt");
  auto dirtGround = engine::PhysicMaterial::Named("Dirt");
  auto onSurface = [&](const engine::PhysicMaterialRef& m) {
    for (const auto& w : player->wheels) w->surface = m;
  };
  // Neither 0 nor 1: the loops are allowed to sound, and a volume wrongly multiplied by the fade
  // would show in the checks.
  skid->Alpha = dirtSkid->Alpha = dirt->Alpha = 0.3f;

  onSurface(asphalt);
  player->tractionFromSideslip = 0.2f;
  bed().Frame();
  EXPECT_TRUE(skid->source->isPlaying());
  // The curve is read at the slip, one minus the traction: 1 - 0.2 = 0.8.
  EXPECT_FLOAT_EQ(skid->source->volume(), skid->skidVolumeForSideslip.Evaluate(0.8f)) << "not scaled by the fade";
  EXPECT_FALSE(dirtSkid->source->isPlaying());
  EXPECT_FALSE(dirt->source->isPlaying());

  player->tractionFromSideslip = 1;  // grip again
  bed().Frame();
  EXPECT_FALSE(skid->source->isPlaying());
  player->launchControl->earlyStart = true;  // an early launch spins the wheels
  bed().Frame();
  EXPECT_TRUE(skid->source->isPlaying());
  // Traction is still 1, so sideslip alone would give 0; the early start puts the full slip of 1
  // into the curve instead.
  EXPECT_FLOAT_EQ(skid->source->volume(), skid->skidVolumeForSideslip.Evaluate(1));
  // Alpha acts as a switch for this loop: 0 stops it even with the wheels still spinning, while
  // 0.3 left its volume untouched.
  skid->Alpha = 0;
  bed().Frame();
  EXPECT_FALSE(skid->source->isPlaying());
  player->launchControl->earlyStart = false;

  onSurface(dirtGround);
  player->referenceNormalForce = 10000;
  player->normalForce = 20000;  // capped at the reference's (1 + extra) share
  player->velocity = Vector3(0, 0, dirt->maxSpeed / 2);
  player->tractionFromSideslip = 0.5f;
  bed().Frame();
  const float cap = 1 + player->carStatsCommon->ExtraNormalForceMaxPercent;
  // Load ratio times speed share: 20000 / 10000 = 2, cut to the cap, times 0.5 for half of
  // maxSpeed. With an extra share of 0.5 that is 1.5 * 0.5 = 0.75. The traction of 0.5 plays no
  // part here; it drives the dirt skid loop.
  EXPECT_NEAR(dirt->intensity, std::min(2.0f, cap) * 0.5f, 1e-5f);
  EXPECT_TRUE(dirt->source->isPlaying());
  // Intensity can exceed 1 under a heavy load, so the volume is clamped. The Alpha of 0.3 does not
  // scale it.
  EXPECT_FLOAT_EQ(dirt->source->volume(), std::min(1.0f, dirt->intensity));
  EXPECT_TRUE(dirtSkid->source->isPlaying());
  EXPECT_FALSE(skid->source->isPlaying());

  dirt->Alpha = 0;
  bed().Frame();
  EXPECT_EQ(dirt->intensity, 0);
  EXPECT_FALSE(dirt->source->isPlaying());
  dirt->Alpha = 1;
  // A frame on dirt with Alpha restored comes before the change of ground, so the stop checked
  // next belongs to the surface and not to the silencing above.
  bed().Frame();
  onSurface(asphalt);
  bed().Frame();
  EXPECT_FALSE(dirt->source->isPlaying()) << "off the listed ground";
  EXPECT_FALSE(dirtSkid->source->isPlaying());
  // The fixture spawns the opponent after the player, which makes its dirt part the latest;
  // swapping the two spawns would change this result.
  EXPECT_EQ(DirtAudio::Latest(), Part<DirtAudio>(*opponent, "DirtAudio")) << "the last one woken";
}

}  // namespace
}  // namespace kolvex::testing_presentation
