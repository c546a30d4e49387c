/*
 * Creates tweens and advances them once per AfterUpdate. A factory wraps its typed getter and
 * setter in a TweenCore, which the Tween handle and the TweenSystem share, so settings chained on
 * the handle reach the core before its first step. Step counts down the delay, has Begin fix the
 * start and end values, then has Apply write the mixed value until Finish ends the tween. Ending a
 * tween just sets a flag on the core; the system drops it at the end of a pass, while handles can
 * still query it.
 */
#include "engine/tween/tween.h"

#include <cmath>
#include <limits>
#include <optional>

#include "engine/audio/audio_source.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace detail {

// The whole state of one tween. It moves from waiting (delayElapsed grows) to started (elapsed
// grows across all loops) to completed or killed, and those last two are final: Step, Kill and
// Complete do nothing once done() holds.
struct TweenCore {
  std::function<TweenValue()> get;
  std::function<void(const TweenValue&)> set;
  TweenValue start{0.0f};
  TweenValue end{0.0f};
  // When set, Begin takes this as the start value instead of calling get.
  std::optional<TweenValue> from;
  bool relative = false;
  float duration = 0;
  float delay = 0;
  Ease ease = Ease::OutQuad;
  bool realTime = false;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  std::shared_ptr<Liveness> target;
  const Object* targetObject = nullptr;  // read only while target is alive
  std::string id;
  std::function<void()> onStart, onUpdate, onComplete, onKill;
  double delayElapsed = 0;
  double elapsed = 0;
  // Set by the first unpaused step, which counts no time.
  bool stepped = false;
  bool started = false;
  bool completed = false;
  bool killed = false;
  bool paused = false;
  bool killNotified = false;

  bool done() const { return completed || killed; }
  // False when no target was set, so an untargeted tween runs until it completes or is killed.
  bool targetDead() const { return target && !target->target; }
};

}  // namespace detail

namespace {

using detail::TweenCore;

// Durations are compared with a little slack, so a duration reached by summing float frame
// times does not take one extra frame through rounding.
constexpr double kTimeSlack = 1e-6;

// Logs a std::exception from a callback instead of passing it on, so that one failing callback
// does not stop the pass over the other tweens.
void Call(const std::function<void()>& fn, const char* what) {
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error("Exception in a tween's {}: {}", what, e.what());
  }
}

// Both values must hold the same type, or std::get throws; Make and From see to that. Here t can
// lie outside 0..1, since Back and Elastic overshoot, which is why colours use the unclamped mix:
// going from 10 to 20 with an eased t of 1.015625 gives 20.15625.
TweenValue Mix(const TweenValue& a, const TweenValue& b, float t) {
  return std::visit(
      [&](const auto& av) -> TweenValue {
        using T = std::decay_t<decltype(av)>;
        const T& bv = std::get<T>(b);
        if constexpr (std::is_same_v<T, Color>) {
          return LerpUnclamped(av, bv, t);
        } else {
          return av + (bv - av) * t;
        }
      },
      a);
}

TweenValue Add(const TweenValue& a, const TweenValue& b) {
  return std::visit(
      [&](const auto& av) -> TweenValue {
        using T = std::decay_t<decltype(av)>;
        return av + std::get<T>(b);
      },
      a);
}

// Writes the value for a progress of 0..1 that has not been eased yet. A tween without a setter,
// such as a Delay, writes nothing. Exceptions from the setter are left to the callers, which treat
// them differently: Finish still completes the tween, Step kills it.
void Apply(TweenCore& c, float progress) {
  if (!c.set) return;
  const float eased = EaseValue(c.ease, progress);
  // The ends are set exactly (an easing's arithmetic may land a hair off them).
  if (progress >= 1.0f) {
    c.set(c.end);
  } else if (progress <= 0.0f) {
    c.set(c.start);
  } else {
    c.set(Mix(c.start, c.end, eased));
  }
}

void NotifyKill(TweenCore& c) {
  if (c.killNotified) return;
  // Set before the call, so a callback that leads back here does not run OnKill twice.
  c.killNotified = true;
  Call(c.onKill, "OnKill");
}

// Fixes the start and end values once, when the delay is over or Complete skips it. With neither a
// From value nor a getter, start keeps the end value that Make gave it. A getter that throws kills
// the tween before OnStart or the setter runs.
void Begin(TweenCore& c) {
  c.started = true;
  if (c.from) {
    c.start = *c.from;
  } else if (c.get) {
    try {
      c.start = c.get();
    } catch (const std::exception& e) {
      Log::Error("Exception reading a tween's start value: {}", e.what());
      c.killed = true;
      return;
    }
  }
  // The end was an offset until now: a start of 3 and an end of 2 give an end of 5. This must
  // happen once, after start is known.
  if (c.relative) c.end = Add(c.start, c.end);
  // The callback may kill or complete this tween, so callers check done() after Begin.
  Call(c.onStart, "OnStart");
}

void Finish(TweenCore& c) {
  if (c.done()) return;
  // A yoyo that made an even number of legs ends where it began.
  const bool backAtStart = c.loopType == LoopType::Yoyo && c.loops > 0 && c.loops % 2 == 0;
  try {
    // Two yoyo legs end on the start value and three on the end value. An endless yoyo (loops -1)
    // that is completed by hand also ends on the end value.
    Apply(c, backAtStart ? 0.0f : 1.0f);
  } catch (const std::exception& e) {
    Log::Error("Exception setting a tween's value: {}", e.what());
  }
  // Set before the callbacks, so that a Kill or Complete made inside one of them returns at once
  // and the callbacks are not repeated. The order is OnUpdate, OnComplete, OnKill, all after the
  // final value was written.
  c.completed = true;
  Call(c.onUpdate, "OnUpdate");
  Call(c.onComplete, "OnComplete");
  NotifyKill(c);
}

// Advances one tween by dt seconds. Each stage can end the tween, so done() is looked at again
// after user code has run in Begin.
void Step(TweenCore& c, double dt) {
  if (c.done()) return;
  // Tested before the pause, so that a paused tween whose object is gone is still removed.
  if (c.targetDead()) {
    c.killed = true;  // its object is gone: nothing to set, nothing to tell
    return;
  }
  if (c.paused) return;
  // The first step counts no time, because the frame's dt covers time from before the tween was
  // set up. A tween without delay therefore shows its start value first, unless its duration is 0.
  if (!c.stepped) {
    c.stepped = true;
    dt = 0;
  }
  if (!c.started) {
    c.delayElapsed += dt;
    if (c.delayElapsed + kTimeSlack < c.delay) return;
    // Time beyond the delay goes to the tween itself: with a delay of 0.5 and steps of 0.3, the
    // second counted step reaches 0.6 and the tween starts with about 0.1 elapsed.
    const double carry = std::max(0.0, c.delayElapsed - c.delay);
    Begin(c);
    if (c.done()) return;
    c.elapsed = carry;
  } else {
    c.elapsed += dt;
  }
  // A duration of 0 finishes at once, whatever the loop count, and so does not reach the divisions
  // by duration below.
  if (!(c.duration > 0)) {
    Finish(c);
    return;
  }
  // Endless loops get an infinite total, which elapsed cannot reach.
  const double total = c.loops < 0 ? std::numeric_limits<double>::infinity()
                                   : static_cast<double>(c.duration) * c.loops;
  if (c.elapsed + kTimeSlack >= total) {
    Finish(c);
    return;
  }
  // With a duration of 2, an elapsed time of 5 is in loop 2 (counted from 0) at local 0.5.
  const double loop = std::floor(c.elapsed / c.duration);
  float local = static_cast<float>((c.elapsed - loop * c.duration) / c.duration);
  // Odd yoyo legs run backwards: with a duration of 2, an elapsed time of 2.5 gives local 0.25,
  // turned into 0.75. The flip comes before the easing, so the way back retraces the same curve.
  if (c.loopType == LoopType::Yoyo && static_cast<long long>(loop) % 2 == 1) local = 1 - local;
  try {
    Apply(c, local);
  } catch (const std::exception& e) {
    Log::Error("Exception setting a tween's value: {}", e.what());
    // Killed rather than retried, as a broken setter would otherwise log an error on each frame.
    // OnKill is told, OnComplete is not.
    c.killed = true;
    NotifyKill(c);
    return;
  }
  Call(c.onUpdate, "OnUpdate");
}

// Matches the target itself or, when the target is a component, the game object that owns it.
// Killing by game object thus finds a tween on its Transform, but passing the Transform does not
// find a tween on another component of that object.
bool Targets(const TweenCore& c, const Object& obj) {
  // Must come first: once the target is gone, targetObject points at a destroyed object and may
  // not be read.
  if (!c.target || !c.target->target) return false;
  if (c.targetObject == &obj) return true;
  if (const auto* comp = dynamic_cast<const Component*>(c.targetObject)) {
    return &comp->gameObject() == &obj;
  }
  return false;
}

// Builds the core and registers it with the system. T has to be one of the types TweenValue can
// hold, and the getter, setter and end value share it, so the std::get in the setter wrapper
// matches.
template <class T>
Tween Make(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
  auto core = std::make_shared<TweenCore>();
  // An empty getter or setter stays empty in the core, where Begin and Apply test for it; wrapping
  // it would hide that and make the call throw.
  if (get) core->get = [g = std::move(get)]() -> TweenValue { return g(); };
  if (set) core->set = [s = std::move(set)](const TweenValue& v) { s(std::get<T>(v)); };
  core->end = end;
  core->start = end;
  // Negative, NaN and infinite durations become 0, which finishes on the first step after the
  // delay.
  core->duration = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
  TweenSystem& sys = TweenSystem::Get();
  // Copied at creation, so a later change of the default does not affect this tween.
  core->ease = sys.defaultEase;
  sys.Add(core);
  return Tween(core);
}

// Ties the tween to its object: it ends silently when the object is gone, and the calls that
// search by target can find it.
template <class C>
Tween Targeted(Tween t, C& target) {
  t.SetTarget(target);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tween handle

Tween& Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  // NaN and infinity leave the old delay in place; a negative delay becomes 0.
  if (core_ && std::isfinite(seconds)) core_->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetRealTime(bool realTime) {
  if (core_) core_->realTime = realTime;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_) {
    // Any negative count means endless and is stored as -1; 0 becomes 1.
    core_->loops = loops < 0 ? -1 : std::max(1, loops);
    core_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetRelative(bool relative) {
  // Ignored after the start, because Begin has already turned the offset into an end value.
  if (core_ && !core_->started) core_->relative = relative;
  return *this;
}
Tween& Tween::SetTarget(const Object& target) {
  if (core_) {
    core_->target = target.liveness();
    core_->targetObject = &target;
  }
  return *this;
}
Tween& Tween::SetId(std::string id) {
  if (core_) core_->id = std::move(id);
  return *this;
}
Tween& Tween::From(TweenValue start) {
  if (!core_) return *this;
  // Mix and the setter read the start as the type of the end value, so another kind would throw on
  // a later step.
  if (start.index() != core_->end.index()) {
    Log::Error("A tween's start value is of another kind than its end value; ignored");
    return *this;
  }
  // Read in Begin, so setting it on a tween that has started changes nothing.
  core_->from = start;
  return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
  if (core_) core_->onStart = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (core_) core_->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (core_) core_->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
  if (core_) core_->onKill = std::move(fn);
  return *this;
}

// Without complete the value stays where the last step left it, and OnKill is the one callback
// that runs.
void Tween::Kill(bool complete) {
  if (!core_ || core_->done()) return;
  if (complete) {
    Complete();
    return;
  }
  core_->killed = true;
  NotifyKill(*core_);
}

void Tween::Complete() {
  if (!core_ || core_->done()) return;
  if (core_->targetDead()) {
    core_->killed = true;
    return;
  }
  // A tween still waiting in its delay has no start value, and a relative end is still an offset.
  // Begin settles both, and OnStart runs before the finishing callbacks.
  if (!core_->started) Begin(*core_);
  if (core_->done()) return;
  Finish(*core_);
}

// Also stops the delay countdown, since Step returns before either clock advances. Complete still
// works on a paused tween.
void Tween::Pause() {
  if (core_) core_->paused = true;
}
void Tween::Play() {
  if (core_) core_->paused = false;
}
// True during the delay and while paused, whereas IsPlaying is false in both.
bool Tween::IsActive() const { return core_ && !core_->done() && !core_->targetDead(); }
bool Tween::IsPlaying() const { return IsActive() && core_->started && !core_->paused; }
bool Tween::IsComplete() const { return core_ && core_->completed; }
bool Tween::hasStarted() const { return core_ && core_->started; }
float Tween::duration() const { return core_ ? core_->duration : 0.0f; }
// Seconds since the delay ended, summed over the loops rather than within the current one.
float Tween::elapsed() const { return core_ ? static_cast<float>(core_->elapsed) : 0.0f; }
const std::string& Tween::id() const {
  // The result is a reference, so an empty handle needs a string that outlives the call.
  static const std::string kNone;
  return core_ ? core_->id : kNone;
}

// ---------------------------------------------------------------------------------------------
// System

TweenSystem& TweenSystem::Get() { return Application::Current().GetSystem<TweenSystem>(); }

// Queued rather than put straight into tweens_, so that a callback creating a tween does not alter
// the list in the middle of a step.
void TweenSystem::Add(std::shared_ptr<detail::TweenCore> core) { added_.push_back(std::move(core)); }

// Includes the queued tweens, so one made this frame can be killed before its first step. Finished
// tweens not yet removed are in the copy too, and callers filter them with done().
std::vector<std::shared_ptr<detail::TweenCore>> TweenSystem::All() const {
  std::vector<std::shared_ptr<detail::TweenCore>> all = tweens_;
  all.insert(all.end(), added_.begin(), added_.end());
  return all;
}

void TweenSystem::AfterUpdate() {
  // A callback that leads back here must not start a second pass inside the running one, which
  // would advance tweens twice.
  if (stepping_) return;
  stepping_ = true;
  const double gameDt = Time::deltaTime();
  const double realDt = Time::unscaledDeltaTime();
  for (auto& c : added_) tweens_.push_back(std::move(c));
  added_.clear();
  // Index loop: callbacks add tweens, which are stepped (set up) in this same pass.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    // Copied, because appending below may move the vector's elements.
    const std::shared_ptr<TweenCore> c = tweens_[i];
    Step(*c, c->realTime ? realDt : gameDt);
    if (!added_.empty()) {
      for (auto& a : added_) tweens_.push_back(std::move(a));
      added_.clear();
    }
  }
  // Removal waits until the loop is over, so that indexes stay valid while tweens end during the
  // pass.
  std::erase_if(tweens_, [](const std::shared_ptr<TweenCore>& c) { return c->done(); });
  stepping_ = false;
}

// ---------------------------------------------------------------------------------------------
// Factories

Tween Tweens::To(std::function<float()> get, std::function<void(float)> set, float end,
                 float duration) {
  return Make<float>(std::move(get), std::move(set), end, duration);
}
Tween Tweens::To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end,
                 float duration) {
  return Make<Vector2>(std::move(get), std::move(set), end, duration);
}
Tween Tweens::To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end,
                 float duration) {
  return Make<Vector3>(std::move(get), std::move(set), end, duration);
}
Tween Tweens::To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                 float duration) {
  return Make<Color>(std::move(get), std::move(set), end, duration);
}

// Has no getter, so From supplies the start value; without it the tween would hold the end value
// throughout.
Tween Tweens::Value(float from, float to, float duration, std::function<void(float)> set) {
  Tween t = Make<float>(nullptr, std::move(set), to, duration);
  t.From(from);
  return t;
}

// A tween with no setter and no duration: when the delay is over, Finish runs fn as OnComplete. It
// has no target, so Kill by object finds it only after SetTarget.
Tween Tweens::Delay(float seconds, std::function<void()> fn) {
  Tween t = Make<float>(nullptr, nullptr, 0.0f, 0.0f);
  t.SetDelay(seconds).OnComplete(std::move(fn));
  return t;
}

// The lambdas hold a Ref and test it on each call instead of keeping the reference t, so they do
// not touch a transform that is gone. The other object factories follow the same pattern.
Tween Tweens::Move(Transform& t, Vector3 to, float duration) {
  Ref<Transform> r(&t);
  return Targeted(To(std::function<Vector3()>([r] { return r ? r->position() : Vector3(0.0f); }),
                     std::function<void(Vector3)>([r](Vector3 v) { if (r) r->SetPosition(v); }),
                     to, duration), t);
}

Tween Tweens::MoveX(Transform& t, float to, float duration) {
  Ref<Transform> r(&t);
  return Targeted(To(std::function<float()>([r] { return r ? r->position().x : 0.0f; }),
                     std::function<void(float)>([r](float x) {
                       if (!r) return;
                       // Reads the current position at each step and replaces just x, so a MoveX
                       // and a MoveY can run on the same transform together.
                       Vector3 p = r->position();
                       p.x = x;
                       r->SetPosition(p);
                     }),
                     to, duration), t);
}

Tween Tweens::MoveY(Transform& t, float to, float duration) {
  Ref<Transform> r(&t);
  return Targeted(To(std::function<float()>([r] { return r ? r->position().y : 0.0f; }),
                     std::function<void(float)>([r](float y) {
                       if (!r) return;
                       Vector3 p = r->position();
                       p.y = y;
                       r->SetPosition(p);
                     }),
                     to, duration), t);
}

Tween Tweens::LocalMove(Transform& t, Vector3 to, float duration) {
  Ref<Transform> r(&t);
  return Targeted(To(std::function<Vector3()>([r] { return r ? r->localPosition() : Vector3(0.0f); }),
                     std::function<void(Vector3)>([r](Vector3 v) { if (r) r->SetLocalPosition(v); }),
                     to, duration), t);
}

Tween Tweens::LocalMoveX(Transform& t, float to, float duration) {
  Ref<Transform> r(&t);
  return Targeted(To(std::function<float()>([r] { return r ? r->localPosition().x : 0.0f; }),
                     std::function<void(float)>([r](float x) {
                       if (!r) return;
                       // The local y and z are read anew here, so changes made to them elsewhere
                       // during the tween are kept.
                       Vector3 p = r->localPosition();
                       p.x = x;
                       r->SetLocalPosition(p);
                     }),
                     to, duration), t);
}

Tween Tweens::LocalMoveY(Transform& t, float to, float duration) {
  Ref<Transform> r(&t);
  return Targeted(To(std::function<float()>([r] { return r ? r->localPosition().y : 0.0f; }),
                     std::function<void(float)>([r](float y) {
                       if (!r) return;
                       Vector3 p = r->localPosition();
                       p.y = y;
                       r->SetLocalPosition(p);
                     }),
                     to, duration), t);
}

Tween Tweens::Scale(Transform& t, Vector3 to, float duration) {
  Ref<Transform> r(&t);
  return Targeted(To(std::function<Vector3()>([r] { return r ? r->localScale() : Vector3(1.0f); }),
                     std::function<void(Vector3)>([r](Vector3 v) { if (r) r->SetLocalScale(v); }),
                     to, duration), t);
}

Tween Tweens::Scale(Transform& t, float to, float duration) {
  return Scale(t, Vector3(to), duration);
}

// Mixes the three angles as plain numbers, not along the shortest turn: from 0 to 360 is one full
// turn. The start angles are read once, so converting to a quaternion and back does not build up
// errors from step to step.
Tween Tweens::LocalRotate(Transform& t, Vector3 eulerTo, float duration) {
  Ref<Transform> r(&t);
  return Targeted(
      To(std::function<Vector3()>([r] { return r ? r->localEulerAngles() : Vector3(0.0f); }),
         std::function<void(Vector3)>([r](Vector3 v) { if (r) r->SetLocalEulerAngles(v); }),
         eulerTo, duration), t);
}

Tween Tweens::AnchorPos(RectTransform& rt, Vector2 to, float duration) {
  Ref<RectTransform> r(&rt);
  return Targeted(
      To(std::function<Vector2()>([r] { return r ? r->anchoredPosition() : Vector2(0.0f); }),
         std::function<void(Vector2)>([r](Vector2 v) { if (r) r->SetAnchoredPosition(v); }),
         to, duration), rt);
}

Tween Tweens::AnchorPosX(RectTransform& rt, float to, float duration) {
  Ref<RectTransform> r(&rt);
  return Targeted(To(std::function<float()>([r] { return r ? r->anchoredPosition().x : 0.0f; }),
                     std::function<void(float)>([r](float x) { if (r) r->SetAnchoredPositionX(x); }),
                     to, duration), rt);
}

Tween Tweens::AnchorPosY(RectTransform& rt, float to, float duration) {
  Ref<RectTransform> r(&rt);
  return Targeted(To(std::function<float()>([r] { return r ? r->anchoredPosition().y : 0.0f; }),
                     std::function<void(float)>([r](float y) { if (r) r->SetAnchoredPositionY(y); }),
                     to, duration), rt);
}

Tween Tweens::SizeDelta(RectTransform& rt, Vector2 to, float duration) {
  Ref<RectTransform> r(&rt);
  return Targeted(To(std::function<Vector2()>([r] { return r ? r->sizeDelta() : Vector2(0.0f); }),
                     std::function<void(Vector2)>([r](Vector2 v) { if (r) r->SetSizeDelta(v); }),
                     to, duration), rt);
}

// Starts from the actual width and sets it through the current anchors, whereas SizeDelta mixes
// the raw sizeDelta.
Tween Tweens::Width(RectTransform& rt, float to, float duration) {
  Ref<RectTransform> r(&rt);
  return Targeted(To(std::function<float()>([r] { return r ? r->size().x : 0.0f; }),
                     std::function<void(float)>([r](float w) {
                       if (r) r->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
                     }),
                     to, duration), rt);
}

// Writes the whole colour at each step, while Fade goes through SetAlpha.
Tween Tweens::ColorTo(Graphic& g, Color to, float duration) {
  Ref<Graphic> r(&g);
  return Targeted(To(std::function<Color()>([r] { return r ? r->color() : Color::white; }),
                     std::function<void(Color)>([r](Color c) { if (r) r->SetColor(c); }), to,
                     duration), g);
}

Tween Tweens::Fade(Graphic& g, float alpha, float duration) {
  Ref<Graphic> r(&g);
  return Targeted(To(std::function<float()>([r] { return r ? r->alpha() : 0.0f; }),
                     std::function<void(float)>([r](float a) { if (r) r->SetAlpha(a); }), alpha,
                     duration), g);
}

Tween Tweens::Fade(CanvasGroup& group, float alpha, float duration) {
  Ref<CanvasGroup> r(&group);
  return Targeted(To(std::function<float()>([r] { return r ? r->alpha() : 0.0f; }),
                     std::function<void(float)>([r](float a) { if (r) r->SetAlpha(a); }), alpha,
                     duration), group);
}

Tween Tweens::Fill(Image& image, float amount, float duration) {
  Ref<Image> r(&image);
  return Targeted(To(std::function<float()>([r] { return r ? r->fillAmount() : 0.0f; }),
                     std::function<void(float)>([r](float a) { if (r) r->SetFillAmount(a); }),
                     amount, duration), image);
}

Tween Tweens::Volume(AudioSource& source, float volume, float duration) {
  Ref<AudioSource> r(&source);
  return Targeted(To(std::function<float()>([r] { return r ? r->volume() : 0.0f; }),
                     std::function<void(float)>([r](float v) { if (r) r->SetVolume(v); }), volume,
                     duration), source);
}

Tween Tweens::FieldOfView(Camera& camera, float degrees, float duration) {
  Ref<Camera> r(&camera);
  return Targeted(To(std::function<float()>([r] { return r ? r->fieldOfView() : 60.0f; }),
                     std::function<void(float)>([r](float v) { if (r) r->SetFieldOfView(v); }),
                     degrees, duration), camera);
}

Tween Tweens::MaterialColor(std::shared_ptr<Material> material, std::string_view property,
                            Color to, float duration) {
  // A null material gives an empty handle, on which chained settings do nothing.
  if (!material) return Tween();
  const int id = Shader::PropertyToID(property);
  // The lambdas share ownership, so the material lives at least as long as the tween's core. No
  // target is set: searching by object does not find this tween unless the caller adds SetTarget,
  // but an id works.
  return To(std::function<Color()>([material, id] { return material->GetColor(id); }),
            std::function<void(Color)>([material, id](Color c) { material->SetColor(id, c); }), to,
            duration);
}

Tween Tweens::MaterialFloat(std::shared_ptr<Material> material, std::string_view property, float to,
                            float duration) {
  if (!material) return Tween();
  // Looked up once here, so the steps use the number instead of the name.
  const int id = Shader::PropertyToID(property);
  return To(std::function<float()>([material, id] { return material->GetFloat(id); }),
            std::function<void(float)>([material, id](float v) { material->SetFloat(id, v); }), to,
            duration);
}

// ---------------------------------------------------------------------------------------------
// Management

namespace {
// Runs act on each unfinished tween that pred accepts and returns how many there were. Without an
// Application there is no system to ask, so the answer is 0.
template <class Pred, class Act>
int ForMatching(Pred&& pred, Act&& act) {
  if (!Application::Exists()) return 0;
  // A copy: acting may run callbacks that make or kill tweens.
  const std::vector<std::shared_ptr<TweenCore>> all = TweenSystem::Get().All();
  int n = 0;
  for (const auto& c : all) {
    // Checked on each turn, since an earlier act may have ended a tween later in the copy. Tweens
    // made by callbacks are not in the copy and are left alone.
    if (c->done() || !pred(*c)) continue;
    act(c);
    ++n;
  }
  return n;
}
}  // namespace

// With complete set, matching tweens jump to their final value and run their finishing callbacks;
// otherwise they stop where they are.
int Tweens::Kill(const Object& target, bool complete) {
  return ForMatching([&](const TweenCore& c) { return Targets(c, target); },
                     [&](const std::shared_ptr<TweenCore>& c) { Tween(c).Kill(complete); });
}

int Tweens::KillById(std::string_view id, bool complete) {
  return ForMatching([&](const TweenCore& c) { return c.id == id; },
                     [&](const std::shared_ptr<TweenCore>& c) { Tween(c).Kill(complete); });
}

int Tweens::KillAll(bool complete) {
  return ForMatching([](const TweenCore&) { return true; },
                     [&](const std::shared_ptr<TweenCore>& c) { Tween(c).Kill(complete); });
}

int Tweens::Complete(const Object& target) { return Kill(target, true); }

// Delayed and paused tweens count as well.
bool Tweens::IsTweening(const Object& target) {
  if (!Application::Exists()) return false;
  for (const auto& c : TweenSystem::Get().All()) {
    if (!c->done() && Targets(*c, target)) return true;
  }
  return false;
}

// Counts by done() alone, so a tween whose target is gone is included until its next step,
// although IsActive is already false for it.
int Tweens::ActiveCount() {
  if (!Application::Exists()) return 0;
  int n = 0;
  for (const auto& c : TweenSystem::Get().All()) n += c->done() ? 0 : 1;
  return n;
}

Ease Tweens::defaultEase() { return TweenSystem::Get().defaultEase; }
// Applies to tweens made from now on; existing ones keep the ease copied in Make.
void Tweens::SetDefaultEase(Ease ease) { TweenSystem::Get().defaultEase = ease; }

}  // namespace engine
