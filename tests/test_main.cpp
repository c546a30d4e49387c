#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log.h"

int main(int argc, char** argv) {
  // Tests capture what they check; the console keeps only warnings and errors unless asked.
  if (!std::getenv("KOLVEX_LOG")) engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
