#pragma once
// A sound source on an object: a clip, volume, pitch, looping, how 2-D or 3-D it sounds
// (spatial blend), its priority and the mixer group it plays into. The play position advances
// in real time (times the pitch) while it plays, whatever the game's time scale; a clip that does
// not loop stops at its end. One-shots play beside the clip without replacing it.
//
// Disabling the source (or its object) stops it; playOnAwake starts it when it is enabled.

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A new clip stops the source (it starts from the beginning on Play).
  void SetClip(std::shared_ptr<AudioClip> clip);

  float volume() const { return volume_; }
  void SetVolume(float v);  // clamped to 0..1
  float pitch() const { return pitch_; }
  void SetPitch(float p);   // clamped to -3..3
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  // 0: plays in 2-D (same everywhere), 1: fully 3-D.
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float b);  // clamped to 0..1
  // 0 highest .. 256 lowest.
  int priority() const { return priority_; }
  void SetPriority(int p);  // clamped to 0..256
  std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
  bool isPlaying() const { return playing_ && !paused_; }
  // Seconds into the clip.
  float time() const { return time_; }
  void SetTime(float seconds);

  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float volumeScale = 1;
    float time = 0;
    // The playCount() that started it: tells one sounding from the next.
    int serial = 0;
  };
  // One-shots still sounding.
  const std::vector<OneShot>& oneShots() const { return oneShots_; }
  // How many times Play or PlayOneShot started a sound since the source was made.
  int playCount() const { return playCount_; }
  // The playCount() of the last Play (so a restart of the same clip is a new sound).
  int playSerial() const { return playSerial_; }

  // The volume heard: source volume times its group's, 0 while muted or not playing.
  float audibleVolume() const;

  // Advances the play position by real seconds (called by the audio system each frame).
  void Advance(float realSeconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  float spatialBlend_ = 0.0f;
  int priority_ = 128;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  std::vector<OneShot> oneShots_;
  int playCount_ = 0;
  int playSerial_ = 0;
};

}  // namespace engine
