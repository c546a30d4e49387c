#pragma once
// Draws a SceneView with OpenGL 3.3: one small program (lambert lighting of the scene's
// directional light plus an ambient share, flat colour and alpha per item), unit box, cylinder
// and quad meshes, and the track's triangle meshes uploaded once per mesh and kept while the
// scene holds them. Opaque items first with depth writes, then the transparent ones blended
// far to near.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/desktop/gl.h"
#include "app/desktop/scene_view.h"

namespace kolvex::app {

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL 3.3 context; false (logged) when the program does not build.
  bool Initialize();
  // Clears (as the view says) and draws into the current viewport.
  void Draw(const SceneView& view);
  // Items drawn in the last Draw.
  int drawnItems() const { return drawnItems_; }

 private:
  struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLsizei vertexCount = 0;
    uint64_t lastUsed = 0;
    std::shared_ptr<const engine::TriangleMesh> source;
  };
  GpuMesh Upload(const std::vector<float>& vertices);
  void Release(GpuMesh& mesh);
  const GpuMesh* MeshFor(const SceneItem& item);
  void DrawItem(const SceneItem& item, const glm::mat4& viewProjection);

  GLuint program_ = 0;
  GLint uViewProjection_ = -1, uModel_ = -1, uColor_ = -1, uLightDir_ = -1, uLightColor_ = -1,
        uAmbient_ = -1;
  GpuMesh box_, cylinder_, quad_;
  std::unordered_map<const engine::TriangleMesh*, GpuMesh> meshes_;
  uint64_t frame_ = 0;
  int drawnItems_ = 0;
};

}  // namespace kolvex::app
