#pragma once
// A template for object trees: a named builder function that makes a fresh copy of the tree on
// each Instantiate. Copies are built inside a ConstructionScope, so their
// components wake together once every field is set. Pools key their copies by the template's
// instance id.

#include <functional>
#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Prefab : public Object {
 public:
  // Builds one copy under `parent` (nullptr: the root of the active scene) and returns its root.
  using Builder = std::function<GameObject&(Transform* parent)>;

  Prefab(std::string name, Builder build) : name_(std::move(name)), build_(std::move(build)) {}
  static std::shared_ptr<Prefab> Create(std::string name, Builder build) {
    return std::make_shared<Prefab>(std::move(name), std::move(build));
  }

  const std::string& name() const override { return name_; }

  GameObject& Instantiate(Transform* parent = nullptr) const {
    ConstructionScope scope;
    ++count_;
    return build_(parent);
  }
  GameObject& Instantiate(const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr) const {
    ConstructionScope scope;
    ++count_;
    GameObject& made = build_(parent);
    made.transform().SetPositionAndRotation(position, rotation);
    return made;
  }
  int instantiatedCount() const { return count_; }

 private:
  std::string name_;
  Builder build_;
  mutable int count_ = 0;
};

}  // namespace engine
