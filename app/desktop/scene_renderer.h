#pragma once
// Draws a SceneView with OpenGL 3.3 into the bound framebuffer and viewport. Two programs:
// - the surface program: base colour x base map (x the ground's detail on track surfaces),
//   emission, diffuse and specular light (Blinn-Phong, shininess from smoothness, specular
//   colour from metallic) of the directional light and the four nearest point lights, a sky
//   and ground ambient and a reflection of them on glossy surfaces; the ghost's tint and
//   fresnel rim, the start lights' lamps, unlit colours, and flat shadows; the track's matte
//   ground has a lighter variant of it, and where no point light reaches, one lit at the corners
//   (its faces are flat, so every pixel gets what its corners get) that shades each pixel with
//   a single picture sample;
// - the effect program: pictures times vertex colours (skid marks, particles, glows, flames).
// Passes: opaque items with depth writes (the meshes near to far, then the ground, so the ground
// behind a car is not shaded); skid marks; the shadows of the casters (counted in the
// stencil so overlapping shadows darken once); the transparent objects far to near, each first
// into the depth buffer alone and then blended where it is nearest, so only its outer surface
// shows; the particles far to near; the glows and flames added. Blending lays each drawing over
// the alpha already there too, so a render texture cleared see-through keeps the coverage of
// what was drawn into it (glows add colour, not coverage).
//
// Unit box, cylinder and quad meshes are made once; track meshes and model meshes are uploaded
// on first use (track meshes freed once the scene stops drawing them); skid-mark strips again
// only when their marks changed.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl.h"
#include "app/desktop/gl_textures.h"
#include "app/desktop/scene_view.h"

namespace kolvex::app {

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL 3.3 context; false (logged) when a program does not build. Pictures are
  // uploaded through `textures`, which must outlive the renderer.
  bool Initialize(GlTextures& textures);
  // Clears (as the view says) and draws into the current viewport. The first frame drawn into a
  // framebuffer also meets the drawing states its later passes will need (WarmUp); a camera's
  // one-off render into a texture (`Snapshot`) leaves that out.
  enum class Target { Frame, Snapshot };
  void Draw(const SceneView& view, Target target = Target::Frame);
  // Items (meshes, strips, sprite and particle batches) drawn in the last Draw.
  int drawnItems() const { return drawnItems_; }
  // Times a skid-mark strip went to the GPU (for tests and figures).
  uint64_t markUploads() const { return markUploads_; }

 private:
  struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;  // indexed meshes (the model meshes)
    GLsizei vertexCount = 0;  // or the index count
    uint64_t lastUsed = 0;
    uint64_t version = 0;
    std::shared_ptr<const engine::TriangleMesh> source;
  };
  // Position and normal (six floats a vertex), or the model layout (kModelVertexFloats).
  GpuMesh Upload(const std::vector<float>& vertices, bool model, const std::vector<uint32_t>* indices = nullptr);
  void Release(GpuMesh& mesh);
  const GpuMesh* MeshFor(const SceneItem& item);
  void SetItem(const SceneItem& item);
  void DrawMesh(const GpuMesh& mesh);
  void DrawFx(const std::vector<float>& vertices, GLuint texture);
  void BindTexture(int unit, GLuint texture);
  // The drawing states of the passes after the ground, set alike by each pass and by WarmUp:
  // blending over or adding; the decals' (skid marks, shadows: blended over, depth kept, pulled
  // towards the eye); the effects program; a see-through object's depth alone, then its colour
  // where it is nearest.
  static void BlendOver();
  static void BlendAdd();
  static void BeginDecals();
  void UseFx(const glm::mat4& viewProjection);
  void BeginDepthOnly(const glm::mat4& viewProjection);
  void BeginNearestColour();
  void WarmUp(const SceneView& view, const glm::mat4& viewProjection);

  // The surface program, full (meshes) or for the track's matte ground (diffuse light and the
  // ground's detail only: most of the picture's pixels), which no point light reaches is lit at
  // its corners.
  struct Program {
    GLuint id = 0;
    GLint viewProjection, model, normalMatrix, look, baseColor, emission, smoothness, metallic, baseMap, hasBaseMap,
        detail, detailSize, detailStrength, eye, lightDir, lightColor, ambient, sky, ground, pointCount, pointPos,
        pointColor, ghostTint, fresnelPower, lampSlot, lampsRed, lampsGo, lampOff, lampRed, lampGreen;
  };
  bool Build(Program& program, bool ground, bool vertexLit);
  void SetFrame(const Program& program, const SceneView& view, const glm::mat4& viewProjection);
  void Use(const Program& program);

  GlTextures* textures_ = nullptr;
  // The ground lit per pixel (where a point light reaches it) and at its corners (elsewhere).
  Program lit_, ground_, groundFlat_;
  // The programs that draw places alone: the flat shadows' (in one colour, through a ground
  // plane) and the transparent objects' depth pass. A uniform a program lacks stays -1.
  struct PlaceProgram {
    GLuint id = 0;
    GLint viewProjection = -1, model = -1, plane = -1, color = -1;
    bool Link(const char* vertex, const char* fragment, const char* what);
  };
  PlaceProgram shadow_, depth_;
  const Program* current_ = nullptr;
  GLuint fx_ = 0;
  GLint fxViewProjection_ = -1, fxTexture_ = -1;
  GpuMesh box_, cylinder_, quad_;
  std::unordered_map<const engine::TriangleMesh*, GpuMesh> meshes_;
  std::unordered_map<const ModelMesh::Part*, GpuMesh> models_;
  std::unordered_map<uint64_t, GpuMesh> marks_;
  GLuint fxVao_ = 0, fxVbo_ = 0;
  GLuint white_ = 0;
  std::vector<size_t> order_;
  uint64_t frame_ = 0;
  // The framebuffers whose later passes' drawing states were met once (WarmUp).
  std::vector<GLuint> warmedTargets_;
  int drawnItems_ = 0;
  uint64_t markUploads_ = 0;
};

}  // namespace kolvex::app
