#pragma once
// A scriptable HTTP server for tests of network code: it listens on 127.0.0.1 at a free port, on
// its own threads, answers each route as the test scripted it (statuses, bodies, holds, delays,
// dropped or cut-off connections) and records every request it got.
//
//   testsupport::FaultServer server;
//   server.FailFirst("POST", "user/login", 2, Answer::Status(500), Answer::Ok(userBytes));
//   server.Always("GET", "shop", Answer::Garbage());
//   ... point the client at server.baseUrl() ...
//   EXPECT_EQ(server.Attempts("POST", "user/login"), 3);
//   EXPECT_EQ(server.RequestsTo("POST", "user/login")[0].Header("Authorization"), "Basic abc");
//
// Routes are keyed by method and path. A path may be written with or without its leading '/'
// ("user/login" and "/user/login" are the same route); a path ending in '*' matches every path
// that starts with what comes before the '*' ("car/*"). The query is not part of the route. When
// several routes match, the one scripted last wins. A request to no route is answered 404 with
// the body "no route" (and recorded like any other).
//
// Attempts are counted per route, from 1, in the order requests arrive.
//
// Connections: by default every answer closes its connection, so each request arrives on a fresh
// one and attempt counts are exact. With keepAlive = true connections are reused (see
// RecordedRequest::remotePort), which is what a real backend does; but then a request that meets
// Answer::Dropped on a connection already used once is resent by curl on a fresh connection (its
// cure for a server that closed an idle connection), so the route sees two attempts where the
// client made one.
//
// A header sent with an empty value is not recorded: the server library drops it on parsing.
//
// Every method may be called from any thread, also while requests are being served.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  // The path as sent, without the query: "/user/login".
  std::string path;
  // The query as sent (still encoded), without the '?'; empty when there is none.
  std::string query;
  // The query parameters, decoded, in the order sent.
  HeaderList params;
  HeaderList headers;
  std::string body;
  // The client's port: two requests with the same port came over the same connection.
  int remotePort = 0;
  // The attempt number this request was at its route (0 for a request to no route).
  int attempt = 0;

  // The first header of that name (case-insensitive), or "" when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // How many headers of that name arrived.
  std::size_t HeaderCount(std::string_view name) const;
  // The first decoded query parameter of that name, or "".
  std::string Param(std::string_view name) const;
};

// What the server does with one request.
struct Answer {
  enum class Kind {
    Respond,   // send status, headers and body
    Drop,      // close the connection without sending a single byte
    Truncate,  // announce the whole body's length, send its first half, close the connection
  };
  Kind kind = Kind::Respond;
  int status = 200;
  std::string body;
  // Sent as Content-Type when not empty.
  std::string contentType = "application/x-protobuf";
  HeaderList headers;
  // Wait this long before acting (interrupted when the server stops: the connection is then
  // closed without an answer).
  double delaySeconds = 0;
  // Wait until ReleaseHeld() is called (or the server stops, as above) before acting.
  bool held = false;

  static Answer Status(int status, std::string body = {});
  static Answer Ok(std::string body = {}) { return Status(200, std::move(body)); }
  // Status with no body at all (Content-Length: 0).
  static Answer Empty(int status = 200);
  // Bytes that never parse as a protobuf message (an invalid wire type in the first tag).
  static Answer Garbage(int status = 200);
  static Answer Dropped();
  // The body must hold at least two bytes; a shorter one is replaced by a longer filler.
  static Answer Truncated(std::string body);

  // Modifiers, for chaining: Answer::Ok(bytes).After(2.0), Answer::Dropped().Held().
  Answer& After(double seconds) {
    delaySeconds = seconds;
    return *this;
  }
  Answer& Held() {
    held = true;
    return *this;
  }
  Answer& WithHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  Answer& WithContentType(std::string type) {
    contentType = std::move(type);
    return *this;
  }
};

class FaultServer {
 public:
  struct Options {
    // Requests served at once; each open connection occupies one thread while it lives.
    int threads = 32;
    // true: keep connections open for reuse (see the note on connections above).
    bool keepAlive = false;
  };

  // Starts listening; throws std::runtime_error when no port can be bound.
  FaultServer();
  explicit FaultServer(Options options);
  // Releases held and delayed requests (their connections are closed without an answer), stops
  // listening and joins the server's threads.
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // "http://127.0.0.1:<port>", without a trailing '/'.
  std::string baseUrl() const;
  int port() const { return port_; }

  // Every attempt at the route gets this answer.
  void Always(std::string method, std::string path, Answer answer);
  // Attempt n (from 1) gets first[n - 1]; attempts after those get `then`.
  void Script(std::string method, std::string path, std::vector<Answer> first, Answer then);
  // The first `count` attempts get `failure`, the later ones `then`.
  void FailFirst(std::string method, std::string path, int count, Answer failure, Answer then);
  // The answer is computed per request (on a server thread) from the request and its attempt
  // number (from 1).
  using Responder = std::function<Answer(const RecordedRequest& request, int attempt)>;
  void Handle(std::string method, std::string path, Responder responder);

  // Attempts seen so far at the route (0 when it was never asked or never scripted).
  int Attempts(std::string_view method, std::string_view path) const;
  // Every request received so far, in order of arrival (held ones included).
  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(std::string_view method, std::string_view path) const;
  // Blocks until at least `count` requests have arrived; false when `limit` passed first.
  bool WaitForRequests(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Lets every request that is held now go on (later held requests wait for the next call).
  void ReleaseHeld();
  // Forgets recorded requests and attempt counts; routes stay.
  void ClearRecords();

  struct State;

 private:
  std::shared_ptr<State> state_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace testsupport
