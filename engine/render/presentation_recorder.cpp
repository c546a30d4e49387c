/*
 * Copies what cameras, canvases, audio sources and GUI labels hold at one moment into a
 * FrameRecord. While recording is on, Present calls Capture, appends the result and drops the
 * oldest frames beyond the limit; Capture is static and can also be used alone. Objects are known
 * by their slash-joined hierarchy path, which the Find methods search. Those methods return
 * pointers into the record, valid only as long as the record itself.
 */
#include "engine/render/presentation_recorder.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// A tail matches only after a slash: "Play" fits "Canvas/Play", where the character at index 11 -
// 4 - 1 = 6 is the slash, but not "Canvas/AutoPlay". The length test keeps that subtraction from
// wrapping below zero.
bool PathMatches(std::string_view full, std::string_view wanted) {
  if (full == wanted) return true;
  if (wanted.size() >= full.size()) return false;
  return full.substr(full.size() - wanted.size()) == wanted &&
         full[full.size() - wanted.size() - 1] == '/';
}

// Two passes let an exact path win over an earlier item that matches only by its tail. Within a
// pass the first item in list order wins.
template <class R>
const R* FindByPath(const std::vector<R>& items, std::string_view path) {
  for (const R& r : items) {
    if (r.path == path) return &r;
  }
  for (const R& r : items) {
    if (PathMatches(r.path, path)) return &r;
  }
  return nullptr;
}

MaterialRecord RecordMaterial(const Material& m) {
  static const int kBaseColor = Shader::PropertyToID("_BaseColor");
  static const int kColor = Shader::PropertyToID("_Color");
  MaterialRecord r;
  r.name = m.name();
  r.shader = m.shader()->name();
  r.renderQueue = m.renderQueue();
  bool haveAlpha = false;
  for (const auto& [id, c] : m.colors()) {
    r.colors.emplace_back(Shader::PropertyName(id), c);
    if (id == kBaseColor) {
      r.alpha = c.a;
      haveAlpha = true;
    }
  }
  // The colours may list "_Color" before "_BaseColor", so the fallback waits until the first pass
  // has seen them all.
  if (!haveAlpha) {
    for (const auto& [id, c] : m.colors()) {
      if (id == kColor) r.alpha = c.a;
    }
  }
  for (const auto& [id, v] : m.floats()) r.floats.emplace_back(Shader::PropertyName(id), v);
  return r;
}

}  // namespace

// Exact paths are tried in every canvas before any tail. Calling FindByPath canvas by canvas alone
// would let a tail match in an early canvas hide an exact match in a later one.
const WidgetRecord* FrameRecord::FindWidget(std::string_view path) const {
  for (const CanvasRecord& c : canvases) {
    for (const WidgetRecord& w : c.widgets) {
      if (w.path == path) return &w;
    }
  }
  for (const CanvasRecord& c : canvases) {
    if (const WidgetRecord* w = FindByPath(c.widgets, path)) return w;
  }
  return nullptr;
}

const AudioRecord* FrameRecord::FindAudio(std::string_view path) const {
  return FindByPath(audio, path);
}

const EngineSoundRecord* FrameRecord::FindEngineSound(std::string_view path) const {
  return FindByPath(engineSounds, path);
}

const CameraRecord* FrameRecord::FindCamera(std::string_view path) const {
  return FindByPath(cameras, path);
}

PresentationRecorder& PresentationRecorder::Get() {
  return Application::Current().GetSystem<PresentationRecorder>();
}

// Climbs from the object to its root, putting each parent's name in front. Nothing makes names
// unique, so siblings with the same name share a path and a search finds the first.
std::string PresentationRecorder::PathOf(const GameObject& object) {
  std::string path = object.name();
  for (const GameObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// A limit of 0 becomes 1, so the frame just recorded survives the trimming. Frames already held
// are kept, and a lower limit cuts them at the next Present.
void PresentationRecorder::Start(size_t keepFrames) {
  recording_ = true;
  keep_ = keepFrames == 0 ? 1 : keepFrames;
}

const FrameRecord* PresentationRecorder::frame(uint64_t frameCount) const {
  for (const FrameRecord& f : frames_) {
    if (f.frame == frameCount) return &f;
  }
  return nullptr;
}

void PresentationRecorder::Present() {
  if (!recording_) return;
  // Adding comes before trimming: with a limit of 2 and frames 5 and 6 held, frame 7 pushes out 5.
  frames_.push_back(Capture());
  while (frames_.size() > keep_) frames_.pop_front();
}

FrameRecord PresentationRecorder::Capture() {
  FrameRecord f;
  f.frame = Time::frameCount();
  f.time = Time::time();
  f.realtime = Time::realtimeSinceStartup();
  f.screenWidth = Screen::width();
  f.screenHeight = Screen::height();

  const std::vector<Renderer*> renderers = FindObjectsOfType<Renderer>(true);
  Camera* mainCamera = Camera::main();
  for (Camera* cam : Camera::allCameras()) {
    CameraRecord cr;
    cr.path = PathOf(cam->gameObject());
    cr.isMain = cam == mainCamera;
    cr.position = cam->transform().position();
    cr.rotation = cam->transform().rotation();
    cr.fieldOfView = cam->fieldOfView();
    cr.rendersToTexture = static_cast<bool>(cam->targetTexture());
    for (Renderer* r : renderers) {
      const int layer = r->gameObject().layer();
      // The range is tested first because shifting by a negative count is undefined. For layer 3
      // the mask is shifted by 3 and its lowest bit read: mask 8 gives 1 and is kept, mask 7 gives
      // 0 and is skipped.
      if (layer < 0 || layer > 31 || ((cam->cullingMask >> layer) & 1u) == 0) continue;
      RendererRecord rr;
      rr.path = PathOf(r->gameObject());
      rr.enabled = r->isActiveAndEnabled();
      rr.layer = layer;
      // Empty slots are left out, so an index into the recorded materials can differ from the slot
      // number.
      for (const auto& m : r->sharedMaterials()) {
        if (m) rr.materials.push_back(RecordMaterial(*m));
      }
      cr.renderers.push_back(std::move(rr));
    }
    f.cameras.push_back(std::move(cr));
  }

  if (EventSystem* es = EventSystem::Find()) {
    UiDrawList list;
    for (Canvas* canvas : es->rootCanvases()) {
      CanvasRecord cr;
      cr.path = PathOf(canvas->gameObject());
      cr.sortingOrder = canvas->sortingOrder;
      cr.scaleFactor = canvas->scaleFactor();
      list.Clear();
      es->CollectDrawList(*canvas, list);
      for (const UiDrawItem& item : list.items) {
        const Graphic& g = *item.graphic;
        WidgetRecord w;
        w.path = PathOf(g.gameObject());
        w.kind = g.kind();
        if (const RectTransform* rt = g.rectTransform()) w.screenRect = rt->worldRect();
        w.color = g.color();
        w.drawnColor = g.tintedColor();
        // The alpha from the draw list multiplies the tinted one: 0.8 and 0.5 record 0.4, while
        // `color` keeps the untinted value.
        w.drawnColor.a *= list.Alpha(item);
        w.raycastTarget = g.raycastTarget;
        if (const auto* t = dynamic_cast<const Text*>(&g)) {
          w.text = t->text();
          w.plainText = t->plainText();
        } else if (const auto* i = dynamic_cast<const Image*>(&g)) {
          if (i->sprite()) w.sprite = i->sprite()->name;
          w.fillAmount = i->fillAmount();
        } else if (const auto* ri = dynamic_cast<const RawImage*>(&g)) {
          if (ri->texture()) w.sprite = ri->texture()->name();
        }
        // An object without a Selectable keeps the record's default, interactable.
        if (const Selectable* s = g.gameObject().GetComponent<Selectable>()) {
          w.interactable = s->IsInteractable();
        }
        cr.widgets.push_back(std::move(w));
      }
      f.canvases.push_back(std::move(cr));
    }
  }

  if (AudioSystem* as = AudioSystem::Find()) {
    for (const Ref<AudioSource>& ref : as->sources) {
      const AudioSource* s = ref.get();
      // A reference that no longer leads to a source is skipped, so record indexes need not match
      // those of the system's list.
      if (!s) continue;
      AudioRecord a;
      a.path = PathOf(s->gameObject());
      a.clip = s->clip() ? s->clip()->name() : "";
      a.volume = s->volume();
      a.pitch = s->pitch();
      a.time = s->time();
      a.playing = s->isPlaying();
      a.loop = s->loop;
      a.spatialBlend = s->spatialBlend();
      a.group = s->outputAudioMixerGroup ? s->outputAudioMixerGroup->path() : "";
      a.oneShots = static_cast<int>(s->oneShots().size());
      f.audio.push_back(std::move(a));
    }
    for (const Ref<EngineSound>& ref : as->engineSounds) {
      const EngineSound* s = ref.get();
      if (!s) continue;
      f.engineSounds.push_back({PathOf(s->gameObject()), s->parameters()});
    }
  }

  if (GuiSystem* gui = Application::Current().FindSystem<GuiSystem>()) f.labels = gui->labels;
  return f;
}

}  // namespace engine
