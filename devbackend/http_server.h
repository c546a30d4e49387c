#pragma once
// The devbackend's HTTP side: cpp-httplib on a thread pool, one route per endpoint of the game's
// wire API under the root path, each handing its request to BackendService. Bodies go both ways
// as "application/x-protobuf"; refusals carry a short plain-text reason.
//
// Every route but "user/login" needs the player's Basic credential and answers 401 without a
// valid one. A body larger than the limit is refused with 413 before it is read, a body of
// another declared type with 415, a path or method the API does not have with 404.

#include <atomic>
#include <httplib.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "devbackend/backend_service.h"
#include "devbackend/request_times.h"

namespace kolvex::devbackend {

class HttpServer {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    int threads = 32;
    size_t maxBodyBytes = size_t{2} << 20;
    // When given, every answer is recorded here with its endpoint, status and time.
    RequestTimes* times = nullptr;
  };

  HttpServer(BackendService& service, Options options);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket and answers its port; throws std::runtime_error when it cannot.
  int Bind();
  // Serves until Stop (from another thread); false when serving could not start.
  bool Run();
  void Stop();

 private:
  // Reaches the listening socket, which the library keeps to itself.
  class Listener : public httplib::Server {
   public:
    // The library listens with a backlog of 5: a burst of new connections beyond that loses
    // SYNs, which the client's kernel resends only after a second.
    void WidenBacklog();
  };

  void AddRoutes();
  // Registers `handler` for a method (GET, POST or PUT) and path pattern under the endpoint's
  // name, as the answer times name it.
  void Route(std::string_view method, const char* pattern, const char* endpoint,
             httplib::Server::Handler handler);

  BackendService& service_;
  Options options_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> finished_{false};
  Listener server_;
};

}  // namespace kolvex::devbackend
