/*
 * Turns the live engine scene into a SceneView, a flat list of draw items, lights, matrices and
 * effect quads that a renderer can draw without touching the scene again. BuildSceneView handles
 * one camera: it settles the camera matrices and lights first, because culling, shadow planes and
 * point-light tests read them, then gathers colliders, mesh renderers, sprites, marks and
 * particles, and sorts the blended items last. BuildCanvasMeshView does the same for meshes on
 * screen canvases, in pixel coordinates. Both pass renderers through AddMeshRenderer, which shades
 * each part from its slot's material. The view borrows pointers into SceneAssets, so the assets
 * must outlive it and stay unchanged while it is drawn.
 */
#include "app/desktop/scene_view.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace kolvex::app {

namespace {

// Materials at or beyond this queue are drawn blended, after the opaque ones.
constexpr int kTransparentQueue = 2500;

// Each id is looked up by name when the struct is built, so reading a material later compares
// integers rather than strings.
struct Ids {
  int emission = engine::Shader::PropertyToID("_EmissionColor");
  int smoothness = engine::Shader::PropertyToID("_Smoothness");
  int metallic = engine::Shader::PropertyToID("_Metallic");
  int baseMap = engine::Shader::PropertyToID("_BaseMap");
  int baseColor = engine::Shader::PropertyToID("_BaseColor");
  int ghostTint = engine::Shader::PropertyToID("_GhostTint");
  int fresnel = engine::Shader::PropertyToID("_FresnelPower");
  int framePlay = engine::Shader::PropertyToID("frame_play");
  int frameCount = engine::Shader::PropertyToID("frame_count");
  int alphaPower = engine::Shader::PropertyToID("alphapower");
  int lightsValue = engine::Shader::PropertyToID("Vector1_9A07E132");
  int counting = engine::Shader::PropertyToID("Vector1_982B787C");
  int go = engine::Shader::PropertyToID("Vector1_C1240D69");
};

// The static is built on the first call, not at program start, so no property is registered before
// the engine code that needs it runs.
const Ids& PropertyIds() {
  static const Ids ids;
  return ids;
}

// The value a material holds for a property (not the shader's declaration alone).
const float* HeldFloat(const engine::Material& m, int id) {
  // A plain scan over the pairs the material holds. Null tells callers that the material sets
  // nothing itself, so they can choose their own fallback.
  for (const auto& [k, v] : m.floats()) {
    if (k == id) return &v;
  }
  return nullptr;
}

// The colour counterpart of HeldFloat, with the same meaning of null.
const engine::Color* HeldColor(const engine::Material& m, int id) {
  for (const auto& [k, v] : m.colors()) {
    if (k == id) return &v;
  }
  return nullptr;
}

// NaN and infinity count as missing. This matters because std::clamp lets a NaN through, so the
// clamps in Shade rely on a finite value arriving here.
float FloatOr(const engine::Material& m, int id, float fallback) {
  const float* v = HeldFloat(m, id);
  return v && std::isfinite(*v) ? *v : fallback;
}

// The range test comes first because shifting a 32-bit mask by a negative count or by 32 and more
// is undefined. Layer 3 is seen when the mask has bit 8 (1 << 3) set; a layer outside 0 to 31 is
// seen by no camera.
bool SeesLayer(const engine::Camera& camera, int layer) {
  return layer >= 0 && layer <= 31 && ((camera.cullingMask >> layer) & 1u) != 0;
}

// Box leaves the switch and shares the final return, so a value outside the enumerators also
// becomes a box.
SceneItem::Kind KindOf(MeshShape shape) {
  switch (shape) {
    case MeshShape::Cylinder: return SceneItem::Kind::Cylinder;
    case MeshShape::Quad: return SceneItem::Kind::Quad;
    case MeshShape::Box: break;
  }
  return SceneItem::Kind::Box;
}

// The scale acts first, then the shift to the centre, then the world matrix. With centre (0, 1, 0)
// and size (2, 1, 4), the corner (0.5, 0.5, 0.5) of a unit box lands at (1, 1.5, 2) in the
// object's space.
glm::mat4 PartMatrix(const glm::mat4& world, const engine::Vector3& center, const engine::Vector3& size) {
  return glm::scale(glm::translate(world, center), size);
}

// The six planes of a view-projection (pointing inward), for culling spheres.
struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    // A point is inside when -w <= x, y, z <= w in clip space. Each limit is the matrix's fourth
    // row plus or minus row i, and since glm stores columns first, m[c][3] walks along that fourth
    // row.
    for (int i = 0; i < 3; ++i) {
      planes[2 * i] = glm::vec4(m[0][3] + m[0][i], m[1][3] + m[1][i], m[2][3] + m[2][i], m[3][3] + m[3][i]);
      planes[2 * i + 1] = glm::vec4(m[0][3] - m[0][i], m[1][3] - m[1][i], m[2][3] - m[2][i], m[3][3] - m[3][i]);
    }
    // Dividing by the normal's length makes the plane equation give a distance in world units,
    // which Sees compares directly with a radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane. A sphere just off a corner of the
  // frustum may still pass, which costs a needless draw but never drops a visible item.
  bool Sees(const glm::vec3& centre, float radius) const {
    for (const glm::vec4& p : planes) {
      if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
    }
    return true;
  }
};

// The largest stretch of a model matrix along any axis.
float MaxScale(const glm::mat4& m) {
  // The first three columns are the images of the local axes, so their lengths are the stretches:
  // a scale of (2, 1, 4) gives 4.
  return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// A world sphere round an item (radius 0 when it can't be told: never culled).
void BoundsOf(const SceneItem& item, SceneAssets* assets, glm::vec3& centre, float& radius) {
  switch (item.kind) {
    case SceneItem::Kind::Model:
      centre = glm::vec3(item.model * glm::vec4(item.part->centre, 1));
      radius = item.part->radius * MaxScale(item.model);
      return;
    case SceneItem::Kind::Mesh: {
      const engine::TriangleMesh* mesh = item.mesh.get();
      MeshBounds local;
      // The sphere sits round the middle of the vertices' bounding box with half its diagonal as
      // radius. That is not the tightest sphere, but it contains every vertex.
      auto compute = [&] {
        glm::vec3 a(1e30f), b(-1e30f);
        for (const glm::vec3& v : mesh->vertices) {
          a = glm::min(a, v);
          b = glm::max(b, v);
        }
        local.mesh = item.mesh;
        local.centre = (a + b) * 0.5f;
        local.radius = glm::length(b - a) * 0.5f;
      };
      if (assets) {
        auto it = assets->meshBounds.find(mesh);
        // The cache is keyed by address, and a freed mesh's address can be given to a new one.
        // Locking the stored weak reference and comparing it with the item's mesh catches that and
        // measures again.
        if (it == assets->meshBounds.end() || it->second.mesh.lock() != item.mesh) {
          compute();
          assets->meshBounds[mesh] = local;
        } else {
          local = it->second;
        }
      } else {
        compute();
      }
      centre = glm::vec3(item.model * glm::vec4(local.centre, 1));
      radius = local.radius * MaxScale(item.model);
      return;
    }
    default: {
      // A unit shape: half the diagonal of the stretched cube.
      const glm::mat4& m = item.model;
      centre = glm::vec3(m[3]);
      // For a box stretched to (2, 1, 4) this gives 0.5 * sqrt(4 + 1 + 16), about 2.29. Cylinders
      // and quads use the same bound, as they fit inside the unit cube.
      radius = 0.5f * std::sqrt(glm::dot(glm::vec3(m[0]), glm::vec3(m[0])) + glm::dot(glm::vec3(m[1]), glm::vec3(m[1])) +
                                glm::dot(glm::vec3(m[2]), glm::vec3(m[2])));
      return;
    }
  }
}

// How far beyond a caster its shadow can reach on the ground (m).
constexpr float kShadowReach = 3.0f;

// A RectTransform marks an object laid out on a canvas. BuildSceneView skips these and
// BuildCanvasMeshView takes only these, so no mesh ends up in both views.
bool OnCanvas(const engine::Component& c) {
  return dynamic_cast<const engine::RectTransform*>(&c.transform()) != nullptr;
}

// Fills the look-dependent parts of an item from the slot's material.
void Shade(SceneItem& item, const engine::Material& m, const DesktopLook& look, int slot, engine::Color slotColor) {
  const Ids& ids = PropertyIds();
  // A material without a shader is drawn as plain Lit, because there is no shader name to look up.
  item.look = m.shader() ? look.LookOf(m.shader()->name()) : ShaderLook::Lit;
  item.color = MaterialDrawColor(m, look, slotColor);
  if (const engine::Color* e = HeldColor(m, ids.emission)) item.emission = engine::Color(e->r, e->g, e->b, 1);
  item.smoothness = std::clamp(FloatOr(m, ids.smoothness, 0.5f), 0.0f, 1.0f);
  item.metallic = std::clamp(FloatOr(m, ids.metallic, 0.0f), 0.0f, 1.0f);
  item.baseMap = m.GetTexture(ids.baseMap);
  if (item.look == ShaderLook::Ghost) {
    const engine::Color* tint = HeldColor(m, ids.ghostTint);
    item.ghostTint = tint ? *tint : look.ghostTint;
    // The power is kept above zero: anything to the power 0 is 1, so the rim would no longer fall
    // off across the surface.
    item.fresnelPower = std::max(0.01f, FloatOr(m, ids.fresnel, look.fresnelPower));
  }
  // Only the configured slot carries lamps; other slots of the same start-light object are shaded
  // by the steps above alone.
  if (item.look == ShaderLook::StartLights && slot == look.startLights.slot) {
    item.lampSlot = true;
    item.lamps = look.LampsFor(FloatOr(m, ids.lightsValue, look.startLights.range), FloatOr(m, ids.counting, 0),
                               FloatOr(m, ids.go, 0));
  }
}

// Any one reason is enough: a fully opaque colour at queue 3000 is blended, and so is an alpha of
// 0.4 at queue 2000. Shade must have run first, since the look and colour are read from the item.
bool IsTransparent(const SceneItem& item, const engine::Material& m) {
  return item.look == ShaderLook::Ghost || item.color.a < 1 || m.renderQueue() >= kTransparentQueue;
}

// The ground under each shadow caster's object, found once per object per view.
class ShadowPlanes {
 public:
  // Reads the view's light direction once, here, so it must be constructed after the directional
  // light has been chosen. When it stays disabled, For answers -1 without casting any ray.
  ShadowPlanes(const DesktopLook& look, SceneView& view) : view_(view) {
    if (look.shadowStrength <= 0) return;
    // The direction has unit length, so the limit of -0.2 asks for a light coming down at more
    // than about 11.5 degrees. Lower light would stretch shadows very far.
    const glm::vec3 l = view.lightDirection;
    // A light along the ground (or from below) casts no useful shadow.
    if (l.y > -0.2f) return;
    enabled_ = true;
    mask_ = engine::LayerMask::GetMask("Default", "Ground");
  }

  // Returns an index into the view's shadowPlanes, or -1 for no shadow. The key is the root
  // object, so all renderers of one object share a single ray and land on the same plane.
  int For(const engine::Transform& caster) {
    if (!enabled_) return -1;
    const engine::Transform& root = const_cast<engine::Transform&>(caster).root();
    const uint64_t key = root.gameObject().GetInstanceID();
    if (auto it = planes_.find(key); it != planes_.end()) return it->second;
    int index = -1;
    engine::RaycastHit hit;
    // The ray starts 1.5 above the root and is 8 long, so it finds ground from 1.5 above the root,
    // for one sunk slightly into a slope, down to 6.5 below it.
    const glm::vec3 from = root.position() + glm::vec3(0, 1.5f, 0);
    if (engine::Physics::Raycast(from, glm::vec3(0, -1, 0), hit, 8.0f, mask_,
                                 engine::QueryTriggerInteraction::Ignore)) {
      const glm::vec3 n = glm::normalize(hit.normal);
      const glm::vec3 l = view_.lightDirection;
      const float nl = glm::dot(n, l);
      // The light must strike the front of the surface. The margin also keeps the divisions by nl
      // below away from zero.
      if (nl < -0.1f) {
        // Points move along the light onto the plane n.x + d = 0, lifted a little off it.
        const float d = -glm::dot(n, hit.point) - 0.01f;
        // Builds p' = p - l * (n.p + d) / (n.l), whose linear part goes into the first three
        // columns and constant part into the last. With n = (0, 1, 0), ground at height 0 and l =
        // (0.6, -0.8, 0), d is -0.01, and the point (0, 2, 0) lands at (1.4925, 0.01, 0).
        glm::mat4 m(1.0f);
        for (int c = 0; c < 3; ++c) {
          for (int r = 0; r < 3; ++r) m[c][r] -= l[r] * n[c] / nl;
        }
        for (int r = 0; r < 3; ++r) m[3][r] = -l[r] * d / nl;
        // The size before the push is the new matrix's position. Items keep this index rather than
        // a pointer, because the vector may move its contents as it grows.
        index = static_cast<int>(view_.shadowPlanes.size());
        view_.shadowPlanes.push_back(m);
      }
    }
    // Stored on failure as well, so an object with no ground beneath it does not cast a new ray
    // for each of its parts.
    planes_.emplace(key, index);
    return index;
  }

 private:
  // Refers to the view being filled, which must outlive this helper; new planes are appended to it
  // directly.
  SceneView& view_;
  bool enabled_ = false;
  int mask_ = 0;
  std::unordered_map<uint64_t, int> planes_;
};

// Batches with the same picture and blending are shared, so many sprites can become one drawing.
// The returned reference is valid only until the next batch is added, so callers use it at once.
FxBatch& BatchFor(std::vector<FxBatch>& batches, const std::shared_ptr<engine::Texture2D>& texture, bool additive) {
  for (FxBatch& b : batches) {
    if (b.texture == texture && b.additive == additive) return b;
  }
  batches.push_back({texture, additive, {}});
  return batches.back();
}

// Gives null for an empty pointer and for any other kind of texture, which sends callers to their
// fallback picture.
std::shared_ptr<engine::Texture2D> Texture2DOf(const std::shared_ptr<engine::Texture>& t) {
  return std::dynamic_pointer_cast<engine::Texture2D>(t);
}

// Adds the items of one mesh renderer (its model mesh, else the look's stand-in parts).
template <class Add>
void AddMeshRenderer(const engine::MeshRenderer& r, const glm::mat4& world, const DesktopLook& look,
                     SceneAssets* assets, Add&& add) {
  const auto& materials = r.sharedMaterials();
  const ModelMesh* model = assets ? assets->models.Find(r.mesh) : nullptr;
  if (model) {
    for (const ModelMesh::Part& part : model->parts) {
      // A part whose slot has no material in the renderer's list, or an empty one, is not drawn;
      // the other parts still are.
      if (part.slot >= static_cast<int>(materials.size())) continue;
      const std::shared_ptr<engine::Material>& m = materials[static_cast<size_t>(part.slot)];
      if (!m) continue;
      SceneItem item;
      item.kind = SceneItem::Kind::Model;
      item.modelMesh = model;
      // Points into the model held by the assets, not at a copy, so that model must stay in place
      // for as long as the view is used.
      item.part = &part;
      item.model = world;
      auto color = model->slotColors.find(part.slot);
      Shade(item, *m, look, part.slot, color != model->slotColors.end() ? color->second : engine::Color::white);
      // MaterialDrawColor also turns a non-finite alpha into 0, so such a part is dropped here,
      // before any culling or shadow work.
      if (item.color.a <= 0) continue;
      add(std::move(item), *m);
    }
    return;
  }
  auto shape = look.meshes.find(r.mesh);
  if (shape == look.meshes.end()) return;
  for (const MeshPart& part : shape->second) {
    if (part.slot >= static_cast<int>(materials.size())) continue;
    const std::shared_ptr<engine::Material>& m = materials[static_cast<size_t>(part.slot)];
    if (!m) continue;
    SceneItem item;
    item.kind = KindOf(part.shape);
    item.model = PartMatrix(world, part.center, part.size);
    Shade(item, *m, look, part.slot, engine::Color::white);
    if (item.color.a <= 0) continue;
    add(std::move(item), *m);
  }
}

// The lit lamps of a start-light slot shine: a glow over each.
void AddLampGlows(const SceneItem& item, const engine::Camera& camera, const DesktopLook& look, SceneAssets& assets,
                  SceneView& out) {
  // Reads modelMesh without a test: the caller must make sure the item comes from a model.
  const std::vector<engine::Vector3>& centres = item.modelMesh->lampCentres;
  // The quad's axes are the camera's own right and up, so the glow faces the view whichever way
  // the gantry is turned.
  const glm::vec3 right = camera.transform().rotation() * glm::vec3(1, 0, 0);
  const glm::vec3 up = camera.transform().rotation() * glm::vec3(0, 1, 0);
  const float half = 0.5f * look.startLights.glowSize *
                     glm::length(glm::vec3(item.model[0]));  // the gantry's scale along x
  for (size_t k = 0; k < centres.size(); ++k) {
    // On go every lamp shines green. Otherwise the first `red` lamps shine: with red = 3 and five
    // centres, lamps 0, 1 and 2 get a glow.
    const bool lit = item.lamps.go || static_cast<int>(k) < item.lamps.red;
    if (!lit || half <= 0) continue;
    engine::Color c = item.lamps.go ? look.startLights.green : look.startLights.red;
    c.a = look.startLights.glowAlpha;
    const glm::vec3 p(item.model * glm::vec4(centres[k], 1));
    const glm::vec3 a = right * half, b = up * half;
    const glm::vec3 corners[4] = {p - a - b, p + a - b, p + a + b, p - a + b};
    PushFxQuad(BatchFor(out.sprites, assets.textures.Get(look.glowTexture), true).vertices, corners, c);
  }
}

// The shader's look picks one of three forms: a glow facing the camera, a flame cell lying in the
// sprite's own plane, or a plain picture. The first two are added to the image, the last is
// blended over it.
void AddSprite(const engine::SpriteRenderer& s, const engine::Camera& camera, const DesktopLook& look,
               SceneAssets& assets, SceneView& out) {
  const Ids& ids = PropertyIds();
  const std::shared_ptr<engine::Material> m = s.sharedMaterial();
  const ShaderLook kind = m && m->shader() ? look.LookOf(m->shader()->name()) : ShaderLook::Lit;
  const engine::Transform& t = s.transform();
  const glm::mat4& world = t.localToWorldMatrix();
  // The material's base map comes before the sprite's own picture. If both are missing, glows and
  // flames take the look's default texture.
  std::shared_ptr<engine::Texture2D> texture = m ? Texture2DOf(m->GetTexture(ids.baseMap)) : nullptr;
  if (!texture && s.sprite) texture = s.sprite->texture;

  if (kind == ShaderLook::Glow) {
    engine::Color c = m ? MaterialDrawColor(*m, look) : engine::Color::white;
    c = c * s.color;
    if (c.a <= 0) return;
    const glm::vec3 scale = t.lossyScale();
    // The largest scale in absolute value keeps the glow square and its size positive, even on a
    // mirrored or unevenly scaled object.
    const float half = 0.5f * look.glowSize * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    const glm::vec3 p = t.position();
    const glm::vec3 right = camera.transform().rotation() * glm::vec3(half, 0, 0);
    const glm::vec3 up = camera.transform().rotation() * glm::vec3(0, half, 0);
    const glm::vec3 corners[4] = {p - right - up, p + right - up, p + right + up, p - right + up};
    PushFxQuad(BatchFor(out.sprites, texture ? texture : assets.textures.Get(look.glowTexture), true).vertices,
               corners, c);
    return;
  }
  if (kind == ShaderLook::Flame) {
    // A material that holds no opacity value counts as 0, so the flame stays hidden until
    // something sets one.
    const float opacity = m ? std::clamp(FloatOr(*m, ids.alphaPower, 0), 0.0f, 1.0f) : 0.0f;
    if (opacity <= 0) return;
    // The look must give at least one column and one row: the clamp below needs an upper bound of
    // 1 or more, and the cell arithmetic divides by both.
    const int cells = look.flameColumns * look.flameRows;
    const int count = std::clamp(static_cast<int>(FloatOr(*m, ids.frameCount, static_cast<float>(cells))), 1, cells);
    const float play = FloatOr(*m, ids.framePlay, 0);
    // The frame is held within the sheet rather than wrapped, so a play value past the end stays
    // on the last cell and a negative one on the first.
    const int cell = std::clamp(static_cast<int>(std::floor(std::isfinite(play) ? play : 0.0f)), 0, count - 1);
    const int col = cell % look.flameColumns, row = cell / look.flameColumns;
    // Cells count from the top row while v grows upward, hence the 1 minus. On a sheet of 4
    // columns and 2 rows, cell 5 is column 1, row 1, giving u from 0.25 to 0.5 and v from 0 to
    // 0.5.
    const glm::vec2 uvMin(static_cast<float>(col) / look.flameColumns, 1 - static_cast<float>(row + 1) / look.flameRows);
    const glm::vec2 uvMax(static_cast<float>(col + 1) / look.flameColumns, 1 - static_cast<float>(row) / look.flameRows);
    // In the sprite's x-z plane (its y faces the camera), from the exhaust back along -z.
    const float hw = 0.5f * look.flameWidth, len = look.flameLength;
    const glm::vec3 corners[4] = {glm::vec3(world * glm::vec4(-hw, 0, 0, 1)), glm::vec3(world * glm::vec4(hw, 0, 0, 1)),
                                  glm::vec3(world * glm::vec4(hw, 0, -len, 1)), glm::vec3(world * glm::vec4(-hw, 0, -len, 1))};
    engine::Color c = s.color;
    c.a *= opacity;
    PushFxQuad(BatchFor(out.sprites, texture ? texture : assets.textures.Get(look.flameTexture), true).vertices, corners,
               c, uvMin, uvMax);
    return;
  }
  // A plain sprite: its picture in its x-y plane, 100 pixels a metre, blended.
  if (!s.sprite || !s.sprite->texture) return;
  engine::Color c = (m ? MaterialDrawColor(*m, look) : engine::Color::white) * s.color;
  if (c.a <= 0) return;
  const engine::Rect& r = s.sprite->rect;
  // At least 1, so that a texture reporting no size cannot cause a division by zero.
  const float tw = static_cast<float>(std::max(1, s.sprite->texture->width()));
  const float th = static_cast<float>(std::max(1, s.sprite->texture->height()));
  // Half the size at 100 pixels a metre: a rect 50 pixels wide gives 0.25 either side, so 0.5 m in
  // all.
  const float hw = r.width / 200.0f, hh = r.height / 200.0f;
  const glm::vec3 corners[4] = {glm::vec3(world * glm::vec4(-hw, -hh, 0, 1)), glm::vec3(world * glm::vec4(hw, -hh, 0, 1)),
                                glm::vec3(world * glm::vec4(hw, hh, 0, 1)), glm::vec3(world * glm::vec4(-hw, hh, 0, 1))};
  // The rect is in pixels of the sprite's own texture, so that texture is used here rather than
  // the material's. A rect at x = 64 and 64 wide in a 256-pixel picture covers u from 0.25 to 0.5.
  PushFxQuad(BatchFor(out.sprites, s.sprite->texture, false).vertices, corners, c, {r.x / tw, r.y / th},
             {(r.x + r.width) / tw, (r.y + r.height) / th});
}

}  // namespace

// Colour and alpha are settled separately. The first listed colour property the material holds
// wins, else the fallback; then a separate alpha property may replace that colour's alpha.
engine::Color MaterialDrawColor(const engine::Material& material, const DesktopLook& look, engine::Color fallback) {
  engine::Color color = fallback;
  for (const std::string& name : look.colorProperties) {
    if (const engine::Color* c = HeldColor(material, engine::Shader::PropertyToID(name))) {
      color = *c;
      break;
    }
  }
  for (const std::string& name : look.alphaProperties) {
    const int id = engine::Shader::PropertyToID(name);
    // The first alpha property the shader declares ends the search, even when the material holds
    // no value for it. The colour's own alpha then stands, and later names are not tried.
    if (!material.shader() || !material.shader()->Declares(id)) continue;
    if (const float* a = HeldFloat(material, id)) color.a = *a;
    break;
  }
  // A non-finite alpha becomes 0, which callers treat as nothing to draw.
  color.a = std::isfinite(color.a) ? std::clamp(color.a, 0.0f, 1.0f) : 0.0f;
  return color;
}

void BuildSceneView(const engine::Camera& camera, const DesktopLook& look, float aspect, SceneView& out,
                    SceneAssets* assets) {
  out.opaque.clear();
  out.transparent.clear();
  out.shadowPlanes.clear();
  out.marks.clear();
  out.sprites.clear();
  out.particles.vertices.clear();
  out.pointLights.clear();

  const engine::Transform& ct = camera.transform();
  // Built from position and rotation alone, so a scale on the camera's object cannot distort the
  // view.
  const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), ct.position()) * glm::mat4_cast(ct.rotation());
  // The engine's camera looks along +z; OpenGL's eye space looks along -z.
  out.view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
  out.eye = ct.position();
  // Keeps the projection solvable: the near plane stays above zero, which a perspective needs, and
  // the far plane at least twice as far. A near of 0 and a far of 0 become 0.001 and 0.002.
  const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
  const float farPlane = std::max(camera.farClipPlane, nearPlane * 2);
  const float safeAspect = aspect > 0 ? aspect : 16.0f / 9.0f;
  if (camera.orthographic) {
    // The size is half the height: a size of 5 at an aspect of 2 shows 10 units by 20.
    const float h = camera.orthographicSize;
    out.projection = glm::ortho(-h * safeAspect, h * safeAspect, -h, h, nearPlane, farPlane);
  } else {
    out.projection = glm::perspective(glm::radians(camera.fieldOfView()), safeAspect, nearPlane, farPlane);
  }
  switch (camera.clearFlags) {
    case engine::CameraClearFlags::SolidColor:
      out.clearColor = camera.backgroundColor;
      out.clearColorBuffer = true;
      break;
    case engine::CameraClearFlags::Skybox:
      out.clearColor = look.skyColor;
      out.clearColorBuffer = true;
      break;
    // With other clear flags the colours already in the target stay, so this camera draws over
    // what is there.
    default:
      out.clearColorBuffer = false;
      break;
  }
  // The window's frame is opaque; a render texture keeps the clear colour's alpha, so what the
  // camera does not draw stays see-through where the texture is shown (a car snapshot on its
  // stand, a capture of a UI layer).
  if (!camera.targetTexture()) out.clearColor.a = 1;
  out.clearColor.a = std::isfinite(out.clearColor.a) ? std::clamp(out.clearColor.a, 0.0f, 1.0f) : 1.0f;

  // The look's light stands in until the loop below meets an active directional light in the
  // scene.
  out.lightDirection = glm::normalize(look.lightDirection);
  out.lightColor = look.lightColor;
  out.ambient = look.ambient;
  out.skyColor = look.skyColor;
  out.groundColor = look.groundAmbientColor;
  out.lampOff = look.startLights.off;
  out.lampRed = look.startLights.red;
  out.lampGreen = look.startLights.green;
  bool directional = false;
  std::vector<std::pair<float, PointLight>> points;
  for (engine::Light* light : engine::FindObjectsOfType<engine::Light>()) {
    if (!light->isActiveAndEnabled()) continue;
    if (light->type == engine::LightType::Directional) {
      // Only the first active directional light found counts. Unlike point lights, it is not
      // tested against the camera's layers.
      if (directional) continue;
      directional = true;
      out.lightDirection = glm::normalize(light->transform().forward());
      out.lightColor = light->color;
      out.lightColor *= light->intensity;
    } else if (light->type == engine::LightType::Point && light->range > 0 &&
               light->intensity * std::max({light->color.r, light->color.g, light->color.b}) >= look.minPointLight &&
               SeesLayer(camera, light->gameObject().layer())) {
      PointLight p;
      p.position = light->transform().position();
      p.range = light->range;
      p.color = light->color;
      p.color *= light->intensity;
      points.emplace_back(glm::distance(p.position, out.eye), p);
    }
  }
  // Sorted by distance to the eye, so the cut below keeps the nearest lights. The stable sort
  // leaves equally distant ones in the order they were found.
  std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < points.size() && i < static_cast<size_t>(kMaxPointLights); ++i) {
    out.pointLights.push_back(points[i].second);
  }

  out.shadowStrength = look.shadowStrength;
  // Comes after the light loop because its constructor reads the light direction just settled.
  ShadowPlanes shadows(look, out);
  const glm::vec3 eye = ct.position();
  const glm::vec3 forward = ct.forward();
  const Frustum frustum(out.projection * out.view);
  // Out of view: left out, unless it casts a shadow that may still be in view.
  auto visible = [&](const SceneItem& item, bool casts) {
    glm::vec3 centre;
    float radius = 0;
    BoundsOf(item, assets, centre, radius);
    return radius <= 0 || frustum.Sees(centre, radius + (casts ? kShadowReach : 0.0f));
  };
  // Needs the point lights and the eye to be final. It is called only for items that passed the
  // visibility test.
  auto add = [&](SceneItem item, bool transparent) {
    glm::vec3 centre;
    float radius = 0;
    BoundsOf(item, assets, centre, radius);
    // Depth is measured along the camera's forward axis, not as straight distance, so items side
    // by side on the screen compare evenly.
    item.depth = glm::dot(centre - eye, forward);
    if (item.groundDetail) {
      for (const PointLight& light : out.pointLights) {
        // The item's sphere meets the light's reach: with a radius of 5, a range of 10 and centres
        // 12 apart, 12 < 15 marks it. An unknown radius counts as reached, so the light is not
        // lost.
        if (radius <= 0 || glm::length(light.position - centre) < radius + light.range) item.pointLit = true;
      }
    }
    (transparent ? out.transparent : out.opaque).push_back(std::move(item));
  };

  // The surfaces are drawn from solid colliders, coloured by their physics material's name and by
  // whether they sit on the obstacle layer. Box and mesh colliders become items; other shapes are
  // passed over.
  const int obstacleLayer = engine::LayerMask::NameToLayer("Obstacle");
  for (engine::Collider* c : engine::FindObjectsOfType<engine::Collider>()) {
    if (!c->isActiveAndEnabled() || c->isTrigger()) continue;
    const engine::GameObject& o = c->gameObject();
    if (!SeesLayer(camera, o.layer())) continue;
    SceneItem item;
    // Both branches give a temporary string, which the reference keeps alive to the end of this
    // loop pass, so a collider without a material simply has an empty name.
    const std::string& material = c->sharedMaterial() ? c->sharedMaterial()->name : std::string();
    const bool obstacle = o.layer() == obstacleLayer;
    item.color = look.SurfaceColor(material, obstacle);
    item.smoothness = obstacle ? 0.2f : 0.15f;
    item.groundDetail = true;
    const glm::mat4& world = o.transform().localToWorldMatrix();
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c)) {
      item.kind = SceneItem::Kind::Box;
      item.model = PartMatrix(world, box->center(), box->size());
    } else if (const auto* mesh = dynamic_cast<const engine::MeshCollider*>(c)) {
      if (!mesh->sharedMesh() || mesh->sharedMesh()->triangleCount() == 0) continue;
      item.kind = SceneItem::Kind::Mesh;
      item.mesh = mesh->sharedMesh();
      item.model = world;
    } else {
      continue;
    }
    if (!visible(item, false)) continue;
    // Read before the move, since the item's contents may not be relied on once it is handed over.
    const bool transparent = item.color.a < 1;
    add(std::move(item), transparent);
  }

  for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
    if (!r->isVisible() || !SeesLayer(camera, r->gameObject().layer()) || OnCanvas(*r)) continue;
    const glm::mat4& world = r->transform().localToWorldMatrix();
    // The root's id ties the parts of one object together, so the sort at the end can keep them
    // side by side.
    const uint64_t group = r->transform().root().gameObject().GetInstanceID();
    const bool casts = r->shadowCastingMode != engine::ShadowCastingMode::Off;
    AddMeshRenderer(*r, world, look, assets, [&](SceneItem item, const engine::Material& m) {
      item.group = group;
      const bool transparent = IsTransparent(item, m);
      // Only opaque casters get the wider margin, because transparent parts are given no shadow
      // plane below.
      if (!visible(item, casts && !transparent)) return;
      // Placed after the culling, so lamps out of view add no glow, and before the move that gives
      // the item away.
      if (item.lampSlot && item.modelMesh && assets) AddLampGlows(item, camera, look, *assets, out);
      if (!transparent && casts) item.shadowPlane = shadows.For(r->transform());
      add(std::move(item), transparent);
    });
  }

  if (assets) {
    for (engine::SpriteRenderer* s : engine::FindObjectsOfType<engine::SpriteRenderer>()) {
      if (!s->isVisible() || !SeesLayer(camera, s->gameObject().layer()) || OnCanvas(*s)) continue;
      AddSprite(*s, camera, look, *assets, out);
    }
    for (const auto& [id, strip] : assets->marks.strips()) {
      if (!strip.vertices.empty() && SeesLayer(camera, strip.layer)) {
        // Passes a pointer to the strip's vertices instead of copying them; the change count lets
        // the renderer see whether its uploaded copy is still current.
        out.marks.push_back({id, strip.changeCount, &strip.vertices});
      }
    }
    assets->particles.Build(camera, out.particles.vertices, look.particleFill);
    out.particles.texture = assets->textures.Get(look.particleTexture);
    if (look.groundDetailStrength > 0) {
      out.groundDetail = assets->textures.Get(look.groundDetailTexture);
      out.groundDetailSize = look.groundDetailSize;
      out.groundDetailStrength = look.groundDetailStrength;
    }
  }

  // Far to near by object (its nearest part), each object's parts together.
  std::unordered_map<uint64_t, float> groupDepth;
  // Finds each object's nearest part, which stands for the whole object in the sort.
  for (const SceneItem& item : out.transparent) {
    auto [it, fresh] = groupDepth.try_emplace(item.group, item.depth);
    if (!fresh) it->second = std::min(it->second, item.depth);
  }
  std::stable_sort(out.transparent.begin(), out.transparent.end(), [&](const SceneItem& a, const SceneItem& b) {
    // Group 0 means no group, so such an item sorts by its own depth. The other groups were
    // entered above, so the lookups here add nothing. If A has parts at 10 and 4 and B one at 6,
    // the order is B, A's 10, A's 4.
    const float da = a.group ? groupDepth[a.group] : a.depth, db = b.group ? groupDepth[b.group] : b.depth;
    if (da != db) return da > db;
    // Two objects at the same depth are split by id; otherwise their parts could interleave.
    if (a.group != b.group) return a.group < b.group;
    return a.depth > b.depth;
  });
}

// Covers the canvas meshes of the whole screen in one view, with no camera, culling, shadows or
// point lights. Items still go through AddMeshRenderer, so their materials read as they do in the
// world.
void BuildCanvasMeshView(const DesktopLook& look, SceneView& out, SceneAssets* assets) {
  out.opaque.clear();
  out.transparent.clear();
  out.shadowPlanes.clear();
  out.marks.clear();
  out.sprites.clear();
  out.particles.vertices.clear();
  out.pointLights.clear();
  // Cleared along with the lists because the same SceneView may have held a camera's ground
  // settings before.
  out.groundDetail.reset();
  out.groundDetailStrength = 0;
  out.shadowStrength = 0;
  // At least one pixel each way, since an orthographic projection of zero width or height divides
  // by zero.
  const float w = static_cast<float>(std::max(1, engine::Screen::width()));
  const float h = static_cast<float>(std::max(1, engine::Screen::height()));
  // Screen pixels from the bottom left; nearer is smaller z, as a camera looking along +z sees.
  out.view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
  // One unit is one pixel, and elements with z between -10000 and 10000 fall within the depth
  // range.
  out.projection = glm::ortho(0.0f, w, 0.0f, h, -10000.0f, 10000.0f);
  out.eye = glm::vec3(w / 2, h / 2, -10000.0f);
  out.clearColorBuffer = false;
  out.lightDirection = glm::vec3(0, 0, 1);
  out.lightColor = engine::Color::white;
  out.ambient = 1;
  for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
    if (!r->isVisible() || !OnCanvas(*r)) continue;
    // The cast is sound because OnCanvas has just confirmed the type.
    const auto& rt = static_cast<const engine::RectTransform&>(r->transform());
    engine::Canvas* canvas = r->gameObject().GetComponentInParent<engine::Canvas>();
    // The root canvas decides, so a nested canvas follows the mode of the one that contains it.
    if (!canvas || canvas->rootCanvas().renderMode() == engine::RenderMode::WorldSpace) continue;
    const engine::Rect rect = rt.rect();
    // The mesh spans the element's rect.
    const glm::mat4 world = glm::scale(glm::translate(rt.localToWorldMatrix(), glm::vec3(rect.center(), 0)),
                                       glm::vec3(rect.width, rect.height, 1));
    AddMeshRenderer(*r, world, look, assets, [&](SceneItem item, const engine::Material& m) {
      // The item's origin z serves as depth, since the view looks straight along z. These items
      // get no group, so each part sorts by itself.
      item.depth = item.model[3][2];
      (IsTransparent(item, m) ? out.transparent : out.opaque).push_back(std::move(item));
    });
  }
  std::stable_sort(out.transparent.begin(), out.transparent.end(),
                   [](const SceneItem& a, const SceneItem& b) { return a.depth > b.depth; });
}

// Lists the cameras that draw to the window, in drawing order: a lower depth comes first, so a
// higher one lands on top. Cameras with a target texture are left out, and equal depths keep the
// engine's order.
std::vector<engine::Camera*> ScreenCameras() {
  std::vector<engine::Camera*> cameras;
  for (engine::Camera* c : engine::Camera::allCameras()) {
    if (c->isActiveAndEnabled() && !c->targetTexture()) cameras.push_back(c);
  }
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
  return cameras;
}

}  // namespace kolvex::app
