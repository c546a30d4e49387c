/*
 * Draws a prepared SceneView into the bound framebuffer, in passes whose order matters: opaque
 * meshes, ground, skid marks, flat shadows, transparent objects, then particles and sprites.
 * Initialize has to succeed first, as it makes the programs, the unit shapes and the effects
 * buffer. Each pass starts from the depth, blend and stencil state the one before it left.
 * Geometry is uploaded when first met and cached; runtime meshes and skid marks are freed again
 * after a time without use. Object values go to whichever program Use chose last.
 */
#include "app/desktop/scene_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "app/desktop/gl_program.h"
#include "app/desktop/mesh_shapes.h"
#include "engine/log.h"
#include "engine/physics/physics_types.h"
#include "engine/render/texture.h"

namespace kolvex::app {

namespace {

// Meshes the scene stopped drawing this many frames ago are freed.
constexpr uint64_t kMeshKeepFrames = 120;

// The surface program's looks (uLook).
enum LookCode { kLit = 0, kGhost = 1, kUnlit = 2, kStartLights = 4 };

// One source makes three programs, by the switches Build puts in. The attribute locations are
// those Upload sets up. The normal matrix may change a normal's length, so the lighting normalises
// before use.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aLamp;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
#ifdef VERTEX_LIT
// The matte ground without point lights: its light worked out at the corners (its faces are
// flat, so this is what each pixel would get), its detail picture's place.
uniform vec4 uBaseColor;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uSky;
uniform vec3 uGround;
uniform float uDetailSize;
out vec3 vLit;
out vec2 vDetailUv;
#else
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out float vLamp;
#endif
// A transparent object's colour pass meets its depth pass exactly.
invariant gl_Position;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 position = world.xyz;
  vec3 normal = uNormalMatrix * aNormal;
#ifdef VERTEX_LIT
  vec3 gn = normalize(normal);
  if (dot(gn, uEye - position) < 0.0) gn = -gn;
  vLit = uBaseColor.rgb * (uAmbient * mix(uGround, uSky, gn.y * 0.5 + 0.5) +
                           uLightColor * (1.0 - uAmbient) * max(dot(gn, -uLightDir), 0.0));
  vDetailUv = position.xz / uDetailSize;
#else
  vWorld = position;
  vNormal = normal;
  vUv = aUv;
  vLamp = aLamp;
#endif
  gl_Position = uViewProjection * world;
}
)";

// VERTEX_LIT is tested before GROUND because the flat ground program defines both. The detail
// picture's 0..1 is centred on zero, so a strength of 0.2 scales the colour by 0.8 to 1.2. With
// uLampsRed at 3, lamps 0, 1 and 2 lie below 2.5 and burn red while lamp 3 is dark. A point light
// at half its range has a falloff of 0.75, squared to about 0.56. The uLook values are LookCode's;
// start lights have no branch by that code, since uLampSlot switches their lamps.
const char* kLitFragment = R"(#version 330 core
#ifdef VERTEX_LIT
in vec3 vLit;
in vec2 vDetailUv;
#else
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in float vLamp;
#endif
uniform int uLook;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform float uSmoothness;
uniform float uMetallic;
uniform sampler2D uBaseMap;
uniform int uHasBaseMap;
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
#ifdef VERTEX_LIT
  vec3 lit = vLit;
  if (uDetailStrength > 0.0) lit *= 1.0 + uDetailStrength * (texture(uDetail, vDetailUv).r * 2.0 - 1.0);
  fragColor = vec4(lit, uBaseColor.a);
#else
#ifdef GROUND
  // Matte ground: its colour with the detail picture, lit by the sun and the sky.
  vec3 albedo = uBaseColor.rgb;
  if (uDetailStrength > 0.0) {
    float d = texture(uDetail, vWorld.xz / uDetailSize).r;
    albedo *= 1.0 + uDetailStrength * (d * 2.0 - 1.0);
  }
  vec3 gn = normalize(vNormal);
  if (dot(gn, uEye - vWorld) < 0.0) gn = -gn;
  vec3 lit = albedo * (uAmbient * mix(uGround, uSky, gn.y * 0.5 + 0.5) +
                       uLightColor * (1.0 - uAmbient) * max(dot(gn, -uLightDir), 0.0));
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float falloff = clamp(1.0 - dot(d, d) / (uPointPos[i].w * uPointPos[i].w), 0.0, 1.0);
    lit += albedo * uPointColor[i] * (falloff * falloff * max(dot(gn, normalize(d)), 0.0));
  }
  fragColor = vec4(lit, uBaseColor.a);
  return;
#endif
  // Most surfaces have no picture: no sample for them.
  vec4 base = uHasBaseMap != 0 ? uBaseColor * texture(uBaseMap, vUv) : uBaseColor;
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
  float grazing = 1.0 - max(dot(n, v), 0.0);
  float fresnel = grazing * grazing * grazing * grazing * grazing;
  color += env * (specular + (1.0 - specular) * fresnel) * uSmoothness * uSmoothness * 0.8;
  float alpha = base.a;
  if (uLook == 1) {
    float rim = pow(1.0 - abs(dot(n, v)), uFresnelPower);
    color = mix(color, uGhostTint.rgb, uGhostTint.a) + uGhostTint.rgb * rim;
    alpha = clamp(base.a * (1.0 + rim), 0.0, 1.0);
  }
  fragColor = vec4(color + emission, alpha);
#endif
}
)";

// A flat shadow: the mesh squashed onto its ground plane by uShadow, in one colour. Nothing is
// carried to the pixels, which keeps each of the many small triangles cheap to set up.
const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat4 uShadow;
void main() {
  gl_Position = uViewProjection * (uShadow * (uModel * vec4(aPosition, 1.0)));
}
)";

// The colour's alpha is the shadow's strength: Draw passes black, and blending takes that share
// off what lies below.
const char* kShadowFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  fragColor = uColor;
}
)";

// A transparent object's depth pass: its place alone, worked out with the surface program's
// very expression (both invariant), so its colour pass meets it exactly; nothing carried to
// the pixels.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
uniform mat4 uModel;
invariant gl_Position;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
}
)";

// No output is needed: the depth value is written by the pipeline itself, and the colour mask is
// off in this pass.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The vertices are already in world space, so there is no model matrix. The three attributes
// follow the nine floats of an effect vertex.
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

// With the white picture bound the vertex colour comes through unchanged, which is how skid marks
// are drawn.
const char* kFxFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

GLuint Link(const char* vertex, const std::string& fragment) {
  return LinkProgram(vertex, fragment.c_str(), "Scene");
}

// For vec3 uniforms; the colour's alpha is dropped.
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

// The GL context that made these names must still be current. The tests for zero skip what was
// never made, as after an Initialize that stopped half-way.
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
  if (lit_.id) glDeleteProgram(lit_.id);
  if (ground_.id) glDeleteProgram(ground_.id);
  if (groundFlat_.id) glDeleteProgram(groundFlat_.id);
  if (fx_) glDeleteProgram(fx_);
  if (shadow_.id) glDeleteProgram(shadow_.id);
  if (depth_.id) glDeleteProgram(depth_.id);
}

// Links one variant and looks up its uniforms. A name the variant does not use gives -1, and GL
// ignores a value set at -1. When linking fails the id is zero and the locations are left as they
// were.
bool SceneRenderer::Build(Program& p, bool ground, bool vertexLit) {
  std::string vertex = kLitVertex, fragment = kLitFragment;
  // The variant's switches go after the version line.
  const std::string defines = std::string(ground ? "#define GROUND\n" : "") + (vertexLit ? "#define VERTEX_LIT\n" : "");
  // GLSL wants #version ahead of everything else, so the switches go in behind the first line
  // break. Both stages get the same ones, or the values passed from vertex to fragment would not
  // match.
  vertex.insert(vertex.find('\n') + 1, defines);
  fragment.insert(fragment.find('\n') + 1, defines);
  p.id = Link(vertex.c_str(), fragment);
  if (!p.id) return false;
  auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.viewProjection = at("uViewProjection");
  p.model = at("uModel");
  p.normalMatrix = at("uNormalMatrix");
  p.look = at("uLook");
  p.baseColor = at("uBaseColor");
  p.emission = at("uEmission");
  p.smoothness = at("uSmoothness");
  p.metallic = at("uMetallic");
  p.baseMap = at("uBaseMap");
  p.hasBaseMap = at("uHasBaseMap");
  p.detail = at("uDetail");
  p.detailSize = at("uDetailSize");
  p.detailStrength = at("uDetailStrength");
  p.eye = at("uEye");
  p.lightDir = at("uLightDir");
  p.lightColor = at("uLightColor");
  p.ambient = at("uAmbient");
  p.sky = at("uSky");
  p.ground = at("uGround");
  p.pointCount = at("uPointCount");
  p.pointPos = at("uPointPos");
  p.pointColor = at("uPointColor");
  p.ghostTint = at("uGhostTint");
  p.fresnelPower = at("uFresnelPower");
  p.lampSlot = at("uLampSlot");
  p.lampsRed = at("uLampsRed");
  p.lampsGo = at("uLampsGo");
  p.lampOff = at("uLampOff");
  p.lampRed = at("uLampRed");
  p.lampGreen = at("uLampGreen");
  return true;
}

// SetItem writes through `current_`. The effects, shadow and depth programs are bound without it,
// so Use must come again before the next SetItem. The program is held by address, not copied.
void SceneRenderer::Use(const Program& p) {
  glUseProgram(p.id);
  current_ = &p;
}

// Uniforms belong to their program and last from draw to draw, so what holds for the whole view is
// set once in each surface program and SetItem adds only the object's own values. The program is
// left in use.
void SceneRenderer::SetFrame(const Program& p, const SceneView& view, const glm::mat4& viewProjection) {
  Use(p);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3f(p.eye, view.eye.x, view.eye.y, view.eye.z);
  glUniform3f(p.lightDir, view.lightDirection.x, view.lightDirection.y, view.lightDirection.z);
  Color3(p.lightColor, view.lightColor);
  glUniform1f(p.ambient, view.ambient);
  Color3(p.sky, view.skyColor * 1.25f);
  Color3(p.ground, view.groundColor * 1.25f);
  // Lights past the limit are left out, so their order in the view decides which ones count. The
  // limit must not exceed the four places of the shader's arrays.
  const int points = static_cast<int>(std::min<size_t>(view.pointLights.size(), kMaxPointLights));
  glUniform1i(p.pointCount, points);
  for (int i = 0; i < points; ++i) {
    const PointLight& l = view.pointLights[static_cast<size_t>(i)];
    glUniform4f(p.pointPos + i, l.position.x, l.position.y, l.position.z, l.range);
    Color3(p.pointColor + i, l.color);
  }
  Color3(p.lampOff, view.lampOff);
  Color3(p.lampRed, view.lampRed);
  Color3(p.lampGreen, view.lampGreen);
  // A sampler holds a texture unit's number, not a texture's name: the object's picture is on unit
  // 0, the ground detail on unit 1.
  glUniform1i(p.baseMap, 0);
  glUniform1i(p.detail, 1);
  glUniform1f(p.detailSize, view.groundDetailSize);
  // Off until told otherwise: Draw raises it for the two ground programs after this call, and only
  // when the view has a detail picture.
  glUniform1f(p.detailStrength, 0);
}

// Serves the shadow and the depth program. The depth shaders have no uShadow or uColor, so those
// two locations are -1 there, and Draw sets them for shadows alone.
bool SceneRenderer::PlaceProgram::Link(const char* vertex, const char* fragment, const char* what) {
  id = LinkProgram(vertex, fragment, what);
  if (!id) return false;
  viewProjection = glGetUniformLocation(id, "uViewProjection");
  model = glGetUniformLocation(id, "uModel");
  plane = glGetUniformLocation(id, "uShadow");
  color = glGetUniformLocation(id, "uColor");
  return true;
}

// Needs a current GL context. `textures` is kept by address and must outlive the drawing. The
// programs come first, so a false return leaves the shapes, the effects buffer and the white
// picture unmade.
bool SceneRenderer::Initialize(GlTextures& textures) {
  textures_ = &textures;
  fx_ = Link(kFxVertex, kFxFragment);
  if (!Build(lit_, false, false) || !Build(ground_, true, false) || !Build(groundFlat_, true, true) || !fx_) return false;
  fxViewProjection_ = glGetUniformLocation(fx_, "uViewProjection");
  fxTexture_ = glGetUniformLocation(fx_, "uTexture");
  if (!shadow_.Link(kShadowVertex, kShadowFragment, "Scene shadow") ||
      !depth_.Link(kDepthVertex, kDepthFragment, "Scene depth")) {
    return false;
  }

  // The unit shapes have six floats a vertex, position and normal, and stay until the destructor;
  // an item's model matrix gives them their size and place.
  box_ = Upload(UnitBoxVertices(), false);
  cylinder_ = Upload(UnitCylinderVertices(), false);
  quad_ = Upload(UnitQuadVertices(), false);

  // The vertex array records the layout together with this buffer. DrawFx refills the same buffer,
  // so the attributes need no setting up again.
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

  // One white pixel is bound wherever there is no picture: multiplied in, it changes nothing. The
  // nearest filters are needed because the default one wants mipmaps, and a texture without them
  // would count as incomplete.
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

// `model` picks the layout: nine floats with texture coordinate and lamp, or six without. With no
// `indices` the vertices are drawn in their order, three a triangle.
SceneRenderer::GpuMesh SceneRenderer::Upload(const std::vector<float>& vertices, bool model,
                                             const std::vector<uint32_t>* indices) {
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
  m.vertexCount = static_cast<GLsizei>(vertices.size() / static_cast<size_t>(floats));
  if (indices) {
    glGenBuffers(1, &m.ebo);
    // The element buffer's binding is part of the vertex array, so it is made while that array is
    // bound and must not be undone before the array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices->size() * sizeof(uint32_t)), indices->data(),
                 GL_STATIC_DRAW);
    // From here on the count is that of the indices, which is what glDrawElements takes.
    m.vertexCount = static_cast<GLsizei>(indices->size());
  }
  glBindVertexArray(0);
  return m;
}

// Resetting the struct zeroes the names, so a second call does nothing, and lets go of the source
// mesh it may hold.
void SceneRenderer::Release(GpuMesh& mesh) {
  if (mesh.vbo) glDeleteBuffers(1, &mesh.vbo);
  if (mesh.ebo) glDeleteBuffers(1, &mesh.ebo);
  if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
  mesh = GpuMesh{};
}

// Gives the GPU copy of an item's shape, uploading it when first met. Null comes back for a model
// item without a part or a mesh item without a mesh, and callers skip those.
const SceneRenderer::GpuMesh* SceneRenderer::MeshFor(const SceneItem& item) {
  switch (item.kind) {
    case SceneItem::Kind::Box: return &box_;
    case SceneItem::Kind::Cylinder: return &cylinder_;
    case SceneItem::Kind::Quad: return &quad_;
    case SceneItem::Kind::Model: {
      if (!item.part) return nullptr;
      // Parts are known by their address and stay cached until the destructor, without being
      // looked at again. A part drawn here must therefore keep its address and its content for as
      // long as the renderer lives.
      auto it = models_.find(item.part);
      if (it == models_.end()) it = models_.emplace(item.part, Upload(item.part->vertices, true, &item.part->indices)).first;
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
  // The clean-up at the end of Draw goes by this stamp. Unit shapes and model parts carry none, as
  // they are not aged.
  it->second.lastUsed = frame_;
  return &it->second;
}

// Texture 0 stands for the white picture, so a sampler always has something to read. The unit is
// left active.
void SceneRenderer::BindTexture(int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
}

// Writes to the program in `current_`, which has to be one of the three surface programs, chosen
// by Use or SetFrame.
void SceneRenderer::SetItem(const SceneItem& item) {
  const Program& u = *current_;
  glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
  // The cofactor matrix: the inverse transpose up to scale, and defined for a flat part (a quad
  // scaled to nothing along its normal) too.
  const glm::mat3 m(item.model);
  // A scale of (2,1,1) gives the diagonal (1,2,2), which is twice the inverse transpose's
  // (0.5,1,1); the shader normalises, so the factor drops out. Nothing is divided, so a scale of
  // zero does no harm.
  const glm::mat3 normal(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
  glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
  glUniform1i(u.look, LookCodeOf(item));
  glUniform4f(u.baseColor, item.color.r, item.color.g, item.color.b, item.color.a);
  // The ground shaders read none of the values below: no emission, gloss, picture, ghost tint or
  // lamps.
  if (&u == &ground_ || &u == &groundFlat_) return;
  Color3(u.emission, item.emission);
  glUniform1f(u.smoothness, item.smoothness);
  glUniform1f(u.metallic, item.metallic);
  // Zero, from an item without a picture or from the lookup, turns sampling off in the shader, so
  // unit 0 may keep whatever was bound before.
  const GLuint map = item.baseMap ? textures_->Get(item.baseMap) : 0;
  glUniform1i(u.hasBaseMap, map != 0 ? 1 : 0);
  if (map) BindTexture(0, map);
  glUniform4f(u.ghostTint, item.ghostTint.r, item.ghostTint.g, item.ghostTint.b, item.ghostTint.a);
  glUniform1f(u.fresnelPower, item.fresnelPower);
  glUniform1i(u.lampSlot, item.lampSlot ? 1 : 0);
  glUniform1f(u.lampsRed, static_cast<float>(item.lamps.red));
  glUniform1i(u.lampsGo, item.lamps.go ? 1 : 0);
}

// The program and its uniforms must be set already. The null pointer in the indexed draw is an
// offset of 0 into the element buffer that the vertex array brings along.
void SceneRenderer::DrawMesh(const GpuMesh& mesh) {
  if (mesh.vertexCount == 0) return;
  glBindVertexArray(mesh.vao);
  if (mesh.ebo) {
    glDrawElements(GL_TRIANGLES, mesh.vertexCount, GL_UNSIGNED_INT, nullptr);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
  }
  ++drawnItems_;
}

// The program and the blending are the caller's. The buffer gets new storage on each call, so a
// batch sent earlier in the frame is not overwritten while the GPU may still read it.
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

// Alpha has factors of its own so that the target's coverage builds up: 0.5 laid over 0.5 gives
// 0.5 + 0.5 * 0.5 = 0.75, where the colour's factors would leave it at 0.5.
void SceneRenderer::BlendOver() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

// The source, scaled by its alpha, is added and nothing is taken away from what is there. The
// target's alpha stays as it was.
void SceneRenderer::BlendAdd() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); }

// For what lies in a surface: depth is tested but not written, and the negative offset draws it
// towards the viewer so that it wins over ground at the same depth. The caller has to switch the
// offset off again.
void SceneRenderer::BeginDecals() {
  glEnable(GL_BLEND);
  BlendOver();
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
}

// Leaves `current_` alone, so Use has to follow before objects are drawn with SetItem again.
void SceneRenderer::UseFx(const glm::mat4& viewProjection) {
  glUseProgram(fx_);
  glUniformMatrix4fv(fxViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform1i(fxTexture_, 0);
}

// Colour writing stays off until BeginNearestColour, so the two belong together. The depth test
// must be GL_LEQUAL on entry for nearer surfaces to replace farther ones.
void SceneRenderer::BeginDepthOnly(const glm::mat4& viewProjection) {
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_TRUE);
  glUseProgram(depth_.id);
  glUniformMatrix4fv(depth_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
}

// Only fragments at exactly the depth laid down before pass, so inner and far sides are not
// blended in. This rests on both vertex shaders working out the position alike. The caller puts
// GL_LEQUAL back.
void SceneRenderer::BeginNearestColour() {
  Use(lit_);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_EQUAL);
}

void SceneRenderer::WarmUp(const SceneView& view, const glm::mat4& viewProjection) {
  // Software GL makes a program's code for each drawing state (blending, depth, offsets, the kind
  // of each picture sampled, the target's pixels) when a draw first uses it: 3-8 ms. The passes
  // that a race meets only later (its first skid mark, see-through object, smoke and flame) meet
  // theirs here, in the first frame drawn into a target, with a triangle of no area that covers
  // no pixel, in the states those passes set.
  const std::vector<float> nothing(3 * kFxVertexFloats, 0.0f);
  glBindVertexArray(fxVao_);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(nothing.size() * sizeof(float)), nothing.data(), GL_STREAM_DRAW);
  // Both kinds of picture the effects may sample: the plain white one and, when the view has it,
  // the particles' own.
  std::vector<GLuint> pictures{white_};
  if (view.particles.texture) pictures.push_back(textures_->Get(view.particles.texture));
  auto drawEach = [&] {
    for (const GLuint picture : pictures) {
      BindTexture(0, picture);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
  };
  // The same helpers set the state here and in Draw, so a change to one of them is warmed up as
  // well. The order follows Draw's passes.
  BeginDecals();  // skid marks
  UseFx(viewProjection);
  drawEach();
  glDisable(GL_POLYGON_OFFSET_FILL);
  drawEach();  // particles and sprites, laid over
  BlendAdd();
  drawEach();  // and added
  // Draw reaches its transparent objects with this blending, so the warm-up has to as well; the
  // additive one would be another state.
  BlendOver();
  BeginDepthOnly(viewProjection);  // a see-through object
  glDrawArrays(GL_TRIANGLES, 0, 3);
  BeginNearestColour();
  BindTexture(0, 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Back to the state the passes after the ground start from.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Framebuffer and viewport are the caller's to bind. `kind` decides only whether the warm-up may
// run.
void SceneRenderer::Draw(const SceneView& view, Target kind) {
  ++frame_;
  drawnItems_ = 0;
  // Set before clearing, because glClear obeys the scissor box and the write masks, and other
  // drawing may have changed them since the last frame.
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
  // Without a colour clear the view is laid over what the target already shows, but depth and
  // stencil start afresh either way.
  if (view.clearColorBuffer) {
    glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, view.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  if (!lit_.id || !ground_.id || !groundFlat_.id || !fx_) return;
  const glm::mat4 viewProjection = view.projection * view.view;

  // ---- the surfaces: the meshes near to far, then the ground behind them
  for (const Program* ground : {&ground_, &groundFlat_}) {
    SetFrame(*ground, view, viewProjection);
    if (view.groundDetail) glUniform1f(ground->detailStrength, view.groundDetailStrength);
  }
  // Last of the three, which leaves it in use for the opaque meshes below.
  SetFrame(lit_, view, viewProjection);
  BindTexture(1, view.groundDetail ? textures_->Get(view.groundDetail) : 0);
  // Meshes without texture coordinates or lamps read these constant attributes.
  glVertexAttrib2f(2, 0, 0);
  // These constants belong to the context and not to a vertex array, so once a frame is enough.
  // The -1 matters: 0 would make a plain shape count as the first lamp.
  glVertexAttrib1f(3, -1);
  order_.clear();
  for (size_t i = 0; i < view.opaque.size(); ++i) {
    if (!view.opaque[i].groundDetail) order_.push_back(i);
  }
  // Near to far lets the depth test reject hidden pixels before they are shaded. Indices are
  // sorted, as the view is const, and equal depths keep the view's order.
  std::stable_sort(order_.begin(), order_.end(),
                   [&](size_t a, size_t b) { return view.opaque[a].depth < view.opaque[b].depth; });
  for (size_t i : order_) {
    const SceneItem& item = view.opaque[i];
    if (const GpuMesh* mesh = MeshFor(item)) {
      SetItem(item);
      DrawMesh(*mesh);
    }
  }
  // Boxes are closed and wound outward (seen clockwise once the view's z flip mirrors them):
  // their far sides need no shading. The surfaces no point light reaches first, lit at their
  // corners; then those lit per pixel.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  // Each program is bound once instead of changing from item to item. The first round's program
  // works out no point lights at all.
  for (const bool pointLit : {false, true}) {
    Use(pointLit ? ground_ : groundFlat_);
    for (const SceneItem& item : view.opaque) {
      if (!item.groundDetail || item.pointLit != pointLit) continue;
      if (const GpuMesh* mesh = MeshFor(item)) {
        // Other shapes keep both sides, since they may be open; the shader turns the normal
        // towards the eye.
        if (item.kind == SceneItem::Kind::Box) {
          glEnable(GL_CULL_FACE);
        } else {
          glDisable(GL_CULL_FACE);
        }
        SetItem(item);
        DrawMesh(*mesh);
      }
    }
  }
  glDisable(GL_CULL_FACE);
  // The ground loop left a ground program in `current_`.
  Use(lit_);
  // Once for each kind of target (its code depends on the target's pixel format and samples):
  // by framebuffer, and again only where one was made anew. Not for a snapshot: it is drawn once,
  // and the states it never meets would only cost it their code.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  if (kind == Target::Frame &&
      std::find(warmedTargets_.begin(), warmedTargets_.end(), static_cast<GLuint>(target)) == warmedTargets_.end()) {
    warmedTargets_.push_back(static_cast<GLuint>(target));
    WarmUp(view, viewProjection);
  }

  // ---- skid marks, lying on the ground
  BeginDecals();
  // The decal state above is set even when there are no marks, because the shadows further down
  // draw with it too.
  if (!view.marks.empty()) {
    UseFx(viewProjection);
    BindTexture(0, 0);
    for (const SceneView::Marks& m : view.marks) {
      GpuMesh& strip = marks_[m.key];
      // The stored version is the change count plus one, which keeps 0 out of use for an uploaded
      // strip. A strip whose count has not moved is drawn from its old buffer.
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
    Use(lit_);
  }

  // ---- flat shadows, each pixel darkened once
  if (view.shadowStrength > 0 && !view.shadowPlanes.empty()) {
    // The stencil starts at 0; the first shadow at a pixel passes and raises it to 1, and later
    // ones fail the test. Two overlapping shadows of strength 0.4 so leave 0.6 of the ground's
    // light, not 0.36.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glUseProgram(shadow_.id);
    glUniformMatrix4fv(shadow_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform4f(shadow_.color, 0, 0, 0, view.shadowStrength);
    for (const SceneItem& item : view.opaque) {
      // A negative plane means that the item casts no shadow; a number past the list is passed
      // over as well.
      if (item.shadowPlane < 0 || item.shadowPlane >= static_cast<int>(view.shadowPlanes.size())) continue;
      const GpuMesh* mesh = MeshFor(item);
      if (!mesh) continue;
      glUniformMatrix4fv(shadow_.plane, 1, GL_FALSE,
                         glm::value_ptr(view.shadowPlanes[static_cast<size_t>(item.shadowPlane)]));
      glUniformMatrix4fv(shadow_.model, 1, GL_FALSE, glm::value_ptr(item.model));
      DrawMesh(*mesh);
    }
    Use(lit_);
    glDisable(GL_STENCIL_TEST);
  }
  // Marks and shadows shared the offset and it ends here. Blending stays on for the transparent
  // objects.
  glDisable(GL_POLYGON_OFFSET_FILL);

  // ---- transparent objects: each into the depth buffer alone first, then blended where it
  // is nearest (its outer surface only)
  for (size_t i = 0; i < view.transparent.size();) {
    // Neighbours with the same group other than 0 are treated as one object, so its parts do not
    // show through each other. Groups 7 7 0 0 7 make runs of two, one, one and one: a group has to
    // stand together in the list to be joined.
    size_t end = i + 1;
    const uint64_t group = view.transparent[i].group;
    while (group != 0 && end < view.transparent.size() && view.transparent[end].group == group) ++end;
    // The whole run's depth goes down before its first colour, or a farther part could be blended
    // before a nearer one covers it.
    BeginDepthOnly(viewProjection);
    for (size_t k = i; k < end; ++k) {
      const SceneItem& item = view.transparent[k];
      if (const GpuMesh* mesh = MeshFor(item)) {
        glUniformMatrix4fv(depth_.model, 1, GL_FALSE, glm::value_ptr(item.model));
        DrawMesh(*mesh);
        --drawnItems_;  // counted once, in its colour pass
      }
    }
    BeginNearestColour();
    for (size_t k = i; k < end; ++k) {
      const SceneItem& item = view.transparent[k];
      if (const GpuMesh* mesh = MeshFor(item)) {
        SetItem(item);
        DrawMesh(*mesh);
      }
    }
    // Under GL_EQUAL the next object's depth pass could lay down no new depth, and the effects
    // would vanish.
    glDepthFunc(GL_LEQUAL);
    // Each run leaves its depth behind, so a farther object later in the list would be hidden by a
    // nearer one; the list has to run from far to near.
    i = end;
  }

  // ---- particles and sprites
  UseFx(viewProjection);
  // Effects are tested against depth but do not write it, so one puff can't cut a hole in the
  // next. Those behind a transparent object are hidden, as it has written its depth.
  glDepthMask(GL_FALSE);
  BlendOver();
  DrawFx(view.particles.vertices, view.particles.texture ? textures_->Get(view.particles.texture) : 0);
  for (const FxBatch& batch : view.sprites) {
    if (batch.additive) continue;
    DrawFx(batch.vertices, batch.texture ? textures_->Get(batch.texture) : 0);
  }
  // Added sprites come in a loop of their own after the others: the blending changes once, and no
  // laid-over sprite covers their glow.
  BlendAdd();
  for (const FxBatch& batch : view.sprites) {
    if (!batch.additive) continue;
    DrawFx(batch.vertices, batch.texture ? textures_->Get(batch.texture) : 0);
  }

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  BlendOver();
  // Nothing of the scene stays bound, so drawing that follows can't alter its vertex arrays or
  // sample its pictures by accident. Unit 0 is left active.
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);

  // `frame_` counts calls of Draw. A mesh last used in call 10 is freed at the end of call 131,
  // the first where the gap, 121, is above 120. Its entry goes too, and with it the hold on the
  // source mesh.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > kMeshKeepFrames) {
      Release(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  // Strips age in the same way. Should a freed one be drawn again, its key makes an empty entry
  // and the vertices are uploaded anew.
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
