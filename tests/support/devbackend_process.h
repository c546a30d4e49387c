#pragma once
// Starts the real kolvex-devbackend executable for a test (or a benchmark) on 127.0.0.1 at a
// free port, reads the port from the line it prints, and stops it again.
//
//   testsupport::DevbackendProcess::Options options;
//   options.db = folder / "backend.db";
//   testsupport::DevbackendProcess server(options);
//   httplib::Client client("127.0.0.1", server.port());
//   ...
//   EXPECT_EQ(server.Stop(), 0);   // or let the destructor stop it
//
// The server's log goes to this process's stderr (or a file), at the level given (warnings by
// default).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class DevbackendProcess {
 public:
  struct Options {
    std::filesystem::path db;
    // The seed runs to import: none when empty, the server's default folder (resources/replays)
    // when not given.
    std::optional<std::filesystem::path> seedReplays;
    std::vector<std::string> extraArgs;
    // KOLVEX_LOG for the server: debug, info, warning, error or off.
    std::string logLevel = "warning";
    // The server's stderr (its log) is appended to this file when given.
    std::filesystem::path logFile;
    // The port to listen on; 0 takes a free one (a restart on the same database takes the port
    // of the server before it, so the game's backend address stays right).
    int port = 0;
  };

  // Starts the server and waits for its "listening on" line; throws std::runtime_error when it
  // exits first or prints something else.
  explicit DevbackendProcess(Options options);
  // Stops the server if it still runs.
  ~DevbackendProcess();
  DevbackendProcess(const DevbackendProcess&) = delete;
  DevbackendProcess& operator=(const DevbackendProcess&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;
  pid_t pid() const { return pid_; }
  // True while the process has not exited.
  bool Running();
  // SIGTERM, then waits for the exit: answers the exit status, or 128 + the signal that ended
  // it, or -1 when it had been stopped before.
  int Stop();
  // SIGKILL, as a crash or a power cut ends it (nothing flushed, no goodbye), then reaps it.
  void Kill();

  // The executable's path in the build folder.
  static std::string BinaryPath();
  // Runs the executable with these arguments to its end; answers its exit status and, when
  // asked, what it wrote to stdout and stderr.
  static int Run(const std::vector<std::string>& arguments, std::string* output = nullptr);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::optional<int> exitStatus_;
};

}  // namespace testsupport
