#pragma once
// Runs another program from a test: found on PATH, run to its end with its output (stdout and
// stderr together) in a log file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace kolvex_test {

// The executable's path on PATH; "" when there is none.
inline std::string FindOnPath(const std::string& name) {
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

// `command` run by `xvfb-run` on a virtual display of its own (`screen` as
// "WIDTHxHEIGHTxDEPTH"). Each call searches for a free display number (`-a`) from a number of
// this process's own: test processes that start xvfb-run at once would otherwise all search up
// from its default, and one that runs out of tries runs the command on another's display and
// then fails as it shuts its own server down, with the command's run good.
inline std::vector<std::string> XvfbRun(const std::string& xvfb, const std::string& screen,
                                        const std::vector<std::string>& command) {
  static std::atomic<int> calls{0};
  const int start = 100 + static_cast<int>(::getpid() % 1000) * 20 + calls.fetch_add(1) % 20;
  std::vector<std::string> args = {xvfb, "-a", "-n", std::to_string(start), "-s", "-screen 0 " + screen};
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

// Runs `args` (the program first) with this environment; its exit status, -1 when it could not
// be started or did not exit.
inline int RunProcess(std::vector<std::string> args, const std::filesystem::path& log) {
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

}  // namespace kolvex_test
