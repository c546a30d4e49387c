#include "app/desktop/scene_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <vector>

#include "app/desktop/mesh_shapes.h"
#include "engine/log.h"
#include "engine/physics/physics_types.h"

namespace kolvex::app {

namespace {

// Meshes the scene stopped drawing this many frames ago are freed.
constexpr uint64_t kMeshKeepFrames = 120;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform mat4 uModel;
out vec3 vNormal;
void main() {
  vNormal = transpose(inverse(mat3(uModel))) * aNormal;
  gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  // Two-sided: a face lit from behind is lit as seen.
  float lambert = abs(dot(n, -uLightDir));
  vec3 shade = uColor.rgb * (uAmbient + (1.0 - uAmbient) * lambert * uLightColor);
  fragColor = vec4(shade, uColor.a);
}
)";

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    engine::Log::Error("Scene shader does not compile: {}", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

SceneRenderer::~SceneRenderer() {
  Release(box_);
  Release(cylinder_);
  Release(quad_);
  for (auto& [key, mesh] : meshes_) Release(mesh);
  if (program_) glDeleteProgram(program_);
}

bool SceneRenderer::Initialize() {
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    engine::Log::Error("Scene shader does not link: {}", log);
    glDeleteProgram(program_);
    program_ = 0;
    return false;
  }
  uViewProjection_ = glGetUniformLocation(program_, "uViewProjection");
  uModel_ = glGetUniformLocation(program_, "uModel");
  uColor_ = glGetUniformLocation(program_, "uColor");
  uLightDir_ = glGetUniformLocation(program_, "uLightDir");
  uLightColor_ = glGetUniformLocation(program_, "uLightColor");
  uAmbient_ = glGetUniformLocation(program_, "uAmbient");
  box_ = Upload(UnitBoxVertices());
  cylinder_ = Upload(UnitCylinderVertices());
  quad_ = Upload(UnitQuadVertices());
  return true;
}

SceneRenderer::GpuMesh SceneRenderer::Upload(const std::vector<float>& vertices) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  m.vertexCount = static_cast<GLsizei>(vertices.size() / 6);
  return m;
}

void SceneRenderer::Release(GpuMesh& mesh) {
  if (mesh.vbo) glDeleteBuffers(1, &mesh.vbo);
  if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
  mesh = GpuMesh{};
}

const SceneRenderer::GpuMesh* SceneRenderer::MeshFor(const SceneItem& item) {
  switch (item.kind) {
    case SceneItem::Kind::Box: return &box_;
    case SceneItem::Kind::Cylinder: return &cylinder_;
    case SceneItem::Kind::Quad: return &quad_;
    case SceneItem::Kind::Mesh: break;
  }
  if (!item.mesh) return nullptr;
  auto it = meshes_.find(item.mesh.get());
  if (it == meshes_.end()) {
    GpuMesh m = Upload(TriangleMeshVertices(*item.mesh));
    // Holding the mesh keeps its address from being reused by another while it is cached.
    m.source = item.mesh;
    it = meshes_.emplace(item.mesh.get(), m).first;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void SceneRenderer::DrawItem(const SceneItem& item, const glm::mat4& /*viewProjection*/) {
  const GpuMesh* mesh = MeshFor(item);
  if (!mesh || mesh->vertexCount == 0) return;
  glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(item.model));
  glUniform4f(uColor_, item.color.r, item.color.g, item.color.b, item.color.a);
  glBindVertexArray(mesh->vao);
  glDrawArrays(GL_TRIANGLES, 0, mesh->vertexCount);
  ++drawnItems_;
}

void SceneRenderer::Draw(const SceneView& view) {
  ++frame_;
  drawnItems_ = 0;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  if (view.clearColorBuffer) {
    glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (!program_) return;
  glUseProgram(program_);
  const glm::mat4 viewProjection = view.projection * view.view;
  glUniformMatrix4fv(uViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3f(uLightDir_, view.lightDirection.x, view.lightDirection.y, view.lightDirection.z);
  glUniform3f(uLightColor_, view.lightColor.r, view.lightColor.g, view.lightColor.b);
  glUniform1f(uAmbient_, view.ambient);

  glDisable(GL_BLEND);
  for (const SceneItem& item : view.opaque) DrawItem(item, viewProjection);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const SceneItem& item : view.transparent) DrawItem(item, viewProjection);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);

  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > kMeshKeepFrames) {
      Release(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kolvex::app
