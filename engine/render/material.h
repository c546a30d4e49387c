#pragma once
// Shaders and materials as the presentation state keeps them. A shader is known by name (the
// same name gives the same shader object, so shaders compare as objects) and declares the
// properties it reads (a Float one with its default) and its default render queue. A material names its shader and holds
// named float, colour, vector and texture values and a render queue.
//
// Materials are shared assets (std::shared_ptr): renderers hold them in their slots; a
// renderer's own instance is a copy made on first request (Renderer::material()).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class ShaderPropertyType { Float, Color, Vector, Texture };

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  // What a material without a value of its own reads for a Float property.
  float defaultFloat = 0.0f;
};

class Shader {
 public:
  // The shader of that name; made (with no declared properties and queue 2000) when unknown.
  static std::shared_ptr<const Shader> Find(std::string_view name);
  // Declares (or extends) a shader's properties and default render queue.
  static std::shared_ptr<const Shader> Define(std::string_view name,
                                              std::vector<ShaderProperty> properties,
                                              int renderQueue = 2000);
  // A stable number for a property name, for code that looks names up once.
  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  const std::string& name() const { return name_; }
  int renderQueue() const { return renderQueue_; }
  bool Declares(int propertyId) const;
  // The declared default of a Float property (0 when it has none).
  float DefaultFloat(int propertyId) const;
  const std::vector<ShaderProperty>& properties() const { return properties_; }

  explicit Shader(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
  int renderQueue_ = 2000;
  std::vector<ShaderProperty> properties_;
  std::vector<int> ids_;
};

class Material {
 public:
  explicit Material(std::shared_ptr<const Shader> shader, std::string name = {});
  // A copy: same shader, values, queue and name.
  Material(const Material& source);
  Material& operator=(const Material&) = delete;

  static std::shared_ptr<Material> Create(std::string_view shaderName, std::string name = {});
  static std::shared_ptr<Material> Copy(const Material& source);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::shared_ptr<const Shader>& shader() const { return shader_; }
  // A null shader is refused (the material keeps its shader).
  void SetShader(std::shared_ptr<const Shader> shader);
  // The explicit queue, or the shader's when none was set.
  int renderQueue() const;
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  // Declared by the shader, or given a value on this material.
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
  bool HasProperty(int id) const;

  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  float GetFloat(int id) const;
  void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
  void SetFloat(int id, float v);

  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  Color GetColor(int id) const;
  void SetColor(std::string_view name, const Color& c) { SetColor(Shader::PropertyToID(name), c); }
  void SetColor(int id, const Color& c);

  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const;
  void SetVector(std::string_view name, const Vector4& v) { SetVector(Shader::PropertyToID(name), v); }
  void SetVector(int id, const Vector4& v);

  std::shared_ptr<Texture> GetTexture(std::string_view name) const {
    return GetTexture(Shader::PropertyToID(name));
  }
  std::shared_ptr<Texture> GetTexture(int id) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
    SetTexture(Shader::PropertyToID(name), std::move(t));
  }
  void SetTexture(int id, std::shared_ptr<Texture> t);

  // The main colour ("_Color"); white when unset.
  Color color() const;
  void SetColor(const Color& c);

  // Every float and colour set on this material, for records.
  const std::vector<std::pair<int, float>>& floats() const { return floats_; }
  const std::vector<std::pair<int, Color>>& colors() const { return colors_; }

 private:
  std::shared_ptr<const Shader> shader_;
  std::string name_;
  std::optional<int> renderQueue_;
  std::vector<std::pair<int, float>> floats_;
  std::vector<std::pair<int, Color>> colors_;
  std::vector<std::pair<int, Vector4>> vectors_;
  std::vector<std::pair<int, std::shared_ptr<Texture>>> textures_;
};

}  // namespace engine
