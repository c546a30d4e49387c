/*
 * Launches the server executable with posix_spawn, reads its output through a pipe and reaps it
 * with waitpid. The constructor builds the command line, spawns the child and reads up to the
 * first newline to learn the port; a start that yields no port ends in an exception. From then on
 * pid_ carries the state: positive while the child is unreaped, -1 once Running, Stop or Kill has
 * collected it and put the result in exitStatus_. Run shares the spawn step but collects the whole
 * output before it waits.
 */
#include "support/devbackend_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {

// Follows the shell convention, so one int tells both endings apart: exit(3) gives 3, death by
// SIGTERM (15) gives 143.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Our environment with KOLVEX_LOG replaced.
std::vector<std::string> ChildEnvironment(const std::string& logLevel) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The 11 characters include the '=', so a variable whose name merely starts with KOLVEX_LOG is
    // kept.
    if (std::strncmp(*e, "KOLVEX_LOG=", 11) != 0) env.emplace_back(*e);
  }
  // An empty level leaves the variable out of the child's environment altogether.
  if (!logLevel.empty()) env.push_back("KOLVEX_LOG=" + logLevel);
  return env;
}

// The pointers refer into `texts`, which must outlive the result and stay unchanged; the closing
// null is the terminator that argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Spawns the executable with stdout (and stderr too when `bothToPipe`) on a pipe.
pid_t Spawn(std::vector<std::string> arguments, const std::string& logLevel, bool bothToPipe,
            const std::filesystem::path& logFile, int& readEnd) {
  int fds[2];
  // Close-on-exec keeps both original descriptors out of spawned programs; the dup2 copies made
  // below lose the flag and survive. A stray write end in another child would hold back end of
  // file.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (bothToPipe) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  } else if (!logFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  // Must happen before Pointers runs, as inserting moves the strings that argv points to.
  arguments.insert(arguments.begin(), DevbackendProcess::BinaryPath());
  std::vector<std::string> env = ChildEnvironment(logLevel);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so that value is used below and not errno.
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The parent's own write end is closed right after this: Run reads until end of file, which
  // comes only when no write end is left open.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (error != 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
  }
  readEnd = fds[0];
  return pid;
}

}  // namespace

std::string DevbackendProcess::BinaryPath() { return KOLVEX_BINARY_DIR "/kolvex-devbackend"; }

DevbackendProcess::DevbackendProcess(Options options) {
  std::vector<std::string> arguments = {"--db", options.db.string(), "--port", std::to_string(options.port)};
  if (options.seedReplays) {
    if (options.seedReplays->empty()) {
      arguments.push_back("--no-seed-replays");
    } else {
      arguments.push_back("--seed-replays");
      arguments.push_back(options.seedReplays->string());
    }
  }
  arguments.insert(arguments.end(), options.extraArgs.begin(), options.extraArgs.end());
  int out = -1;
  pid_ = Spawn(arguments, options.logLevel, false, options.logFile, out);

  // The first line: "listening on 127.0.0.1:<port>". The wait is a bound against a hung start,
  // far beyond what a start takes.
  std::string line;
  bool complete = false;
  while (!complete) {
    pollfd fd{out, POLLIN, 0};
    // The limit of 60 seconds applies to the wait for one byte and starts anew with the next.
    // Timeout, error and end of file leave `complete` false.
    const int ready = ::poll(&fd, 1, 60000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c = 0;
    const ssize_t got = ::read(out, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (c == '\n') {
      complete = true;
    } else {
      line.push_back(c);
    }
  }
  ::close(out);
  const std::string prefix = "listening on 127.0.0.1:";
  if (complete && line.rfind(prefix, 0) == 0) {
    try {
      port_ = std::stoi(line.substr(prefix.size()));
    } catch (const std::exception&) {
      // stoi throws when no digits follow the prefix or the number overflows; port 0 then takes
      // the failure path below.
      port_ = 0;
    }
  }
  if (port_ <= 0) {
    // A constructor that throws gets no destructor call, so the child has to be ended and reaped
    // here.
    const int status = Stop();
    throw std::runtime_error("kolvex-devbackend did not start (printed \"" + line +
                             "\", exit status " + std::to_string(status) + ")");
  }
}

DevbackendProcess::~DevbackendProcess() { Stop(); }

std::string DevbackendProcess::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

bool DevbackendProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  // WNOHANG answers 0 while the child runs. Once its pid comes back it has been reaped and the
  // system may reuse the number, so pid_ is cleared and no later signal can go to it.
  if (done == pid_) {
    exitStatus_ = StatusOf(status);
    pid_ = -1;
    return false;
  }
  return done == 0;
}

int DevbackendProcess::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus_ = StatusOf(status);
    pid_ = -1;
    return *exitStatus_;
  }
  // The child was reaped earlier: its recorded status is answered again, and -1 only if none was
  // recorded.
  return exitStatus_.value_or(-1);
}

void DevbackendProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Records 137 (128 + 9) for a child ended by this signal, which a later Stop then answers.
  exitStatus_ = StatusOf(status);
  pid_ = -1;
}

int DevbackendProcess::Run(const std::vector<std::string>& arguments, std::string* output) {
  int out = -1;
  const pid_t pid = Spawn(arguments, "info", true, {}, out);
  std::string text;
  char buffer[4096];
  // Reading to the end comes before waitpid: a child that fills the pipe blocks in its write and
  // would never exit if nobody read.
  for (;;) {
    const ssize_t got = ::read(out, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(out);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = std::move(text);
  return StatusOf(status);
}

}  // namespace testsupport
