#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "core/project_settings.h"
#include "core/stored_settings.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "race/duel_session.h"

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's options for this program: the suppressions of the libraries' known false
// positives, beside this file.
#define KOLVEX_TSAN_OPTIONS "suppressions=" KOLVEX_TEST_FIXTURES "/../tsan.supp"
extern "C" const char* __tsan_default_options() { return KOLVEX_TSAN_OPTIONS; }
#endif

namespace {

// What a test leaves in the process (a data folder of its own, renamed layers, a logged-in player
// in the duel session) would reach the tests after it: each starts from the game's own settings
// and no player again, as it does when it runs alone.
class ProcessStateReset : public ::testing::EmptyTestEventListener {
 public:
  explicit ProcessStateReset(kolvex::ProjectSettings game) : game_(std::move(game)) {}

 private:
  void OnTestEnd(const ::testing::TestInfo&) override {
    engine::Paths::SetDataFolder({});
    kolvex::StoredSettings::ResetCache();
    game_.Apply();
    kolvex::DuelSession::Instance().SetUser(nullptr);
  }
  const kolvex::ProjectSettings game_;  // read once, at the start
};

}  // namespace

int main(int argc, char** argv) {
#if defined(__SANITIZE_THREAD__)
  // ... and for the executables the tests start (options given by the caller still win).
  const char* given = std::getenv("TSAN_OPTIONS");
  setenv("TSAN_OPTIONS", (std::string(KOLVEX_TSAN_OPTIONS) + " " + (given ? given : "")).c_str(), 1);
#endif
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
  const kolvex::ProjectSettings game = kolvex::ApplyProjectSettings();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset(game));
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return rc;
}
