#include "app/desktop/scene_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <vector>

#include "app/desktop/mesh_shapes.h"
#include "engine/log.h"
#include "engine/physics/physics_types.h"
#include "engine/render/texture.h"

namespace kolvex::app {

namespace {

// Meshes the scene stopped drawing this many frames ago are freed.
constexpr uint64_t kMeshKeepFrames = 120;

// The surface program's looks (uLook).
enum LookCode { kLit = 0, kGhost = 1, kUnlit = 2, kShadow = 3, kStartLights = 4 };

const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aLamp;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uShadow;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out float vLamp;
// A transparent object's colour pass meets its depth pass exactly.
invariant gl_Position;
void main() {
  vec4 world = uShadow * (uModel * vec4(aPosition, 1.0));
  vWorld = world.xyz / world.w;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  vLamp = aLamp;
  gl_Position = uViewProjection * world;
}
)";

const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in float vLamp;
uniform int uLook;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform float uSmoothness;
uniform float uMetallic;
uniform sampler2D uBaseMap;
uniform sampler2D uDetail;
uniform float uDetailSize;
uniform float uDetailStrength;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uSky;
uniform vec3 uGround;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
uniform vec4 uGhostTint;
uniform float uFresnelPower;
uniform int uLampSlot;
uniform float uLampsRed;
uniform int uLampsGo;
uniform vec3 uLampOff;
uniform vec3 uLampRed;
uniform vec3 uLampGreen;
out vec4 fragColor;

vec3 Shine(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 diffuse, vec3 specular, float shininess) {
  float ndl = max(dot(n, l), 0.0);
  vec3 h = normalize(l + v);
  // Normalised Blinn-Phong, held below a few times the light so close lights do not burn in.
  float spec = pow(max(dot(n, h), 0.0), shininess) * min((shininess + 8.0) / 25.1327, 2.5);
  return (diffuse + specular * spec) * radiance * ndl;
}

void main() {
  if (uLook == 3) {
    fragColor = vec4(0.0, 0.0, 0.0, uBaseColor.a);
    return;
  }
  vec4 base = uBaseColor * texture(uBaseMap, vUv);
  if (uDetailStrength > 0.0) {
    float d = texture(uDetail, vWorld.xz / uDetailSize).r;
    base.rgb *= 1.0 + uDetailStrength * (d * 2.0 - 1.0);
  }
  vec3 emission = uEmission;
  if (uLampSlot != 0 && vLamp >= 0.0) {
    if (uLampsGo != 0) {
      emission = uLampGreen;
    } else if (vLamp < uLampsRed - 0.5) {
      emission = uLampRed;
    } else {
      emission = vec3(0.0);
    }
    base.rgb = emission == vec3(0.0) ? uLampOff : emission * 0.25;
  }
  if (uLook == 2) {
    fragColor = vec4(base.rgb + emission, base.a);
    return;
  }
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  // Two-sided: a face seen from behind is lit as seen.
  if (dot(n, v) < 0.0) n = -n;
  vec3 diffuse = base.rgb * (1.0 - uMetallic);
  vec3 specular = mix(vec3(0.04), base.rgb, uMetallic);
  float shininess = exp2(1.0 + 10.0 * uSmoothness);
  vec3 color = diffuse * uAmbient * mix(uGround, uSky, n.y * 0.5 + 0.5);
  color += Shine(n, v, -uLightDir, uLightColor * (1.0 - uAmbient), diffuse, specular, shininess);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = length(d);
    float falloff = clamp(1.0 - (dist * dist) / (uPointPos[i].w * uPointPos[i].w), 0.0, 1.0);
    if (falloff > 0.0) {
      color += Shine(n, v, d / max(dist, 1e-4), uPointColor[i] * falloff * falloff, diffuse, specular, shininess);
    }
  }
  // The sky and ground mirrored in glossy surfaces, stronger at grazing angles.
  vec3 r = reflect(-v, n);
  vec3 env = mix(uGround, uSky, smoothstep(-0.25, 0.35, r.y));
  float fresnel = pow(1.0 - max(dot(n, v), 0.0), 5.0);
  color += env * (specular + (1.0 - specular) * fresnel) * uSmoothness * uSmoothness * 0.8;
  float alpha = base.a;
  if (uLook == 1) {
    float rim = pow(1.0 - abs(dot(n, v)), uFresnelPower);
    color = mix(color, uGhostTint.rgb, uGhostTint.a) + uGhostTint.rgb * rim;
    alpha = clamp(base.a * (1.0 + rim), 0.0, 1.0);
  }
  fragColor = vec4(color + emission, alpha);
}
)";

const char* kFxVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kFxFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    engine::Log::Error("Scene shader does not compile: {}", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const char* vertex, const char* fragment) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    engine::Log::Error("Scene shader does not link: {}", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void Color3(GLint location, const engine::Color& c) { glUniform3f(location, c.r, c.g, c.b); }

int LookCodeOf(const SceneItem& item) {
  switch (item.look) {
    case ShaderLook::Ghost: return kGhost;
    case ShaderLook::Unlit: return kUnlit;
    case ShaderLook::StartLights: return kStartLights;
    default: return kLit;
  }
}

}  // namespace

SceneRenderer::~SceneRenderer() {
  Release(box_);
  Release(cylinder_);
  Release(quad_);
  for (auto& [key, mesh] : meshes_) Release(mesh);
  for (auto& [key, mesh] : models_) Release(mesh);
  for (auto& [key, mesh] : marks_) Release(mesh);
  if (fxVbo_) glDeleteBuffers(1, &fxVbo_);
  if (fxVao_) glDeleteVertexArrays(1, &fxVao_);
  if (white_) glDeleteTextures(1, &white_);
  if (lit_) glDeleteProgram(lit_);
  if (fx_) glDeleteProgram(fx_);
}

bool SceneRenderer::Initialize(GlTextures& textures) {
  textures_ = &textures;
  lit_ = Link(kLitVertex, kLitFragment);
  fx_ = Link(kFxVertex, kFxFragment);
  if (!lit_ || !fx_) return false;
  auto at = [&](const char* name) { return glGetUniformLocation(lit_, name); };
  u_.viewProjection = at("uViewProjection");
  u_.model = at("uModel");
  u_.normalMatrix = at("uNormalMatrix");
  u_.shadow = at("uShadow");
  u_.look = at("uLook");
  u_.baseColor = at("uBaseColor");
  u_.emission = at("uEmission");
  u_.smoothness = at("uSmoothness");
  u_.metallic = at("uMetallic");
  u_.baseMap = at("uBaseMap");
  u_.detail = at("uDetail");
  u_.detailSize = at("uDetailSize");
  u_.detailStrength = at("uDetailStrength");
  u_.eye = at("uEye");
  u_.lightDir = at("uLightDir");
  u_.lightColor = at("uLightColor");
  u_.ambient = at("uAmbient");
  u_.sky = at("uSky");
  u_.ground = at("uGround");
  u_.pointCount = at("uPointCount");
  u_.pointPos = at("uPointPos");
  u_.pointColor = at("uPointColor");
  u_.ghostTint = at("uGhostTint");
  u_.fresnelPower = at("uFresnelPower");
  u_.lampSlot = at("uLampSlot");
  u_.lampsRed = at("uLampsRed");
  u_.lampsGo = at("uLampsGo");
  u_.lampOff = at("uLampOff");
  u_.lampRed = at("uLampRed");
  u_.lampGreen = at("uLampGreen");
  fxViewProjection_ = glGetUniformLocation(fx_, "uViewProjection");
  fxTexture_ = glGetUniformLocation(fx_, "uTexture");

  box_ = Upload(UnitBoxVertices(), false);
  cylinder_ = Upload(UnitCylinderVertices(), false);
  quad_ = Upload(UnitQuadVertices(), false);

  glGenVertexArrays(1, &fxVao_);
  glGenBuffers(1, &fxVbo_);
  glBindVertexArray(fxVao_);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo_);
  const GLsizei stride = kFxVertexFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

SceneRenderer::GpuMesh SceneRenderer::Upload(const std::vector<float>& vertices, bool model) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  const int floats = model ? kModelVertexFloats : 6;
  const GLsizei stride = floats * static_cast<GLsizei>(sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  if (model) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8 * sizeof(float)));
  }
  glBindVertexArray(0);
  m.vertexCount = static_cast<GLsizei>(vertices.size() / static_cast<size_t>(floats));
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
    case SceneItem::Kind::Model: {
      if (!item.part) return nullptr;
      auto it = models_.find(item.part);
      if (it == models_.end()) it = models_.emplace(item.part, Upload(item.part->vertices, true)).first;
      return &it->second;
    }
    case SceneItem::Kind::Mesh: break;
  }
  if (!item.mesh) return nullptr;
  auto it = meshes_.find(item.mesh.get());
  if (it == meshes_.end()) {
    GpuMesh m = Upload(TriangleMeshVertices(*item.mesh), false);
    // Holding the mesh keeps its address from being reused by another while it is cached.
    m.source = item.mesh;
    it = meshes_.emplace(item.mesh.get(), m).first;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void SceneRenderer::BindTexture(int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
}

void SceneRenderer::SetItem(const SceneItem& item, bool shadow) {
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(item.model));
  // The cofactor matrix: the inverse transpose up to scale, and defined for a flat part (a quad
  // scaled to nothing along its normal) too.
  const glm::mat3 m(item.model);
  const glm::mat3 normal(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
  glUniformMatrix3fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
  if (shadow) return;
  glUniform1i(u_.look, LookCodeOf(item));
  glUniform4f(u_.baseColor, item.color.r, item.color.g, item.color.b, item.color.a);
  Color3(u_.emission, item.emission);
  glUniform1f(u_.smoothness, item.smoothness);
  glUniform1f(u_.metallic, item.metallic);
  BindTexture(0, item.baseMap ? textures_->Get(item.baseMap) : 0);
  glUniform4f(u_.ghostTint, item.ghostTint.r, item.ghostTint.g, item.ghostTint.b, item.ghostTint.a);
  glUniform1f(u_.fresnelPower, item.fresnelPower);
  glUniform1i(u_.lampSlot, item.lampSlot ? 1 : 0);
  glUniform1f(u_.lampsRed, static_cast<float>(item.lamps.red));
  glUniform1i(u_.lampsGo, item.lamps.go ? 1 : 0);
}

void SceneRenderer::DrawMesh(const GpuMesh& mesh) {
  if (mesh.vertexCount == 0) return;
  glBindVertexArray(mesh.vao);
  glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
  ++drawnItems_;
}

void SceneRenderer::DrawFx(const std::vector<float>& vertices, GLuint texture) {
  if (vertices.empty()) return;
  BindTexture(0, texture);
  glBindVertexArray(fxVao_);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / kFxVertexFloats));
  ++drawnItems_;
}

void SceneRenderer::Draw(const SceneView& view) {
  ++frame_;
  drawnItems_ = 0;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearStencil(0);
  if (view.clearColorBuffer) {
    glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  if (!lit_ || !fx_) return;
  const glm::mat4 viewProjection = view.projection * view.view;

  // ---- the surfaces
  glUseProgram(lit_);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  const glm::mat4 identity(1.0f);
  glUniformMatrix4fv(u_.shadow, 1, GL_FALSE, glm::value_ptr(identity));
  glUniform3f(u_.eye, view.eye.x, view.eye.y, view.eye.z);
  glUniform3f(u_.lightDir, view.lightDirection.x, view.lightDirection.y, view.lightDirection.z);
  Color3(u_.lightColor, view.lightColor);
  glUniform1f(u_.ambient, view.ambient);
  Color3(u_.sky, view.skyColor * 1.25f);
  Color3(u_.ground, view.groundColor * 1.25f);
  const int points = static_cast<int>(std::min<size_t>(view.pointLights.size(), kMaxPointLights));
  glUniform1i(u_.pointCount, points);
  for (int i = 0; i < points; ++i) {
    const PointLight& p = view.pointLights[static_cast<size_t>(i)];
    glUniform4f(u_.pointPos + i, p.position.x, p.position.y, p.position.z, p.range);
    Color3(u_.pointColor + i, p.color);
  }
  Color3(u_.lampOff, view.lampOff);
  Color3(u_.lampRed, view.lampRed);
  Color3(u_.lampGreen, view.lampGreen);
  glUniform1i(u_.baseMap, 0);
  glUniform1i(u_.detail, 1);
  glUniform1f(u_.detailSize, view.groundDetailSize);
  BindTexture(1, view.groundDetail ? textures_->Get(view.groundDetail) : 0);
  // Meshes without texture coordinates or lamps read these constant attributes.
  glVertexAttrib2f(2, 0, 0);
  glVertexAttrib1f(3, -1);

  for (const SceneItem& item : view.opaque) {
    const GpuMesh* mesh = MeshFor(item);
    if (!mesh) continue;
    glUniform1f(u_.detailStrength, item.groundDetail && view.groundDetail ? view.groundDetailStrength : 0.0f);
    SetItem(item, false);
    DrawMesh(*mesh);
  }
  glUniform1f(u_.detailStrength, 0);

  // ---- skid marks, lying on the ground
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  if (!view.marks.empty()) {
    glUseProgram(fx_);
    glUniformMatrix4fv(fxViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(fxTexture_, 0);
    BindTexture(0, 0);
    for (const SceneView::Marks& m : view.marks) {
      GpuMesh& strip = marks_[m.key];
      if (!strip.vao || strip.version != m.changeCount + 1) {
        Release(strip);
        glGenVertexArrays(1, &strip.vao);
        glGenBuffers(1, &strip.vbo);
        glBindVertexArray(strip.vao);
        glBindBuffer(GL_ARRAY_BUFFER, strip.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices->size() * sizeof(float)), m.vertices->data(),
                     GL_DYNAMIC_DRAW);
        const GLsizei stride = kFxVertexFloats * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
        strip.vertexCount = static_cast<GLsizei>(m.vertices->size() / kFxVertexFloats);
        strip.version = m.changeCount + 1;
        ++markUploads_;
      }
      strip.lastUsed = frame_;
      DrawMesh(strip);
    }
    glUseProgram(lit_);
  }

  // ---- flat shadows, each pixel darkened once
  if (view.shadowStrength > 0 && !view.shadowPlanes.empty()) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glUniform1i(u_.look, kShadow);
    glUniform4f(u_.baseColor, 0, 0, 0, view.shadowStrength);
    for (const SceneItem& item : view.opaque) {
      if (item.shadowPlane < 0 || item.shadowPlane >= static_cast<int>(view.shadowPlanes.size())) continue;
      const GpuMesh* mesh = MeshFor(item);
      if (!mesh) continue;
      glUniformMatrix4fv(u_.shadow, 1, GL_FALSE,
                         glm::value_ptr(view.shadowPlanes[static_cast<size_t>(item.shadowPlane)]));
      SetItem(item, true);
      DrawMesh(*mesh);
    }
    glUniformMatrix4fv(u_.shadow, 1, GL_FALSE, glm::value_ptr(identity));
    glDisable(GL_STENCIL_TEST);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);

  // ---- transparent objects: each into the depth buffer alone first, then blended where it
  // is nearest (its outer surface only)
  for (size_t i = 0; i < view.transparent.size();) {
    size_t end = i + 1;
    const uint64_t group = view.transparent[i].group;
    while (group != 0 && end < view.transparent.size() && view.transparent[end].group == group) ++end;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    for (size_t k = i; k < end; ++k) {
      const SceneItem& item = view.transparent[k];
      if (const GpuMesh* mesh = MeshFor(item)) {
        SetItem(item, false);
        DrawMesh(*mesh);
        --drawnItems_;
      }
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    for (size_t k = i; k < end; ++k) {
      const SceneItem& item = view.transparent[k];
      if (const GpuMesh* mesh = MeshFor(item)) {
        SetItem(item, false);
        DrawMesh(*mesh);
      }
    }
    glDepthFunc(GL_LEQUAL);
    i = end;
  }

  // ---- particles and sprites
  glUseProgram(fx_);
  glUniformMatrix4fv(fxViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform1i(fxTexture_, 0);
  glDepthMask(GL_FALSE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawFx(view.particles.vertices, view.particles.texture ? textures_->Get(view.particles.texture) : 0);
  for (const FxBatch& batch : view.sprites) {
    if (batch.additive) continue;
    DrawFx(batch.vertices, batch.texture ? textures_->Get(batch.texture) : 0);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (const FxBatch& batch : view.sprites) {
    if (!batch.additive) continue;
    DrawFx(batch.vertices, batch.texture ? textures_->Get(batch.texture) : 0);
  }

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);

  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > kMeshKeepFrames) {
      Release(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = marks_.begin(); it != marks_.end();) {
    if (frame_ - it->second.lastUsed > kMeshKeepFrames) {
      Release(it->second);
      it = marks_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kolvex::app
