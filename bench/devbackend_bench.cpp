// Requests per second the devbackend answers on loopback: the real executable (seed runs from
// resources/replays) driven by cpp-httplib clients with kept-alive connections. A login of a
// known player (its password verified once, then from the cache), a first login (an account
// made, the password hashed with yescrypt), an opponent fetch and the three-run download that
// follows it, and the report of a finished duel (its two runs stored, its rewards paid); one
// client at a time and several at once.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "devbackend/basic_credential.h"
#include "kolvex.pb.h"
#include "race/replay.h"
#include "support/devbackend_process.h"

namespace {

class BenchBackend {
 public:
  BenchBackend() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kolvex-devbackend-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    testsupport::DevbackendProcess::Options options;
    options.db = folder_ / "bench.db";
    options.logLevel = "error";
    process_ = std::make_unique<testsupport::DevbackendProcess>(options);
  }
  ~BenchBackend() {
    process_.reset();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  int port() const { return process_->port(); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<testsupport::DevbackendProcess> process_;
};

BenchBackend& Backend() {
  static BenchBackend backend;
  return backend;
}

std::unique_ptr<httplib::Client> NewClient() {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", Backend().port());
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  return client;
}

std::string LoginBody(const std::string& name, const std::string& device) {
  kolvex::UserDto user;
  user.set_displayname(name);
  user.set_username(name + "_" + device);
  user.set_password(device);
  user.set_appversion("0.1.0");
  return user.SerializeAsString();
}

// Logs a player in (making the account) past the tutorial; answers the Authorization header.
std::string ReadyPlayer(httplib::Client& client, const std::string& name) {
  const std::string device = name + "-device";
  auto login = client.Post("/user/login", {{"Authorization", "Basic "}}, LoginBody(name, device),
                           "application/x-protobuf");
  if (!login || login->status != 200) throw std::runtime_error("bench login failed");
  const std::string authorization =
      kolvex::devbackend::BasicCredential::Header(name + "_" + device, device);
  kolvex::UserDto done;
  done.set_basictutorialdone(true);
  client.Put("/auth", {{"Authorization", authorization}}, done.SerializeAsString(),
             "application/x-protobuf");
  return authorization;
}

void BM_LoginKnownPlayer(benchmark::State& state) {
  auto client = NewClient();
  const std::string name = "Known" + std::to_string(state.thread_index());
  const std::string body = LoginBody(name, "device");
  client->Post("/user/login", {{"Authorization", "Basic "}}, body, "application/x-protobuf");
  for (auto _ : state) {
    auto answer =
        client->Post("/user/login", {{"Authorization", "Basic "}}, body, "application/x-protobuf");
    if (!answer || answer->status != 200) state.SkipWithError("login failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoginKnownPlayer)->UseRealTime();
BENCHMARK(BM_LoginKnownPlayer)->Threads(4)->UseRealTime();

void BM_LoginNewPlayer(benchmark::State& state) {
  static std::atomic<int> next{0};
  auto client = NewClient();
  for (auto _ : state) {
    const std::string name = "New" + std::to_string(next++);
    auto answer = client->Post("/user/login", {{"Authorization", "Basic "}},
                               LoginBody(name, "device"), "application/x-protobuf");
    if (!answer || answer->status != 200) state.SkipWithError("login failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoginNewPlayer)->UseRealTime()->Iterations(60);
BENCHMARK(BM_LoginNewPlayer)->Threads(4)->UseRealTime()->Iterations(30);

void BM_GetOpponent(benchmark::State& state) {
  auto client = NewClient();
  const std::string authorization =
      ReadyPlayer(*client, "Racer" + std::to_string(state.thread_index()));
  for (auto _ : state) {
    auto answer = client->Get("/v2/race/1", {{"Authorization", authorization}});
    if (!answer || answer->status != 200) state.SkipWithError("opponent fetch failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetOpponent)->UseRealTime();
BENCHMARK(BM_GetOpponent)->Threads(4)->UseRealTime();

void BM_DownloadOpponentRuns(benchmark::State& state) {
  auto client = NewClient();
  const std::string authorization =
      ReadyPlayer(*client, "Watcher" + std::to_string(state.thread_index()));
  auto found = client->Get("/v2/race/1", {{"Authorization", authorization}});
  kolvex::OpponentDto opponent;
  if (!found || !opponent.ParseFromString(found->body)) {
    state.SkipWithError("no opponent");
    return;
  }
  kolvex::GetReplaysRequestDto request;
  request.add_replayids(opponent.leadreplay());
  request.add_replayids(opponent.tailreplay());
  const std::string body = request.SerializeAsString();
  int64_t bytes = 0;
  for (auto _ : state) {
    auto answer = client->Post("/replay/download", {{"Authorization", authorization}}, body,
                               "application/x-protobuf");
    if (!answer || answer->status != 200)
      state.SkipWithError("download failed");
    else
      bytes += static_cast<int64_t>(answer->body.size());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DownloadOpponentRuns)->UseRealTime();

// A run's body as the game records it: 40 s at 20 samples a second.
std::string RunBody(float time) {
  kolvex::Replay run;
  run.samplesPerSecond = 20;
  run.sampleInterval = 0.05f;
  run.time = time;
  run.reactionTime = 0.2f;
  run.checkpointTimes = std::vector<float>{time / 4, time / 2, 3 * time / 4};
  for (int i = 0; i < 800; ++i) {
    kolvex::ReplayPoint point;
    point.time = 0.05f * static_cast<float>(i);
    point.position = engine::Vector3(0.0f, 0.5f, 2.0f * static_cast<float>(i));
    point.forward = true;
    run.points.push_back(point);
  }
  std::vector<uint8_t> bytes;
  run.Write(bytes);
  return std::string(bytes.begin(), bytes.end());
}

// Each iteration reports one won duel against a fresh opponent fetch (not timed); the start is
// never reported, so the completion opens the match and pays the fee itself.
void BM_ReportRaceCompleted(benchmark::State& state) {
  auto client = NewClient();
  const std::string authorization =
      ReadyPlayer(*client, "Finisher" + std::to_string(state.thread_index()));
  const std::string headBody = RunBody(40.0f);
  const std::string tailBody = RunBody(41.0f);
  uint64_t timestamp = 1735689600000 + 1000000 * static_cast<uint64_t>(state.thread_index());
  for (auto _ : state) {
    state.PauseTiming();
    auto found = client->Get("/v2/race/1", {{"Authorization", authorization}});
    kolvex::OpponentDto opponent;
    kolvex::ReplayDtoList runs;
    kolvex::GetReplaysRequestDto which;
    which.add_replayids(opponent.ParseFromString(found ? found->body : std::string())
                            ? opponent.leadreplay()
                            : std::string());
    auto head = client->Post("/replay/download", {{"Authorization", authorization}},
                             which.SerializeAsString(), "application/x-protobuf");
    if (!head || !runs.ParseFromString(head->body) || runs.replaydto_size() != 1) {
      state.SkipWithError("no opponent");
      return;
    }
    kolvex::MatchCompletedDto report;
    report.set_trackid(runs.replaydto(0).trackid());
    report.set_playerleadreplaydata(headBody);
    report.set_playerleadtimestamp(timestamp);
    report.set_playerleadlaptime(40.0f);
    report.set_playertailreplaydata(tailBody);
    report.set_playertailtimestamp(timestamp + 1);
    report.set_playertaillaptime(41.0f);
    timestamp += 2;
    report.set_opponentleadreplayid(opponent.leadreplay());
    report.set_opponenttailreplayid(opponent.tailreplay());
    report.set_playerwon(true);
    report.set_raceswon(2);
    report.set_timediff(-2.5f);
    report.set_checkpointswon(3);
    report.set_race1start(kolvex::GREAT_START);
    report.set_race2start(kolvex::GOOD_START);
    const std::string body = report.SerializeAsString();
    state.ResumeTiming();
    auto answer = client->Post("/race/completed", {{"Authorization", authorization}}, body,
                               "application/x-protobuf");
    if (!answer || answer->status != 200) state.SkipWithError("report failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportRaceCompleted)->UseRealTime();
BENCHMARK(BM_ReportRaceCompleted)->Threads(4)->UseRealTime();

}  // namespace
