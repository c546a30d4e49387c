#pragma once
// The per-frame and per-step order of the components that drive a car and of the race clock
// they read (lower runs first): the value their executionOrder() returns. One table in core, so
// the race's timer and the car are ordered against each other in one place. Within a frame: the
// race clock advances, the driving buttons read their keys and show their state against that
// clock, the input snapshot is taken, the wheels read their contacts (physics steps), the car
// reads its input and resets its per-frame modifiers, and only then the launch control writes
// this frame's modifiers and gearbox overrides, which the gearbox consumes right after and the
// car's next physics steps read. Whoever sets the car's power boost during a physics step (the
// speed pads, the boost key) must step before the car, or the factor is reset at the end of the
// frame before any step used it.
// Components not listed keep the default order 0.

namespace kolvex::execution_order {

inline constexpr int kRaceTimer = -250;
inline constexpr int kDrivingButton = -245;
inline constexpr int kDrivingInput = -240;
inline constexpr int kWheel = -200;
inline constexpr int kPowerBoost = -150;
inline constexpr int kCarMovement = -100;
inline constexpr int kLaunchControl = -50;
inline constexpr int kGearbox = -40;

}  // namespace kolvex::execution_order
