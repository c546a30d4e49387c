// The car's look: material twins across alpha changes, the ghost look, skins over the base
// materials, the body following its collider, invisibility of the leading player's chaser, and a
// car whose physics was stripped.

#include "vehicle/presentation/car_visuals.h"

#include <gtest/gtest.h>

#include <map>

#include "core/skins.h"
#include "engine/game_object.h"
#include "engine/render/presentation_recorder.h"
#include "engine/transform.h"
#include "race/race.h"
#include "tests/vehicle/presentation/presentation_fixture.h"
#include "tests/vehicle/support/test_track.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/presentation/car_light.h"
#include "vehicle/presentation/exhaust_fires.h"
#include "vehicle/presentation/presentation_assets.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_presentation {
namespace {

using engine::Material;
using engine::Renderer;

using Slots = std::vector<std::shared_ptr<Material>>;

// Every renderer's shared materials, by renderer.
std::map<const Renderer*, Slots> SlotsOf(CarVisuals& v) {
  // The list is refreshed before it is read, so it matches the car as it is now. The result holds
  // copies of the material pointers: later swaps do not change it, and the old materials stay
  // alive, which makes comparing them by address reliable.
  v.CollectRenderers();
  std::map<const Renderer*, Slots> out;
  for (const auto& r : v.renderers) out[r.get()] = r->sharedMaterials();
  return out;
}

// A catalogue skin with its materials loaded.
const Skin& SkinNamed(testing_vehicle::CarTestBed& bed, const std::string& name) {
  // Throws instead of using ASSERT, because googletest's fatal assertions work only in functions
  // that return void. An uncaught exception still fails the test that asked for the skin.
  for (const auto& s : PresentationAssets::Current().skins->skins) {
    if (s->skinName != name) continue;
    bool loaded = false;
    s->LoadMaterials([&loaded] { loaded = true; });
    // Steps at most 20 frames, so a skin that never loads ends in the exception below and not in a
    // hang.
    for (int i = 0; i < 20 && !loaded; ++i) bed.Frame();
    if (!loaded) throw std::runtime_error("skin " + name + " did not load");
    return *s;
  }
  throw std::runtime_error("no skin " + name);
}

class CarVisualsTest : public PresentationTest {
 protected:
  // The ground is laid before the car is spawned, so the wheels have something to stand on from
  // the first frame. That frame runs before a test reads or changes the look.
  CarVisualsTest() {
    testing_vehicle::FlatGround();
    car = &bed().Spawn({0, 0.05f, 0}, 0, "Car");
    visuals = car->GetComponent<CarVisuals>();
    bed().Frame();
  }
  CarMovement* car = nullptr;
  CarVisuals* visuals = nullptr;
};

TEST_F(CarVisualsTest, HalfAlphaAndBackEndsWithTheVerySameMaterialsAndShadowsOn) {
  ASSERT_NE(visuals, nullptr);
  // A snapshot at full alpha, keyed by renderer, against which both the faded look and the
  // restored one are compared.
  const auto before = SlotsOf(*visuals);
  ASSERT_GE(before.size(), 7u) << "body, two lamps, two glows and four tyres at least";
  const Renderer* glow = visuals->transform().Find("BodyRenderer/BrakeLightL/Glow")->gameObject().GetComponent<Renderer>();
  ASSERT_NE(glow, nullptr);
  const auto glowMaterial = glow->sharedMaterial();

  visuals->SetAlpha(0.5f);
  bed().Frame();
  int swapped = 0;
  for (const auto& [r, slots] : SlotsOf(*visuals)) {
    EXPECT_EQ(r->shadowCastingMode, engine::ShadowCastingMode::Off);
    for (size_t i = 0; i < slots.size(); ++i) {
      // Throws if fading brought in a renderer that was not in the first snapshot, so the set of
      // renderers may not grow.
      const auto& was = before.at(r)[i];
      // Whether a slot gets a twin depends on its material's shader, not on the renderer it
      // belongs to.
      if (was->shader() != visuals->opaqueShader) {
        EXPECT_EQ(slots[i], was) << "a material of another shader is never swapped: " << was->name();
        continue;
      }
      // Counts material slots, not renderers: a body with three slots can add three.
      ++swapped;
      EXPECT_NE(slots[i], was);
      EXPECT_EQ(slots[i]->shader(), visuals->transparentShader);
      EXPECT_EQ(slots[i]->renderQueue(), visuals->transparentRenderQueue);
      // The twin keeps the original's name, so a faded car's materials can still be recognised by
      // name, as the showroom test below does.
      EXPECT_EQ(slots[i]->name(), was->name());
      // The alpha goes into the twin only. The original is shared with other cars, which would
      // fade along if it were written to.
      EXPECT_FLOAT_EQ(slots[i]->GetColor(CarVisuals::BaseColor).a, 0.5f);
      EXPECT_FLOAT_EQ(was->GetColor(CarVisuals::BaseColor).a, 1.0f) << "the shared original is untouched";
    }
  }
  EXPECT_GE(swapped, 7);
  // The glow keeps its material because its alpha is handled by CarLight, which multiplies its own
  // glow value by the car's alpha.
  EXPECT_EQ(glow->sharedMaterial(), glowMaterial);

  // Shared twins: two renderers of the same material get the same twin.
  const auto& bodySlots = visuals->meshRenderer->sharedMaterials();
  const Renderer* tyre = visuals->wheelRenderersRoot->Find("WheelFL/Rim/Tyre")->gameObject().GetComponent<Renderer>();
  const Renderer* tyre2 = visuals->wheelRenderersRoot->Find("WheelRR/Rim/Tyre")->gameObject().GetComponent<Renderer>();
  // Twins belong to an original material and not to a renderer, so four tyres of one material need
  // one twin between them.
  EXPECT_EQ(tyre->sharedMaterials()[0], tyre2->sharedMaterials()[0]);
  EXPECT_EQ(bodySlots.size(), 3u);

  // Full alpha is the point where the originals return, rather than twins with an alpha of 1.
  visuals->SetAlpha(1);
  bed().Frame();
  for (const auto& [r, slots] : SlotsOf(*visuals)) {
    EXPECT_EQ(slots, before.at(r)) << "the round trip gives back the first objects";
    EXPECT_EQ(r->shadowCastingMode, engine::ShadowCastingMode::On);
  }
  // A second round trip reuses the twins made by the first.
  visuals->SetAlpha(0.3f);
  const auto second = visuals->meshRenderer->sharedMaterials();
  visuals->SetAlpha(1);
  visuals->SetAlpha(0.6f);
  // The alpha went from 0.3 to 1 and then to 0.6. The twins from 0.3 are still held by the copy
  // above, so equal pointers mean they were used again and not made anew.
  EXPECT_EQ(visuals->meshRenderer->sharedMaterials(), second);
}

TEST_F(CarVisualsTest, AlphaZeroHidesEveryRendererAndTheFlamesAndAHundredthShowsThemAgain) {
  engine::GameObject& flames = visuals->exhaustFires->gameObject();
  ASSERT_TRUE(flames.activeSelf());
  // Zero is a special case: the renderers are switched off instead of being drawn fully
  // transparent, and the flames are switched off as a whole object.
  visuals->SetAlpha(0);
  bed().Frame();
  EXPECT_FALSE(flames.activeSelf());
  for (const auto& r : visuals->renderers) EXPECT_FALSE(r->enabled()) << r->gameObject().name();
  // What the headless backend would draw: the car's renderers, all off.
  const engine::FrameRecord frame = engine::PresentationRecorder::Capture();
  (void)frame;

  // The smallest visible step shows that hiding depends on the alpha being zero, not on it being
  // merely low. The value must also reach the material without being rounded away.
  visuals->SetAlpha(0.01f);
  bed().Frame();
  EXPECT_TRUE(flames.activeSelf());
  for (const auto& r : visuals->renderers) EXPECT_TRUE(r->enabled()) << r->gameObject().name();
  EXPECT_FLOAT_EQ(visuals->meshRenderer->sharedMaterials()[0]->GetColor(CarVisuals::BaseColor).a, 0.01f);
}

TEST_F(CarVisualsTest, AGhostKeepsItsGhostLookAtEveryAlphaWithItsAlphaScaledByTheGhostMaximum) {
  const float ghostMax = bed().assets().gameplaySettings->ghostMaxAlpha;
  // The maximum must lie strictly between 0 and 1. At 1, a ghost that forgot to scale its alpha
  // would still pass.
  ASSERT_GT(ghostMax, 0);
  ASSERT_LT(ghostMax, 1);
  // The slots are read after this call, so they are the ghost materials that must stay in place
  // through the alpha changes below.
  visuals->SetUpAsGhost();
  const auto ghostSlots = visuals->meshRenderer->sharedMaterials();
  for (const auto& m : ghostSlots) {
    EXPECT_EQ(m->shader(), visuals->ghostShader);
    EXPECT_EQ(m->renderQueue(), visuals->transparentRenderQueue);
  }
  struct Case {
    float alpha;
  };
  // Alpha 1 is the important case, since there a normal car goes back to its opaque materials and
  // a ghost must not. With a ghost maximum of 0.4, for example, alpha 0.5 would have to give 0.2.
  for (const Case c : {Case{0.5f}, Case{1.0f}, Case{0.8f}}) {
    visuals->SetAlpha(c.alpha);
    bed().Frame();
    EXPECT_EQ(visuals->meshRenderer->sharedMaterials(), ghostSlots) << c.alpha;
    for (const auto& m : ghostSlots) {
      EXPECT_FLOAT_EQ(m->GetFloat(CarVisuals::GhostAlphaProperty), c.alpha * ghostMax) << c.alpha;
    }
  }
}

TEST_F(CarVisualsTest, SkinAThenSkinBLooksExactlyLikeSkinBAlone) {
  CarMovement& other = bed().Spawn({10, 0.05f, 0}, 0, "Other");
  CarVisuals* otherVisuals = other.GetComponent<CarVisuals>();
  // The unskinned slots, kept to show which ones a skin leaves alone and which ones go back when
  // the next skin does not cover them.
  const auto base = visuals->meshRenderer->sharedMaterials();
  // The order matters: the first skin changes slots 0 and 2, the second only slot 0. A skin change
  // that did not start again from the base materials would leave the carbon trim in slot 2.
  const Skin& carbon = SkinNamed(bed(), "Carbon");  // paint and trim
  const Skin& cobalt = SkinNamed(bed(), "Cobalt");  // paint only

  visuals->ApplySkin(&carbon);
  const auto carbonSlots = visuals->meshRenderer->sharedMaterials();
  EXPECT_EQ(carbonSlots[0]->name(), "CarPaint_Carbon_Low");
  EXPECT_EQ(carbonSlots[1], base[1]) << "the glass has no skin material";
  EXPECT_EQ(carbonSlots[2]->name(), "CarTrim_Carbon_Low");

  visuals->ApplySkin(&cobalt);
  otherVisuals->ApplySkin(&cobalt);
  const auto mine = SlotsOf(*visuals);
  const auto theirs = SlotsOf(*otherVisuals);
  // The other car has only ever worn the second skin and serves as the reference. Equal sizes make
  // sure that no renderer is left out when matching in one direction.
  ASSERT_EQ(mine.size(), theirs.size());
  auto path = [](const Renderer* r) { return engine::PresentationRecorder::PathOf(r->gameObject()); };
  std::map<std::string, Slots> byPath;
  // The part before the first slash is the car's own name, which differs, so it is cut off:
  // Car/BodyRenderer and Other/BodyRenderer both become /BodyRenderer.
  for (const auto& [r, s] : theirs) byPath[path(r).substr(path(r).find('/'))] = s;
  for (const auto& [r, s] : mine) {
    const Slots& other = byPath.at(path(r).substr(path(r).find('/')));
    ASSERT_EQ(s.size(), other.size());
    for (size_t i = 0; i < s.size(); ++i) {
      // Lamps, glows and flames hold per-car copies; everything else shares the very assets.
      if (r->OwnsMaterial(i) || s[i]->shader()->name() != "Kolvex/CarOpaque" ||
          r->gameObject().name() == "Lamp") {
        EXPECT_EQ(s[i]->name(), other[i]->name()) << path(r);
      } else {
        EXPECT_EQ(s[i], other[i]) << path(r) << " slot " << i;
      }
    }
  }
  EXPECT_EQ(visuals->meshRenderer->sharedMaterials()[2], base[2]) << "the trim is back to the original";

  // High resolution picks the other variant; no skin leaves the car as it is.
  visuals->isHighRes = true;
  // The resolution is taken into account when a skin is applied, so the same skin is applied again
  // after the flag changed.
  visuals->ApplySkin(&cobalt);
  EXPECT_EQ(visuals->meshRenderer->sharedMaterials()[0]->name(), "CarPaint_Cobalt_High");
  visuals->ApplySkin(nullptr);
  EXPECT_EQ(visuals->meshRenderer->sharedMaterials()[0]->name(), "CarPaint_Cobalt_High");
}

TEST_F(CarVisualsTest, TheVisibleBodyFollowsTheBodyColliderLocallyOrInTheWorldOnTheTiltRig) {
  engine::Transform& collider = car->bodyCollider->transform();
  engine::Transform& body = *visuals->bodyRenderer;
  // The collider is moved and the body turned, so neither check below can pass by both still being
  // at their starting pose.
  collider.SetLocalPosition({0, 0.1f, 0.05f});
  body.SetLocalRotation(engine::Euler(0, 30, 0));
  bed().Frame();
  EXPECT_EQ(body.localPosition(), collider.localPosition());
  // Off the tilt rig the body takes the collider's local position, while its own local rotation is
  // reset: the 30 degrees set above must be gone after one frame.
  EXPECT_EQ(body.localRotation(), engine::Identity());

  // From here on the body matches the collider's world pose, rotation included. The small
  // tolerances allow for rounding when world values are turned into local ones.
  visuals->SetupForTilting();
  collider.SetLocalRotation(engine::Euler(5, 0, 3));
  bed().Frame();
  EXPECT_LT(engine::Distance(body.position(), collider.position()), 1e-5f);
  EXPECT_LT(engine::Angle(body.rotation(), collider.rotation()), 1e-2f);
}

TEST_F(CarVisualsTest, OnlyTheOpponentOfALeadingPlayerInServerModeIsInvisible) {
  Race& race = bed().race();
  CarMovement& opponent = bed().Spawn({5, 0.05f, 30}, 0, "OpponentCar");
  CarVisuals* opponentVisuals = opponent.GetComponent<CarVisuals>();
  // This reference is how the race knows which car is the opponent. The player's own visuals are
  // not set here and so must stay visible in every case.
  race.opponentCarVisuals = opponentVisuals;
  DuelSession& duel = DuelSession::Instance();
  struct Case {
    const char* mode;
    bool watching;
    bool leads;
    bool invisible;
  };
  // Each case after the first changes one condition: the player no longer leads, a replay is being
  // watched, or the mode is local, and each makes the opponent visible. An empty mode acts like
  // server mode, so the last case hides it again.
  for (const Case c : {Case{"Server", false, true, true}, Case{"Server", false, false, false},
                       Case{"Server", true, true, false}, Case{"Local", false, true, false},
                       Case{"", false, true, true}}) {
    StoredSettings::SetGameMode(c.mode);
    duel.watchingReplay = c.watching;
    duel.playerLeads = c.leads;
    EXPECT_EQ(opponentVisuals->IsInvisible(), c.invisible) << c.mode << c.watching << c.leads;
    EXPECT_FALSE(visuals->IsInvisible()) << "the player's own car";
  }
}

TEST_F(CarVisualsTest, AShowroomCarWithoutPhysicsStillWearsSkinsAndFades) {
  // The showroom stand strips every driving and physics part from its car.
  engine::GameObject& root = car->gameObject();
  std::vector<Wheel*> wheels;
  // The wheels are gathered into a list first, so none is destroyed while the hierarchy is still
  // being searched.
  root.GetComponentsInChildren<Wheel>(wheels, true);
  for (Wheel* w : wheels) engine::DestroyImmediate(*w);
  // Launch control and gearbox are reached through the car, so the car itself has to be destroyed
  // last.
  engine::DestroyImmediate(*car->launchControl.get());
  engine::DestroyImmediate(*car->gearbox.get());
  engine::DestroyImmediate(*car);
  bed().Frame();

  // The skin goes on before the fade, so the material checked below must be a twin of the skin's
  // material: named after the skin, but with the transparent shader.
  visuals->ApplySkin(&SkinNamed(bed(), "Lime"));
  visuals->SetAlpha(0.5f);
  bed().Run(0.2f);
  EXPECT_EQ(visuals->meshRenderer->sharedMaterials()[0]->name(), "CarPaint_Lime_Low");
  EXPECT_EQ(visuals->meshRenderer->sharedMaterials()[0]->shader(), visuals->transparentShader);
  EXPECT_FLOAT_EQ(visuals->meshRenderer->sharedMaterials()[0]->GetColor(CarVisuals::BaseColor).a, 0.5f);
  // The lights and flames carry on without a car to read.
  CarLight* light = root.transform().Find("BodyRenderer/BrakeLightL")->gameObject().GetComponent<CarLight>();
  // With no car there is no braking to react to, so the lamp stays dark and its glow is the off
  // value times the alpha of 0.5.
  EXPECT_FALSE(light->lit);
  EXPECT_FLOAT_EQ(light->glow->sharedMaterial()->GetColor(CarVisuals::BaseColor).a, light->glowOff * 0.5f);
  ExhaustFires* big = root.transform().Find("BodyRenderer/ExhaustFires/FlamesBig")->gameObject().GetComponent<ExhaustFires>();
  // No frame runs between this call and the check, so the flame must count as firing at once,
  // without the gearbox that was destroyed above.
  big->FireOnce(0);
  EXPECT_TRUE(big->isFiring);
}

}  // namespace
}  // namespace kolvex::testing_presentation
