/*
 * Starts the game as a child process with stdout and stderr joined on one pipe, and collects what
 * it prints. Reads go through ReadSome, which appends to output_; WaitForLine searches that text
 * from scanned_ onwards, while Kill and Wait drain the pipe and reap the child. After the reap
 * pid_ is -1 and status_ holds the result, so later calls signal nobody.
 */
#include "support/game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// An exit code of 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Part milliseconds are cut off, so 0.9 ms left counts as 0. A passed deadline gives 0 too, since
// poll takes a negative timeout as forever.
int MillisLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string GameProcess::BinaryPath() { return KOLVEX_BINARY_DIR "/kolvex"; }

GameProcess::GameProcess(const std::vector<std::string>& arguments, const std::string& logLevel) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);

  std::vector<std::string> texts = {BinaryPath()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "KOLVEX_LOG=", 11) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  }
  env.push_back("KOLVEX_LOG=" + logLevel);
  std::vector<char*> argv, envp;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  for (std::string& t : env) envp.push_back(t.data());
  envp.push_back(nullptr);

  const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // posix_spawn returns its error number instead of setting errno. The destructor does not run
  // after a throwing constructor, so the read end is closed here.
  if (error != 0) {
    ::close(fds[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + texts[0] + ": " + std::strerror(error));
  }
  out_ = fds[0];
}

GameProcess::~GameProcess() {
  if (pid_ > 0) Kill();
  if (out_ >= 0) ::close(out_);
}

// True does not promise new text: a timeout or an interrupted call gives it too, so WaitForLine
// and Wait check the clock again.
bool GameProcess::ReadSome(int millis) {
  if (out_ < 0) return false;
  pollfd fd{out_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, millis);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[8192];
  const ssize_t got = ::read(out_, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) {
    ::close(out_);
    out_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool GameProcess::WaitForLine(std::string_view text, double seconds) {
  const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    // Whole lines only: a line still being written is looked at once it ends.
    for (size_t end; (end = output_.find('\n', scanned_)) != std::string::npos;) {
      const std::string_view line(output_.data() + scanned_, end - scanned_);
      scanned_ = end + 1;
      if (line.find(text) != std::string_view::npos) return true;
    }
    const int left = MillisLeft(until);
    if (left == 0 || !ReadSome(left)) return false;
  }
}

void GameProcess::Kill() {
  // kill with pid -1 would signal every process this user may signal, so a reaped child must stop
  // here.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = StatusOf(status);
  pid_ = -1;
  while (ReadSome(0) && out_ >= 0) {
  }
}

int GameProcess::Wait(double seconds) {
  // Reading comes before waiting: a game facing a full pipe would block in its write and never
  // exit.
  const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (out_ >= 0 && MillisLeft(until) > 0) ReadSome(MillisLeft(until));
  if (pid_ <= 0) return status_;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = StatusOf(status);
      pid_ = -1;
      return status_;
    }
    if (MillisLeft(until) == 0) {
      Kill();
      // Kill has just stored a status, usually 137; -1 replaces it to mark the timeout.
      status_ = -1;
      return -1;
    }
    ::usleep(10000);
  }
}

}  // namespace testsupport
