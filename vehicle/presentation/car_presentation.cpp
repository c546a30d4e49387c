/*
 * Builds the looks, sounds and cameras of cars and track scenes from PresentationAssets: the
 * functions create objects, add components and wire the references between them, leaving the work
 * of each frame to the components. AttachCarPresentation sets the order for a car: CarVisuals
 * first, because the helpers for lamps, wheels and audio store a reference to it, and audio last,
 * because the exhaust sounds need both flame sets. Separate functions make the race camera, the
 * music player and the confetti, and RegisterTrackPresentation hands over a callback that equips a
 * track scene.
 */
#include "vehicle/presentation/car_presentation.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/engine_sound.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/tire_marks.h"
#include "engine/transform.h"
#include "race/track_scene.h"
#include "vehicle/car_factory.h"
#include "vehicle/car_movement.h"
#include "vehicle/presentation/camera_switch.h"
#include "vehicle/presentation/car_audio.h"
#include "vehicle/presentation/car_light.h"
#include "vehicle/presentation/car_visual_effects.h"
#include "vehicle/presentation/car_visuals.h"
#include "vehicle/presentation/collision_sounds.h"
#include "vehicle/presentation/confetti.h"
#include "vehicle/presentation/confetti_generator.h"
#include "vehicle/presentation/dirt_audio.h"
#include "vehicle/presentation/engine_sound_controller.h"
#include "vehicle/presentation/exhaust_fire_pivot.h"
#include "vehicle/presentation/exhaust_fires.h"
#include "vehicle/presentation/exhaust_sounds.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/music_player.h"
#include "vehicle/presentation/presentation_assets.h"
#include "vehicle/presentation/scratching_sounds.h"
#include "vehicle/presentation/skid_audio.h"
#include "vehicle/presentation/tire_particles_shuriken.h"
#include "vehicle/sensor.h"
#include "vehicle/wheel.h"

namespace kolvex {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

// Keeps the order of the names, since a material's place in the list becomes its slot on the
// renderer.
std::vector<std::shared_ptr<engine::Material>> Materials(PresentationAssets& a,
                                                          const std::vector<std::string>& names) {
  std::vector<std::shared_ptr<engine::Material>> out;
  for (const std::string& n : names) out.push_back(a.Material(n));
  return out;
}

// Uses the same PhysicMaterial::Named lookup as the tyre smoke and the skid marks' asphalt, so one
// spelling of a surface serves all the tuning.
std::vector<engine::PhysicMaterialRef> Surfaces(const std::vector<std::string>& names) {
  std::vector<engine::PhysicMaterialRef> out;
  for (const std::string& n : names) out.push_back(engine::PhysicMaterial::Named(n));
  return out;
}

// A mount is an empty child that matters only for its pose. Position and rotation are relative to
// the parent, with the rotation tuned as Euler angles.
Transform& Mount(const char* name, Transform& parent, const MountTuning& t) {
  Transform& m = GameObject::Create(name, parent).transform();
  m.SetLocalPositionAndRotation(t.position, engine::Euler(t.rotation));
  return m;
}

void AddLights(PresentationAssets& a, CarMovement& car, CarVisuals& visuals, Transform& body,
               const CarAssets& carAssets) {
  const CarVisualsTuning::Light& t = a.visuals.light;
  for (size_t i = 0; i < t.positions.size(); ++i) {
    // Exactly two positions give BrakeLightL for the first and BrakeLightR for the second, so the
    // order in the tuning matters. Any other count is numbered: three give BrakeLight0,
    // BrakeLight1 and BrakeLight2.
    const std::string side = t.positions.size() == 2 ? (i == 0 ? "L" : "R") : std::to_string(i);
    GameObject& o = GameObject::Create("BrakeLight" + side, body);
    o.transform().SetLocalPosition(t.positions[i]);
    GameObject& lamp = GameObject::Create("Lamp", o.transform());
    auto& lampRenderer = lamp.AddComponent<engine::MeshRenderer>();
    lampRenderer.mesh = "CarLamp";
    // Lamps start out sharing one material; CarLight::Awake then gives each its own copy, so one
    // can be lit without the others.
    lampRenderer.SetSharedMaterial(a.Material(t.lampMaterial));
    GameObject& glow = GameObject::Create("Glow", o.transform());
    auto& glowRenderer = glow.AddComponent<engine::SpriteRenderer>();
    glowRenderer.SetSharedMaterial(a.Material(t.glowMaterial));
    glowRenderer.shadowCastingMode = engine::ShadowCastingMode::Off;
    auto& light = o.AddComponent<CarLight>();
    light.colorOff = t.colorOff;
    light.colorOn = t.colorOn;
    light.glowOff = t.glowOff;
    light.glowOn = t.glowOn;
    light.light = lampRenderer;
    light.glow = glowRenderer;
    light.carMovement = car;
    light.carVisuals = visuals;
    light.settings = carAssets.gameplaySettings;
  }
}

// Called once for the small and once for the big flames. The flag lengthens the sprites and picks
// which kind of fire the set answers to, so each set has exactly one of fireOnBig and fireOnSmall
// set.
ExhaustFires& AddFlameSet(PresentationAssets& a, CarMovement& car, const CarAssets& carAssets,
                          Transform& flames, const char* name, const ExhaustFiresTuning::Set& set,
                          bool big) {
  const ExhaustFiresTuning& t = a.exhaustFires;
  GameObject& setObject = GameObject::Create(name, flames);
  for (int k = 0; k < t.variants; ++k) {
    GameObject& variant = GameObject::Create("Flame" + std::to_string(k), setObject.transform());
    variant.AddComponent<ExhaustFire>().alphaPower = set.alphaPower;
    // The stretch goes on this child, leaving the variant's own transform unscaled. For variant 2
    // the z scale is 1 + 0.15 * 2 = 1.3 in the small set and 1.4 * 1.3 = 1.82 in the big one.
    GameObject& sprite = GameObject::Create("Sprite", variant.transform());
    // Each variant a little longer than the last, so repeats do not look the same.
    sprite.transform().SetLocalScale(Vector3(1.0f, 1.0f, (big ? 1.4f : 1.0f) * (1.0f + 0.15f * k)));
    auto& r = sprite.AddComponent<engine::SpriteRenderer>();
    r.SetSharedMaterial(a.Material(t.material));
    r.shadowCastingMode = engine::ShadowCastingMode::Off;
    sprite.AddComponent<ExhaustFirePivot>();
  }
  auto& fires = setObject.AddComponent<ExhaustFires>();
  fires.duration = set.duration;
  fires.fireOnBig = big;
  fires.fireOnSmall = !big;
  fires.settings = carAssets.gameplaySettings;
  fires.gearbox = car.gearbox;
  for (size_t i = 0; i < set.lights.size(); ++i) {
    // Beside the set, not under it: every child of a set is a flame variant.
    GameObject& lightObject = GameObject::Create(std::string(name) + "Light" + std::to_string(i), flames);
    // Flash positions are tuned in the body's frame, but the parent already sits at t.position, so
    // that offset is taken off again. With the flames at z -2.0 and a flash at z -2.3, the local z
    // is -0.3.
    lightObject.transform().SetLocalPosition(set.lights[i].position - t.position);
    auto& light = lightObject.AddComponent<engine::Light>();
    light.color = engine::Color(1.0f, 0.55f, 0.2f);
    light.range = 4;
    // The tuned intensity travels beside the light instead of being set on it, so the ExhaustFires
    // component has the full value to work from.
    fires.lights.push_back({light, set.lights[i].intensity});
  }
  return fires;
}

// Regroups the wheels under one new object and gives them tyres and smoke. It works on the wheels
// the car already refers to, so those references must be set beforehand; an empty one is skipped
// and the rest still get their looks.
void AddWheelLooks(PresentationAssets& a, CarMovement& car, Transform& root, CarVisuals& visuals) {
  GameObject& wheels = GameObject::Create("Wheels", root);
  const TireEffectsTuning& fx = a.tireEffects;
  for (const engine::Ref<Wheel>& ref : {car.wheelFL, car.wheelFR, car.wheelRL, car.wheelRR}) {
    Wheel* w = ref.get();
    if (!w) continue;
    // The second argument keeps the world pose, so the wheel changes parent without moving.
    w->transform().SetParent(&wheels.transform(), true);
    // A wheel without a rim gets no tyre mesh but still gets its smoke below.
    if (Transform* rim = w->wheelRenderer.get()) {
      GameObject& tyre = GameObject::Create("Tyre", *rim);
      auto& r = tyre.AddComponent<engine::MeshRenderer>();
      r.mesh = a.visuals.wheelMesh;
      r.SetSharedMaterials(Materials(a, a.visuals.wheelMaterials));
    }
    GameObject& particles = GameObject::Create("TireParticles", w->transform());
    // Smoke starts at the wheel's lowest point: a radius of 0.33 puts it at y -0.33. The 0.3
    // stands in when the wheel has no common stats.
    const float radius = w->carStatsCommon ? w->carStatsCommon->WheelRadius : 0.3f;
    particles.transform().SetLocalPosition(Vector3(0, -radius, 0));
    auto& smoke = particles.AddComponent<TireParticlesShuriken>();
    smoke.minSpeed = fx.minSpeed;
    smoke.minSlip = fx.minSlip;
    smoke.tireTempPerSlip = fx.tireTempPerSlip;
    for (const TireEffectsTuning::Emitter& e : fx.emitters) {
      GameObject& emitter = GameObject::Create("Smoke" + e.surface, particles.transform());
      auto& ps = emitter.AddComponent<engine::ParticleSystem>();
      // The emitter begins idle: nothing over time, a distance rate multiplied by 0, and fully
      // transparent particles. The smoke component gets the system together with its tuned rate
      // and speed ratio in the entry added below.
      ps.emission.rateOverTime = 0;
      ps.emission.rateOverDistance = 1;
      ps.emission.rateOverDistanceMultiplier = 0;
      ps.main.startLifetime = e.startLifetime;
      ps.main.startSize = e.startSize;
      ps.main.startColor = engine::Color::white.WithAlpha(0);
      smoke.surfaces.push_back({engine::PhysicMaterial::Named(e.surface), ps, e.solid, e.speedRatio, e.rate});
    }
  }
  visuals.wheelRenderersRoot = wheels.transform();
}

// Gives each part an object of its own, because CarSoundPart looks for its AudioSource on the
// object it sits on; two parts on one object would find the same source. An empty clip name leaves
// the source without a clip, as for exhaust and collision sounds, which hold lists of clips
// instead.
template <class Part>
Part& AddSoundPart(PresentationAssets& a, Transform& parent, const char* name, const std::string& clip,
                   bool playOnAwake) {
  GameObject& o = GameObject::Create(name, parent);
  auto& source = o.AddComponent<engine::AudioSource>();
  source.playOnAwake = playOnAwake;
  if (!clip.empty()) {
    source.SetClip(a.Clip(clip));
    source.loop = a.ClipLoops(clip);
  }
  auto& part = o.AddComponent<Part>();
  // Both groups are stored and neither is routed yet. SetupForRoad later puts the source on the
  // first, SetupForGhosting on the second.
  part.group = a.mixer->FindGroup(a.audio.playerGroup);
  part.opponentGroup = a.mixer->FindGroup(a.audio.opponentGroup);
  return part;
}

void AddAudio(PresentationAssets& a, CarMovement& car, const CarAssets& carAssets, Transform& root,
              CarVisuals& visuals, ExhaustFires& small, ExhaustFires& big) {
  const CarAudioTuning& t = a.audio;
  GameObject& audio = GameObject::Create("Audio", root);

  GameObject& engineObject = GameObject::Create("EngineSound", audio.transform());
  // The engine plays through this synthesizer and not an AudioSource, so it bypasses AddSoundPart
  // and has to be given its two mixer groups by hand.
  auto& synth = engineObject.AddComponent<engine::EngineSound>();
  synth.cylinders = t.cylinders;
  synth.SetMasterVolume(t.masterVolume);
  synth.SetPitchMultiplier(t.pitchMultiplier);
  auto& engineAudio = engineObject.AddComponent<EngineSoundController>();
  engineAudio.carMovement = car;
  engineAudio.gearbox = car.gearbox;
  engineAudio.soundMaxRpm = t.soundMaxRpm;
  engineAudio.group = a.mixer->FindGroup(t.playerGroup);
  engineAudio.opponentGroup = a.mixer->FindGroup(t.opponentGroup);

  auto& exhaust = AddSoundPart<ExhaustSounds>(a, audio.transform(), "ExhaustSounds", "", false);
  exhaust.single = a.Clips(t.exhaustSingle);
  exhaust.multiple = a.Clips(t.exhaustMultiple);
  exhaust.fireBig = big;
  exhaust.fireSmall = small;
  exhaust.engineSound = engineAudio;
  exhaust.engineSoundVolume = t.engineSoundVolume;

  // Road and dirt skids watch the same four wheels; only the name, clip, surfaces and sideslip
  // curve differ, so a change here affects both.
  auto skid = [&](const char* name, const CarAudioTuning::Skid& s) -> SkidAudio& {
    auto& part = AddSoundPart<SkidAudio>(a, audio.transform(), name, s.clip, false);
    part.wheels = {car.wheelFL, car.wheelFR, car.wheelRL, car.wheelRR};
    part.surfaces = Surfaces(s.surfaces);
    part.skidVolumeForSideslip = s.skidVolumeForSideslip;
    return part;
  };
  SkidAudio& roadSkid = skid("SkidAudio", t.skid);
  SkidAudio& dirtSkid = skid("DirtSkidAudio", t.dirtSkid);

  auto& dirt = AddSoundPart<DirtAudio>(a, audio.transform(), "DirtAudio", t.dirtClip, false);
  dirt.carMovement = car;
  dirt.maxSpeed = t.dirtMaxSpeed;
  dirt.surfaces = Surfaces(t.dirtSurfaces);

  // The scrape loop runs from the start; only its volume moves.
  auto& scratching = AddSoundPart<ScratchingSounds>(a, audio.transform(), "ScratchingSounds", t.scratchClip, true);
  scratching.gameplaySettings = carAssets.gameplaySettings;

  auto& collision = AddSoundPart<CollisionSounds>(a, audio.transform(), "CollisionSounds", "", false);
  collision.hitSoundsObstacle = a.Clips(t.hitObstacle);
  collision.hitSoundsGround = a.Clips(t.hitGround);
  collision.gameplaySettings = carAssets.gameplaySettings;

  // The hub goes on the car's root, not on the Audio object, and is wired last because it refers
  // to all seven parts. A new sound part must be added here too, or the hub has no reference
  // through which to reach it.
  auto& hub = root.gameObject().AddComponent<CarAudio>();
  hub.skidAudio = roadSkid;
  hub.dirtSkidAudio = dirtSkid;
  hub.dirtAudio = dirt;
  hub.engineAudio = engineAudio;
  hub.exhaustAudio = exhaust;
  hub.collisionAudio = collision;
  hub.scratchingAudio = scratching;
  hub.settings = carAssets.gameplaySettings;
  hub.carVisuals = visuals;
}

}  // namespace

// The car's colliders, wheels and gearbox must be assigned before this call: their references are
// copied here, so one set afterwards would not reach the flames, the engine sound or the skids.
void AttachCarPresentation(CarMovement& car, const CarAssets& carAssets) {
  PresentationAssets& a = PresentationAssets::Current();
  engine::ConstructionScope scope;
  GameObject& root = car.gameObject();
  Transform& rt = root.transform();
  const CarVisualsTuning& v = a.visuals;

  auto& visuals = root.AddComponent<CarVisuals>();
  visuals.skins = a.skins;
  visuals.settings = carAssets.gameplaySettings;
  visuals.opaqueShader = engine::Shader::Find(v.opaqueShader);
  visuals.transparentShader = engine::Shader::Find(v.transparentShader);
  visuals.ghostShader = engine::Shader::Find(v.ghostShader);
  visuals.transparentRenderQueue = v.transparentRenderQueue;
  visuals.isHighRes = v.isHighRes;
  visuals.bodyCollider = car.bodyCollider.get();
  visuals.volumeCollider = car.volumeCollider.get();

  GameObject& body = GameObject::Create("BodyRenderer", rt);
  // Starts the visible body at the collider's local position so that the two line up; without a
  // collider it stays at the root's origin.
  if (const engine::BoxCollider* box = car.bodyCollider.get()) {
    body.transform().SetLocalPosition(box->transform().localPosition());
  }
  GameObject& mesh = GameObject::Create("BodyMesh", body.transform());
  auto& meshRenderer = mesh.AddComponent<engine::MeshRenderer>();
  meshRenderer.mesh = v.bodyMesh;
  meshRenderer.SetSharedMaterials(Materials(a, v.bodyMaterials));
  // The bounds come from the tuning as a centre and a full size, not half extents: centre z 0.5
  // with size z 4 spans -1.5 to 2.5.
  meshRenderer.localBounds = engine::Bounds::FromCenterSize(v.bodyBoundsCenter, v.bodyBoundsSize);
  // Two different things are handed over: the transform that carries mesh, lamps and flames
  // together, and the renderer of the painted mesh alone.
  visuals.bodyRenderer = body.transform();
  visuals.meshRenderer = meshRenderer;

  AddLights(a, car, visuals, body.transform(), carAssets);

  GameObject& flames = GameObject::Create("ExhaustFires", body.transform());
  // AddFlameSet subtracts this same position from its flash lights, so the two must change
  // together.
  flames.transform().SetLocalPosition(a.exhaustFires.position);
  ExhaustFires& small = AddFlameSet(a, car, carAssets, flames.transform(), "FlamesSmall", a.exhaustFires.small, false);
  ExhaustFires& big = AddFlameSet(a, car, carAssets, flames.transform(), "FlamesBig", a.exhaustFires.big, true);
  visuals.exhaustFires = flames.transform();

  AddWheelLooks(a, car, rt, visuals);

  // The mounts hang from the car's root, not from the body, so moving BodyRenderer does not move
  // the cameras.
  visuals.cameraPosition = Mount("CameraPosition", rt, v.cameraPosition);
  visuals.cameraPositionIntro = Mount("CameraPositionIntro", rt, v.cameraPositionIntro);
  visuals.cameraPositionOutro = Mount("CameraPositionOutro", rt, v.cameraPositionOutro);
  visuals.cameraPositionOverview = Mount("CameraPositionOverview", rt, v.cameraPositionOverview);
  visuals.cameraPosition3rdPerson = Mount("CameraPosition3rdPerson", rt, v.cameraPosition3rdPerson);

  AddAudio(a, car, carAssets, rt, visuals, small, big);
}

FollowCamera& CreateRaceCamera(PresentationAssets& a) {
  engine::ConstructionScope scope;
  GameObject& o = GameObject::Create("RaceCamera");
  o.SetTag("MainCamera");
  auto& camera = o.AddComponent<engine::Camera>();
  camera.SetFieldOfView(a.camera.fieldOfView);
  camera.farClipPlane = a.camera.farClipPlane;
  auto& follow = o.AddComponent<FollowCamera>();
  a.camera.ApplyTo(follow);
  // This takes a copy of the settings as they stand now; the camera keeps that copy even if Get
  // returns other values later.
  follow.settings = std::make_shared<const RenderPipelineSettings>(RenderPipelineSettings::Get());
  return follow;
}

// Nothing is built at registration. The callback captures nothing and asks for the current assets
// each time it runs, so a scene uses the assets that are current when it is built.
int RegisterTrackPresentation() {
  return AddTrackSceneExtension([](const TrackData& track, const TrackSceneObjects& objects) {
    PresentationAssets& a = PresentationAssets::Current();
    CreateRaceCamera(a);
    const auto common = std::make_shared<const CarStatsCommon>(CarStatsCommon::Load());
    // The player's and the opponent's holders are built alike and share one set of common stats,
    // but each has its own skid marks and trails. That makes four TireMarks, each created with the
    // full maxMarks.
    for (const char* name : {"CarVisualEffects", "OpponentCarVisualEffects"}) {
      GameObject& holder = GameObject::Create(name);
      GameObject& skid = GameObject::Create("SkidMarks", holder.transform());
      auto& skidMarks = skid.AddComponent<engine::TireMarks>(a.tireEffects.maxMarks);
      GameObject& trails = GameObject::Create("OffroadTrails", holder.transform());
      auto& offroadTrails = trails.AddComponent<engine::TireMarks>(a.tireEffects.maxMarks);
      auto& effects = holder.AddComponent<CarVisualEffects>();
      effects.asphalt = engine::PhysicMaterial::Named(a.tireEffects.asphalt);
      effects.carStatsCommon = common;
      effects.skidMarksRenderer = skidMarks;
      effects.offroadTrailsRenderer = offroadTrails;
      effects.skidMarkAlphaForSideslip = a.tireEffects.skidMarkAlphaForSideslip;
    }
    // Objects and track records are paired by index, up to the shorter list: three objects and two
    // records equip the first two. A missing object is skipped without shifting the later pairs.
    const size_t n = std::min(objects.cameraSwitches.size(), track.cameraSwitches.size());
    for (size_t i = 0; i < n; ++i) {
      GameObject* o = objects.cameraSwitches[i].get();
      if (!o) continue;
      const TrackCameraSwitch& data = track.cameraSwitches[i];
      auto& sensor = o->AddComponent<Sensor>();
      sensor.width = data.sensor.size.x;
      sensor.height = data.sensor.size.y;
      sensor.depth = data.sensor.size.z;
      auto& cameraSwitch = o->AddComponent<CameraSwitch>();
      cameraSwitch.sensor = sensor;
      cameraSwitch.toBumper = data.toBumper;
    }
  });
}

MusicPlayer& CreateMusicPlayer(PresentationAssets& a) {
  engine::ConstructionScope scope;
  GameObject& o = GameObject::Create("MusicPlayer");
  auto& source = o.AddComponent<engine::AudioSource>();
  source.SetClip(a.Clip(a.music.clip));
  // Looping is fixed here, whereas the car's sound parts take it from ClipLoops for their clip.
  source.loop = true;
  source.playOnAwake = true;
  source.SetVolume(a.music.volume);
  source.outputAudioMixerGroup = a.mixer->FindGroup("Music");
  auto& player = o.AddComponent<MusicPlayer>();
  player.fadeTime = a.music.fadeTime;
  player.audioSource = source;
  return player;
}

ConfettiGenerator& CreateConfettiGenerator(PresentationAssets& a, engine::RectTransform& area,
                                           Transform* container, engine::Camera* camera) {
  // A copy, not a reference: the prefab's builder below captures it and runs whenever a piece is
  // made, which can be after this function has returned.
  const ConfettiTuning t = a.confetti;
  auto material = a.Material(t.material);
  // Shared ownership lets the counter outlive this call and lets copies of the builder advance the
  // same count; a plain captured number would be constant inside the lambda.
  auto colorIndex = std::make_shared<size_t>(0);
  auto prefab = engine::Prefab::Create("Confetti", [t, material, colorIndex](Transform* parent) -> GameObject& {
    GameObject& piece = GameObject::CreateWith<engine::RectTransform>("Confetti", parent);
    auto* rt = dynamic_cast<engine::RectTransform*>(&piece.transform());
    if (rt) rt->SetSizeDelta(t.size);
    auto& renderer = piece.AddComponent<engine::MeshRenderer>();
    renderer.mesh = "Quad";
    renderer.SetSharedMaterial(material);
    auto& c = piece.AddComponent<Confetti>();
    c.meshRenderer = renderer;
    c.yAnimationSpeed = t.yAnimationSpeed;
    c.zAnimationSpeed = t.zAnimationSpeed;
    c.rotationSpeedX = t.rotationSpeedX;
    c.rotationSpeedY = t.rotationSpeedY;
    c.alphaStep = t.alphaStep;
    c.startAlpha = t.startAlpha;
    c.maxAlpha = t.maxAlpha;
    c.animationDurationSeconds = t.animationDurationSeconds;
    c.zRange = t.zRange;
    // Pieces take the colours in turn: with three colours, the first five pieces get 0, 1, 2, 0,
    // 1.
    c.confettiColor = t.colors[(*colorIndex)++ % t.colors.size()];
    c.rt = rt;
    return piece;
  });
  engine::ConstructionScope scope;
  GameObject& o = GameObject::Create("ConfettiGenerator", area);
  auto& generator = o.AddComponent<ConfettiGenerator>();
  generator.startRightAway = t.startRightAway;
  generator.initialConfettiCount = t.initialConfettiCount;
  generator.maxConfettiCount = t.maxConfettiCount;
  generator.confettiGenerationStepMs = t.confettiGenerationStepMs;
  generator.checkBoundingRect = t.checkBoundingRect;
  generator.invertedBoundingRect = t.invertedBoundingRect;
  generator.canvasRectTransform = &area;
  // Without a container the pieces are parented to the area itself; the canvas rectangle is the
  // area in both cases.
  generator.containerPanel = container ? container : &area;
  generator.confettiPrefab = prefab;
  generator.camera = camera;
  return generator;
}

}  // namespace kolvex
