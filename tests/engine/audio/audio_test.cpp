/*
 * Builds audio sources on a headless application and checks play state, position, one-shots and
 * audible level without rendering any samples. Each test starts its sources, steps time with
 * app.Frame or app.RunFrames, and then reads the source back, because positions move on only when
 * a frame runs. The sources share the list held by AudioSystem, and their level also depends on
 * the mixer groups above them and on the listener.
 */
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace engine {
namespace {

// The fixture's Source helper turns playOnAwake off, so its sources start only when a test calls
// Play.
class AudioTest : public ::testing::Test {
 protected:
  AudioSource& Source(const char* name = "Source") {
    GameObject& go = GameObject::Create(name);
    AudioSource& s = go.AddComponent<AudioSource>();
    s.playOnAwake = false;
    return s;
  }
  Application app;
};

TEST_F(AudioTest, PlayPositionRunsInRealTimeAndAClipStopsAtItsEnd) {
  AudioSource& s = Source();
  s.SetClip(AudioClip::Create("Pop", 0.5f));
  s.SetPitch(2);
  s.Play();
  EXPECT_TRUE(s.isPlaying());
  Time::SetTimeScale(0);  // a paused game still sounds
  app.Frame(0.1f);
  EXPECT_NEAR(s.time(), 0.2f, 1e-5f);
  app.Frame(0.1f);
  app.Frame(0.1f);
  EXPECT_FALSE(s.isPlaying()) << "0.6 s of clip at pitch 2 is past its 0.5 s";

  s.loop = true;
  s.Play();
  // Play starts again from 0. Three frames of 0.1 s at pitch 2 cover 0.6 s, and the 0.5 s loop
  // takes that back to 0.1 s.
  app.RunFrames(3, 0.1f);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.1f, 1e-4f) << "wrapped round";
}

// A source gone from under the list (its object destroyed) drops out of it; the sources around
// it keep their order and still advance.
TEST_F(AudioTest, AGoneSourceDropsOutAndTheOthersStillAdvance) {
  AudioSource& a = Source("A");
  AudioSource& b = Source("B");
  AudioSource& c = Source("C");
  for (AudioSource* s : {&a, &b, &c}) {
    s->SetClip(AudioClip::Create("Hum", 10));
    s->Play();
  }
  // Taken while b is alive, so the test can watch the reference turn false and later put it back
  // in the list.
  const Ref<AudioSource> stale(b);
  Destroy(b.gameObject());
  app.Frame(0.1f);
  ASSERT_FALSE(stale);
  std::vector<Ref<AudioSource>>& sources = AudioSystem::Get().sources;
  ASSERT_EQ(sources.size(), 2u);
  // Index 1 lies between a and c, so a removal that skips or reorders a neighbour shows in the
  // checks below.
  sources.insert(sources.begin() + 1, stale);  // an entry left behind for the gone source
  app.Frame(0.1f);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].get(), &a);
  EXPECT_EQ(sources[1].get(), &c);
  EXPECT_NEAR(a.time(), 0.2f, 1e-5f);
  EXPECT_NEAR(c.time(), 0.2f, 1e-5f);
}

TEST_F(AudioTest, DisablingStopsAndPlayOnAwakeStartsOnEnable) {
  GameObject& go = GameObject::Create("Music");
  // The object is inactive before the source is added, which holds back play on awake until
  // SetActive(true).
  go.SetActive(false);
  AudioSource& s = go.AddComponent<AudioSource>();
  s.SetClip(AudioClip::Create("Theme", 0));
  s.loop = true;
  s.Play();
  EXPECT_FALSE(s.isPlaying()) << "an inactive source cannot play";
  go.SetActive(true);
  EXPECT_TRUE(s.isPlaying()) << "play on awake";
  app.RunFrames(10, 0.1f);
  EXPECT_TRUE(s.isPlaying()) << "a clip of unknown length plays until stopped";
  go.SetActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.time(), 0.0f);
}

TEST_F(AudioTest, OneShotsPlayBesideTheClipAndEnd) {
  AudioSource& s = Source();
  s.SetClip(AudioClip::Create("Loop", 2));
  s.loop = true;
  s.Play();
  s.PlayOneShot(AudioClip::Create("Hit", 0.15f), 0.5f);
  EXPECT_EQ(s.oneShots().size(), 1u);
  EXPECT_EQ(s.clip()->name(), "Loop");
  // 0.2 s outlasts the 0.15 s one-shot but not the 2 s loop.
  app.RunFrames(2, 0.1f);
  EXPECT_TRUE(s.oneShots().empty());
  EXPECT_EQ(s.playCount(), 2);
}

TEST_F(AudioTest, MixerGroupsNestAndScaleWhatIsHeard) {
  auto mixer = AudioMixer::Create("Game", {"Cars/Player", "Cars/Opponent", "Music"});
  auto opponent = mixer->FindGroup("Cars/Opponent");
  ASSERT_NE(opponent, nullptr);
  EXPECT_EQ(opponent->path(), "Master/Cars/Opponent");
  // The three are Cars itself, made from the paths, and its two children.
  EXPECT_EQ(mixer->FindMatchingGroups("Cars").size(), 3u);
  mixer->FindGroup("Cars")->volume = 0.5f;
  AudioSource& s = Source();
  s.SetClip(AudioClip::Create("Engine", 1));
  s.SetVolume(0.8f);
  s.outputAudioMixerGroup = opponent;
  s.Play();
  // 0.8 of the source times 0.5 of the parent group Cars is 0.4; the listener's 0.5 then halves it
  // to 0.2.
  EXPECT_NEAR(s.audibleVolume(), 0.4f, 1e-6f);
  AudioListener::SetVolume(0.5f);
  EXPECT_NEAR(s.audibleVolume(), 0.2f, 1e-6f);
  s.mute = true;
  EXPECT_EQ(s.audibleVolume(), 0.0f);
  // Values are clamped to what a device accepts.
  s.SetVolume(3);
  s.SetPitch(-9);
  s.SetSpatialBlend(2);
  EXPECT_EQ(s.volume(), 1.0f);
  EXPECT_EQ(s.pitch(), -3.0f);
  EXPECT_EQ(s.spatialBlend(), 1.0f);
  float v = 0;
  EXPECT_FALSE(mixer->GetFloat("MusicVolume", v));
  mixer->SetFloat("MusicVolume", -10);
  EXPECT_TRUE(mixer->GetFloat("MusicVolume", v));
  EXPECT_EQ(v, -10);
}

}  // namespace
}  // namespace engine
