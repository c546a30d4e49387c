#pragma once
// Game objects: a name, a tag, a layer, an active flag, a Transform and components. An object
// owns its components and its child objects; a Scene owns the root objects.

#include <type_traits>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
 public:
  // Creates an object at the root of the scene being built, or else of the active scene.
  static GameObject& Create(std::string name = "GameObject");
  // Creates an object as a child of `parent` (local pose identity).
  static GameObject& Create(std::string name, Transform& parent);
  // As Create, with a transform of a derived kind (a UI object's RectTransform).
  template <class TransformT>
  static GameObject& CreateWith(std::string name, Transform* parent = nullptr);

  ~GameObject() override;

  const std::string& name() const override { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }

  // Adds a component; it wakes at once when the object is active (or at the end of the scene
  // or prefab being built), else at the object's first activation.
  template <class T, class... Args>
  T& AddComponent(Args&&... args);

  template <class T>
  T* GetComponent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* parent() const { return parent_; }

  // Finds an active object by name, or by a path "Root/Child/Grandchild", in the loaded scenes.
  static GameObject* Find(std::string_view nameOrPath);

 private:
  friend class Transform;
  friend class Scene;
  friend class World;
  friend void DontDestroyOnLoad(GameObject& object);

  GameObject(std::string name, std::unique_ptr<Transform> transform);
  static GameObject& Adopt(std::unique_ptr<GameObject> object, Transform* parent);
  Component& AttachComponent(std::unique_ptr<Component> component, uint32_t callbacks);
  void SetScene(Scene* scene);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool dying_ = false;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

// Deferred destruction, at the end of the frame (after its OnDisable and OnDestroy).
void Destroy(GameObject& object);
void Destroy(Component& component);
void Destroy(GameObject& object, float delaySeconds);
// Destruction now. The memory stays valid until the end of the frame.
void DestroyImmediate(GameObject& object);
void DestroyImmediate(Component& component);
// Moves a root object (or the root of the given object) to the scene that survives loads.
void DontDestroyOnLoad(GameObject& object);

// While alive, components added anywhere wake (Awake, OnEnable) only when the outermost scope
// ends, all together in execution order: a scene builder or a prefab factory sets every field
// and reference before any component wakes, as a loaded scene file would.
class ConstructionScope {
 public:
  ConstructionScope();
  ~ConstructionScope();
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;
};

// Every live component of type T in the loaded scenes (active objects only unless asked).
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// ---------------------------------------------------------------------------------------------

template <class TransformT>
GameObject& GameObject::CreateWith(std::string name, Transform* parent) {
  auto object = std::unique_ptr<GameObject>(
      new GameObject(std::move(name), std::make_unique<TransformT>()));
  return Adopt(std::move(object), parent);
}

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *component;
  AttachComponent(std::move(component), detail::CallbacksOf<T>());
  return ref;
}

namespace detail {

// dynamic_cast<T*> of a component, its answer remembered per concrete class: the first cast of
// each class to T walks the class's bases (comparing type names), later ones compare a pointer.
// A T derived from Component is then reached by static_cast; an interface beside Component still
// takes dynamic_cast where the answer is yes.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
    return c;
  } else {
    struct Seen {
      const std::type_info* type;
      bool is;
    };
    thread_local std::vector<Seen> seen;
    const std::type_info* type = &typeid(*c);
    const auto answer = [c](bool is) -> T* {
      if (!is) return nullptr;
      if constexpr (std::is_base_of_v<Component, T>) {
        return static_cast<T*>(c);
      } else {
        return dynamic_cast<T*>(c);
      }
    };
    for (const Seen& s : seen) {
      if (s.type == type) return answer(s.is);
    }
    T* cast = dynamic_cast<T*>(c);
    seen.push_back({type, cast != nullptr});
    return cast;
  }
}

}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (c->dead_) continue;
    if (auto* t = detail::ComponentCast<T>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_) {
    if (c->dead_) continue;
    if (auto* t = detail::ComponentCast<T>(c.get())) out.push_back(t);
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (const auto& child : children_) {
    if (child->isDestroyed()) continue;
    if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (const auto& child : children_) {
    if (child->isDestroyed()) continue;
    child->GetComponentsInChildren<T>(out, includeInactive);
  }
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (T* t = o->GetComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

namespace detail {
void ForEachLoadedRoot(const std::function<void(GameObject&)>& fn);
// Changes whenever an object moves in the hierarchy or gains or loses a component, so caches of
// "which component up my hierarchy" know when to look again.
uint64_t HierarchyVersion();
void BumpHierarchyVersion();
// Changes whenever an object's layer changes, so caches of "which objects are on a layer" know
// when to look again.
uint64_t LayerVersion();
}

// Switches a held object, or the object of a held component, on or off; one that is gone is
// passed over (a screen's widget the layout left out).
template <class T>
void SetActive(const Ref<T>& held, bool active) {
  if (!held) return;
  if constexpr (std::is_same_v<T, GameObject>) {
    held->SetActive(active);
  } else {
    held->gameObject().SetActive(active);
  }
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  detail::ForEachLoadedRoot(
      [&](GameObject& root) { root.GetComponentsInChildren<T>(out, includeInactive); });
  return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  detail::ForEachLoadedRoot([&](GameObject& root) {
    if (!found) found = root.GetComponentInChildren<T>(includeInactive);
  });
  return found;
}

}  // namespace engine
