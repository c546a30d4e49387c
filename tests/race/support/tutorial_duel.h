#pragma once
// The tutorial duel started as the start-up scene's tutorial road starts it, for tests against
// a backend: the player chases in race 1 (`playerLeads` false), the tutorial opponent of tour
// "1", a fresh duel with that opponent and its track record, the start reported, the three runs
// downloaded, and the Head run's track scene loaded directly (no duel screen).

#include <functional>
#include <string>

namespace kolvex_test {

// Steps frames (with a little real time for the network) until `done` holds; false when the
// patience ran out.
using Pump = std::function<bool(const std::function<bool()>& done)>;

// Logs in with the stored credential (a new account on a first run) and keeps the record.
// Empty on success, else what failed.
std::string LogInForTutorial(const Pump& pump);

// The road's steps up to the track scene's load (the load happens at the end of the next
// frame). Empty on success, else what failed.
std::string StartTutorialDuel(const Pump& pump);

}  // namespace kolvex_test
