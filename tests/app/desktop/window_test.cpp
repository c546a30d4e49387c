#include "app/desktop/window_test.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/desktop/desktop_presenter.h"
#include "app/desktop/desktop_runner.h"
#include "app/desktop/desktop_window.h"

extern char** environ;

namespace kolvex_test {

namespace {

// Set in the run under Xvfb, so it never starts another.
constexpr const char* kChildFlag = "KOLVEX_WINDOW_TEST_CHILD";

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return {};
}

int RunProcess(std::vector<std::string> args, const std::filesystem::path& log) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

WindowTest::WindowTest() = default;

WindowTest::~WindowTest() {
  // The presenter's GL objects go before the window's context.
  app.reset();
  window_.reset();
}

bool WindowTest::InWindow() {
  if (!kolvex::app::DisplayAvailable()) {
    if (std::getenv(kChildFlag)) {
      ADD_FAILURE() << "no display under xvfb-run";
      return false;
    }
    const std::string xvfb = FindOnPath("xvfb-run");
    if (xvfb.empty()) {
      [] { GTEST_SKIP() << "xvfb-run is not installed"; }();
      return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    ScopedEnv child(kChildFlag, "1");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    // Under the sanitizers: the GL driver and D-Bus keep allocations at exit that are not ours.
    ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");
    const std::filesystem::path log = dir_.path() / "window-test.log";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int code = RunProcess({xvfb, "-a", "-s", "-screen 0 1280x720x24", self, filter}, log);
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(code, 0) << "under xvfb-run:\n" << output;
    if (code == 0 && output.find("[  SKIPPED ]") != std::string::npos) {
      [&] { GTEST_SKIP() << output; }();
    }
    return false;
  }
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  window_ = std::make_unique<kolvex::app::DesktopWindow>();
  std::string error;
  if (!window_->Open("Kolvex test", width, height, &error)) {
    ADD_FAILURE() << "no window: " << error;
    return false;
  }
  engine::ApplicationOptions options = engine::ApplicationOptions::InFolder(dir_.path());
  options.headless = false;
  app = std::make_unique<engine::Application>(std::move(options));
  presenter = &app->GetSystem<kolvex::app::DesktopPresenter>();
  if (!presenter->Attach(*window_, look)) {
    ADD_FAILURE() << "the scene programs do not build";
    return false;
  }
  return true;
}

const kolvex::app::RgbImage& WindowTest::Draw(float dt) {
  presenter->RequestScreenshot();
  app->Frame(dt);
  window_->Swap();
  image_ = presenter->TakeScreenshot();
  if (!image_) {
    ADD_FAILURE() << "nothing drawn";
    image_ = kolvex::app::RgbImage{};
  }
  return *image_;
}

std::array<int, 3> WindowTest::Pixel(int x, int y) const {
  if (!image_ || x < 0 || y < 0 || x >= image_->width || y >= image_->height) return {-1, -1, -1};
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image_->width) + static_cast<size_t>(x)) * 3;
  return {image_->pixels[i], image_->pixels[i + 1], image_->pixels[i + 2]};
}

}  // namespace kolvex_test
