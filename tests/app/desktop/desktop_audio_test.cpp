#include "app/desktop/desktop_audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/application.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/engine_sound.h"
#include "engine/game_object.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

constexpr int kRate = 44100;

float Peak(const std::vector<float>& v) {
  float p = 0;
  for (float x : v) p = std::max(p, std::abs(x));
  return p;
}

class DesktopAudioTest : public ::testing::Test {
 protected:
  DesktopAudioTest() : app(engine::ApplicationOptions::InFolder(dir.path())) {
    sound = &engine::GameObject::Create("Engine").AddComponent<engine::EngineSound>();
    sound->SetRpm(3000);
    sound->SetGasPedalPressed(true);
    app.Frame(0.02f);
  }

  // 50 ms of the mix, from a synthesizer started afresh.
  std::vector<float> Mix() {
    sound->ResetSynthesis();
    std::vector<float> out(kRate / 20);
    MixAudioState(out, kRate, scratch);
    return out;
  }

  kolvex_test::ScratchFolder dir;
  engine::Application app;
  engine::EngineSound* sound = nullptr;
  std::vector<float> scratch;
};

TEST_F(DesktopAudioTest, AnEngineAtRevsIsHeardAndScaledByListenerAndGroup) {
  const std::vector<float> full = Mix();
  ASSERT_GT(Peak(full), 0.01f);

  engine::AudioListener::SetVolume(0.5f);
  const std::vector<float> half = Mix();
  for (size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(half[i], full[i] * 0.5f, 1e-6f) << i;
  engine::AudioListener::SetVolume(1);

  auto mixer = engine::AudioMixer::Create("Mixer", {"Cars/Player"});
  auto group = mixer->FindGroup("Cars/Player");
  sound->SetOutputAudioMixerGroup(group);
  group->volume = 0.25f;
  const std::vector<float> quiet = Mix();
  EXPECT_NEAR(Peak(quiet), Peak(full) * 0.25f, 1e-5f);
  mixer->master()->mute = true;
  EXPECT_EQ(Peak(Mix()), 0.0f);
}

TEST_F(DesktopAudioTest, SilentWhilePausedOrWithoutEngines) {
  engine::AudioListener::SetPause(true);
  EXPECT_EQ(Peak(Mix()), 0.0f);
  engine::AudioListener::SetPause(false);
  EXPECT_GT(Peak(Mix()), 0.0f);
  sound->SetEnabled(false);
  app.Frame(0.02f);
  EXPECT_EQ(Peak(Mix()), 0.0f);
}

TEST_F(DesktopAudioTest, TwoEnginesAddUp) {
  const std::vector<float> one = Mix();
  auto& second = engine::GameObject::Create("Engine2").AddComponent<engine::EngineSound>();
  second.SetRpm(3000);
  second.SetGasPedalPressed(true);
  app.Frame(0.02f);
  second.ResetSynthesis();
  const std::vector<float> two = Mix();
  // The same synthesizers from the same start make the same samples: twice the one.
  for (size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(two[i], 2 * one[i], 1e-5f) << i;
}

TEST(ToStereoS16, ClampsToFullScaleAndSilencesWhatIsNotANumber) {
  const std::vector<float> mono = {0.0f, 0.5f, -1.0f, 3.0f, -7.0f, std::nanf("")};
  std::vector<int16_t> pcm;
  ToStereoS16(mono, pcm);
  const std::vector<int16_t> expected = {0, 0, 16384, 16384, -32767, -32767, 32767, 32767, -32767, -32767, 0, 0};
  EXPECT_EQ(pcm, expected);
}

}  // namespace
}  // namespace kolvex::app
