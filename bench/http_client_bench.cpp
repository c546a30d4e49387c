// What one request costs through platform::HttpClient on loopback, beside bare libcurl sending the
// same bytes to the same in-process server: one at a time (the game's usual case) and many in
// flight at once. Times are wall-clock per iteration; CPU is the whole process's (server threads
// included), since the client's work happens on its worker thread.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_curl.h"
#include "platform/http_client.h"

namespace {

constexpr std::size_t kRequestBytes = 1024;
constexpr std::size_t kAnswerBytes = 1024;
const char* const kAuthorization = "Basic YmVuY2gtdXNlcjpiZW5jaC1zZWNyZXQ=";

// Reaches the listening socket to widen the library's backlog of 5.
class BenchServer : public httplib::Server {
 public:
  BenchServer() {
    new_task_queue = [] { return new httplib::ThreadPool(16); };
    set_tcp_nodelay(true);
    set_keep_alive_max_count(1000000);
    std::string answer(kAnswerBytes, 'a');
    Post("/race/completed", [answer](const httplib::Request& req, httplib::Response& res) {
      if (req.body.size() != kRequestBytes) res.status = 400;
      res.set_content(answer, "application/x-protobuf");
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

 private:
  int port_ = 0;
  std::thread thread_;
};

BenchServer& Server() {
  static BenchServer server;
  return server;
}

const std::string& RequestBody() {
  static const std::string body(kRequestBytes, 'r');
  return body;
}

// --- bare libcurl -------------------------------------------------------------------------------

// The same request bytes (headers and body) through bare curl.
struct BareRequest : bench::BareCurlPost {
  explicit BareRequest(const std::string& base)
      : BareCurlPost(base + "/race/completed",
                     {"Accept: application/x-protobuf", std::string("Authorization: ") + kAuthorization,
                      "Content-Type: application/x-protobuf"},
                     RequestBody()) {}
};

void BM_BareCurlEasyOneAtATime(benchmark::State& state) {
  BareRequest request(Server().baseUrl());
  for (auto _ : state) {
    if (!request.Perform() || request.answer.size() != kAnswerBytes) {
      state.SkipWithError("bare curl request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCurlEasyOneAtATime)->UseRealTime()->MeasureProcessCPUTime();

// Keeps `inFlight` requests going on one multi handle in this thread.
void BM_BareCurlMultiInFlight(benchmark::State& state) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const auto inFlight = static_cast<std::size_t>(state.range(0));
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 8L);
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 8L);
  std::vector<std::unique_ptr<BareRequest>> requests;
  for (std::size_t i = 0; i < inFlight; ++i) {
    requests.push_back(std::make_unique<BareRequest>(Server().baseUrl()));
    curl_easy_setopt(requests.back()->easy, CURLOPT_PRIVATE, requests.back().get());
  }
  for (auto _ : state) {
    for (auto& request : requests) {
      request->answer.clear();
      curl_multi_add_handle(multi, request->easy);
    }
    std::size_t done = 0;
    while (done < inFlight) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        if (message->data.result != CURLE_OK) state.SkipWithError("bare curl request failed");
        curl_multi_remove_handle(multi, message->easy_handle);
        ++done;
      }
      if (done < inFlight) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
  requests.clear();
  curl_multi_cleanup(multi);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inFlight));
}
BENCHMARK(BM_BareCurlMultiInFlight)->Arg(64)->UseRealTime()->MeasureProcessCPUTime();

// --- platform::HttpClient -----------------------------------------------------------------------

// The benchmark's thread waits for the worker's completions by watching the counter: sleeping on
// it (a futex) would add the wakeup of this thread, which no caller of the client pays (the game
// takes its answers at its next frame), to every request.
void AwaitFinished(const std::atomic<int>& finished, int sent) {
  while (finished.load(std::memory_order_acquire) < sent) {
  }
}

platform::HttpClient::Options ClientOptions() {
  platform::HttpClient::Options options;
  options.baseUrl = Server().baseUrl();
  options.defaultHeaders = {{"Accept", "application/x-protobuf"}};
  options.maxConnections = 8;
  return options;
}

platform::HttpRequest BenchRequest() {
  platform::HttpRequest request;
  request.method = "POST";
  request.path = "race/completed";
  request.headers = {{"Authorization", kAuthorization}};
  request.body = RequestBody();
  request.contentType = "application/x-protobuf";
  return request;
}

// state.range(0): the worker's idle look in microseconds (the default, and 0 for none).
void BM_HttpClientOneAtATime(benchmark::State& state) {
  platform::HttpClient::Options options = ClientOptions();
  options.idleLookMicroseconds = static_cast<int>(state.range(0));
  platform::HttpClient client(options);
  std::atomic<int> finished = 0;
  std::atomic<bool> failed = false;
  int sent = 0;
  for (auto _ : state) {
    client.Send(BenchRequest(), [&](platform::HttpResponse response) {
      if (!response.answered() || response.body.size() != kAnswerBytes) failed = true;
      finished.fetch_add(1, std::memory_order_release);
    });
    ++sent;
    AwaitFinished(finished, sent);
    if (failed) {
      state.SkipWithError("client request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HttpClientOneAtATime)
    ->Arg(platform::HttpClient::Options{}.idleLookMicroseconds)
    ->Arg(0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_HttpClientInFlight(benchmark::State& state) {
  const auto inFlight = static_cast<int>(state.range(0));
  platform::HttpClient client(ClientOptions());
  std::atomic<int> finished = 0;
  std::atomic<bool> failed = false;
  int sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < inFlight; ++i) {
      client.Send(BenchRequest(), [&](platform::HttpResponse response) {
        if (!response.answered() || response.body.size() != kAnswerBytes) failed = true;
        finished.fetch_add(1, std::memory_order_release);
        finished.notify_one();
      });
    }
    sent += inFlight;
    for (int seen = finished.load(std::memory_order_acquire); seen < sent;
         seen = finished.load(std::memory_order_acquire)) {
      finished.wait(seen, std::memory_order_acquire);
    }
    if (failed) {
      state.SkipWithError("client request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * inFlight);
}
BENCHMARK(BM_HttpClientInFlight)->Arg(64)->UseRealTime()->MeasureProcessCPUTime();

// The client's own share of a request: queueing, the hand-over to the worker thread and back,
// for a request the client refuses before it reaches the wire. state.range(0) as above.
void BM_HttpClientHandOverOnly(benchmark::State& state) {
  platform::HttpClient::Options options = ClientOptions();
  options.idleLookMicroseconds = static_cast<int>(state.range(0));
  platform::HttpClient client(options);
  std::atomic<int> finished = 0;
  int sent = 0;
  for (auto _ : state) {
    platform::HttpRequest request = BenchRequest();
    request.method = "REFUSED";
    client.Send(std::move(request), [&](platform::HttpResponse) {
      finished.fetch_add(1, std::memory_order_release);
    });
    ++sent;
    AwaitFinished(finished, sent);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HttpClientHandOverOnly)
    ->Arg(platform::HttpClient::Options{}.idleLookMicroseconds)
    ->Arg(0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
