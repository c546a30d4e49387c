#pragma once
// The game as a player's machine runs it: the `kolvex` executable of the build folder as a child
// process, its standard output and error on one pipe, read line by line as it plays, so a test
// can act at a printed moment (kill it there, stop its server) and then look at what it left.
//
//   testsupport::GameProcess game({"--headless", "--autoplay", "--backend", url, "--data-dir", dir});
//   ASSERT_TRUE(game.WaitForLine("Logged in as", 60)) << game.output();
//   game.Kill();                       // SIGKILL: no clean-up of any kind
//   EXPECT_EQ(game.Wait(60), 0);       // or: run it again on the same folder

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class GameProcess {
 public:
  // Starts `kolvex` with these arguments and KOLVEX_LOG at `logLevel`; throws
  // std::runtime_error when it can't be started.
  explicit GameProcess(const std::vector<std::string>& arguments, const std::string& logLevel = "info");
  // Kills the game if it still runs.
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Reads until a line holding `text` has been printed (true; the lines after it stay unread),
  // the game ended, or `seconds` of real time went by (false).
  bool WaitForLine(std::string_view text, double seconds);
  // Everything read so far.
  const std::string& output() const { return output_; }

  // SIGKILL, then reaps the process; what it printed up to then is read first.
  void Kill();
  // Reads to the end and waits for the exit, at most `seconds` (then kills it): the exit status,
  // 128 + the signal that ended it, or -1 when it had to be killed.
  int Wait(double seconds);

  static std::string BinaryPath();

 private:
  // Reads what is there (waiting at most `millis`); false once the pipe closed.
  bool ReadSome(int millis);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  size_t scanned_ = 0;
  int status_ = -1;
};

}  // namespace testsupport
