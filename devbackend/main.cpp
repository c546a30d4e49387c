// kolvex-devbackend: the local stand-in for the game backend.
//
//   kolvex-devbackend --db FILE [--port N] [--host 127.0.0.1] [--seed-replays DIR]
//                     [--economy FILE] [--stats FILE]
//       Serves the game's wire API over plain HTTP. --port 0 (the default) takes a free port.
//       The economy (prices, rewards, tours) comes from resources/economy/Economy.json or the
//       file --economy names. Once it listens it prints "listening on <host>:<port>" as one line
//       on stdout; the log goes to stderr. SIGINT or SIGTERM stops it cleanly. With --stats, the
//       answers' statuses and times per endpoint are written to FILE (JSON) when it stops.
//   kolvex-devbackend seed [--tracks DIR] [--out DIR]
//       Writes the seed runs (resources/replays/) from the track files (resources/tracks/).

#include <google/protobuf/stubs/logging.h>
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "devbackend/backend_service.h"
#include "devbackend/database.h"
#include "devbackend/http_server.h"
#include "devbackend/rules.h"
#include "devbackend/seed_generator.h"
#include "core/gameplay_settings.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace {

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

int Serve(const std::string& dbPath, const std::string& economyPath, const std::string& host,
          int port, int threads, const std::string& seedFolder, const std::string& statsPath) {
  using namespace kolvex::devbackend;
  // Signals go to one thread that waits for them; every thread made from here on inherits the
  // mask, so none of the server's threads is interrupted.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  if (!IsLoopback(host)) {
    engine::Log::Warning("Listening on {}: the devbackend speaks plain HTTP, without TLS", host);
  }
  // The tutorial duel's track is the game's own.
  const Rules rules =
      Rules::Load(economyPath, kolvex::GameplaySettings::Get().tutorialTrackNumber);
  engine::Log::Info("Economy from {}: {} tours", economyPath, rules.tours.size());
  Database database(dbPath);
  BackendService service(database, rules);
  if (!seedFolder.empty()) {
    const int added = service.ImportSeedRuns(seedFolder);
    engine::Log::Info("Seed runs from {}: {} new", seedFolder, added);
  }
  HttpServer::Options options;
  options.host = host;
  options.port = port;
  options.threads = threads;
  RequestTimes times;
  if (!statsPath.empty()) options.times = &times;
  HttpServer server(service, options);
  const int bound = server.Bind();
  std::cout << "listening on " << host << ":" << bound << std::endl;

  std::thread waiter([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
  });
  const bool served = server.Run();
  // Run also ends when listening fails; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  bool written = true;
  if (!statsPath.empty()) {
    written = times.WriteFile(statsPath);
    if (written) engine::Log::Info("Answer times written to {}", statsPath);
  }
  engine::Log::Info("Stopped");
  return served && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"kolvex-devbackend: the local stand-in for the game backend"};
  std::string db;
  std::string host = "127.0.0.1";
  int port = 0;
  int threads = 32;
  std::string seedFolder = (engine::Paths::ResourceFolder() / "replays").string();
  std::string economy = kolvex::devbackend::Rules::DefaultFile().string();
  bool noSeed = false;
  std::string stats;
  cli.add_option("--db", db, "SQLite file of the server's state (made when missing)");
  cli.add_option("--port", port, "Port to listen on; 0 takes a free one")
      ->check(CLI::Range(0, 65535));
  cli.add_option("--host", host, "Address to listen on")->capture_default_str();
  cli.add_option("--threads", threads, "Requests served at once")->check(CLI::Range(1, 1024));
  cli.add_option("--seed-replays", seedFolder, "Folder of seed runs to import at start")
      ->capture_default_str();
  cli.add_flag("--no-seed-replays", noSeed, "Import no seed runs");
  cli.add_option("--economy", economy, "Economy file: prices, rewards and tours")
      ->capture_default_str();
  cli.add_option("--stats", stats,
                 "File to write the answers' statuses and times per endpoint to (JSON) at the stop");

  CLI::App* seed = cli.add_subcommand("seed", "Write the seed runs from the track files");
  std::string tracks = (engine::Paths::ResourceFolder() / "tracks").string();
  std::string out = (engine::Paths::ResourceFolder() / "replays").string();
  seed->add_option("--tracks", tracks, "Folder of track files")->capture_default_str();
  seed->add_option("--out", out, "Folder to write lead/ and tail/ into")->capture_default_str();
  CLI11_PARSE(cli, argc, argv);

  // The protobuf library's own complaints (a body with bad UTF-8, say) are the client's fault,
  // and the answer already says so.
  google::protobuf::SetLogHandler(nullptr);

  try {
    if (seed->parsed()) {
      using kolvex::devbackend::SeedGenerator;
      const auto courses = SeedGenerator::LoadCourses(tracks);
      const int written = SeedGenerator::WriteAll(out, courses);
      for (const auto& course : courses) {
        engine::Log::Info("Track {}: {} course", course.key,
                          course.fromTrackFile ? "track file" : "made-up");
      }
      engine::Log::Info("Wrote {} seed runs to {}", written, out);
      return 0;
    }
    if (db.empty()) {
      std::cerr << "--db is required\n" << cli.help();
      return 2;
    }
    return Serve(db, economy, host, port, threads, noSeed ? std::string() : seedFolder, stats);
  } catch (const std::exception& e) {
    engine::Log::Error("Fatal: {}", e.what());
    return 1;
  }
}
