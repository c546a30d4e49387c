#pragma once
// The window's effects beside the meshes, kept on the CPU between frames (no GPU here, so they
// are testable headless):
// - EffectTextures: the effect pictures by resource path ("textures/SmokePuff"): the PNG when
//   resources/ has one, else a picture drawn here by the path's last name (Glow, SmokePuff,
//   ExhaustFlame as a 4 x 4 flip-book, Noise);
// - ParticleField: the particles of every ParticleSystem. The engine only counts what an emitter
//   emits; each frame the field spawns as many particles as the count grew (spread along the
//   path the emitter moved), moves and ages them with the game's time, and drops them at the end
//   of their lifetime. At most `maxParticles` live: a new one replaces the oldest. Its random
//   numbers are its own, so the game's stay as they are headless. A camera draws at most
//   `particleFill` screens of puffs: a cloud deeper than that is thinned to a share of its puffs
//   (the same ones frame after frame), each made as much more opaque as leaves the cloud's
//   look, so a thick cloud right behind the chase camera costs no more to draw than a thin one.
// - MarkStrips: a strip of quads per TireMarks, one quad from each mark to the mark before it,
//   its intensity as alpha, built again only when the marks' change count moved.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/desktop_look.h"
#include "engine/color.h"
#include "engine/math.h"
#include "engine/render/texture.h"

namespace engine {
class Camera;
class TireMarks;
}  // namespace engine

namespace kolvex::app {

// Floats per effect vertex: position (3), texture coordinate (2), colour (4).
constexpr int kFxVertexFloats = 9;

void PushFxVertex(std::vector<float>& out, const glm::vec3& p, const glm::vec2& uv, const engine::Color& c);
// A quad of two triangles: corners in order round it, with texture corners (0,0) (1,0) (1,1) (0,1)
// mapped into `uvMin`..`uvMax`.
void PushFxQuad(std::vector<float>& out, const glm::vec3 corners[4], const engine::Color& c,
                glm::vec2 uvMin = {0, 0}, glm::vec2 uvMax = {1, 1});

class EffectTextures {
 public:
  // The picture at the resource path (made once; never null).
  const std::shared_ptr<engine::Texture2D>& Get(const std::string& path);
  // The picture drawn here for a name (the path's last part); a plain white one for a name not
  // known. Exposed for tests.
  static std::shared_ptr<engine::Texture2D> Make(const std::string& name);

 private:
  std::map<std::string, std::shared_ptr<engine::Texture2D>, std::less<>> textures_;
};

class ParticleField {
 public:
  struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0;
    float lifetime = 1;
    float size = 1;
    float grow = 0;
    float drag = 0;
    float spin = 0;
    engine::Color color = engine::Color::white;
    float keep = 0;  // 0..1, fixed at birth: a thinned cloud keeps the puffs below its share
  };

  // Ages and moves the particles by `dt` (game seconds), then spawns what every enabled emitter
  // emitted since the last step.
  void Step(float dt, const DesktopLook& look);
  const std::vector<Particle>& particles() const { return particles_; }
  size_t liveCount() const { return particles_.size(); }
  // How deep a built cloud was: the screens of puffs it covered unthinned, the share drawn.
  struct Cloud {
    float screens = 0;
    float kept = 1;
  };
  // Camera-facing quads of the particles the camera sees (its layers), far to near, into `out`;
  // thinned to about `fillScreens` screens of puffs when there are more (0: never thinned).
  Cloud Build(const engine::Camera& camera, std::vector<float>& out, float fillScreens = 0) const;

 private:
  struct Emitter {
    double spawned = 0;
    glm::vec3 lastPosition{0.0f};
    uint64_t seen = 0;
    int layer = 0;
  };
  float Random01();

  std::vector<Particle> particles_;
  std::vector<int> layers_;  // per particle, its emitter's layer
  std::unordered_map<uint64_t, Emitter> emitters_;
  uint64_t step_ = 0;
  uint32_t random_ = 0x9E3779B9u;
  uint32_t born_ = 0;
};

class MarkStrips {
 public:
  struct Strip {
    uint64_t changeCount = 0;
    std::vector<float> vertices;  // kFxVertexFloats a vertex
    int layer = 0;
    uint64_t seen = 0;
  };
  // Builds the strips of marks that changed (and drops those of TireMarks that are gone).
  void Update(const DesktopLook& look);
  // The strips by their TireMarks' instance id.
  const std::unordered_map<uint64_t, Strip>& strips() const { return strips_; }
  // How many times a strip was built (for tests and figures).
  uint64_t rebuilds() const { return rebuilds_; }

  // One TireMarks' quads.
  static void BuildStrip(const engine::TireMarks& marks, const DesktopLook& look, std::vector<float>& out);

 private:
  std::unordered_map<uint64_t, Strip> strips_;
  uint64_t update_ = 0;
  uint64_t rebuilds_ = 0;
};

}  // namespace kolvex::app
