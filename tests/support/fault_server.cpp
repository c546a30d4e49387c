/*
 * Runs an HTTP server on a loopback port inside the test process, records what it receives and
 * answers as scripted, including late, held, dropped and half-sent answers. A request reaches
 * State::Serve on a pool thread, is copied into a RecordedRequest, matched to a Route and stored,
 * and only then answered through that route's responder. The test thread and the pool threads
 * share State under its mutex; its condition variable announces new records, released holds and
 * shutdown. Shutdown has to wake waiting handlers before the listening thread is joined.
 */
#include "support/fault_server.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, hence the casts to unsigned char.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Lets callers leave out the leading slash: "runs" becomes "/runs", and an empty path becomes "/".
std::string NormalisePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return "/" + std::string(path);
}

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  // Other socket families have no port; -1 equals no real one, so they never match.
  return -1;
}

// The server library gives handlers no access to their socket, so the connection is found by its
// ports among the process's open descriptors. Both ends of a loopback connection may live in this
// process; only the server's end has the server's port as its local port.
bool ShutDownConnection(int localPort, int remotePort) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  bool done = false;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, and the descriptor that this directory listing
    // itself uses.
    if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    // Fails for descriptors that are not sockets, such as files and pipes.
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
      continue;
    }
    // Fails for the listening socket, which has the server's local port but no peer.
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
      continue;
    }
    // The connection is shut down, not closed, because the library still owns the descriptor.
    // Closing it here would free its number for reuse, and the library's own close could then hit
    // an unrelated file.
    if (PortOf(local) == localPort && PortOf(peer) == remotePort) {
      ::shutdown(static_cast<int>(fd), SHUT_RDWR);
      done = true;
      break;
    }
  }
  closedir(dir);
  return done;
}

struct Route {
  std::string method;
  std::string path;  // normalised; may end in '*'
  FaultServer::Responder responder;
  // Counts the requests this route has answered since it was added or since ClearRecords; guarded
  // by State's mutex.
  int attempts = 0;

  bool Matches(std::string_view m, std::string_view p) const {
    if (method != m) return false;
    if (!path.empty() && path.back() == '*') {
      return p.substr(0, path.size() - 1) == std::string_view(path).substr(0, path.size() - 1);
    }
    return p == path;
  }
};

// Reaches the listening socket, which the library keeps to itself.
class ListeningServer : public httplib::Server {
 public:
  // The library listens with a backlog of 5; a burst of new connections beyond that loses SYNs,
  // which the client's kernel resends only after a second.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

}  // namespace

// --- RecordedRequest ----------------------------------------------------------------------------

std::string RecordedRequest::Header(std::string_view name) const {
  // Answers the first match when a header was sent repeatedly. An absent header and an empty one
  // both give "", so HasHeader is needed to tell them apart.
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const { return HeaderCount(name) > 0; }

std::size_t RecordedRequest::HeaderCount(std::string_view name) const {
  std::size_t count = 0;
  for (const auto& header : headers) {
    if (EqualsIgnoreCase(header.first, name)) ++count;
  }
  return count;
}

// Unlike header names, parameter names are compared with case; the first value wins.
std::string RecordedRequest::Param(std::string_view name) const {
  for (const auto& [key, value] : params) {
    if (key == name) return value;
  }
  return {};
}

// --- Answer -------------------------------------------------------------------------------------

Answer Answer::Status(int status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

Answer Answer::Empty(int status) { return Status(status); }

Answer Answer::Garbage(int status) {
  // 0x0f is field 1 with wire type 7, which does not exist.
  return Status(status, std::string("\x0f\xff\xff\xff\xff garbage \x00\x01", 17));
}

Answer Answer::Dropped() {
  Answer answer;
  answer.kind = Kind::Drop;
  return answer;
}

Answer Answer::Truncated(std::string body) {
  Answer answer;
  answer.kind = Kind::Truncate;
  // Half of the body is sent, and half of a single byte would be nothing, so bodies under two
  // bytes are replaced.
  answer.body = body.size() >= 2 ? std::move(body) : std::string("this body is cut in half");
  return answer;
}

// --- FaultServer --------------------------------------------------------------------------------

struct FaultServer::State {
  ListeningServer server;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<Route> routes;            // guarded by mutex
  std::vector<RecordedRequest> records;  // guarded by mutex
  // A counter, not a flag: a release frees the answers held at that moment, while one held later
  // waits for the next release without anything being reset.
  unsigned long heldGeneration = 0;      // guarded by mutex
  bool stopping = false;                 // guarded by mutex
  // Set before the listening thread starts and not changed afterwards, so handlers read it without
  // the lock.
  int port = 0;

  // Waits as the answer asks; false when the server is stopping.
  bool Wait(const Answer& answer) {
    std::unique_lock lock(mutex);
    if (answer.delaySeconds > 0) {
      auto until = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(answer.delaySeconds));
      // The predicate looks only at `stopping`, so new requests and ReleaseHeld do not cut a delay
      // short.
      changed.wait_until(lock, until, [&] { return stopping; });
    }
    if (answer.held) {
      // Read after the delay: a ReleaseHeld that came during the delay does not count for this
      // answer.
      unsigned long generation = heldGeneration;
      changed.wait(lock, [&] { return stopping || heldGeneration != generation; });
    }
    return !stopping;
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest record;
    record.method = req.method;
    std::string_view target = req.target;
    std::size_t question = target.find('?');
    // "/runs?limit=5" gives path "/runs" and query "limit=5". Without a '?' the position is npos
    // and substr takes the whole target.
    record.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) record.query = std::string(target.substr(question + 1));
    for (const auto& [key, value] : req.params) record.params.emplace_back(key, value);
    for (const auto& [key, value] : req.headers) {
      // The server library adds these for itself; they were not sent.
      if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" ||
          key == "LOCAL_PORT") {
        continue;
      }
      record.headers.emplace_back(key, value);
    }
    record.body = req.body;
    record.remotePort = req.remote_port;

    Responder responder;
    int attempt = 0;
    {
      std::lock_guard lock(mutex);
      // Searched from the newest route back, so a later Handle for the same path overrides an
      // earlier one, and only the route that wins counts the attempt.
      for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
        if (route->Matches(record.method, record.path)) {
          attempt = ++route->attempts;
          // Copied so that it can be called after the lock is released. A responder may then call
          // back into the FaultServer without a deadlock, and routes added meanwhile cannot
          // invalidate it.
          responder = route->responder;
          break;
        }
      }
      record.attempt = attempt;
      // Stored before the answer is made, so WaitForRequests also sees requests whose answer is
      // still held. A request without a route is recorded with attempt 0.
      records.push_back(record);
    }
    changed.notify_all();

    Answer answer = responder ? responder(record, attempt) : Answer::Status(404, "no route");
    if (!Wait(answer) || answer.kind == Answer::Kind::Drop) {
      ShutDownConnection(port, req.remote_port);
      return;
    }
    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) res.set_header(key, value);
    if (answer.kind == Answer::Kind::Truncate) {
      // The library calls the provider after Serve has returned, so the body must be owned by the
      // lambda; a shared pointer also keeps the lambda copyable.
      auto body = std::make_shared<std::string>(std::move(answer.body));
      res.set_content_provider(body->size(), answer.contentType,
                               [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 // The full size was announced as the content length but half is
                                 // written: the 24-byte default body ends after 12 bytes.
                                 sink.write(body->data(), body->size() / 2);
                                 return false;  // the library then closes the connection
                               });
      return;
    }
    res.set_content(answer.body, answer.contentType);
    // An empty contentType means an answer without any Content-Type header, not one with an empty
    // value.
    if (answer.contentType.empty()) res.headers.erase("Content-Type");
  }
};

FaultServer::FaultServer() : FaultServer(Options{}) {}

FaultServer::FaultServer(Options options) : state_(std::make_shared<State>()) {
  // A write to a connection the client already closed must fail, not end the test run.
  std::signal(SIGPIPE, SIG_IGN);
  // A held or delayed answer occupies its pool thread until it is done, so this number limits how
  // many can wait at the same time.
  int threads = options.threads > 0 ? options.threads : 1;
  state_->server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // A maximum of 1 makes the server close the connection after one request, which turns keep-alive
  // off.
  state_->server.set_keep_alive_max_count(options.keepAlive ? 100000 : 1);
  // Headers and body go out in separate writes; Nagle would hold the second for a delayed ACK.
  state_->server.set_tcp_nodelay(true);
  // The handlers live inside State's own server, so capturing the shared_ptr would form a cycle
  // and State would never be freed. The raw pointer holds because the destructor joins the thread
  // first.
  State* state = state_.get();
  auto handler = [state](const httplib::Request& req, httplib::Response& res) {
    state->Serve(req, res);
  };
  // The patterns take every path, so unknown ones also reach Serve, are recorded there and get its
  // 404.
  state_->server.Get(".*", handler);
  state_->server.Post(".*", handler);
  state_->server.Put(".*", handler);
  state_->server.Patch(".*", handler);
  state_->server.Delete(".*", handler);
  state_->server.Options(".*", handler);
  port_ = state_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server could not bind a loopback port");
  state_->port = port_;
  // Needs the socket that binding created, and runs before the thread starts to accept
  // connections.
  state_->server.WidenBacklog();
  thread_ = std::thread([state] { state->server.listen_after_bind(); });
  // stop() only works on a running server; without this wait a quick destruction could miss it.
  while (!state_->server.is_running()) std::this_thread::yield();
}

FaultServer::~FaultServer() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the mutex, so a handler cannot check the flag, miss the notification and then
    // sleep on. Handlers blocked in Wait must return first, or the join below would not end.
    state_->stopping = true;
  }
  state_->changed.notify_all();
  state_->server.stop();
  thread_.join();
}

std::string FaultServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FaultServer::Handle(std::string method, std::string path, Responder responder) {
  std::lock_guard lock(state_->mutex);
  state_->routes.push_back(Route{std::move(method), NormalisePath(path), std::move(responder), 0});
}

void FaultServer::Always(std::string method, std::string path, Answer answer) {
  Handle(std::move(method), std::move(path),
         [answer = std::move(answer)](const RecordedRequest&, int) { return answer; });
}

void FaultServer::Script(std::string method, std::string path, std::vector<Answer> first,
                         Answer then) {
  Handle(std::move(method), std::move(path),
         [first = std::move(first), then = std::move(then)](const RecordedRequest&, int attempt) {
           // Attempts count from 1, so attempt 1 takes first[0]. With two entries, attempt 3 and
           // later ones get `then`. ClearRecords sets the count back and the script starts over.
           if (attempt >= 1 && static_cast<std::size_t>(attempt) <= first.size()) {
             return first[attempt - 1];
           }
           return then;
         });
}

void FaultServer::FailFirst(std::string method, std::string path, int count, Answer failure,
                            Answer then) {
  // A count of zero or less gives an empty list, so `then` answers from the first request on.
  std::vector<Answer> first(count > 0 ? count : 0, failure);
  Script(std::move(method), std::move(path), std::move(first), std::move(then));
}

int FaultServer::Attempts(std::string_view method, std::string_view path) const {
  std::string normal = NormalisePath(path);
  std::lock_guard lock(state_->mutex);
  int total = 0;
  for (const Route& route : state_->routes) {
    if (route.method == method && route.path == normal) total += route.attempts;
  }
  return total;
}

std::vector<RecordedRequest> FaultServer::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

std::vector<RecordedRequest> FaultServer::RequestsTo(std::string_view method,
                                                     std::string_view path) const {
  std::string normal = NormalisePath(path);
  std::lock_guard lock(state_->mutex);
  std::vector<RecordedRequest> matching;
  for (const RecordedRequest& record : state_->records) {
    // Here the path is the one requested, and a '*' is an ordinary character.
    if (record.method == method && record.path == normal) matching.push_back(record);
  }
  return matching;
}

bool FaultServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  // Counts all records since the last ClearRecords, with or without a route; answers true at once
  // when enough are there and false when the limit passes first.
  return state_->changed.wait_for(lock, limit, [&] { return state_->records.size() >= count; });
}

void FaultServer::ReleaseHeld() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->heldGeneration;
  }
  state_->changed.notify_all();
}

void FaultServer::ClearRecords() {
  std::lock_guard lock(state_->mutex);
  state_->records.clear();
  // The routes stay registered; only their counts go back to zero. Held answers keep waiting.
  for (Route& route : state_->routes) route.attempts = 0;
}

}  // namespace testsupport
