#include <benchmark/benchmark.h>

#include "core/project_settings.h"

int main(int argc, char** argv) {
  // The game's data folder name and layer names, given to the engine as the game does it.
  kolvex::ApplyProjectSettings();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
