/*
 * Keeps a process-wide registry of shaders and property names, and the values materials set on top
 * of them. Property names become small integers, and materials store their values as lists of id
 * and value pairs searched in order. A float that a material lacks falls back to its shader's
 * declared default; other kinds fall back to fixed values. The registry's mutex guards its maps
 * and name list, not the values inside a material.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "engine/log.h"

namespace engine {

namespace {

// An id is the index of its name in propertyNames, so that list and propertyIds must grow together
// and entries must not be removed. The std::less<> comparators let a string_view be looked up
// without building a string.
struct ShaderRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
  std::map<std::string, int, std::less<>> propertyIds;
  std::deque<std::string> propertyNames;  // deque: names keep their address
};

// Built on the first call, so static initialisers in other sources can already use it.
ShaderRegistry& Registry() {
  static ShaderRegistry r;
  return r;
}

// Null means unset, which differs from a stored zero. The pointer goes stale once SetValue adds an
// entry to the same list.
template <class V>
const V* FindValue(const std::vector<std::pair<int, V>>& values, int id) {
  for (const auto& [k, v] : values) {
    if (k == id) return &v;
  }
  return nullptr;
}

// Keeps one entry per id, in the order ids were first set: setting 4, 7, then 4 again leaves 4, 7
// with the first value replaced.
template <class V>
void SetValue(std::vector<std::pair<int, V>>& values, int id, V v) {
  for (auto& [k, old] : values) {
    if (k == id) {
      old = std::move(v);
      return;
    }
  }
  values.emplace_back(id, std::move(v));
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
  ShaderRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.propertyIds.find(name); it != r.propertyIds.end()) return it->second;
  // The size before the append is the new index: the first name gets 0, the second 1, and asking
  // for the first again still gives 0.
  const int id = static_cast<int>(r.propertyNames.size());
  r.propertyNames.emplace_back(name);
  r.propertyIds.emplace(std::string(name), id);
  return id;
}

const std::string& Shader::PropertyName(int id) {
  static const std::string kNone;
  ShaderRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  if (id < 0 || id >= static_cast<int>(r.propertyNames.size())) return kNone;
  // The reference remains valid after the lock is released, because appending to a deque doesn't
  // move its elements.
  return r.propertyNames[static_cast<size_t>(id)];
}

std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
  ShaderRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.shaders.find(name); it != r.shaders.end()) return it->second;
  auto shader = std::make_shared<Shader>(std::string(name));
  r.shaders.emplace(std::string(name), shader);
  return shader;
}

std::shared_ptr<const Shader> Shader::Define(std::string_view name,
                                             std::vector<ShaderProperty> properties,
                                             int renderQueue) {
  std::vector<int> ids;
  ids.reserve(properties.size());
  // PropertyToID and Find each take the registry's mutex, which isn't recursive, so both must run
  // before the lock below or this would deadlock.
  for (const auto& p : properties) ids.push_back(PropertyToID(p.name));
  std::shared_ptr<const Shader> found = Find(name);
  ShaderRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  // Find made or gave the one object of this name; extend it in place so holders see it.
  auto shader = r.shaders.at(std::string(name));
  // Replaced on every call, unlike the properties, so a later Define without a queue argument sets
  // it back to 2000.
  shader->renderQueue_ = renderQueue;
  for (size_t i = 0; i < properties.size(); ++i) {
    // The first declaration wins: a property declared with default 0.5 and later with 0.2 keeps
    // 0.5. ids_ and properties_ are appended together, as DefaultFloat pairs them by index.
    if (std::find(shader->ids_.begin(), shader->ids_.end(), ids[i]) != shader->ids_.end()) continue;
    shader->ids_.push_back(ids[i]);
    shader->properties_.push_back(std::move(properties[i]));
  }
  return found;
}

bool Shader::Declares(int propertyId) const {
  return std::find(ids_.begin(), ids_.end(), propertyId) != ids_.end();
}

float Shader::DefaultFloat(int propertyId) const {
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == propertyId) return properties_[i].defaultFloat;
  }
  return 0.0f;
}

// ---------------------------------------------------------------------------------------------

Material::Material(std::shared_ptr<const Shader> shader, std::string name)
    : shader_(shader ? std::move(shader) : Shader::Find("Hidden/InternalError")),
      name_(std::move(name)) {}

// The value lists are copied, so later changes to one material don't reach the other; the shader
// and textures themselves stay shared.
Material::Material(const Material& source)
    : shader_(source.shader_),
      name_(source.name_),
      renderQueue_(source.renderQueue_),
      floats_(source.floats_),
      colors_(source.colors_),
      vectors_(source.vectors_),
      textures_(source.textures_) {}

std::shared_ptr<Material> Material::Create(std::string_view shaderName, std::string name) {
  return std::make_shared<Material>(Shader::Find(shaderName), std::move(name));
}

std::shared_ptr<Material> Material::Copy(const Material& source) {
  return std::make_shared<Material>(source);
}

// Refusing null keeps shader_ usable for renderQueue, HasProperty and GetFloat, which dereference
// it unchecked. Values already set survive a change of shader.
void Material::SetShader(std::shared_ptr<const Shader> shader) {
  if (!shader) {
    Log::Warning("Material '{}': a null shader was refused", name_);
    return;
  }
  shader_ = std::move(shader);
}

// Held as an optional, so an explicit queue of 0 still overrides the shader's.
int Material::renderQueue() const { return renderQueue_ ? *renderQueue_ : shader_->renderQueue(); }

bool Material::HasProperty(int id) const {
  return shader_->Declares(id) || FindValue(floats_, id) || FindValue(colors_, id) ||
         FindValue(vectors_, id) || FindValue(textures_, id);
}

float Material::GetFloat(int id) const {
  const float* v = FindValue(floats_, id);
  return v ? *v : shader_->DefaultFloat(id);
}
void Material::SetFloat(int id, float v) { SetValue(floats_, id, v); }

// No colour default is taken from the shader. An unset "_Color" therefore reads as clear here but
// as white through color().
Color Material::GetColor(int id) const {
  const Color* v = FindValue(colors_, id);
  return v ? *v : Color::clear;
}
void Material::SetColor(int id, const Color& c) { SetValue(colors_, id, c); }

Vector4 Material::GetVector(int id) const {
  const Vector4* v = FindValue(vectors_, id);
  return v ? *v : Vector4(0.0f);
}
void Material::SetVector(int id, const Vector4& v) { SetValue(vectors_, id, v); }

// Null can mean unset or a stored null; HasProperty is true for the latter.
std::shared_ptr<Texture> Material::GetTexture(int id) const {
  const std::shared_ptr<Texture>* v = FindValue(textures_, id);
  return v ? *v : nullptr;
}
void Material::SetTexture(int id, std::shared_ptr<Texture> t) { SetValue(textures_, id, std::move(t)); }

Color Material::color() const {
  // Looked up once, which is enough because an id doesn't change after it is given out.
  static const int kColor = Shader::PropertyToID("_Color");
  const Color* v = FindValue(colors_, kColor);
  return v ? *v : Color::white;
}

void Material::SetColor(const Color& c) {
  static const int kColor = Shader::PropertyToID("_Color");
  SetColor(kColor, c);
}

}  // namespace engine
