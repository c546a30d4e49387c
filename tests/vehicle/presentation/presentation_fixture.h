#pragma once
// A headless race for the presentation tests: the car test bed (application, race, clock,
// driver's input) over its own data folder, so stored settings written by one test never reach
// another, and with the process-wide duel state and tutorial flag put back afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/stored_settings.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "race/duel_session.h"
#include "race/tutorial_controller.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/support/car_test_bed.h"
#include "vehicle/car_movement.h"
#include "vehicle/gearbox.h"
#include "vehicle/launch_control.h"
#include "vehicle/wheel.h"

namespace kolvex::testing_presentation {

// Points the data folder at a fresh folder for as long as it lives.
class DataFolderScope {
 public:
  explicit DataFolderScope(const std::filesystem::path& folder) { engine::Paths::SetDataFolder(folder); }
  ~DataFolderScope() { engine::Paths::SetDataFolder({}); }
  DataFolderScope(const DataFolderScope&) = delete;
  DataFolderScope& operator=(const DataFolderScope&) = delete;
};

// The duel session is the process's one instance: what a test changes in it is put back.
class DuelStateScope {
 public:
  DuelStateScope() { Reset(); }
  ~DuelStateScope() { Reset(); }
  static void Reset() {
    DuelSession& d = DuelSession::Instance();
    d.duelResult.reset();
    d.watchingReplay = false;
    d.playerLeads = true;
    d.playerLeadsFirst = true;
    d.tourState = TourSelectionState::None;
    TutorialController::keepSoundOnTimeStop = false;
    StoredSettings::ResetCache();
    engine::Random::Global().InitState(7);
  }
};

class PresentationTest : public ::testing::Test {
 protected:
  explicit PresentationTest(float dt = 0.02f)
      : data_(folder_.path()), bed_(std::make_unique<testing_vehicle::CarTestBed>(dt)) {}
  ~PresentationTest() override { bed_.reset(); }

  testing_vehicle::CarTestBed& bed() { return *bed_; }
  engine::Application& app() { return bed_->app(); }

  // Stops a car's own per-frame work (physics, gearbox, launch control and, unless kept, its
  // wheels), so the test writes the state the presentation reads.
  static void Freeze(CarMovement& car, bool keepWheels = false) {
    car.SetEnabled(false);
    car.gearbox->SetEnabled(false);
    car.launchControl->SetEnabled(false);
    if (!keepWheels) {
      for (const auto& w : car.wheels) w->SetEnabled(false);
    }
  }

 private:
  kolvex_test::ScratchFolder folder_;
  DataFolderScope data_;
  DuelStateScope duel_;
  std::unique_ptr<testing_vehicle::CarTestBed> bed_;
};

}  // namespace kolvex::testing_presentation
