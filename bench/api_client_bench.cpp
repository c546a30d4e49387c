// What one backend operation costs through ApiClient on loopback, from the call on the main
// thread to its callback there (credential read, encoding, the HTTP client's worker, decoding,
// the hand-over through MainThreadInvoker, frames stepped while waiting), beside bare libcurl
// sending the same request bytes to the same in-process server and reading the same answer.
// Times are wall-clock per request.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "backend/api_client.h"
#include "backend/credentials.h"
#include "bench/bare_curl.h"
#include "core/main_thread_invoker.h"
#include "core/stored_settings.h"
#include "engine/application.h"
#include "engine/log.h"
#include "kolvex.pb.h"
#include "platform/credential_store.h"
#include "platform/http_client.h"
#include "platform/services.h"

namespace {

const char* const kCredential = "YmVuY2gtdXNlcjpiZW5jaC1zZWNyZXQ=";
constexpr int kEntries = 50;

// The leaderboard request the screen sends, and a page of 50 rows as the answer (about 2 KB).
kolvex::LeaderboardRequestDto BoardRequest() {
  kolvex::LeaderboardRequestDto request;
  request.set_track("004");
  request.set_region("EU");
  request.set_pagesize(50);
  return request;
}

std::string BoardAnswer() {
  kolvex::LeaderboardDto board;
  for (int i = 0; i < kEntries; ++i) {
    kolvex::LeaderboardEntryDto* entry = board.add_leaderboardentry();
    entry->set_position(i + 1);
    entry->set_displayname("Player number " + std::to_string(i));
    entry->set_laptime(40.0f + 0.1f * static_cast<float>(i));
    entry->set_trophies(1000 - i);
  }
  return board.SerializeAsString();
}

class BenchServer : public httplib::Server {
 public:
  BenchServer() : answer_(BoardAnswer()), expected_(BoardRequest().SerializeAsString()) {
    new_task_queue = [] { return new httplib::ThreadPool(8); };
    set_tcp_nodelay(true);
    set_keep_alive_max_count(1000000);
    Post("/leaderboard/get", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.body != expected_) res.status = 400;
      res.set_content(answer_, "application/x-protobuf");
    });
    port_ = bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port");
    ::listen(svr_sock_, SOMAXCONN);
    thread_ = std::thread([this] { listen_after_bind(); });
    while (!is_running()) std::this_thread::yield();
  }
  ~BenchServer() override {
    stop();
    thread_.join();
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& answer() const { return answer_; }

 private:
  std::string answer_;
  std::string expected_;
  int port_ = 0;
  std::thread thread_;
};

BenchServer& Server() {
  static BenchServer server;
  return server;
}

// An application in a scratch data folder, the credential stored, the client on the server.
class ClientWorld {
 public:
  explicit ClientWorld(std::shared_ptr<platform::CredentialStore> store = nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    app_ = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(folder_));
    platform::Services::SetCredentials(
        store ? store : std::make_shared<platform::FileCredentialStore>(folder_ / "credentials"));
    kolvex::StoredSettings::SetAuthorization(kCredential);
    kolvex::ApiClient::Settings settings;
    settings.backendBaseUrl = Server().baseUrl();
    kolvex::ApiClient::Configure(settings);
    kolvex::MainThreadInvoker::Instance();
    // The operation's own log line is written (that is part of its cost); the console, which a
    // player never sees, stays quiet so the terminal does not set the pace.
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  }
  ~ClientWorld() {
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
    kolvex::ApiClient::Configure({});
    app_.reset();
    platform::Services::Reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  engine::Application& app() { return *app_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<engine::Application> app_;
};

// One leaderboard page through the client, frames stepped until its callback ran; whether the
// page came.
bool ClientRequest(ClientWorld& world, const kolvex::LeaderboardRequestDto& request) {
  bool done = false;
  bool failed = false;
  kolvex::ApiClient::GetLeaderboard(
      request.track(), std::nullopt, request.region(), std::nullopt, request.pagesize(),
      [&](const kolvex::LeaderboardDto& board, const std::string&) {
        done = true;
        failed = board.leaderboardentry_size() != kEntries;
      },
      [&](const std::string&) { done = failed = true; }, "tag", false);
  while (!done) world.app().Frame(0.001f);
  return !failed;
}

void RunClientRequests(benchmark::State& state, ClientWorld& world) {
  const kolvex::LeaderboardRequestDto request = BoardRequest();
  for (auto _ : state) {
    if (!ClientRequest(world, request)) {
      state.SkipWithError("request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The game as it runs: the credential read from its 0600 file for every request.
void BM_ApiClientLeaderboard(benchmark::State& state) {
  ClientWorld world;
  RunClientRequests(state, world);
}
BENCHMARK(BM_ApiClientLeaderboard)->UseRealTime();

// The same with the credential held in memory: what the client itself adds.
void BM_ApiClientLeaderboardCredentialInMemory(benchmark::State& state) {
  ClientWorld world(std::make_shared<platform::MemoryCredentialStore>());
  RunClientRequests(state, world);
}
BENCHMARK(BM_ApiClientLeaderboardCredentialInMemory)->UseRealTime();

// The credential read each attempt makes on the main thread before it sends (part of the figures
// above): from the 0600 file (one lstat while the file is unchanged), and held in memory.
void CredentialRead(benchmark::State& state, std::shared_ptr<platform::CredentialStore> store) {
  ClientWorld world(std::move(store));
  for (auto _ : state) {
    std::optional<std::string> credential = kolvex::StoredSettings::GetAuthorization();
    if (!credential) {
      state.SkipWithError("no credential");
      break;
    }
    benchmark::DoNotOptimize(credential);
  }
}

void BM_ApiClientCredentialRead(benchmark::State& state) { CredentialRead(state, nullptr); }
BENCHMARK(BM_ApiClientCredentialRead);

void BM_ApiClientCredentialReadInMemory(benchmark::State& state) {
  CredentialRead(state, std::make_shared<platform::MemoryCredentialStore>());
}
BENCHMARK(BM_ApiClientCredentialReadInMemory);

// The transport alone: the same request bytes through platform::HttpClient, the answer taken from
// its worker thread. The difference to the client above is the client's own cost.
void HttpClientLeaderboard(benchmark::State& state, int idleLookMicroseconds) {
  platform::HttpClient::Options options;
  options.idleLookMicroseconds = idleLookMicroseconds;
  options.baseUrl = Server().baseUrl();
  options.defaultHeaders = {{"Accept", "application/x-protobuf"}};
  platform::HttpClient client(options);
  const std::string body = BoardRequest().SerializeAsString();
  for (auto _ : state) {
    platform::HttpRequest request;
    request.method = "POST";
    request.path = "leaderboard/get";
    request.headers = {{"Authorization", std::string("Basic ") + kCredential}};
    request.body = body;
    request.contentType = "application/x-protobuf";
    std::atomic<int> status{-1};
    client.Send(std::move(request), [&](platform::HttpResponse response) {
      status = response.answered() ? response.status : 0;
    });
    while (status.load() < 0) {
    }
    if (status.load() != 200) {
      state.SkipWithError("request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HttpClientLeaderboard(benchmark::State& state) {
  HttpClientLeaderboard(state, platform::HttpClient::Options{}.idleLookMicroseconds);
}
BENCHMARK(BM_HttpClientLeaderboard)->UseRealTime();

// The same with the worker sleeping at once when idle: each request then wakes it.
void BM_HttpClientLeaderboardNoIdleLook(benchmark::State& state) { HttpClientLeaderboard(state, 0); }
BENCHMARK(BM_HttpClientLeaderboardNoIdleLook)->UseRealTime();

// One frame of the same application while nothing is in flight: what each frame stepped while
// waiting costs (the callback runs at the first frame after the answer arrived).
void BM_ApiClientIdleFrame(benchmark::State& state) {
  ClientWorld world;
  for (auto _ : state) world.app().Frame(0.001f);
}
BENCHMARK(BM_ApiClientIdleFrame);

// The same request bytes (headers and body) and the same answer through bare curl.
class BareCurl {
 public:
  BareCurl()
      : body_(BoardRequest().SerializeAsString()),
        post_(Server().baseUrl() + "/leaderboard/get",
              {"Accept: application/x-protobuf", std::string("Authorization: Basic ") + kCredential,
               "Content-Type: application/x-protobuf"},
              body_) {}

  // One request; whether it brought the expected answer.
  bool Request() { return post_.Perform() && post_.answer == Server().answer(); }

 private:
  std::string body_;
  bench::BareCurlPost post_;
};

void BM_BareCurlLeaderboard(benchmark::State& state) {
  BareCurl curl;
  for (auto _ : state) {
    if (!curl.Request()) {
      state.SkipWithError("bare curl request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCurlLeaderboard)->UseRealTime();

// The two above in pairs: each iteration one request through ApiClient, then one through bare
// curl, each timed on its own, so that the machine's drift between two benchmarks run one after
// the other (a core's clock, the server threads' wake-ups) falls on both alike. Counters: each
// side's mean per request (µs) and their ratio.
void BM_ApiClientAgainstBareCurlPaired(benchmark::State& state) {
  ClientWorld world;
  BareCurl curl;
  const kolvex::LeaderboardRequestDto request = BoardRequest();
  using Clock = std::chrono::steady_clock;
  Clock::duration client{}, bare{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool paged = ClientRequest(world, request);
    const Clock::time_point middle = Clock::now();
    if (!paged || !curl.Request()) {
      state.SkipWithError("request failed");
      break;
    }
    client += middle - start;
    bare += Clock::now() - middle;
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double clientUs = std::chrono::duration<double, std::micro>(client).count() / n;
  const double bareUs = std::chrono::duration<double, std::micro>(bare).count() / n;
  state.counters["client_us"] = clientUs;
  state.counters["bare_curl_us"] = bareUs;
  state.counters["ratio"] = bareUs > 0 ? clientUs / bareUs : 0;
}
BENCHMARK(BM_ApiClientAgainstBareCurlPaired)->UseRealTime();

}  // namespace
