/*
 * Brings up a session bus and an unlocked secret-service daemon in a fresh temporary folder, and
 * takes both down again. The steps depend on each other: the bus prints its address, the daemon
 * gets that address in its environment, and short-lived dbus-send calls then ask the bus until the
 * daemon's name has an owner. The processes share keyring.log, whose text is added to failure_
 * when a step fails. A non-empty address_ means running, so Stop clears it.
 */
#include "support/private_keyring.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace kolvex_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the bus and the daemon may take to come up, and each process to go away.
constexpr std::chrono::seconds kStartTimeout{30};
constexpr std::chrono::seconds kStopTimeout{10};

constexpr const char* kInstall =
    " (Debian packages dbus and gnome-keyring, which scripts/setup installs)";

// A session bus that listens on a socket in the folder and starts no service by itself: what
// answers on it is what the test started.
std::string BusConfig(const fs::path& socket) {
  // The open policy lets the daemon own its name and lets clients call it. The socket path must
  // stay short, since a Unix socket address on Linux holds only 108 bytes.
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
         socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// Joins four random numbers in hex without padding, so a value of 15 adds just "f" and the length
// varies, up to 32 characters for 32-bit values. The text holds no newline.
std::string RandomPassword() {
  std::random_device random;
  std::ostringstream out;
  for (int i = 0; i < 4; ++i) out << std::hex << random();
  return out.str();
}

// The pointers lead into the strings themselves, so `texts` must outlive the result and stay
// unchanged while it is used. The closing null is the end mark that posix_spawnp needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Ours, with the session bus, the display and every folder the daemon uses replaced.
std::vector<std::string> KeyringEnvironment(const fs::path& folder, const std::string& address) {
  // These are prefixes: "HOME=" with its '=' matches that one variable, while "XDG_" removes the
  // whole family, also names that are not set again below.
  static const char* const kReplaced[] = {"DBUS_SESSION_BUS_ADDRESS=", "DISPLAY=",
                                          "WAYLAND_DISPLAY=", "HOME=", "XDG_"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const char* prefix : kReplaced) {
      replaced = replaced || std::strncmp(*e, prefix, std::strlen(prefix)) == 0;
    }
    if (!replaced) env.emplace_back(*e);
  }
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  env.push_back("HOME=" + (folder / "home").string());
  env.push_back("XDG_DATA_HOME=" + (folder / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
  env.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
  env.push_back("XDG_RUNTIME_DIR=" + (folder / "run").string());
  return env;
}

// Starts `arguments` (found on PATH) with stdin and stdout on the given descriptors (-1: none,
// /dev/null) and stderr appended to `log`. Answers the pid, or -1 with `error` set.
pid_t Spawn(std::vector<std::string> arguments, std::vector<std::string> env, int in, int out,
            const fs::path& log, std::string& error) {
  // Both pipes are opened close-on-exec, but a descriptor made by dup2 does not inherit that flag.
  // The child therefore keeps only its standard streams, and no stray copy of a pipe end delays
  // the end of a stream.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  } else {
    // Without a descriptor stdout joins stderr in the log, so it can show up in failure_. O_APPEND
    // keeps processes that share the log from overwriting each other.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The error number is the return value, not errno. A program missing from PATH ends up here,
  // hence the package hint.
  if (failed != 0) {
    error = "cannot start " + arguments[0] + kInstall + ": " + std::strerror(failed);
    return -1;
  }
  return pid;
}

// Reads `fd` until the deadline, the end of the stream or (when `untilNewline`) a line's end.
std::string ReadFrom(int fd, Clock::time_point deadline, bool untilNewline) {
  // A timeout, the end of the stream and an error all return what was read so far, so callers
  // judge the text itself.
  std::string text;
  char buffer[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return text;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return text;
    // One byte at a time makes the newline the last byte read, which the check on text.back()
    // needs; a larger read could have it in the middle.
    const ssize_t n = ::read(fd, buffer, untilNewline ? 1 : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    if (untilNewline && text.back() == '\n') return text;
  }
}

// Waits for `pid` until the deadline; its wait status once it ended.
std::optional<int> WaitUntil(pid_t pid, Clock::time_point deadline) {
  // A returned status means the pid is reaped and must not be used again. A deadline of now gives
  // exactly one look, unless a signal interrupts it. If waitpid fails, for example because the
  // child is already gone, the -1 counts as ended.
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// SIGTERM, then SIGKILL when it does not end in time; reaps it either way.
void End(pid_t& pid) {
  // This guard matters: kill with -1 reaches every process the user may signal. Setting `pid` to
  // -1 at the end makes a second call do nothing, as when Start fails and the destructor stops
  // again.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!WaitUntil(pid, Clock::now() + kStopTimeout)) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid = -1;
}

std::string ReadLog(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

PrivateKeyring::PrivateKeyring() { Start(); }

PrivateKeyring::~PrivateKeyring() {
  // The processes go first, so that they no longer write into the folder being removed. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  Stop();
  if (!folder_.empty()) {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
}

void PrivateKeyring::Start() {
  std::string pattern = (fs::temp_directory_path() / "kolvex-keyring-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in `pattern`, so the string holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    failure_ = std::string("mkdtemp failed: ") + std::strerror(errno);
    return;
  }
  folder_ = pattern;
  // The names must match those in KeyringEnvironment. The XDG rules ask for a runtime folder that
  // only its owner can enter, hence 0700.
  for (const char* name : {"home", "data", "config", "cache", "run"}) {
    ::mkdir((folder_ / name).c_str(), 0700);
  }
  if (StartBus() && StartDaemon() && WaitUntilTheDaemonOwnsItsName()) return;
  failure_ += "\nwhat the bus and the daemon said:\n" + ReadLog(folder_ / "keyring.log");
  Stop();
}

bool PrivateKeyring::StartBus() {
  const fs::path config = folder_ / "bus.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // bus reads it.
  std::ofstream(config) << BusConfig(folder_ / "bus");
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    failure_ = std::string("pipe failed: ") + std::strerror(errno);
    return false;
  }
  // With --nofork the pid from Spawn stays that of the bus itself, the one End must signal and
  // reap. Descriptor 1 is the pipe's write end.
  bus_ = Spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile",
                "--print-address=1"},
               KeyringEnvironment(folder_, ""), -1, output[1], folder_ / "keyring.log", failure_);
  ::close(output[1]);
  // The bus prints its address once it listens.
  std::string address = bus_ > 0 ? ReadFrom(output[0], Clock::now() + kStartTimeout, true) : "";
  ::close(output[0]);
  while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
  // When the start itself failed, Spawn has already set the reason, which must not be replaced.
  if (bus_ > 0 && address.empty()) failure_ = "dbus-daemon printed no address";
  address_ = address;
  return !address_.empty();
}

bool PrivateKeyring::StartDaemon() {
  int password[2];
  if (::pipe2(password, O_CLOEXEC) != 0) {
    failure_ = std::string("pipe failed: ") + std::strerror(errno);
    return false;
  }
  // With --unlock the daemon reads the password from stdin to its end, then creates (the first
  // time) and unlocks its login collection with it, the default collection.
  daemon_ = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                  KeyringEnvironment(folder_, address_), password[0], -1, folder_ / "keyring.log",
                  failure_);
  ::close(password[0]);
  // The few bytes fit into the pipe's buffer, so the write need not wait for the daemon to read.
  // Closing the write end afterwards is what ends the daemon's input.
  const std::string secret = RandomPassword();
  const bool sent = daemon_ > 0 && ::write(password[1], secret.data(), secret.size()) ==
                                       static_cast<ssize_t>(secret.size());
  ::close(password[1]);
  if (daemon_ > 0 && !sent) failure_ = "the password could not be handed to gnome-keyring-daemon";
  return sent;
}

bool PrivateKeyring::WaitUntilTheDaemonOwnsItsName() {
  // A started daemon is not yet a reachable one, so the bus is asked again about every 20 ms, each
  // time by a new dbus-send.
  const auto deadline = Clock::now() + kStartTimeout;
  while (Clock::now() < deadline) {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
      failure_ = std::string("pipe failed: ") + std::strerror(errno);
      return false;
    }
    const pid_t ask = Spawn({"dbus-send", "--session", "--print-reply",
                             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                            KeyringEnvironment(folder_, address_), -1, output[1],
                            folder_ / "keyring.log", failure_);
    ::close(output[1]);
    const std::string reply = ask > 0 ? ReadFrom(output[0], deadline, false) : "";
    ::close(output[0]);
    if (ask <= 0) return false;
    WaitUntil(ask, Clock::now() + kStopTimeout);
    if (reply.find("boolean true") != std::string::npos) return true;
    // One look without waiting notices a daemon that died early instead of using up the 30
    // seconds. WaitUntil has then reaped it, so daemon_ is cleared to keep Stop from signalling a
    // pid that may belong to another process.
    if (WaitUntil(daemon_, Clock::now())) {
      daemon_ = -1;
      failure_ = "gnome-keyring-daemon ended before it took its name on the bus";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  failure_ = "gnome-keyring-daemon did not take its name on the bus in time";
  return false;
}

// Each End may wait 10 seconds before SIGKILL, so two stubborn processes take about 20.
void PrivateKeyring::Stop() {
  address_.clear();
  End(daemon_);
  End(bus_);
}

}  // namespace kolvex_test
