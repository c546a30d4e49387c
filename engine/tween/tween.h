#pragma once
// Tweens: a value (float, 2-D or 3-D vector, or colour) moved from where it is to an end value
// over a duration with an easing curve, after an optional delay, in game time (frozen at time
// scale 0) or real time. Screens chain them through completion callbacks:
//
//   engine::Tweens::Fade(image, 1.0f, 0.3f)
//       .SetEase(engine::Ease::OutExpo)
//       .OnStart([&] { image.gameObject().SetActive(true); })
//       .OnComplete([&] { engine::Tweens::AnchorPosX(banner, 0.0f, 0.5f); });
//
// Timing (deterministic, for tests): the frame loop steps tweens after Update and the routines.
// A tween's first step is at elapsed time 0: it waits out its delay from there, then takes its
// start value (unless From gave one), runs OnStart and sets the value at progress 0; every
// later frame adds that frame's delta (game or real). It completes at the first step whose
// elapsed time reaches the duration: the value is set to the end value exactly, then OnComplete
// runs. A tween made in a callback during the step is set up in that same step. A duration of 0
// completes at its first step, with the end value. No value is ever divided by a zero duration.
//
// A tween that targets an object (the shortcuts target the component they move) dies silently
// with it, and Kill(target) stops every tween on that object (or, for a game object, on its
// components). A default handle (Tween()) is inert: every call on it does nothing.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/application.h"
#include "engine/color.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/tween/ease.h"

namespace engine {

class Transform;
class RectTransform;
class Graphic;
class Image;
class CanvasGroup;
class AudioSource;
class Camera;
class Material;

enum class LoopType { Restart, Yoyo };

using TweenValue = std::variant<float, Vector2, Vector3, Color>;

namespace detail {
struct TweenCore;
}

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  // Settings; all return the tween for chaining. Changing them after the tween started only
  // affects what is still to come.
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // Real time: runs at time scale 0 (a paused game) and ignores the time scale.
  Tween& SetRealTime(bool realTime = true);
  // loops -1: forever. Each loop runs the full duration; Yoyo runs every second loop backward.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is an offset from the start value.
  Tween& SetRelative(bool relative = true);
  Tween& SetTarget(const Object& target);
  Tween& SetId(std::string id);
  // Starts from this value instead of the current one (the value jumps there at the start).
  Tween& From(TweenValue start);

  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  // When the tween ends for any reason (completed or killed).
  Tween& OnKill(std::function<void()> fn);

  // Stops the tween; with complete, it first jumps to its end value and runs OnComplete.
  void Kill(bool complete = false);
  // Jumps to the end value now, runs OnComplete, and ends (for a tween that loops forever: ends
  // at the end of the current loop's direction).
  void Complete();
  void Pause();
  void Play();

  // Not yet completed or killed.
  bool IsActive() const;
  // Active, past its delay and not paused.
  bool IsPlaying() const;
  bool IsComplete() const;
  bool hasStarted() const;
  float duration() const;
  // Seconds since the end of the delay (over all loops).
  float elapsed() const;
  const std::string& id() const;
  explicit operator bool() const { return static_cast<bool>(core_); }

 private:
  std::shared_ptr<detail::TweenCore> core_;
};

class Tweens {
 public:
  Tweens() = delete;

  // The generic forms: read the current value with get, write with set.
  static Tween To(std::function<float()> get, std::function<void(float)> set, float end,
                  float duration);
  static Tween To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end,
                  float duration);
  static Tween To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end,
                  float duration);
  static Tween To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                  float duration);
  // From a given start value (no getter).
  static Tween Value(float from, float to, float duration, std::function<void(float)> set);
  // Runs fn after a delay (a tween of nothing).
  static Tween Delay(float seconds, std::function<void()> fn);

  // Transforms (world position, local position, scale, Euler angles).
  static Tween Move(Transform& t, Vector3 to, float duration);
  static Tween MoveX(Transform& t, float to, float duration);
  static Tween MoveY(Transform& t, float to, float duration);
  static Tween LocalMove(Transform& t, Vector3 to, float duration);
  static Tween LocalMoveX(Transform& t, float to, float duration);
  static Tween LocalMoveY(Transform& t, float to, float duration);
  static Tween Scale(Transform& t, Vector3 to, float duration);
  static Tween Scale(Transform& t, float to, float duration);
  static Tween LocalRotate(Transform& t, Vector3 eulerTo, float duration);

  // UI layout.
  static Tween AnchorPos(RectTransform& rt, Vector2 to, float duration);
  static Tween AnchorPosX(RectTransform& rt, float to, float duration);
  static Tween AnchorPosY(RectTransform& rt, float to, float duration);
  static Tween SizeDelta(RectTransform& rt, Vector2 to, float duration);
  // The width along the current anchors.
  static Tween Width(RectTransform& rt, float to, float duration);

  // UI colour and alpha.
  static Tween ColorTo(Graphic& g, Color to, float duration);
  static Tween Fade(Graphic& g, float alpha, float duration);
  static Tween Fade(CanvasGroup& group, float alpha, float duration);
  static Tween Fill(Image& image, float amount, float duration);

  // Presentation.
  static Tween Volume(AudioSource& source, float volume, float duration);
  static Tween FieldOfView(Camera& camera, float degrees, float duration);
  static Tween MaterialColor(std::shared_ptr<Material> material, std::string_view property,
                             Color to, float duration);
  static Tween MaterialFloat(std::shared_ptr<Material> material, std::string_view property,
                             float to, float duration);

  // Stops the tweens on an object (a game object: also those on its components); how many.
  static int Kill(const Object& target, bool complete = false);
  static int KillById(std::string_view id, bool complete = false);
  static int KillAll(bool complete = false);
  static int Complete(const Object& target);
  static bool IsTweening(const Object& target);
  // Tweens not yet completed or killed.
  static int ActiveCount();

  // The easing of new tweens (OutQuad unless changed).
  static Ease defaultEase();
  static void SetDefaultEase(Ease ease);
};

// Steps the tweens (in AfterUpdate, after Update, routines and timers).
class TweenSystem : public System {
 public:
  static TweenSystem& Get();
  void AfterUpdate() override;

  void Add(std::shared_ptr<detail::TweenCore> core);
  // Every tween not yet dropped (also those made since the last step).
  std::vector<std::shared_ptr<detail::TweenCore>> All() const;
  Ease defaultEase = Ease::OutQuad;

 private:
  std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
  std::vector<std::shared_ptr<detail::TweenCore>> added_;
  bool stepping_ = false;
};

}  // namespace engine
