// Many players at once: one kolvex-devbackend and a crowd of headless players, each its own
// `kolvex --headless --autoplay` process on a fresh data folder, a bounded number at a time, each
// playing as a new player does: the start-up scene, the tutorial duel, the main menu, then a whole
// tour duel. Every player ends with exit status 0 and both duels' outcomes; no answer of the
// server was anything but 200, no player saw a failed request or resent one; the server's
// database holds one account per player, its tutorial done, its tutorial match and its tour match
// each completed once and each match's two runs stored once. It prints the duels per second, the CPU they took and the server's answer times
// per endpoint (kolvex-devbackend --stats).
//
// 20 players by default. scripts/load_test runs it with more (KOLVEX_LOAD_PLAYERS, below).
//
// Each player is a process because that is what a player is here, and because the game keeps
// process-wide state: one engine Application with its scene manager, one DuelSession, the
// backend client's settings, the settings cache.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fmt/format.h>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/database_rows.h"
#include "support/devbackend_process.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace kolvex_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A whole number from the environment, or `fallback` when it is unset or not a positive number.
int EnvCount(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value <= 100000 ? static_cast<int>(value) : fallback;
}

struct LoadOptions {
  // KOLVEX_LOAD_PLAYERS: how many players play, one duel each.
  int players = EnvCount("KOLVEX_LOAD_PLAYERS", 20);
  // KOLVEX_LOAD_PARALLEL: how many play at once; by default 4, or the cores when fewer.
  int parallel = EnvCount("KOLVEX_LOAD_PARALLEL",
                          static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
  // KOLVEX_LOAD_SECONDS: the whole run's bound in real time; players not done by then are
  // stopped and fail.
  int totalSeconds = EnvCount("KOLVEX_LOAD_SECONDS", 240);
  // One player's bound: a duel takes well under a second of CPU.
  int playerSeconds = 120;
};

// One player's process and what it left.
struct Player {
  int number = 0;
  fs::path folder;
  pid_t pid = -1;
  Clock::time_point started;
  // Exit status, or 128 + the signal that ended it; nullopt while it runs.
  std::optional<int> status;
  bool stopped = false;  // ended by this test at a time bound
  double cpuSeconds = 0;
  long peakKilobytes = 0;

  fs::path output() const { return folder / "out.txt"; }
  fs::path log() const { return folder / "log.txt"; }
};

// Our environment, with the game's log at "info" (a resent request is logged there).
std::vector<std::string> PlayerEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "KOLVEX_LOG=", 11) != 0) env.emplace_back(*e);
  }
  env.emplace_back("KOLVEX_LOG=info");
  return env;
}

void Start(Player& player, const std::string& backend, std::vector<std::string>& env) {
  fs::create_directories(player.folder);
  std::vector<std::string> arguments = {KOLVEX_BINARY_DIR "/kolvex", "--headless", "--autoplay", "--backend",
                                        backend, "--data-dir", (player.folder / "data").string()};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, player.output().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, player.log().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  player.started = Clock::now();
  const int error = posix_spawn(&player.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "cannot start player " << player.number << ": " << std::strerror(error);
    player.pid = -1;
    player.status = -1;
  }
}

// Reaps the player when it has ended (or waits for it when `block`); true once it has.
bool Reap(Player& player, bool block) {
  int wait = 0;
  rusage usage{};
  const pid_t done = ::wait4(player.pid, &wait, block ? 0 : WNOHANG, &usage);
  if (done != player.pid) return false;
  player.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
  player.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  player.peakKilobytes = usage.ru_maxrss;
  return true;
}

void Kill(Player& player) {
  ::kill(player.pid, SIGKILL);
  player.stopped = true;
  Reap(player, true);
}

// The CPU a running process has used so far (user and system), from /proc.
double CpuSecondsOf(pid_t pid) {
  const std::string stat = ReadText(fs::path("/proc") / std::to_string(pid) / "stat");
  // After the command name in parentheses: state is field 3, utime and stime fields 14 and 15.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string Join(const std::vector<std::string>& row) {
  std::string out;
  for (const std::string& column : row) out += (out.empty() ? "" : " | ") + column;
  return out;
}

// The lines of a text that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The lines of a log ("HH:MM:SS.mmm <level> <text>") at warning or error level, and those that
// say a request is being sent again.
std::vector<std::string> TroubleIn(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    const std::string rest = space == std::string::npos ? line : line.substr(space + 1);
    if (rest.rfind("warning ", 0) == 0 || rest.rfind("error ", 0) == 0 || rest.rfind("critical ", 0) == 0 ||
        rest.find("Retry no ") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(ManyPlayersTest, EachPlaysAWholeTourDuelAgainstOneDevbackend) {
  const LoadOptions options;
  ScratchFolder scratch;
  const fs::path db = scratch / "backend.db";
  const fs::path stats = scratch / "answer-times.json";
  const fs::path serverLog = scratch / "server.log";
  testsupport::DevbackendProcess::Options serverOptions;
  serverOptions.db = db;
  serverOptions.logFile = serverLog;
  serverOptions.extraArgs = {"--stats", stats.string()};
  testsupport::DevbackendProcess server(serverOptions);
  const std::string backend = server.baseUrl();

  std::vector<Player> players(static_cast<size_t>(options.players));
  for (size_t i = 0; i < players.size(); ++i) {
    players[i].number = static_cast<int>(i) + 1;
    players[i].folder = scratch / fmt::format("player-{:03}", i + 1);
  }
  std::vector<std::string> env = PlayerEnvironment();
  const Clock::time_point began = Clock::now();
  const Clock::time_point deadline = began + std::chrono::seconds(options.totalSeconds);
  size_t next = 0;
  std::deque<Player*> running;
  bool outOfTime = false;
  while (next < players.size() || !running.empty()) {
    while (!outOfTime && next < players.size() && static_cast<int>(running.size()) < options.parallel) {
      Player& player = players[next++];
      Start(player, backend, env);
      if (player.pid > 0) running.push_back(&player);
    }
    const Clock::time_point now = Clock::now();
    if (now > deadline) outOfTime = true;
    for (auto it = running.begin(); it != running.end();) {
      Player& player = **it;
      if (!Reap(player, false) &&
          (outOfTime || now - player.started > std::chrono::seconds(options.playerSeconds))) {
        Kill(player);
      }
      it = player.status ? running.erase(it) : it + 1;
    }
    if (outOfTime) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double wallSeconds = std::chrono::duration<double>(Clock::now() - began).count();
  EXPECT_FALSE(outOfTime) << "the players were not done within " << options.totalSeconds << " s";
  const double serverCpu = CpuSecondsOf(server.pid());
  EXPECT_EQ(server.Stop(), 0) << "the server did not end cleanly";

  // Every player: exit status 0, the tutorial done, two duels' outcomes printed (the tutorial's
  // and the tour's), no error overlay, and no request that failed or went out again.
  int duels = 0;
  double playersCpu = 0;
  long peakKilobytes = 0;
  for (const Player& player : players) {
    SCOPED_TRACE(fmt::format("player {} in {}", player.number, player.folder.string()));
    playersCpu += player.cpuSeconds;
    peakKilobytes = std::max(peakKilobytes, player.peakKilobytes);
    const std::string output = ReadText(player.output());
    const std::string log = ReadText(player.log());
    if (!player.status) {
      ADD_FAILURE() << "never started";
      continue;
    }
    EXPECT_FALSE(player.stopped) << "stopped at the time bound\n" << output;
    EXPECT_EQ(*player.status, 0) << output << log;
    int outcomes = 0;
    for (const char* outcome : {"Duel won: ", "Duel lost: ", "Duel drawn: "}) {
      outcomes += static_cast<int>(LinesStartingWith(output, outcome).size());
    }
    EXPECT_EQ(outcomes, 2) << output;
    EXPECT_EQ(LinesStartingWith(output, "Tutorial done").size(), 1u) << output;
    duels += outcomes == 2 && *player.status == 0 ? 1 : 0;
    EXPECT_TRUE(LinesStartingWith(output, "Duel screen: ").empty()) << "an error overlay came up\n" << output;
    const std::vector<std::string> trouble = TroubleIn(log);
    EXPECT_TRUE(trouble.empty()) << trouble.front();
  }

  // The server's side: every answer a 200, no error in its log.
  ASSERT_TRUE(fs::exists(stats)) << "no answer times written";
  const nlohmann::json times = nlohmann::json::parse(ReadText(stats));
  const nlohmann::json& all = times.at("all");
  for (const auto& [status, count] : all.at("statuses").items()) {
    EXPECT_EQ(status, "200") << count.get<int64_t>() << " answers with status " << status << "\n" << times.dump(2);
  }
  for (const std::string& line : LinesStartingWith(ReadText(serverLog), "")) {
    EXPECT_EQ(line.find(" error "), std::string::npos) << line;
  }

  // The database: one account per player, each with its tutorial match completed (its report
  // taken, its rewards kept, no fee) and one tour match completed (its fee paid), each match's two
  // runs stored once, one Head, one Tail, the ones its report named. The tour duel's results may
  // offer a rematch while the autoplay moves on: an opponent who asks for one opens a third match,
  // which stays unplayed (the tutorial duel offers none).
  const std::vector<std::vector<std::string>> accounts =
      Rows(db, "SELECT COUNT(*), SUM(basic_tutorial_done) FROM accounts WHERE seed = 0");
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0][0], std::to_string(options.players)) << "accounts made";
  EXPECT_EQ(accounts[0][1], std::to_string(options.players)) << "tutorials done";
  const std::vector<std::vector<std::string>> wrong = Rows(db, R"(
      SELECT a.id,
             (SELECT COUNT(*) FROM matches m WHERE m.account_id = a.id) AS matches,
             (SELECT COUNT(*) FROM matches m WHERE m.account_id = a.id AND m.tutorial = 1 AND m.state = 2
                 AND m.rewards IS NOT NULL AND m.fee_paid = 0) AS tutorial,
             (SELECT COUNT(*) FROM matches m WHERE m.account_id = a.id AND m.tutorial = 0 AND m.state = 2
                 AND m.rewards IS NOT NULL AND m.fee_paid > 0) AS completed,
             (SELECT COUNT(*) FROM runs r WHERE r.account_id = a.id) AS runs,
             (SELECT COUNT(*) FROM runs r JOIN matches m ON m.account_id = r.account_id
                 AND m.track_id = r.track_id
                 AND r.timestamp = CASE WHEN r.lead THEN m.lead_timestamp ELSE m.tail_timestamp END
               WHERE r.account_id = a.id) AS reported
      FROM accounts a WHERE a.seed = 0
        AND NOT (matches IN (2, 3) AND tutorial = 1 AND completed = 1 AND runs = 4 AND reported = 4))");
  EXPECT_TRUE(wrong.empty()) << wrong.size()
                             << " accounts without exactly one completed tutorial match, one completed tour match (and"
                                " at most one rematch offered) and their four runs;"
                             << " the first (id, matches, tutorial, completed, runs, reported): "
                             << Join(wrong.front());

  // The figures.
  std::cout << fmt::format("Many players: {} duels by {} players, {} at a time, in {:.2f} s: {:.2f} duels/s\n",
                           duels, options.players, options.parallel, wallSeconds, duels / wallSeconds)
            << fmt::format("CPU: players {:.2f} s ({:.0f} ms a duel, peak {} MB a player), devbackend {:.2f} s; "
                           "{:.1f} cores busy on average of {}\n",
                           playersCpu, 1000 * playersCpu / std::max(1, options.players), peakKilobytes / 1024,
                           serverCpu, (playersCpu + serverCpu) / wallSeconds, std::thread::hardware_concurrency())
            << "devbackend answer times (headers read to answer written), ms:\n"
            << fmt::format("  {:<34} {:>8} {:>8} {:>8} {:>8}\n", "endpoint", "answers", "p50", "p99", "max");
  auto row = [](const std::string& name, const nlohmann::json& figures) {
    return fmt::format("  {:<34} {:>8} {:>8.2f} {:>8.2f} {:>8.2f}\n", name, figures.at("requests").get<int64_t>(),
                       figures.at("p50Ms").get<double>(), figures.at("p99Ms").get<double>(),
                       figures.at("maxMs").get<double>());
  };
  for (const auto& [endpoint, figures] : times.at("endpoints").items()) std::cout << row(endpoint, figures);
  std::cout << row("all", all) << std::flush;
}

}  // namespace
}  // namespace kolvex_test
