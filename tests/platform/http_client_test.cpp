#include "platform/http_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <limits>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/log.h"
#include "support/fault_server.h"
#include "support/refusing_port.h"

extern char** environ;

namespace platform {
namespace {

using testsupport::Answer;
using testsupport::FaultServer;
using namespace std::chrono_literals;

// Only a guard against a hang; nothing here measures time.
constexpr auto kPatience = 30s;

HttpClient::Options OptionsFor(const std::string& baseUrl, double timeout = 5.0) {
  HttpClient::Options options;
  options.baseUrl = baseUrl;
  options.timeout = timeout;
  return options;
}

HttpRequest Request(std::string method, std::string path, std::string body = {}) {
  HttpRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.body = std::move(body);
  return request;
}

HttpResponse SendAndWait(HttpClient& client, HttpRequest request) {
  auto promise = std::make_shared<std::promise<HttpResponse>>();
  auto future = promise->get_future();
  client.Send(std::move(request), [promise](HttpResponse r) { promise->set_value(std::move(r)); });
  if (future.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the request never completed";
    return {};
  }
  return future.get();
}

// Counts completions per request id, from any thread, and lets the test wait for a total.
class CompletionLog {
 public:
  explicit CompletionLog(std::size_t size) : counts_(size, 0), responses_(size) {}

  std::function<void(HttpResponse)> For(std::size_t id) {
    return [this, id](HttpResponse response) {
      std::lock_guard lock(mutex_);
      ++counts_[id];
      responses_[id] = std::move(response);
      threads_.push_back(std::this_thread::get_id());
      ++total_;
      changed_.notify_all();
    };
  }
  bool WaitForTotal(std::size_t total) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return total_ >= total; });
  }
  int Count(std::size_t id) const {
    std::lock_guard lock(mutex_);
    return counts_[id];
  }
  HttpResponse Response(std::size_t id) const {
    std::lock_guard lock(mutex_);
    return responses_[id];
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::size_t Total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> counts_;
  std::vector<HttpResponse> responses_;
  std::vector<std::thread::id> threads_;
  std::size_t total_ = 0;
};

class HttpClientTest : public ::testing::Test {
 protected:
  FaultServer server;
};

// --- answers ------------------------------------------------------------------------------------

TEST_F(HttpClientTest, GetRoundTripCarriesPathQueryAndHeadersBothWays) {
  server.Always("GET", "v2/race/1", Answer::Ok("answer bytes").WithHeader("X-Reply", "yes"));
  HttpClient client(OptionsFor(server.baseUrl()));

  HttpRequest request = Request("GET", "v2/race/1");
  request.query = "opponentId=42";
  request.queryParams = {{"name", "a b&c/\xC3\xA9"}, {"time", "12.5"}};
  request.headers = {{"X-Trace", "t-1"}};
  HttpResponse response = SendAndWait(client, request);

  ASSERT_TRUE(response.answered()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "answer bytes");
  EXPECT_EQ(response.FindHeader("x-reply").value_or(""), "yes");
  EXPECT_TRUE(response.error.empty());

  auto seen = server.RequestsTo("GET", "v2/race/1");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query, "opponentId=42&name=a%20b%26c%2F%C3%A9&time=12.5");
  EXPECT_EQ(seen[0].Param("name"), "a b&c/\xC3\xA9");
  EXPECT_EQ(seen[0].Param("opponentId"), "42");
  EXPECT_EQ(seen[0].Header("X-Trace"), "t-1");
  EXPECT_TRUE(seen[0].body.empty());
  EXPECT_FALSE(seen[0].HasHeader("Content-Type"));
}

TEST_F(HttpClientTest, PathWithItsOwnQueryGetsTheRestAppendedWithAmpersand) {
  server.Always("GET", "race/replay", Answer::Ok());
  HttpClient client(OptionsFor(server.baseUrl()));
  HttpRequest request = Request("GET", "race/replay?time=41.25");
  request.queryParams = {{"lead", "False"}};
  ASSERT_TRUE(SendAndWait(client, request).answered());
  auto seen = server.RequestsTo("GET", "race/replay");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query, "time=41.25&lead=False");
}

TEST_F(HttpClientTest, BodiesArriveByteForByteWithTheirMethodAndContentType) {
  // Large enough that curl would otherwise ask for "100 Continue" first.
  std::string bytes("\x08\x00\xff\x10\r\n\x00tail", 10);
  bytes.resize(1536 * 1024, '\x7f');
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    SCOPED_TRACE(method);
    server.ClearRecords();
    server.Always(method, "replay", Answer::Ok(std::string(method) + " done"));
    HttpClient client(OptionsFor(server.baseUrl()));
    HttpRequest request = Request(method, "replay", bytes);
    request.contentType = "application/x-protobuf";
    HttpResponse response = SendAndWait(client, request);
    ASSERT_TRUE(response.answered()) << response.error;
    EXPECT_EQ(response.body, std::string(method) + " done");
    auto seen = server.RequestsTo(method, "replay");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, bytes);
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-protobuf");
    EXPECT_EQ(seen[0].HeaderCount("Content-Type"), 1u);
    EXPECT_FALSE(seen[0].HasHeader("Expect"));
  }
}

TEST_F(HttpClientTest, EmptyPostIsSentWithZeroLengthAndNoContentType) {
  server.Always("POST", "auth/claimDailyReward", Answer::Ok());
  HttpClient client(OptionsFor(server.baseUrl()));
  ASSERT_TRUE(SendAndWait(client, Request("POST", "auth/claimDailyReward")).answered());
  auto seen = server.RequestsTo("POST", "auth/claimDailyReward");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Content-Length"), "0");
  // curl labels a body as a form unless told otherwise.
  EXPECT_FALSE(seen[0].HasHeader("Content-Type"));
}

TEST_F(HttpClientTest, DefaultHeadersGoWithEveryRequestAndARequestHeaderReplacesOne) {
  server.Always("GET", "shop", Answer::Ok());
  auto options = OptionsFor(server.baseUrl());
  options.defaultHeaders = {{"Accept", "application/x-protobuf"}, {"X-Client", "kolvex"}};
  HttpClient client(options);

  HttpRequest plain = Request("GET", "shop");
  HttpRequest overriding = Request("GET", "shop");
  overriding.headers = {{"x-client", "other"}, {"Authorization", "Basic "}};
  ASSERT_TRUE(SendAndWait(client, plain).answered());
  ASSERT_TRUE(SendAndWait(client, overriding).answered());

  auto seen = server.RequestsTo("GET", "shop");
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& request : seen) {
    EXPECT_EQ(request.HeaderCount("Accept"), 1u);
    EXPECT_EQ(request.Header("Accept"), "application/x-protobuf");
    EXPECT_EQ(request.HeaderCount("X-Client"), 1u);
  }
  EXPECT_EQ(seen[0].Header("X-Client"), "kolvex");
  EXPECT_EQ(seen[1].Header("X-Client"), "other");
  // An empty credential still sends the header.
  EXPECT_TRUE(seen[1].HasHeader("Authorization"));
  EXPECT_EQ(seen[1].Header("Authorization").substr(0, 5), "Basic");
}

TEST_F(HttpClientTest, EveryStatusIsHandedBackAsAnAnswer) {
  for (int status : {200, 201, 204, 400, 401, 404, 500, 503}) {
    std::string path = "status/" + std::to_string(status);
    server.Always("GET", path, status == 204 ? Answer::Empty(204) : Answer::Status(status, path));
  }
  HttpClient client(OptionsFor(server.baseUrl()));
  for (int status : {200, 201, 204, 400, 401, 404, 500, 503}) {
    SCOPED_TRACE(status);
    std::string path = "status/" + std::to_string(status);
    HttpResponse response = SendAndWait(client, Request("GET", path));
    EXPECT_TRUE(response.answered()) << response.error;
    EXPECT_EQ(response.failure, HttpFailure::None);
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.body, status == 204 ? "" : path);
  }
}

TEST_F(HttpClientTest, RedirectIsHandedBackNotFollowed) {
  server.Always("GET", "old", Answer::Status(302, "moved").WithHeader("Location", "/new"));
  server.Always("GET", "new", Answer::Ok("followed"));
  HttpClient client(OptionsFor(server.baseUrl()));
  HttpResponse response = SendAndWait(client, Request("GET", "old"));
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.body, "moved");
  EXPECT_EQ(response.FindHeader("Location").value_or(""), "/new");
  EXPECT_EQ(server.Attempts("GET", "new"), 0);
}

TEST_F(HttpClientTest, EmptyAndGarbageBodiesArriveAsTheyWereSent) {
  server.Always("GET", "empty", Answer::Empty());
  server.Always("GET", "garbage", Answer::Garbage());
  HttpClient client(OptionsFor(server.baseUrl()));
  HttpResponse empty = SendAndWait(client, Request("GET", "empty"));
  ASSERT_TRUE(empty.answered()) << empty.error;
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body.empty());
  HttpResponse garbage = SendAndWait(client, Request("GET", "garbage"));
  ASSERT_TRUE(garbage.answered()) << garbage.error;
  EXPECT_EQ(garbage.body, Answer::Garbage().body);
}

// --- failures -----------------------------------------------------------------------------------

TEST_F(HttpClientTest, NoAnswerWithinTheTimeoutIsATimeout) {
  server.Always("GET", "slow", Answer::Ok("too late").Held());
  HttpClient client(OptionsFor(server.baseUrl(), 0.2));
  HttpResponse response = SendAndWait(client, Request("GET", "slow"));
  EXPECT_EQ(response.failure, HttpFailure::Timeout);
  EXPECT_FALSE(response.answered());
  EXPECT_EQ(response.status, 0);
  EXPECT_TRUE(response.body.empty());
  EXPECT_FALSE(response.error.empty());
  // The client gave up after its timeout, not the server: the request may still be on its way
  // into the server's handler on a slow machine.
  ASSERT_TRUE(server.WaitForRequests(1));
  EXPECT_EQ(server.Attempts("GET", "slow"), 1);
  server.ReleaseHeld();
}

TEST(HttpClientFailureTest, RefusedConnectionIsAConnectFailure) {
  kolvex_test::RefusingPort refusing;
  HttpClient client(OptionsFor(refusing.baseUrl(), 2.0));
  HttpResponse response = SendAndWait(client, Request("GET", "user/login"));
  EXPECT_EQ(response.failure, HttpFailure::Connect);
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.error.empty());
}

TEST_F(HttpClientTest, DroppedAndCutOffConnectionsAreFailuresWithoutAnAnswer) {
  server.Always("POST", "dropped", Answer::Dropped());
  server.Always("POST", "cut", Answer::Truncated("0123456789abcdef"));
  HttpClient client(OptionsFor(server.baseUrl()));
  for (const char* path : {"dropped", "cut"}) {
    SCOPED_TRACE(path);
    HttpResponse response = SendAndWait(client, Request("POST", path, "body"));
    EXPECT_EQ(response.failure, HttpFailure::Other);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.empty());
    EXPECT_FALSE(response.error.empty());
    EXPECT_EQ(server.Attempts("POST", path), 1);
  }
}

TEST_F(HttpClientTest, AnswerLargerThanTheLimitFails) {
  server.Always("GET", "big", Answer::Ok(std::string(5000, 'x')));
  server.Always("GET", "fits", Answer::Ok(std::string(1000, 'x')));
  auto options = OptionsFor(server.baseUrl());
  options.maxResponseBytes = 1000;
  HttpClient client(options);
  HttpResponse big = SendAndWait(client, Request("GET", "big"));
  EXPECT_EQ(big.failure, HttpFailure::Other);
  EXPECT_NE(big.error.find("larger than 1000 bytes"), std::string::npos) << big.error;
  EXPECT_TRUE(big.body.empty());
  HttpResponse fits = SendAndWait(client, Request("GET", "fits"));
  EXPECT_TRUE(fits.answered()) << fits.error;
  EXPECT_EQ(fits.body.size(), 1000u);
}

TEST_F(HttpClientTest, UnsafeRequestsFailWithoutReachingTheServer) {
  const std::string secret = "Basic c2VjcmV0LXRva2Vu";
  struct Case {
    const char* what;
    HttpRequest request;
  };
  auto with = [](auto change) {
    HttpRequest request = Request("GET", "user/login");
    change(request);
    return request;
  };
  std::vector<Case> cases = {
      {"unknown method", with([](HttpRequest& r) { r.method = "PATCH"; })},
      {"lower-case method", with([](HttpRequest& r) { r.method = "get"; })},
      {"space in path", with([](HttpRequest& r) { r.path = "car/my car/select"; })},
      {"line break in path", with([](HttpRequest& r) { r.path = "x HTTP/1.1\r\nHost: evil"; })},
      {"non-ASCII in path", with([](HttpRequest& r) { r.path = "car/\xC3\xA9"; })},
      {"fragment in path", with([](HttpRequest& r) { r.path = "user/login#frag"; })},
      {"backslash in path", with([](HttpRequest& r) { r.path = "user\\login"; })},
      {"parent segment", with([](HttpRequest& r) { r.path = "car/../admin"; })},
      {"trailing parent segment", with([](HttpRequest& r) { r.path = "car/.."; })},
      {"current segment", with([](HttpRequest& r) { r.path = "./user/login"; })},
      {"space in query", with([](HttpRequest& r) { r.query = "a=b c"; })},
      {"header name with space", with([](HttpRequest& r) { r.headers = {{"Bad Name", "v"}}; })},
      {"header name with colon", with([](HttpRequest& r) { r.headers = {{"A:B", "v"}}; })},
      {"empty header name", with([](HttpRequest& r) { r.headers = {{"", "v"}}; })},
      {"host header", with([](HttpRequest& r) { r.headers = {{"host", "evil.example"}}; })},
      {"length header", with([](HttpRequest& r) { r.headers = {{"Content-Length", "5"}}; })},
      {"chunked header",
       with([](HttpRequest& r) { r.headers = {{"Transfer-Encoding", "chunked"}}; })},
      {"line break in credential",
       with([&](HttpRequest& r) { r.headers = {{"Authorization", secret + "\r\nX-Evil: 1"}}; })},
      {"line break in content type",
       with([](HttpRequest& r) {
         r.method = "POST";
         r.contentType = "text/plain\r\nX-Evil: 1";
       })},
      {"GET with a body", with([](HttpRequest& r) { r.body = "x"; })},
  };
  server.Always("GET", "*", Answer::Ok());
  server.Always("POST", "*", Answer::Ok());
  HttpClient client(OptionsFor(server.baseUrl()));
  engine::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpResponse response = SendAndWait(client, c.request);
    EXPECT_EQ(response.failure, HttpFailure::Other);
    EXPECT_FALSE(response.error.empty());
    EXPECT_EQ(response.error.find("c2VjcmV0"), std::string::npos) << response.error;
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(log.Text().find("c2VjcmV0"), std::string::npos);
  // The client is still usable afterwards.
  EXPECT_TRUE(SendAndWait(client, Request("GET", "user/login")).answered());
}

TEST_F(HttpClientTest, RequestsStayUnderTheBaseAddress) {
  server.Always("GET", "api/*", Answer::Ok());
  HttpClient client(OptionsFor(server.baseUrl() + "/api"));
  for (const char* path : {"v2/race/1", "/v2/race/1", "//v2/race/1", "@evil.example/x"}) {
    HttpResponse response = SendAndWait(client, Request("GET", path));
    EXPECT_TRUE(response.answered()) << path << ": " << response.error;
  }
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].path, "/api/v2/race/1");
  EXPECT_EQ(seen[1].path, "/api/v2/race/1");
  EXPECT_EQ(seen[2].path, "/api/v2/race/1");
  EXPECT_EQ(seen[3].path, "/api/@evil.example/x");
}

TEST_F(HttpClientTest, CredentialNeverAppearsInLogsOrErrorTexts) {
  const std::string token = "c2VjcmV0LXRva2Vu";
  server.Always("GET", "slow", Answer::Ok().Held());
  server.Always("GET", "dropped", Answer::Dropped());
  server.Always("GET", "denied", Answer::Status(401, "no"));
  auto options = OptionsFor(server.baseUrl(), 0.2);
  options.defaultHeaders = {{"Authorization", "Basic " + token}};
  engine::LogCapture log;
  {
    HttpClient client(options);
    for (const char* path : {"slow", "dropped", "denied"}) {
      HttpRequest request = Request("GET", path);
      request.headers = {{"X-Session", token}};
      HttpResponse response = SendAndWait(client, request);
      EXPECT_EQ(response.error.find(token), std::string::npos) << response.error;
    }
    // Cancelled ones too.
    client.Send(Request("GET", "slow"), [](HttpResponse) {});
    server.WaitForRequests(4);
  }
  server.ReleaseHeld();
  EXPECT_EQ(server.RequestsTo("GET", "denied").at(0).Header("Authorization"), "Basic " + token);
  EXPECT_EQ(log.Text().find(token), std::string::npos) << log.Text();
}

TEST(HttpClientOptionsTest, PlainHttpOnlyToLoopbackAndOnlySaneOptions) {
  struct Case {
    std::string url;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080", true},
      {"http://127.10.20.30", true},
      {"http://localhost:1234", true},
      {"http://LocalHost", true},
      {"http://[::1]:9000", true},
      {"https://api.example.com", true},
      {"https://api.example.com:8443/prefix/", true},
      {"http://api.example.com", false},
      {"http://10.0.0.1", false},
      {"http://128.0.0.1", false},
      {"http://127.0.0.1.example.com", false},
      {"http://localhost.example.com", false},
      {"http://[::2]", false},
      {"ftp://127.0.0.1", false},
      {"file:///etc/passwd", false},
      {"127.0.0.1:8080", false},
      {"", false},
      {"https://user:password@api.example.com", false},
      {"https://api.example.com/?key=1", false},
      {"https://api.example.com/#part", false},
      {"https://exa mple.com", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpClient::Options options;
    options.baseUrl = c.url;
    std::string reason = HttpClient::CheckOptions(options);
    EXPECT_EQ(reason.empty(), c.accepted) << reason;
    if (c.accepted) {
      EXPECT_NO_THROW(HttpClient client(options));
    } else {
      EXPECT_THROW(HttpClient client(options), std::invalid_argument);
    }
  }
  HttpClient::Options plain;
  plain.baseUrl = "http://api.example.com";
  EXPECT_NE(HttpClient::CheckOptions(plain).find("loopback"), std::string::npos);
  HttpClient::Options withUser;
  withUser.baseUrl = "https://user:hunter2@api.example.com";
  EXPECT_EQ(HttpClient::CheckOptions(withUser).find("hunter2"), std::string::npos);

  auto bad = [](auto change) {
    HttpClient::Options options;
    options.baseUrl = "https://api.example.com";
    change(options);
    return HttpClient::CheckOptions(options);
  };
  EXPECT_NE(bad([](auto& o) { o.timeout = 0; }), "");
  EXPECT_NE(bad([](auto& o) { o.timeout = -1; }), "");
  EXPECT_NE(bad([](auto& o) { o.timeout = std::numeric_limits<double>::quiet_NaN(); }), "");
  EXPECT_NE(bad([](auto& o) { o.timeout = std::numeric_limits<double>::infinity(); }), "");
  EXPECT_NE(bad([](auto& o) { o.maxConnections = 0; }), "");
  EXPECT_NE(bad([](auto& o) { o.maxResponseBytes = 0; }), "");
  EXPECT_NE(bad([](auto& o) { o.idleLookMicroseconds = -1; }), "");
  EXPECT_NE(bad([](auto& o) { o.idleLookMicroseconds = 1001; }), "");
  EXPECT_EQ(bad([](auto& o) { o.idleLookMicroseconds = 0; }), "");
  EXPECT_EQ(bad([](auto& o) { o.idleLookMicroseconds = 1000; }), "");
  EXPECT_NE(bad([](auto& o) { o.defaultHeaders = {{"Host", "other.example"}}; }), "");
  std::string header = bad([](auto& o) { o.defaultHeaders = {{"Authorization", "k\r\nX: 1"}}; });
  EXPECT_NE(header, "");
  EXPECT_EQ(header.find("k\r\n"), std::string::npos);
  EXPECT_EQ(bad([](auto& o) { o.timeout = 0.2; }), "");
}

// --- concurrency and lifetime -------------------------------------------------------------------

TEST_F(HttpClientTest, AThousandRequestsInFlightEachCompleteOnceWithTheirOwnAnswer) {
  constexpr std::size_t kCount = 1000;
  server.Handle("GET", "echo", [](const testsupport::RecordedRequest& request, int) {
    return Answer::Ok("id " + request.Param("id"));
  });
  CompletionLog completions(kCount);
  {
    HttpClient client(OptionsFor(server.baseUrl(), 30.0));
    for (std::size_t i = 0; i < kCount; ++i) {
      HttpRequest request = Request("GET", "echo");
      request.queryParams = {{"id", std::to_string(i)}};
      client.Send(std::move(request), completions.For(i));
    }
    ASSERT_TRUE(completions.WaitForTotal(kCount)) << completions.Total() << " completed";
  }
  // The destruction above must not have called anyone a second time.
  EXPECT_EQ(completions.Total(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(completions.Count(i), 1) << i;
    HttpResponse response = completions.Response(i);
    ASSERT_TRUE(response.answered()) << i << ": " << response.error;
    ASSERT_EQ(response.body, "id " + std::to_string(i));
  }
  auto threads = completions.Threads();
  for (auto id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
  EXPECT_EQ(server.Attempts("GET", "echo"), static_cast<int>(kCount));
}

TEST(HttpClientConnectionTest, SequentialRequestsReuseOneConnection) {
  FaultServer server(FaultServer::Options{.threads = 8, .keepAlive = true});
  server.Always("POST", "race/started", Answer::Ok());
  HttpClient client(OptionsFor(server.baseUrl()));
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(SendAndWait(client, Request("POST", "race/started", "x")).answered());
  }
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& request : seen) EXPECT_EQ(request.remotePort, seen[0].remotePort);
}

// One request at a time goes through the same handle again and again: nothing one request set
// (method, body, content type, headers) may be carried into the next.
TEST(HttpClientConnectionTest, EachRequestOnAReusedHandleGoesAsItsOwn) {
  struct Case {
    const char* method;
    std::string body;
    std::string contentType;
    HttpHeaders headers;
  };
  const std::vector<Case> cases = {
      {"POST", "first body", "application/x-protobuf", {{"Authorization", "Basic one"}}},
      {"GET", "", "", {{"Authorization", "Basic one"}}},
      {"PUT", "put body", "text/plain", {{"Authorization", "Basic two"}}},
      {"DELETE", "", "", {}},
      {"POST", "", "", {{"X-Trace", "t"}}},
      {"DELETE", "delete body", "application/x-protobuf", {{"X-Trace", "t"}}},
      {"GET", "", "", {{"X-Trace", "t"}}},
      {"POST", "last", "application/x-protobuf", {{"Authorization", "Basic one"}}},
  };
  FaultServer server(FaultServer::Options{.threads = 8, .keepAlive = true});
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    server.Always(method, "item", Answer::Ok(std::string(method) + " answer"));
  }
  HttpClient client(OptionsFor(server.baseUrl()));
  for (const Case& c : cases) {
    HttpRequest request = Request(c.method, "item", c.body);
    request.contentType = c.contentType;
    request.headers = c.headers;
    HttpResponse response = SendAndWait(client, request);
    ASSERT_TRUE(response.answered()) << response.error;
    EXPECT_EQ(response.body, std::string(c.method) + " answer");
  }
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i) + " " + c.method);
    EXPECT_EQ(seen[i].method, c.method);
    EXPECT_EQ(seen[i].body, c.body);
    EXPECT_EQ(seen[i].HasHeader("Content-Type"), !c.contentType.empty());
    if (!c.contentType.empty()) {
      EXPECT_EQ(seen[i].Header("Content-Type"), c.contentType);
    }
    for (const char* name : {"Authorization", "X-Trace"}) {
      std::string expected;
      for (const auto& [key, value] : c.headers) {
        if (key == name) expected = value;
      }
      EXPECT_EQ(seen[i].HasHeader(name), !expected.empty()) << name;
      EXPECT_EQ(seen[i].Header(name), expected) << name;
    }
    EXPECT_EQ(seen[i].remotePort, seen[0].remotePort);
  }
}

TEST(HttpClientConnectionTest, DropOnAReusedConnectionIsResentOnceOnAFreshOne) {
  FaultServer server(FaultServer::Options{.threads = 8, .keepAlive = true});
  server.Always("POST", "warm", Answer::Ok());
  server.Always("POST", "dropped", Answer::Dropped());
  HttpClient client(OptionsFor(server.baseUrl()));
  ASSERT_TRUE(SendAndWait(client, Request("POST", "warm", "x")).answered());
  HttpResponse response = SendAndWait(client, Request("POST", "dropped", "x"));
  EXPECT_EQ(response.failure, HttpFailure::Other);
  auto seen = server.RequestsTo("POST", "dropped");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].remotePort, server.RequestsTo("POST", "warm").at(0).remotePort);
  EXPECT_NE(seen[1].remotePort, seen[0].remotePort);
}

TEST_F(HttpClientTest, ACallbackMaySendTheNextRequestAndAThrowingOneIsContained) {
  server.Always("GET", "shop", Answer::Ok("shop"));
  HttpClient client(OptionsFor(server.baseUrl()));
  engine::LogCapture log;
  std::promise<HttpResponse> last;
  client.Send(Request("GET", "shop"), [&](HttpResponse) {
    client.Send(Request("GET", "shop"), [&](HttpResponse) {
      client.Send(Request("GET", "shop"), [&](HttpResponse r) { last.set_value(std::move(r)); });
      throw std::runtime_error("handler bug");
    });
  });
  auto future = last.get_future();
  ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(future.get().body, "shop");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "handler bug"));
  EXPECT_EQ(server.Attempts("GET", "shop"), 3);
}

// The worker either sleeps and must be woken, or is still looking for work and must see the
// request without a wakeup; with no look at all, with a short one and with a long one, no request
// may be left waiting: sent one after another from this thread, sent from a callback on the
// worker, and sent from several threads at once.
TEST_F(HttpClientTest, NoRequestWaitsForAWakeupWhateverTheIdleLook) {
  server.Always("GET", "shop", Answer::Ok("shop"));
  for (int look : {0, 5, 1000}) {
    SCOPED_TRACE(look);
    auto options = OptionsFor(server.baseUrl());
    options.idleLookMicroseconds = look;
    HttpClient client(options);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(SendAndWait(client, Request("GET", "shop")).answered());

    std::promise<int> chainDone;
    std::function<void(int)> chain = [&](int left) {
      client.Send(Request("GET", "shop"), [&, left](HttpResponse r) {
        if (!r.answered() || left == 0) {
          chainDone.set_value(left);
        } else {
          chain(left - 1);
        }
      });
    };
    chain(20);
    auto chainFuture = chainDone.get_future();
    ASSERT_EQ(chainFuture.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(chainFuture.get(), 0);

    constexpr std::size_t kThreads = 4, kEach = 25;
    CompletionLog completions(kThreads * kEach);
    std::vector<std::thread> senders;
    for (std::size_t t = 0; t < kThreads; ++t) {
      senders.emplace_back([&, t] {
        for (std::size_t i = 0; i < kEach; ++i) {
          client.Send(Request("GET", "shop"), completions.For(t * kEach + i));
          if (i % 5 == 0) std::this_thread::sleep_for(100us);
        }
      });
    }
    for (auto& sender : senders) sender.join();
    ASSERT_TRUE(completions.WaitForTotal(kThreads * kEach));
    for (std::size_t id = 0; id < kThreads * kEach; ++id) {
      EXPECT_EQ(completions.Count(id), 1);
      EXPECT_TRUE(completions.Response(id).answered());
    }
  }
}

TEST_F(HttpClientTest, DestructionCancelsEveryPendingRequestOnce) {
  server.Always("GET", "held", Answer::Ok("late").Held());
  constexpr std::size_t kCount = 12;
  CompletionLog completions(kCount + 1);
  std::atomic<bool> innerSent = false;
  {
    auto options = OptionsFor(server.baseUrl());
    options.maxConnections = 2;  // most requests wait for a connection, the others are on the wire
    HttpClient client(options);
    for (std::size_t i = 0; i < kCount; ++i) {
      auto record = completions.For(i);
      client.Send(Request("GET", "held"), [&, record, i](HttpResponse response) {
        // A request made while cancelling is itself cancelled, not lost.
        if (i == 0) {
          client.Send(Request("GET", "held"), completions.For(kCount));
          innerSent = true;
        }
        record(std::move(response));
      });
    }
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ(completions.Total(), 0u);
  }
  EXPECT_TRUE(innerSent);
  EXPECT_EQ(completions.Total(), kCount + 1);
  for (std::size_t i = 0; i <= kCount; ++i) {
    EXPECT_EQ(completions.Count(i), 1) << i;
    HttpResponse response = completions.Response(i);
    EXPECT_EQ(response.failure, HttpFailure::Cancelled) << i;
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.error.empty());
  }
  EXPECT_LE(server.Requests().size(), 2u);
  server.ReleaseHeld();
}

TEST_F(HttpClientTest, DestroyingTheClientFromItsOwnCallbackCancelsTheRest) {
  server.Always("GET", "quick", Answer::Ok("quick"));
  server.Always("GET", "held", Answer::Ok().Held());
  constexpr std::size_t kHeld = 5;
  CompletionLog completions(kHeld + 1);
  auto client = std::make_unique<HttpClient>(OptionsFor(server.baseUrl()));
  for (std::size_t i = 0; i < kHeld; ++i) client->Send(Request("GET", "held"), completions.For(i));
  ASSERT_TRUE(server.WaitForRequests(kHeld));
  std::mutex clientMutex;
  auto record = completions.For(kHeld);
  client->Send(Request("GET", "quick"), [&, record](HttpResponse response) {
    std::lock_guard lock(clientMutex);
    client.reset();
    record(std::move(response));
  });
  ASSERT_TRUE(completions.WaitForTotal(kHeld + 1));
  EXPECT_EQ(completions.Response(kHeld).body, "quick");
  for (std::size_t i = 0; i < kHeld; ++i) {
    EXPECT_EQ(completions.Count(i), 1);
    EXPECT_EQ(completions.Response(i).failure, HttpFailure::Cancelled);
  }
  std::lock_guard lock(clientMutex);
  EXPECT_EQ(client, nullptr);
  server.ReleaseHeld();
}

// --- TLS ----------------------------------------------------------------------------------------

// Runs a program without a shell; false when it cannot be run or fails.
bool RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A throwaway self-signed certificate made for this run, in a temporary folder.
struct TestCertificate {
  std::filesystem::path dir;
  std::filesystem::path cert;
  std::filesystem::path key;
  bool made = false;

  explicit TestCertificate(const std::string& subjectAltName) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvex-tls-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    cert = dir / "cert.pem";
    key = dir / "key.pem";
    made = RunQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.string(), "-out",
                       cert.string(), "-days", "2", "-subj", "/CN=kolvex test",
                       "-addext", "subjectAltName=" + subjectAltName});
  }
  ~TestCertificate() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

// An https server on a free loopback port answering "secure" to GET /hello.
class TlsServer {
 public:
  explicit TlsServer(const TestCertificate& certificate)
      : server_(certificate.cert.c_str(), certificate.key.c_str()) {
    server_.Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content("secure", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~TlsServer() {
    server_.stop();
    thread_.join();
  }
  bool valid() const { return server_.is_valid() && port_ > 0; }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int hits() const { return hits_; }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::atomic<int> hits_ = 0;
  std::thread thread_;
};

TEST(HttpClientTlsTest, ServerCertificateAndHostNameAreVerified) {
  TestCertificate forLoopback("IP:127.0.0.1");
  TestCertificate forOtherHost("DNS:other.example");
  if (!forLoopback.made || !forOtherHost.made) {
    GTEST_SKIP() << "the openssl command is not available to make a test certificate";
  }
  TlsServer loopback(forLoopback);
  TlsServer otherHost(forOtherHost);
  ASSERT_TRUE(loopback.valid() && otherHost.valid());

  // Not trusted: the system's authorities never signed this certificate.
  {
    HttpClient client(OptionsFor(loopback.baseUrl()));
    HttpResponse response = SendAndWait(client, Request("GET", "hello"));
    EXPECT_EQ(response.failure, HttpFailure::Other);
    EXPECT_FALSE(response.error.empty());
  }
  EXPECT_EQ(loopback.hits(), 0);
  // Trusted and naming the host: the answer arrives.
  {
    auto options = OptionsFor(loopback.baseUrl());
    options.caBundlePath = forLoopback.cert.string();
    HttpClient client(options);
    HttpResponse response = SendAndWait(client, Request("GET", "hello"));
    ASSERT_TRUE(response.answered()) << response.error;
    EXPECT_EQ(response.body, "secure");
  }
  // Trusted but made out for another host name.
  {
    auto options = OptionsFor(otherHost.baseUrl());
    options.caBundlePath = forOtherHost.cert.string();
    HttpClient client(options);
    HttpResponse response = SendAndWait(client, Request("GET", "hello"));
    EXPECT_EQ(response.failure, HttpFailure::Other);
  }
  EXPECT_EQ(otherHost.hits(), 0);
}

// --- helpers ------------------------------------------------------------------------------------

TEST(PercentEncodeTest, KeepsOnlyUnreservedCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"1+1=2", "1%2B1%3D2"},
      {":/?#[]@", "%3A%2F%3F%23%5B%5D%40"},
      {"!$&'()*,;", "%21%24%26%27%28%29%2A%2C%3B"},
      {"100%", "100%25"},
      {"\xC3\xA4", "%C3%A4"},
      {std::string("\x00\xff\r\n", 4), "%00%FF%0D%0A"},
      {"..", ".."},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(PercentEncode(text), encoded) << text;
}

TEST(FormatQueryNumberTest, ShortestTextWithAPoint) {
  const std::vector<std::pair<double, std::string>> doubles = {
      {12.5, "12.5"},
      {41.25, "41.25"},
      {-3.0, "-3"},
      {-0.75, "-0.75"},
      {0.0, "0"},
      {0.1, "0.1"},
      {1e-5, "0.00001"},
      {123456789012.0, "123456789012"},
      {1e20, "1E+20"},
      {-2.5e-7, "-2.5E-07"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& [value, text] : doubles) EXPECT_EQ(FormatQueryNumber(value), text) << text;
  EXPECT_EQ(FormatQueryNumber(12.3f), "12.3");
  EXPECT_EQ(FormatQueryNumber(41.25f), "41.25");
  EXPECT_EQ(FormatQueryNumber(42), "42");
  EXPECT_EQ(FormatQueryNumber(std::int64_t{-9000000000}), "-9000000000");
}

// Puts a locale in place for the test and restores the previous one.
class LocaleScope {
 public:
  LocaleScope() : savedCpp_(std::locale()) {
    const char* current = std::setlocale(LC_ALL, nullptr);
    savedC_ = current != nullptr ? current : "C";
  }
  ~LocaleScope() {
    std::setlocale(LC_ALL, savedC_.c_str());
    std::locale::global(savedCpp_);
  }

 private:
  std::string savedC_;
  std::locale savedCpp_;
};

TEST(FormatQueryNumberTest, IgnoresAnInstalledDecimalCommaLocale) {
  LocaleScope scope;
  const char* found = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                           "ru_RU.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr &&
        std::string(std::localeconv()->decimal_point) == ",") {
      found = name;
      break;
    }
  }
  if (found == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed: scripts/setup generates "
                    "de_DE.UTF-8 (Debian package locales, through locale-gen) and was not run "
                    "here; the C++-locale test below still covers streams";
  }
  std::locale::global(std::locale(found));
  ASSERT_EQ(std::to_string(12.5).find(','), 2u) << "the locale is not in effect";
  EXPECT_EQ(FormatQueryNumber(41.25), "41.25");
  EXPECT_EQ(FormatQueryNumber(-12.5f), "-12.5");
  EXPECT_EQ(FormatQueryNumber(1e20), "1E+20");
}

TEST(FormatQueryNumberTest, IgnoresAGlobalCppLocaleWithADecimalComma) {
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  LocaleScope scope;
  std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  std::ostringstream probe;
  probe << 1234.5;
  ASSERT_EQ(probe.str(), "1.234,5") << "the locale is not in effect";
  EXPECT_EQ(FormatQueryNumber(1234.5), "1234.5");
  EXPECT_EQ(FormatQueryNumber(-0.25f), "-0.25");
  EXPECT_EQ(FormatQueryNumber(1234567), "1234567");
}

}  // namespace
}  // namespace platform
