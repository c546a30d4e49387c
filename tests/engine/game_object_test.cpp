#include "engine/game_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/application.h"

namespace engine {
namespace {

// An interface beside Component, and classes whose Component part does not start the object,
// so a cast that forgot to adjust the pointer shows.
struct Pinged {
  virtual ~Pinged() = default;
  virtual int Ping() const = 0;
};
struct Padding {
  virtual ~Padding() = default;
  double pad[3] = {1, 2, 3};
};
struct Base : Padding, Component {
  int base = 11;
};
struct Derived final : Base, Pinged {
  int Ping() const override { return 42; }
};
struct Other final : Component {};

TEST(GameObjectTest, GetComponentFindsBasesAndInterfacesTheSameEveryTime) {
  Application app;
  GameObject& a = GameObject::Create("A");
  Other& other = a.AddComponent<Other>();
  Derived& derived = a.AddComponent<Derived>();
  GameObject& b = GameObject::Create("B");
  b.AddComponent<Other>();
  // The first look at each class asks the language; the later ones the remembered answer.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Base* base = a.GetComponent<Base>();
    ASSERT_EQ(base, static_cast<Base*>(&derived));
    EXPECT_EQ(base->base, 11);
    Pinged* pinged = a.GetComponent<Pinged>();
    ASSERT_EQ(pinged, static_cast<Pinged*>(&derived));
    EXPECT_EQ(pinged->Ping(), 42);
    EXPECT_EQ(a.GetComponent<Other>(), &other);
    EXPECT_EQ(b.GetComponent<Base>(), nullptr);
    EXPECT_EQ(b.GetComponent<Pinged>(), nullptr);
    std::vector<Component*> all;
    a.GetComponents(all);
    EXPECT_EQ(all.size(), 3u) << "the transform and the two components";
  }
  DestroyImmediate(derived);
  EXPECT_EQ(a.GetComponent<Base>(), nullptr);
  EXPECT_EQ(a.GetComponent<Pinged>(), nullptr);
}

}  // namespace
}  // namespace engine
