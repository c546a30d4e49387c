#include "devbackend/http_server.h"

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
  server_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // The path only: queries and bodies stay out of the log.
    engine::Log::Debug("{} {} -> {}", req.method, req.path, res.status);
  });
  AddRoutes();
}

void HttpServer::AddRoutes() {
  using Handler = std::function<Reply(const Caller&, const httplib::Request&)>;
  auto authed = [this](Handler handler, bool takesBody) {
    return [this, handler = std::move(handler), takesBody](const httplib::Request& req,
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
  BackendService& s = service_;

  server_.Post("/user/login", [this](const httplib::Request& req, httplib::Response& res) {
    if (!AcceptsBody(req)) {
      Send(res, Reply::Error(415, "the body must be application/x-protobuf"));
      return;
    }
    Send(res, service_.Login(req.body));
  });
  server_.Get(R"(/v2/race/([^/]+))",
              authed(
                  [&s](const Caller& c, const httplib::Request& req) {
                    return s.GetOpponent(c, req.matches[1].str(), Param(req, "opponentId"));
                  },
                  false));
  server_.Get("/race/replay", authed(
                                  [&s](const Caller& c, const httplib::Request& req) {
                                    return s.GetTrackReplay(c, Param(req, "time"),
                                                            Param(req, "trackId"),
                                                            Param(req, "lead"));
                                  },
                                  false));
  server_.Post("/replay/download",
               authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.DownloadReplays(c, req.body);
               }, true));
  server_.Post("/replay", authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.UploadReplay(c, req.body);
               }, true));
  server_.Get("/replay", authed([&s](const Caller& c, const httplib::Request&) {
                return s.GetReplays(c);
              }, false));
  server_.Post("/race/started", authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.ReportRaceStarted(c, req.body);
               }, true));
  server_.Post("/race/completed", authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.ReportRaceCompleted(c, req.body);
               }, true));
  server_.Post("/leaderboard/get", authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.GetLeaderboard(c, req.body);
               }, true));
  server_.Get("/leaderboard/tracks", authed([&s](const Caller& c, const httplib::Request&) {
                return s.GetLeaderboardTracks(c);
              }, false));
  server_.Post("/auth/addMoney", authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.AddMoneyForAd(c, Param(req, "requestId"));
               }, false));
  server_.Put("/auth", authed([&s](const Caller& c, const httplib::Request& req) {
                return s.UpdateUser(c, req.body);
              }, true));
  server_.Post("/auth/claimDailyReward", authed([&s](const Caller& c, const httplib::Request&) {
                 return s.ClaimDailyReward(c);
               }, false));
  server_.Put("/car/buyLevel", authed([&s](const Caller& c, const httplib::Request& req) {
                return s.BuyStatLevel(c, req.body);
              }, true));
  server_.Post(R"(/car/([^/]+)/skin/([^/]+)/select)",
               authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.SelectSkin(c, req.matches[1].str(), req.matches[2].str());
               }, false));
  server_.Post(R"(/car/([^/]+)/skin/([^/]+)/buy)",
               authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.BuySkin(c, req.matches[1].str(), req.matches[2].str());
               }, false));
  server_.Get("/shop", authed([&s](const Caller& c, const httplib::Request&) {
                return s.GetShop(c);
              }, false));
  server_.Post("/shop/buyTokens", authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.BuyTokens(c, req.body);
               }, true));
  server_.Post("/shop/buyMoneyWithTokens",
               authed([&s](const Caller& c, const httplib::Request& req) {
                 return s.BuyMoneyWithTokens(c, req.body);
               }, true));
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

bool HttpServer::Run() { return server_.listen_after_bind(); }

void HttpServer::Stop() { server_.stop(); }

}  // namespace kolvex::devbackend
