#include "devbackend/http_server.h"

#include <chrono>
#include <thread>

#include <sys/socket.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/log.h"

namespace kolvex::devbackend {
namespace {

constexpr const char* kProtobuf = "application/x-protobuf";

// The request this pool thread serves: when its headers were read, and the route that took it
// (nullptr while none has).
thread_local std::optional<std::chrono::steady_clock::time_point> tStarted;
thread_local const char* tEndpoint = nullptr;

void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, reply.contentType);
  if (reply.status == 401) res.set_header("WWW-Authenticate", "Basic realm=\"kolvex\"");
}

std::optional<std::string_view> Param(const httplib::Request& req, const char* name) {
  auto found = req.params.find(name);
  if (found == req.params.end()) return std::nullopt;
  return std::string_view(found->second);
}

// A body must be protobuf; a request that names no type is taken as such (the game always names
// it, hand-made requests often do not).
bool AcceptsBody(const httplib::Request& req) {
  if (!req.has_header("Content-Type")) return true;
  std::string type = req.get_header_value("Content-Type");
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  return type == kProtobuf;
}

}  // namespace

void HttpServer::Listener::WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

HttpServer::HttpServer(BackendService& service, Options options)
    : service_(service), options_(std::move(options)) {
  const int threads = options_.threads > 0 ? options_.threads : 1;
  server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Headers and body go out in separate writes; Nagle would hold the second for a delayed ACK.
  server_.set_tcp_nodelay(true);
  server_.set_keep_alive_max_count(100000);
  // A thread waits this long on an idle connection before it serves another, and a stop waits
  // for it; clients reconnect when they find the connection closed.
  server_.set_keep_alive_timeout(2);
  server_.set_payload_max_length(options_.maxBodyBytes);
  server_.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown failure";
        try {
          if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        engine::Log::Error("{} {} failed: {}", req.method, req.path, what);
        res.status = 500;
        res.set_content("internal error", "text/plain");
      });
  // A request's clock starts once its headers are read (the body is read after this) and stops
  // once its answer is written, when the logger is called. A pool thread serves one request at
  // a time from start to end, so the clock and the route it took are the thread's own.
  server_.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    tStarted = std::chrono::steady_clock::now();
    tEndpoint = nullptr;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    std::optional<std::chrono::nanoseconds> took;
    if (tStarted) took = std::chrono::steady_clock::now() - *tStarted;
    const char* endpoint = tEndpoint ? tEndpoint : RequestTimes::kOther;
    tStarted.reset();
    tEndpoint = nullptr;
    if (options_.times) options_.times->Record(endpoint, res.status, took);
    // The path only: queries and bodies stay out of the log.
    if (took) {
      engine::Log::Debug("{} {} -> {} in {:.2f} ms", req.method, req.path, res.status,
                         std::chrono::duration<double, std::milli>(*took).count());
    } else {
      engine::Log::Debug("{} {} -> {}", req.method, req.path, res.status);
    }
  });
  AddRoutes();
}

void HttpServer::Route(std::string_view method, const char* pattern, const char* endpoint,
                       httplib::Server::Handler handler) {
  auto named = [endpoint, handler = std::move(handler)](const httplib::Request& req,
                                                       httplib::Response& res) {
    tEndpoint = endpoint;
    handler(req, res);
  };
  if (method == "GET") {
    server_.Get(pattern, std::move(named));
  } else if (method == "POST") {
    server_.Post(pattern, std::move(named));
  } else {
    server_.Put(pattern, std::move(named));
  }
}

void HttpServer::AddRoutes() {
  using Handler = std::function<Reply(const Caller&, const httplib::Request&)>;
  // Every route but the login: the caller's credential first, then (for routes that read one)
  // the body's type.
  auto authed = [this](bool takesBody, Handler handler) {
    return [this, takesBody, handler = std::move(handler)](const httplib::Request& req,
                                                           httplib::Response& res) {
      std::optional<Caller> caller = service_.Authenticate(req.get_header_value("Authorization"));
      if (!caller) {
        Send(res, Reply::Error(401, "a valid player credential is required"));
        return;
      }
      if (takesBody && !AcceptsBody(req)) {
        Send(res, Reply::Error(415, "the body must be application/x-protobuf"));
        return;
      }
      Send(res, handler(*caller, req));
    };
  };
  using BodyCall = Reply (BackendService::*)(const Caller&, std::string_view);
  using PlainCall = Reply (BackendService::*)(const Caller&);
  auto withBody = [this, authed](BodyCall call) {
    return authed(true, [this, call](const Caller& caller, const httplib::Request& req) {
      return (service_.*call)(caller, req.body);
    });
  };
  auto plain = [this, authed](PlainCall call) {
    return authed(false, [this, call](const Caller& caller, const httplib::Request&) {
      return (service_.*call)(caller);
    });
  };
  using Skin = Reply (BackendService::*)(const Caller&, std::string_view, std::string_view);
  auto skin = [this, authed](Skin call) {
    return authed(false, [this, call](const Caller& caller, const httplib::Request& req) {
      return (service_.*call)(caller, req.matches[1].str(), req.matches[2].str());
    });
  };

  Route("POST", "/user/login", "POST /user/login",
        [this](const httplib::Request& req, httplib::Response& res) {
          if (!AcceptsBody(req)) {
            Send(res, Reply::Error(415, "the body must be application/x-protobuf"));
            return;
          }
          Send(res, service_.Login(req.body));
        });
  Route("GET", R"(/v2/race/([^/]+))", "GET /v2/race/{tourId}",
        authed(false, [this](const Caller& caller, const httplib::Request& req) {
          return service_.GetOpponent(caller, req.matches[1].str(), Param(req, "opponentId"));
        }));
  Route("GET", "/race/replay", "GET /race/replay",
        authed(false, [this](const Caller& caller, const httplib::Request& req) {
          return service_.GetTrackReplay(caller, Param(req, "time"), Param(req, "trackId"),
                                         Param(req, "lead"));
        }));
  Route("POST", "/replay/download", "POST /replay/download",
        withBody(&BackendService::DownloadReplays));
  Route("POST", "/replay", "POST /replay", withBody(&BackendService::UploadReplay));
  Route("GET", "/replay", "GET /replay", plain(&BackendService::GetReplays));
  Route("POST", "/race/started", "POST /race/started",
        withBody(&BackendService::ReportRaceStarted));
  Route("POST", "/race/completed", "POST /race/completed",
        withBody(&BackendService::ReportRaceCompleted));
  Route("POST", "/leaderboard/get", "POST /leaderboard/get",
        withBody(&BackendService::GetLeaderboard));
  Route("GET", "/leaderboard/tracks", "GET /leaderboard/tracks",
        plain(&BackendService::GetLeaderboardTracks));
  Route("POST", "/auth/addMoney", "POST /auth/addMoney",
        authed(false, [this](const Caller& caller, const httplib::Request& req) {
          return service_.AddMoneyForAd(caller, Param(req, "requestId"));
        }));
  Route("PUT", "/auth", "PUT /auth", withBody(&BackendService::UpdateUser));
  Route("POST", "/auth/claimDailyReward", "POST /auth/claimDailyReward",
        plain(&BackendService::ClaimDailyReward));
  Route("PUT", "/car/buyLevel", "PUT /car/buyLevel", withBody(&BackendService::BuyStatLevel));
  Route("POST", R"(/car/([^/]+)/skin/([^/]+)/select)", "POST /car/{name}/skin/{id}/select",
        skin(&BackendService::SelectSkin));
  Route("POST", R"(/car/([^/]+)/skin/([^/]+)/buy)", "POST /car/{name}/skin/{id}/buy",
        skin(&BackendService::BuySkin));
  Route("GET", "/shop", "GET /shop", plain(&BackendService::GetShop));
  Route("POST", "/shop/buyTokens", "POST /shop/buyTokens", withBody(&BackendService::BuyTokens));
  Route("POST", "/shop/buyMoneyWithTokens", "POST /shop/buyMoneyWithTokens",
        withBody(&BackendService::BuyMoneyWithTokens));
}

int HttpServer::Bind() {
  int port = 0;
  if (options_.port == 0) {
    port = server_.bind_to_any_port(options_.host);
  } else if (server_.bind_to_port(options_.host, options_.port)) {
    port = options_.port;
  }
  if (port <= 0) {
    throw std::runtime_error("cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port));
  }
  server_.WidenBacklog();
  return port;
}

bool HttpServer::Run() {
  const bool ok = stopRequested_ ? true : server_.listen_after_bind();
  finished_ = true;
  return ok;
}

void HttpServer::Stop() {
  stopRequested_ = true;
  // The listening loop ignores a stop that comes before it has started (a signal right after the
  // "listening" line): keep asking until the loop runs, and stop it then, or Run has ended.
  while (!finished_) {
    if (server_.is_running()) {
      server_.stop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace kolvex::devbackend
