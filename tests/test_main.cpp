#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/project_settings.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  // Tests capture what they check; the console keeps only warnings and errors unless asked.
  if (!std::getenv("KOLVEX_LOG")) engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  // Nothing a test does may reach the user's own data folder.
  const auto home = std::filesystem::temp_directory_path() /
                    ("kolvex-test-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  // ... nor a keyring of the desktop session the tests run in (tests of the keyring form ask for
  // it themselves).
  setenv("KOLVEX_CREDENTIAL_STORE", "file", 0);
  // The game's data folder name and layer names, given to the engine as the game does it.
  kolvex::ApplyProjectSettings();
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return rc;
}
