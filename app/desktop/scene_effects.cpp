/*
 * Turns particle systems, tire marks and effect pictures into textures and lists of coloured
 * triangles. Textures are looked up by path, read from a file or else painted here, and kept. The
 * particle field is moved on by `Step`, which compares each emitter's running count with the one
 * it saw last and spawns the difference; `Build` then only reads the field, once per camera if
 * need be, to sort, cull and thin it. Mark strips are rebuilt when their change count moves. Both
 * keep records by instance id and sweep out those not met in the latest pass.
 */
#include "app/desktop/scene_effects.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/camera.h"
#include "engine/render/image_file.h"
#include "engine/render/particle_system.h"
#include "engine/render/tire_marks.h"
#include "engine/transform.h"

namespace kolvex::app {

// Puffs and mark strips share this layout of nine floats: position, uv, colour. Changing it
// changes both lists.
void PushFxVertex(std::vector<float>& out, const glm::vec3& p, const glm::vec2& uv, const engine::Color& c) {
  out.insert(out.end(), {p.x, p.y, p.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
}

// The corners must go round the quad, with `uvMin` at corner 0 and `uvMax` at corner 2; the two
// triangles share the diagonal between those.
void PushFxQuad(std::vector<float>& out, const glm::vec3 corners[4], const engine::Color& c, glm::vec2 uvMin,
                glm::vec2 uvMax) {
  const glm::vec2 uv[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  for (int i : {0, 1, 2, 0, 2, 3}) PushFxVertex(out, corners[i], uv[i], c);
}

// ------------------------------------------------------------------------------ textures

namespace {

// Clamps first, so callers may pass values beyond 1. The curve is flat at both ends, which keeps
// the noise from showing creases along its lattice lines.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Value noise on a lattice that repeats every `period` cells, so the picture tiles.
float LatticeValue(int x, int y, int period, uint32_t seed) {
  // The remainder of a negative number is negative in C++, hence the second step: -1 with period 8
  // gives -1, then 7. 8 gives 0, the same value as the first cell.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The sums above wrap as unsigned numbers do; the low 16 bits over 65535 then give 0 to 1, both
  // ends included.
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Blends the four lattice values around the point, first across, then up. In the last cell `x0 +
// 1` equals the period and `LatticeValue` wraps it to 0, which closes the tile.
float ValueNoise(float x, float y, int period, uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
  const float a = LatticeValue(x0, y0, period, seed), b = LatticeValue(x0 + 1, y0, period, seed);
  const float c = LatticeValue(x0, y0 + 1, period, seed), d = LatticeValue(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Each octave doubles the detail and halves the weight. The period doubles along with the scale,
// so every octave still tiles over 0..1. Dividing by the total weight (0.875 for three octaves)
// keeps the result within 0..1.
float Fractal(float u, float v, int octaves, uint32_t seed) {
  float sum = 0, amplitude = 0.5f, total = 0;
  int period = 8;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * ValueNoise(u * static_cast<float>(period), v * static_cast<float>(period), period, seed + o);
    total += amplitude;
    amplitude *= 0.5f;
    period *= 2;
  }
  return sum / total;
}

std::shared_ptr<engine::Texture2D> MakeGlow() {
  const int n = 64;
  auto t = engine::Texture2D::Create(n, n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Past the circle, in the corners, 1 - r is negative, and `pow` of a negative base with a
      // fractional exponent is NaN; the clamp makes those texels clear instead.
      const float a = std::pow(std::max(0.0f, 1 - r), 2.2f);
      t->SetPixel(x, y, engine::Color(1, 1, 1, a));
    }
  }
  return t;
}

std::shared_ptr<engine::Texture2D> MakePuff() {
  const int n = 64;
  auto t = engine::Texture2D::Create(n, n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
      const float dx = u * 2 - 1, dy = v * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float billow = Fractal(u, v, 3, 11);
      // The edge term reaches 1 at r = 0.375, so inside that radius only the noise varies the
      // alpha, between 0.55 and 1.
      const float a = Smooth((1 - r) * 1.6f) * (0.55f + 0.45f * billow);
      const float shade = 0.82f + 0.18f * billow;
      t->SetPixel(x, y, engine::Color(shade, shade, shade, a));
    }
  }
  return t;
}

// 4 x 4 cells of 64 px, cell 0 at the top left in reading order: a flame that shoots out long
// and hot, then shrinks, reddens and fades. In each cell the flame's base is at the bottom.
std::shared_ptr<engine::Texture2D> MakeFlipBook() {
  const int cell = 64, columns = 4, rows = 4;
  auto t = engine::Texture2D::Create(cell * columns, cell * rows);
  for (int k = 0; k < columns * rows; ++k) {
    const float time = static_cast<float>(k) / static_cast<float>(columns * rows - 1);
    // The length starts near 0.80, peaks at 0.95 at about time 0.23 and falls to 0.45 at about
    // 0.68. The `min` stops the sine at pi, so it stays there rather than going negative.
    const float length = 0.45f + 0.5f * std::sin(std::numbers::pi_v<float> * std::min(1.0f, 0.25f + time * 1.1f));
    const float width = 0.42f * (1 - 0.45f * time);
    const float heat = 1 - 0.7f * time;
    const int cx = (k % columns) * cell;
    // Cell 0 lands at y 192, the top row; cell 5 at x 64, y 128.
    const int cy = (rows - 1 - k / columns) * cell;  // texture rows count from the bottom
    for (int y = 0; y < cell; ++y) {
      for (int x = 0; x < cell; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / cell - 0.5f;  // across, -0.5..0.5
        const float v = (static_cast<float>(y) + 0.5f) / cell;         // along, 0 at the base
        const float along = v / length;
        float a = 0;
        engine::Color c(0, 0, 0, 0);
        if (along < 1) {
          // The sway grows with the distance along, so the base stays put while the tip moves; the
          // cell number shifts its phase from one cell to the next.
          const float wobble = 0.06f * std::sin(along * 9.0f + static_cast<float>(k) * 1.7f) * along;
          // Opens from the base with the square root and closes towards the tip. The added 0.03
          // keeps `half` above zero for the division below.
          const float half = width * 0.5f * std::sqrt(std::max(0.0f, along)) * (1 - along * along) + 0.03f;
          const float across = std::abs(u - wobble) / half;
          if (across < 1) {
            const float h = (1 - across) * (1 - along) * heat;
            const engine::Color core(1.0f, 0.96f, 0.75f), mid(1.0f, 0.58f, 0.12f), edge(0.85f, 0.16f, 0.04f);
            // Two ramps that meet at `mid`: 0.25 is halfway from edge to mid, 0.75 halfway from
            // mid to core, and both give exactly mid at 0.5, so no seam shows.
            c = h > 0.5f ? engine::LerpUnclamped(mid, core, (h - 0.5f) * 2) : engine::LerpUnclamped(edge, mid, h * 2);
            a = Smooth(h * 2.2f) * (1 - 0.5f * time);
          }
        }
        c.a = a;
        t->SetPixel(cx + x, cy + y, c);
      }
    }
  }
  return t;
}

std::shared_ptr<engine::Texture2D> MakeNoise() {
  const int n = 128;
  auto t = engine::Texture2D::Create(n, n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Four octaves end at a period of 64, which leaves two texels for each cell of the finest
      // one.
      const float v = Fractal((static_cast<float>(x) + 0.5f) / n, (static_cast<float>(y) + 0.5f) / n, 4, 3);
      t->SetPixel(x, y, engine::Color(v, v, v, 1));
    }
  }
  return t;
}

std::shared_ptr<engine::Texture2D> FromFile(const std::filesystem::path& file) {
  std::string error;
  std::optional<engine::RgbaImage> image = engine::ReadImageFile(file, &error);
  if (!image) {
    engine::Log::Error("Effect picture not read, drawn by the window instead: {}", error);
    return nullptr;
  }
  auto t = engine::Texture2D::Create(image->width, image->height);
  for (int y = 0; y < image->height; ++y) {
    // File rows run from the top and texture rows from the bottom, so y = 0 reads the last row.
    const uint8_t* row = image->pixels.data() + static_cast<size_t>(image->height - 1 - y) * image->width * 4;
    for (int x = 0; x < image->width; ++x) {
      const uint8_t* p = row + x * 4;
      t->SetPixel(x, y, engine::Color32(p[0], p[1], p[2], p[3]));
    }
  }
  return t;
}

}  // namespace

// Knows the painted pictures by the last part of their path. Any other name gets one white texel,
// so `Get` has a texture to hand out for every path.
std::shared_ptr<engine::Texture2D> EffectTextures::Make(const std::string& name) {
  std::shared_ptr<engine::Texture2D> t;
  if (name == "Glow") {
    t = MakeGlow();
  } else if (name == "SmokePuff") {
    t = MakePuff();
  } else if (name == "ExhaustFlame") {
    t = MakeFlipBook();
  } else if (name == "Noise") {
    t = MakeNoise();
  } else {
    t = engine::Texture2D::Create(1, 1);
    t->Fill(engine::Color::white);
  }
  t->SetName(name);
  t->Apply();
  return t;
}

const std::shared_ptr<engine::Texture2D>& EffectTextures::Get(const std::string& path) {
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;
  std::shared_ptr<engine::Texture2D> t;
  std::error_code ec;
  const std::filesystem::path file = engine::Paths::ResourcePath(path + ".png");
  // With the error code, `exists` does not throw, and a path that can't be checked counts as
  // missing. A file that exists but can't be read leaves `t` null too, and both go on to `Make`.
  if (!path.empty() && std::filesystem::exists(file, ec)) t = FromFile(file);
  if (t) {
    t->SetName(path);
    t->Apply();
  } else {
    t = Make(std::filesystem::path(path).filename().string());
  }
  return textures_.emplace(path, std::move(t)).first->second;
}

// ------------------------------------------------------------------------------ particles

namespace {

// An even spread over 0..1 from a particle's birth number (its own sequence, so the random
// numbers of the particles' motion stay as they were).
float KeepValue(uint32_t n) {
  uint32_t x = n * 0x9E3779B1u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  // The top 24 bits over 2^24 fit a float exactly and stay below 1.
  return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}

}  // namespace

// A xorshift generator: a state of zero would stay zero for good, so `random_` must start at
// another value. Both 0 and 1 can come out.
float ParticleField::Random01() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return static_cast<float>(random_ & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

// Ages and moves the old particles first, then adds new ones, then trims to the limit. With `dt`
// at 0 nothing moves, but emitters still spawn.
void ParticleField::Step(float dt, const DesktopLook& look) {
  ++step_;
  if (dt > 0) {
    // Closes the gaps in place: `w` never passes `i`, and the order is kept, which the trim below
    // relies on. `layers_` runs parallel to `particles_`, so each change must be made to both.
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
      Particle p = particles_[i];
      p.age += dt;
      if (p.age >= p.lifetime) continue;
      // A strong drag or a long step stops the particle rather than turning it round: drag 3 over
      // a step of 0.5 would give a factor of -0.5.
      p.velocity *= std::max(0.0f, 1 - p.drag * dt);
      p.position += p.velocity * dt;
      particles_[w] = p;
      layers_[w] = layers_[i];
      ++w;
    }
    particles_.resize(w);
    layers_.resize(w);
  }

  // A negative limit counts as 0, at which nothing spawns and the trim below empties the field.
  const size_t capacity = static_cast<size_t>(std::max(0, look.maxParticles));
  for (engine::ParticleSystem* ps : engine::FindObjectsOfType<engine::ParticleSystem>()) {
    if (!ps->isActiveAndEnabled()) continue;
    const uint64_t id = ps->GetInstanceID();
    const glm::vec3 here = ps->transform().position();
    auto [it, fresh] = emitters_.try_emplace(id);
    Emitter& e = it->second;
    const double count = std::floor(ps->emittedCount());
    if (fresh || count < e.spawned || e.seen + 1 != step_) {
      // A new emitter, one that was cleared, or one that was away: counts from here.
      e.spawned = fresh ? 0 : count;
      e.lastPosition = here;
    }
    e.seen = step_;
    e.layer = ps->gameObject().layer();
    // At most 500 are born in a step; the rest are given up, as `spawned` moves on to the full
    // count.
    const int emit = static_cast<int>(std::min(count - e.spawned, 500.0));
    e.spawned = count;
    if (emit <= 0 || capacity == 0) {
      // Moved even when nothing is born, or the next births would be strewn along the whole way
      // travelled since the last one.
      e.lastPosition = here;
      continue;
    }
    const ParticleLook& pl = look.ParticlesFor(ps->gameObject().name());
    const engine::Color start = ps->main.startColor;
    for (int k = 0; k < emit; ++k) {
      Particle p;
      // Along the path the emitter moved since the last step, the newest at its position.
      const float along = (static_cast<float>(k) + 1) / static_cast<float>(emit);
      // Four born in a step of 0.04 stand at 1/4, 1/2, 3/4 and the whole of the way, and start
      // aged 0.03, 0.02, 0.01 and 0.
      p.position = e.lastPosition + (here - e.lastPosition) * along;
      glm::vec3 dir(Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1);
      // Points outside the unit ball are drawn in to its surface, the others keep their length, so
      // speeds vary up to `spread`. A zero vector is never normalised.
      if (glm::dot(dir, dir) > 1) dir = glm::normalize(dir);
      p.velocity = dir * pl.spread + glm::vec3(0, pl.rise, 0);
      // The floor keeps `Build` from dividing the age by zero.
      p.lifetime = std::max(0.05f, ps->main.startLifetime * (0.8f + 0.4f * Random01()));
      // The part of this step since it was emitted.
      p.age = dt > 0 ? dt * (1 - along) : 0;
      p.size = std::max(0.01f, ps->main.startSize) * (0.85f + 0.3f * Random01());
      p.grow = pl.grow;
      p.drag = pl.drag;
      p.spin = Random01() * 2 * std::numbers::pi_v<float>;
      p.color = engine::Color(pl.color.r * start.r, pl.color.g * start.g, pl.color.b * start.b, pl.color.a * start.a);
      p.keep = KeepValue(born_++);
      // Tested after all the draws, so a clear particle uses up as many random numbers as a
      // visible one.
      if (p.color.a <= 0) continue;
      particles_.push_back(p);
      layers_.push_back(e.layer);
    }
    e.lastPosition = here;
  }
  // Over the limit: the oldest give way (the field is kept in spawn order).
  if (particles_.size() > capacity) {
    const auto drop = static_cast<std::ptrdiff_t>(particles_.size() - capacity);
    particles_.erase(particles_.begin(), particles_.begin() + drop);
    layers_.erase(layers_.begin(), layers_.begin() + drop);
  }
  // Only the emitter's record goes; particles it has already spawned live out their time.
  for (auto it = emitters_.begin(); it != emitters_.end();) {
    it = it->second.seen != step_ ? emitters_.erase(it) : std::next(it);
  }
}

ParticleField::Cloud ParticleField::Build(const engine::Camera& camera, std::vector<float>& out,
                                          float fillScreens) const {
  out.clear();
  if (particles_.empty()) return {};
  const engine::Transform& ct = camera.transform();
  const glm::vec3 eye = ct.position();
  const glm::vec3 forward = ct.forward();
  const glm::vec3 right = ct.rotation() * glm::vec3(1, 0, 0);
  const glm::vec3 up = ct.rotation() * glm::vec3(0, 1, 0);
  std::vector<std::pair<float, size_t>> order;
  order.reserve(particles_.size());
  for (size_t i = 0; i < particles_.size(); ++i) {
    const int layer = layers_[i];
    // The layer's range is checked before the shift, as shifting by 32 or more, or by a negative
    // count, is undefined.
    if (layer < 0 || layer > 31 || ((camera.cullingMask >> layer) & 1u) == 0) continue;
    const float depth = glm::dot(particles_[i].position - eye, forward);
    if (depth < camera.nearClipPlane) continue;
    order.emplace_back(depth, i);
  }
  // Farthest first, so nearer puffs blend over those behind them; the passes below keep this
  // order.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  // Each puff's colour and size this frame, and the share of the view it covers (at most the
  // whole view: the rest of a quad falls outside it).
  struct Puff {
    size_t index;
    engine::Color color;
    // `half` is half the quad's side in world units; `t` runs from 0 at birth towards 1 at the end
    // of its life.
    float half, t;
  };
  std::vector<Puff> puffs;
  puffs.reserve(order.size());
  const float aspect = std::max(1e-3f, camera.aspect());
  const float tanHalf = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
  float coverage = 0;
  for (const auto& [depth, i] : order) {
    const Particle& p = particles_[i];
    const float t = p.age / p.lifetime;
    // Comes up over the first tenth of its life (from a third, so a puff shows the frame it is
    // born), fades out over the rest.
    const float fade = t < 0.1f ? 0.3f + 0.7f * t / 0.1f : (1 - t) / 0.9f;
    engine::Color c = p.color;
    // Puffs right at the camera fade away, so driving through a cloud does not blank the view.
    const float nearFade = std::clamp((depth - camera.nearClipPlane - 0.5f) / 2.5f, 0.0f, 1.0f);
    // The near fade is 0 up to half a unit past the near plane and full at 3 units: with the plane
    // at 0.3, a depth of 2.05 gives 0.5.
    c.a *= std::clamp(fade, 0.0f, 1.0f) * nearFade;
    // Left out before the coverage is summed, so puffs too faint to see don't use up the fill
    // budget.
    if (c.a <= 0.002f) continue;
    const float half = 0.5f * p.size * (1 + p.grow * t);
    // Half the view's height at the puff's depth; a puff wholly beside the view is not drawn.
    const float viewHalf = camera.orthographic ? std::max(1e-3f, camera.orthographicSize)
                                               : std::max(depth, 1e-3f) * std::max(tanHalf, 1e-3f);
    // This must be the same raised centre the last loop draws at, or puffs partly in view could be
    // culled.
    const glm::vec3 offset = p.position + glm::vec3(0, half * 0.8f, 0) - eye;
    // The quad turns with its spin: its corners reach up to sqrt(2) half-sizes out.
    const float reach = half * 1.4143f;
    if (std::abs(glm::dot(offset, right)) - reach > viewHalf * aspect ||
        std::abs(glm::dot(offset, up)) - reach > viewHalf) {
      continue;
    }
    const float h = half / viewHalf;
    // The quad's area over the view's: half 1 in a view of half height 2 and aspect 2 gives 0.25 /
    // 2 = 0.125 of the screen.
    coverage += std::min(1.0f, h * h / aspect);
    puffs.push_back({i, c, half, t});
  }
  // Deeper than the budget: a share of the puffs, each as much more opaque as keeps what the
  // whole cloud lets through (n layers of a let (1 - a)^n through; n * share layers of a' the
  // same when 1 - a' = (1 - a)^(1 / share)).
  const float share = fillScreens > 0 && coverage > fillScreens ? fillScreens / coverage : 1.0f;

  out.reserve(puffs.size() * 6 * kFxVertexFloats);
  for (const Puff& puff : puffs) {
    const Particle& p = particles_[puff.index];
    engine::Color c = puff.color;
    if (share < 1) {
      // `keep` is fixed at birth, so as the share falls puffs drop out one after another, instead
      // of a different set flickering each frame.
      if (p.keep >= share) continue;
      // With coverage 8 and a budget of 2 the share is 0.25, and an alpha of 0.1 becomes 1 - 0.9^4
      // = 0.34. The `min` keeps the base of the power from going negative.
      c.a = 1 - std::pow(1 - std::min(c.a, 1.0f), 1 / share);
    }
    const float half = puff.half;
    // Adding `t` turns the puff by one radian over its life.
    const float cs = std::cos(p.spin + puff.t), sn = std::sin(p.spin + puff.t);
    const glm::vec3 a = (right * cs + up * sn) * half, b = (up * cs - right * sn) * half;
    // A puff rests on the point it was born at (a wheel's contact with the ground) rather than
    // sinking half into the ground.
    const glm::vec3 centre = p.position + glm::vec3(0, half * 0.8f, 0);
    const glm::vec3 corners[4] = {centre - a - b, centre + a - b, centre + a + b, centre - a + b};
    PushFxQuad(out, corners, c);
  }
  // The coverage is that of the whole cloud before thinning.
  return {coverage, share};
}

// ------------------------------------------------------------------------------ skid marks

void MarkStrips::BuildStrip(const engine::TireMarks& marks, const DesktopLook& look, std::vector<float>& out) {
  out.clear();
  const int count = marks.markCount();
  for (int i = 0; i < count; ++i) {
    const engine::TireMarks::Mark& m = marks.mark(i);
    // A mark with no valid previous one starts a trail; it gets no quad of its own and serves as
    // the far end of the next.
    if (m.previous < 0 || m.previous >= count) continue;
    const engine::TireMarks::Mark& p = marks.mark(m.previous);
    const glm::vec3 along = m.position - p.position;
    const float length = glm::length(along);
    // Written as a negated test so that a NaN length is skipped too. Marks more than 10 units
    // apart are not joined.
    if (!(length > 1e-4f) || length > 10.0f) continue;
    glm::vec3 n0 = glm::length(p.normal) > 1e-6f ? glm::normalize(p.normal) : glm::vec3(0, 1, 0);
    glm::vec3 n1 = glm::length(m.normal) > 1e-6f ? glm::normalize(m.normal) : glm::vec3(0, 1, 0);
    // Points across the trail, along the ground. It vanishes when the trail runs along the normal,
    // and such a piece is skipped as it has no width direction.
    glm::vec3 side = glm::cross(n1, along / length);
    if (glm::length(side) < 1e-4f) continue;
    side = glm::normalize(side);
    // Each end takes its own mark's width and, below, its own intensity, so the strip tapers and
    // fades evenly between the two.
    const glm::vec3 s0 = side * (0.5f * p.width), s1 = side * (0.5f * m.width);
    // Raises the strip along the normal, so that it does not lie in the same plane as the ground
    // and flicker against it.
    const glm::vec3 lift0 = n0 * look.markLift, lift1 = n1 * look.markLift;
    engine::Color c0 = look.markColor, c1 = look.markColor;
    c0.a *= p.intensity;
    c1.a *= m.intensity;
    const glm::vec3 a = p.position + lift0 - s0, b = p.position + lift0 + s0;
    const glm::vec3 c = m.position + lift1 + s1, d = m.position + lift1 - s1;
    // Two triangles, a b c and a c d; u runs across the strip, v from the older mark to the newer.
    PushFxVertex(out, a, {0, 0}, c0);
    PushFxVertex(out, b, {1, 0}, c0);
    PushFxVertex(out, c, {1, 1}, c1);
    PushFxVertex(out, a, {0, 0}, c0);
    PushFxVertex(out, c, {1, 1}, c1);
    PushFxVertex(out, d, {0, 1}, c1);
  }
}

void MarkStrips::Update(const DesktopLook& look) {
  ++update_;
  for (engine::TireMarks* marks : engine::FindObjectsOfType<engine::TireMarks>()) {
    if (!marks->isActiveAndEnabled()) continue;
    auto [it, fresh] = strips_.try_emplace(marks->GetInstanceID());
    Strip& s = it->second;
    // Set before the early `continue`, so an unchanged strip also survives the sweep below.
    s.seen = update_;
    s.layer = marks->gameObject().layer();
    // `fresh` is tested as well, since a new strip's count could happen to equal the marks' own
    // and leave it empty.
    if (!fresh && s.changeCount == marks->changeCount()) continue;
    s.changeCount = marks->changeCount();
    BuildStrip(*marks, look, s.vertices);
    ++rebuilds_;
  }
  // Marks that are gone or disabled lose their strip; if they come back, they count as fresh and
  // are built again.
  for (auto it = strips_.begin(); it != strips_.end();) {
    it = it->second.seen != update_ ? strips_.erase(it) : std::next(it);
  }
}

}  // namespace kolvex::app
