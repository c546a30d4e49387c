#pragma once
// The headless backend: at the end of each frame (Present) it records what the desktop backend
// would draw and play, as plain values tests can read:
// - per enabled camera: its pose, field of view and target, and the renderers on the layers it
//   sees with their enabled flag and materials (shader, queue, colours, floats, alpha);
// - per enabled root canvas in drawing order: every shown graphic with its screen rectangle,
//   colour, drawn colour (with tint and canvas-group alpha), text, sprite or texture, fill;
// - every enabled audio source: clip, volume, pitch, position, playing, group;
// - every enabled engine-sound synthesizer: what it is told (revs, pedal, volume, group ...);
// - the immediate-mode GUI labels of the frame.
// Recording is off until Start; it keeps the last `keepFrames` frames.

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/audio/engine_sound.h"
#include "engine/color.h"
#include "engine/gui.h"
#include "engine/math.h"
#include "engine/rect.h"

namespace engine {

class GameObject;

struct MaterialRecord {
  std::string name;
  std::string shader;
  int renderQueue = 0;
  // The alpha of "_BaseColor", else of "_Color", else 1.
  float alpha = 1.0f;
  std::vector<std::pair<std::string, float>> floats;
  std::vector<std::pair<std::string, Color>> colors;
};

struct RendererRecord {
  std::string path;
  bool enabled = false;  // the component's flag and its object's activity together
  int layer = 0;
  std::vector<MaterialRecord> materials;
};

struct CameraRecord {
  std::string path;
  bool isMain = false;
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;
  bool rendersToTexture = false;
  std::vector<RendererRecord> renderers;
};

struct WidgetRecord {
  std::string path;
  std::string kind;  // "Image", "RawImage", "Text"
  Rect screenRect;
  Color color;
  Color drawnColor;
  bool raycastTarget = false;
  std::string text;       // as set, with markup
  std::string plainText;  // what a reader sees
  std::string sprite;     // sprite or texture name
  float fillAmount = 1.0f;
  bool interactable = true;  // of a selectable on the same object
};

struct CanvasRecord {
  std::string path;
  int sortingOrder = 0;
  float scaleFactor = 1.0f;
  std::vector<WidgetRecord> widgets;
};

struct AudioRecord {
  std::string path;
  std::string clip;
  float volume = 0;
  float pitch = 1;
  float time = 0;
  bool playing = false;
  bool loop = false;
  float spatialBlend = 0;
  std::string group;
  int oneShots = 0;
};

struct EngineSoundRecord {
  std::string path;
  EngineSoundParameters parameters;
};

struct FrameRecord {
  uint64_t frame = 0;
  float time = 0;
  float realtime = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  std::vector<CameraRecord> cameras;
  std::vector<CanvasRecord> canvases;
  std::vector<AudioRecord> audio;
  std::vector<EngineSoundRecord> engineSounds;
  std::vector<GuiLabel> labels;

  // By full path ("Canvas/Panel/Play") or by the last part(s) of it ("Panel/Play", "Play").
  const WidgetRecord* FindWidget(std::string_view path) const;
  const AudioRecord* FindAudio(std::string_view path) const;
  const EngineSoundRecord* FindEngineSound(std::string_view path) const;
  const CameraRecord* FindCamera(std::string_view path) const;
};

class PresentationRecorder : public System {
 public:
  static PresentationRecorder& Get();

  int systemOrder() const override { return 1000; }
  void Present() override;

  void Start(size_t keepFrames = std::numeric_limits<size_t>::max());
  void Stop() { recording_ = false; }
  bool recording() const { return recording_; }
  void Clear() { frames_.clear(); }

  const std::deque<FrameRecord>& frames() const { return frames_; }
  const FrameRecord* last() const { return frames_.empty() ? nullptr : &frames_.back(); }
  // The record of a frame by its frame count (Time::frameCount in that frame).
  const FrameRecord* frame(uint64_t frameCount) const;

  // What would be drawn and played now.
  static FrameRecord Capture();
  // "Root/Child/Grandchild".
  static std::string PathOf(const GameObject& object);

 private:
  bool recording_ = false;
  size_t keep_ = 0;
  std::deque<FrameRecord> frames_;
};

}  // namespace engine
