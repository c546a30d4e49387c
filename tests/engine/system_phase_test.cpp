#include <gtest/gtest.h>

#include "engine/application.h"

namespace engine {
namespace {

struct Late : System {
  int presents = 0;
  int systemOrder() const override { return 10; }
  void Present() override { ++presents; }
};

struct Early : System {
  int presents = 0;
  int systemOrder() const override { return -10; }
  void Present() override { ++presents; }
};

// Makes an earlier-ordered system the first time it presents (as a recorder that asks for a
// service on first use).
struct Maker : System {
  int presents = 0;
  void Present() override {
    ++presents;
    Application::Current().GetSystem<Early>();
  }
};

TEST(SystemPhaseTest, SystemMadeDuringAPhaseNeitherRepeatsNorSkipsAnother) {
  Application app;
  Maker& maker = app.GetSystem<Maker>();
  Late& late = app.GetSystem<Late>();
  app.Frame(0.02f);
  EXPECT_EQ(maker.presents, 1) << "the re-sorted list must not run it twice";
  EXPECT_EQ(late.presents, 1);
  Early& early = app.GetSystem<Early>();
  EXPECT_EQ(early.presents, 0) << "joins from the next phase";
  app.Frame(0.02f);
  EXPECT_EQ(maker.presents, 2);
  EXPECT_EQ(late.presents, 2);
  EXPECT_EQ(early.presents, 1);
}

}  // namespace
}  // namespace engine
