/*
 * Builds the tree of game objects and keeps its links in step. Ownership moves by unique_ptr into
 * a parent's children or a scene's roots, while the parent, scene and transform links are raw
 * pointers. Adopt places both new objects and those that DontDestroyOnLoad detaches. Activation
 * changes, attached components and destruction are passed on to the current World, and version
 * counters are raised for caches.
 */
#include "engine/game_object.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace engine {

// The transform goes straight into the list as the first component, without AttachComponent, so
// the World is not told of it. Its back pointers and its awoken and started flags are therefore
// set by hand.
GameObject::GameObject(std::string name, std::unique_ptr<Transform> transform)
    : name_(std::move(name)) {
  transform_ = transform.get();
  transform->gameObject_ = this;
  transform->transform_ = transform_;
  transform->awoken_ = true;
  transform->started_ = true;
  components_.push_back(std::move(transform));
}

// Members are destroyed in reverse order of declaration, so the children go before this object's
// own components.
GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name) {
  return CreateWith<Transform>(std::move(name), nullptr);
}

GameObject& GameObject::Create(std::string name, Transform& parent) {
  return CreateWith<Transform>(std::move(name), &parent);
}

GameObject& GameObject::Adopt(std::unique_ptr<GameObject> object, Transform* parent) {
  World& world = CurrentWorld();
  detail::BumpHierarchyVersion();
  // Taken before the move below empties the pointer; the object itself does not change its
  // address.
  GameObject& ref = *object;
  Scene* scene;
  if (parent) {
    GameObject& p = parent->gameObject();
    ref.parent_ = &p;
    ref.transform_->parent_ = p.transform_;
    scene = p.scene_;
    p.children_.push_back(std::move(object));
  } else {
    ref.parent_ = nullptr;
    ref.transform_->parent_ = nullptr;
    scene = ref.scene_;
    // A root keeps the scene it already has while that one is loaded. A new object has none, so it
    // goes to the scene being built, or else to the active one.
    if (!scene || !scene->isLoaded()) {
      scene = world.sceneBeingBuilt() ? world.sceneBeingBuilt() : &world.activeScene();
    }
    scene->roots_.push_back(std::move(object));
  }
  ref.SetScene(scene);
  const bool parentActive = !ref.parent_ || ref.parent_->activeInHierarchy_;
  const bool active = parentActive && ref.activeSelf_;
  // A new object starts with activeInHierarchy_ true. Under an inactive parent the computed value
  // is false, so the World is told; under an active one nothing differs and no call is made.
  if (active != ref.activeInHierarchy_) world.OnActiveChanged(ref);
  ref.transform_->hasChanged = true;
  return ref;
}

// Runs through the whole subtree, so descendants name the same scene as their root.
void GameObject::SetScene(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetScene(scene);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A destroyed object still records the flag, but the World is not asked to act on it.
  if (isDestroyed()) return;
  CurrentWorld().OnActiveChanged(*this);
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component, uint32_t callbacks) {
  if (isDestroyed()) throw NullReferenceError("AddComponent on a destroyed object");
  Component& c = *component;
  // These fields must be set before OnComponentAttached, since the component may wake at once and
  // use its object and transform.
  c.gameObject_ = this;
  c.transform_ = transform_;
  c.callbacks_ = callbacks;
  c.order_ = c.executionOrder();
  components_.push_back(std::move(component));
  detail::BumpHierarchyVersion();
  CurrentWorld().OnComponentAttached(c);
  return c;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  if (nameOrPath.empty()) return nullptr;
  // "/Root/Child" is treated as "Root/Child". "/Name" without a further slash becomes a plain name
  // and is searched at every depth.
  if (nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
  GameObject* found = nullptr;
  const size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view rootName = nameOrPath.substr(0, slash);
    const std::string_view rest = nameOrPath.substr(slash + 1);
    detail::ForEachLoadedRoot([&](GameObject& root) {
      // For "A/B/C" the root must be named "A" and its transform looks up "B/C". If that fails,
      // later roots of the same name are still tried. The walk over roots cannot be stopped, so
      // the check of found keeps the first match.
      if (found || !root.activeInHierarchy() || root.name() != rootName) return;
      Transform* t = root.transform().Find(rest);
      if (t && t->gameObject().activeInHierarchy()) found = &t->gameObject();
    });
    return found;
  }
  std::function<void(GameObject&)> visit = [&](GameObject& o) {
    // An inactive or destroyed object ends the search of its whole branch. Parents are compared
    // before their children.
    if (found || o.isDestroyed() || !o.activeInHierarchy()) return;
    if (o.name() == nameOrPath) {
      found = &o;
      return;
    }
    for (auto& child : o.children_) visit(*child);
  };
  detail::ForEachLoadedRoot(visit);
  return found;
}

// ---------------------------------------------------------------------------------------------

void Destroy(GameObject& object) { CurrentWorld().RequestDestroy(object, -1); }

void Destroy(Component& component) { CurrentWorld().RequestDestroy(component, -1); }

void Destroy(GameObject& object, float delaySeconds) {
  // The World gets a point in time, not a delay: at clock time 10 a delay of 2.5 passes 12.5.
  CurrentWorld().RequestDestroy(object, Application::Current().clocks().time + delaySeconds);
}

void DestroyImmediate(GameObject& object) { CurrentWorld().DestroyNow(object); }

void DestroyImmediate(Component& component) { CurrentWorld().DestroyNow(component); }

void DontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->parent()) root = root->parent();
  if (root != &object) {
    Log::Warning("DontDestroyOnLoad only works for root objects; keeping '{}' with its root '{}'",
                 object.name(), root->name());
  }
  World& world = CurrentWorld();
  if (root->scene() == &world.dontDestroyOnLoadScene()) return;
  std::unique_ptr<GameObject> owned = world.Detach(*root);
  // With no parent, Adopt reads scene_ to choose where a root goes, so it must be set before the
  // call. Until then, owned is what keeps the detached object alive.
  owned->scene_ = &world.dontDestroyOnLoadScene();
  GameObject::Adopt(std::move(owned), nullptr);
}

ConstructionScope::ConstructionScope() { CurrentWorld().BeginConstruction(); }

// Ending in the destructor keeps begin and end paired on an early return or an exception too.
ConstructionScope::~ConstructionScope() { CurrentWorld().EndConstruction(); }

namespace detail {
namespace {
// Both counters start at 1, so a cache that remembers 0 finds itself out of date on its first
// look. They have no lock, so they must not be raised from two threads at once.
uint64_t g_hierarchyVersion = 1;
uint64_t g_layerVersion = 1;
}
uint64_t HierarchyVersion() { return g_hierarchyVersion; }
uint64_t LayerVersion() { return g_layerVersion; }
void BumpHierarchyVersion() { ++g_hierarchyVersion; }
}  // namespace detail

void GameObject::SetLayer(int layer) {
  // Setting the same layer leaves the version alone, so caches stay valid. Children keep their own
  // layers.
  if (layer == layer_) return;
  layer_ = layer;
  ++detail::g_layerVersion;
}

namespace detail {

// Calls fn for each root without a way to stop early, so a caller looking for one object must
// ignore later calls. Roots that survive loads come last.
void ForEachLoadedRoot(const std::function<void(GameObject&)>& fn) {
  World& world = CurrentWorld();
  for (const auto& scene : world.scenes()) {
    if (!scene->isLoaded()) continue;
    for (GameObject* root : scene->GetRootGameObjects()) fn(*root);
  }
  for (GameObject* root : world.dontDestroyOnLoadScene().GetRootGameObjects()) fn(*root);
}
}  // namespace detail

}  // namespace engine
