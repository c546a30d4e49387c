#include "backend/api_client.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "backend/credentials.h"
#include "core/main_thread_invoker.h"
#include "core/stored_settings.h"
#include "engine/log.h"
#include "platform/device.h"
#include "platform/http_client.h"
#include "race/duel_session.h"
#include "race/replay.h"

namespace kolvex {
namespace {

using engine::Log;
using Queue = MainThreadInvoker::Queue;
using QueuePtr = std::shared_ptr<Queue>;

constexpr const char* kProtobufType = "application/x-protobuf";

// ---------------------------------------------------------------------------------------------
// The shared HTTP client

struct Transport {
  std::mutex mutex;
  ApiClient::Settings settings;
  std::shared_ptr<platform::HttpClient> client;
};

Transport& TheTransport() {
  static Transport transport;
  return transport;
}

// Made on first use with the settings in force; throws std::invalid_argument for unusable ones.
std::shared_ptr<platform::HttpClient> HttpClientNow() {
  Transport& t = TheTransport();
  std::lock_guard lock(t.mutex);
  if (!t.client) {
    platform::HttpClient::Options options;
    options.baseUrl = t.settings.backendBaseUrl;
    options.timeout = t.settings.requestTimeout;
    options.maxConnections = t.settings.maxConnections;
    options.defaultHeaders = {{"Accept", kProtobufType}};
    t.client = std::make_shared<platform::HttpClient>(std::move(options));
  }
  return t.client;
}

// ---------------------------------------------------------------------------------------------
// One attempt of a request, and what happens after it

// Receives the body of a 200 answer on the worker thread, with the main thread's queue.
using OnBytes = std::function<void(std::string body, const QueuePtr& queue)>;

// Counts an operation while any attempt of it (or the wait before its resend) holds this.
std::atomic<int> g_inFlight{0};
struct InFlight {
  InFlight() { g_inFlight.fetch_add(1, std::memory_order_relaxed); }
  ~InFlight() { g_inFlight.fetch_sub(1, std::memory_order_relaxed); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

// One attempt: a resend is a copy with one retry less. The body is encoded once, when the
// operation is called, and every attempt sends those bytes.
struct PendingRequest {
  std::string method;
  std::string path;  // relative to the base URL, query included
  std::string body;
  bool hasBody = false;
  OnBytes onBytes;
  ApiClient::OnError onError;
  int retriesLeft = 0;
  // The complete Authorization value in place of the player's credential.
  std::optional<std::string> authorization;
  // The main thread's queue, taken when the attempt is sent; read by the worker after that.
  QueuePtr queue;
  // Shared by the operation's attempts.
  std::shared_ptr<const InFlight> inFlight;
};

void PostError(const QueuePtr& queue, const ApiClient::OnError& onError, std::string text) {
  if (!onError) return;
  queue->Post([onError, text = std::move(text)] { onError(text); });
}

void Send(std::shared_ptr<PendingRequest> pending);

void Complete(const std::shared_ptr<const PendingRequest>& pending,
              platform::HttpResponse response) {
  const QueuePtr& queue = pending->queue;
  std::optional<std::string> error = ApiClient::GetError(response);
  if (!error) {
    if (pending->onBytes) pending->onBytes(std::move(response.body), queue);
    return;
  }
  if (pending->retriesLeft >= 1) {
    auto next = std::make_shared<PendingRequest>(*pending);
    next->retriesLeft = pending->retriesLeft - 1;
    next->queue.reset();
    // The resend is made on the main thread, where the stored credential is read again, after
    // a delay of real time: a game frozen at time scale 0 (a tutorial lesson saving its flags)
    // still resends, and still hears of the last failure.
    queue->Post([next] {
      MainThreadInvoker::Instance().InvokeAfterRealTime([next] { Send(next); },
                                                        ApiClient::retryDelay);
    });
    Log::Info("Retry no {}", pending->retriesLeft);
    return;
  }
  Log::Warning("{} {} failed: {}", pending->method, pending->path, *error);
  PostError(queue, pending->onError, std::move(*error));
}

// Main thread: builds the request of one attempt and sends it.
void Send(std::shared_ptr<PendingRequest> pending) {
  pending->queue = MainThreadInvoker::Instance().queue();
  platform::HttpRequest request;
  request.method = pending->method;
  request.path = pending->path;
  std::string& authorization = request.headers.emplace_back("Authorization", std::string()).second;
  if (pending->authorization) {
    authorization = *pending->authorization;
  } else {
    const std::optional<std::string> credential = StoredSettings::GetAuthorization();
    constexpr std::string_view kBasic = "Basic ";
    authorization.reserve(kBasic.size() + (credential ? credential->size() : 0));
    authorization += kBasic;
    if (credential) authorization += *credential;
  }
  if (pending->hasBody) {
    request.body = pending->body;
    request.contentType = kProtobufType;
  }
  std::shared_ptr<platform::HttpClient> client;
  try {
    client = HttpClientNow();
  } catch (const std::exception& e) {
    Log::Error("The backend client cannot be made: {}", e.what());
    PostError(pending->queue, pending->onError, e.what());
    return;
  }
  client->Send(std::move(request),
               [attempt = std::shared_ptr<const PendingRequest>(std::move(pending))](
                   platform::HttpResponse response) { Complete(attempt, std::move(response)); });
}

// `message` (may be null: no body) is encoded here, once for every attempt.
void Start(std::string method, std::string path, const google::protobuf::MessageLite* message,
           OnBytes onBytes, ApiClient::OnError onError, int retriesLeft,
           std::optional<std::string> authorization = std::nullopt) {
  auto pending = std::make_shared<PendingRequest>();
  pending->inFlight = std::make_shared<const InFlight>();
  pending->method = std::move(method);
  pending->path = std::move(path);
  pending->onBytes = std::move(onBytes);
  pending->onError = std::move(onError);
  pending->retriesLeft = retriesLeft;
  pending->authorization = std::move(authorization);
  if (message) {
    if (!message->SerializeToString(&pending->body)) {
      Log::Error("{} {}: the request body could not be encoded", pending->method, pending->path);
      PostError(MainThreadInvoker::Instance().queue(), pending->onError, ApiClient::kUnknownError);
      return;
    }
    pending->hasBody = true;
  }
  Send(std::move(pending));
}

// Messages of one type kept for the next answer of that type: parsing into a message that held
// an earlier answer reuses its rows and strings instead of allocating them again, which halves the
// cost of a typical answer (a leaderboard page). A message comes back when the last reference to
// it goes, on whichever thread that is. Left alive at exit on purpose: a message held by a
// singleton may come back after the static pools are gone.
template <class T>
class MessagePool {
 public:
  // Answers larger than this are not kept (their message would hold that much memory while idle).
  static constexpr size_t kMaxBodyBytes = size_t{64} << 10;
  static constexpr size_t kMaxKept = 4;

  static MessagePool& Instance() {
    static MessagePool* pool = new MessagePool;
    return *pool;
  }

  // A message, empty or holding an earlier answer (ParseFromString clears it first).
  std::shared_ptr<T> Take() {
    std::unique_ptr<T> message;
    {
      std::lock_guard lock(mutex_);
      if (!kept_.empty()) {
        message = std::move(kept_.back());
        kept_.pop_back();
      }
    }
    if (!message) message = std::make_unique<T>();
    return std::shared_ptr<T>(message.release(), [](T* done) { Instance().Give(done); });
  }

 private:
  void Give(T* message) {
    std::unique_ptr<T> owned(message);
    std::lock_guard lock(mutex_);
    if (kept_.size() < kMaxKept) kept_.push_back(std::move(owned));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> kept_;
};

// The answer as a T; null (logged) when the bytes are not one. A typical answer is parsed into a
// pooled message (see MessagePool); a large one lives on an arena owned by the returned pointer:
// one block for all its fields instead of an allocation per string and row, and freed at once by
// whichever thread lets go of it last.
template <class T>
std::shared_ptr<T> Decode(const std::string& body, std::string_view path) {
  std::shared_ptr<T> message;
  if (body.size() <= MessagePool<T>::kMaxBodyBytes) {
    message = MessagePool<T>::Instance().Take();
  } else {
    google::protobuf::ArenaOptions options;
    options.start_block_size = std::max<size_t>(256, body.size() * 2);
    auto arena = std::make_shared<google::protobuf::Arena>(options);
    T* onArena = google::protobuf::Arena::CreateMessage<T>(arena.get());
    message = std::shared_ptr<T>(std::move(arena), onArena);
  }
  if (!message->ParseFromString(body)) {
    Log::Error("The answer to {} is not a {} ({} bytes)", path, T::descriptor()->name(),
               body.size());
    return nullptr;
  }
  return message;
}

// Decodes on the worker thread and hands the message to onSuccess on the main thread.
template <class T>
OnBytes DecodeOnWorker(std::string path, ApiClient::OnSuccess<T> onSuccess,
                       ApiClient::OnError onError) {
  return [path = std::move(path), onSuccess = std::move(onSuccess),
          onError = std::move(onError)](std::string body, const QueuePtr& queue) {
    std::shared_ptr<T> message = Decode<T>(body, path);
    if (!message) {
      PostError(queue, onError, ApiClient::kUnreadableAnswer);
      return;
    }
    if (onSuccess) queue->Post([onSuccess, message] { onSuccess(*message); });
  };
}

// Hands the bytes to the main thread and decodes them there.
template <class T>
OnBytes DecodeOnMain(std::string path, ApiClient::OnSuccess<T> onSuccess,
                     ApiClient::OnError onError) {
  return [path = std::move(path), onSuccess = std::move(onSuccess),
          onError = std::move(onError)](std::string body, const QueuePtr& queue) {
    queue->Post([path, onSuccess, onError, body = std::move(body)] {
      std::shared_ptr<T> message = Decode<T>(body, path);
      if (!message) {
        if (onError) onError(ApiClient::kUnreadableAnswer);
        return;
      }
      if (onSuccess) onSuccess(*message);
    });
  };
}

void EnsureDispatcher() {
  // The dispatcher must be made on the main thread before any worker needs it.
  MainThreadInvoker::Instance().Invoke([] {});
}

std::string SkinPath(const std::string& carName, int32_t skinIndex, std::string_view action) {
  return "car/" + platform::PercentEncode(carName) + "/skin/" + std::to_string(skinIndex) + "/" +
         std::string(action);
}

std::string_view TrackKeyOf(std::string_view trackName) {
  return trackName.substr(0, trackName.find('_'));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void ApiClient::Configure(Settings settings) {
  std::shared_ptr<platform::HttpClient> old;
  {
    Transport& t = TheTransport();
    std::lock_guard lock(t.mutex);
    t.settings = std::move(settings);
    old = std::move(t.client);
  }
  // Destroyed outside the lock: its cancelled requests complete (and may send) meanwhile.
  old.reset();
}

int ApiClient::RequestsInFlight() { return g_inFlight.load(std::memory_order_relaxed); }

ApiClient::Settings ApiClient::settings() {
  Transport& t = TheTransport();
  std::lock_guard lock(t.mutex);
  return t.settings;
}

void ApiClient::Login(OnSuccess<UserDto> onSuccess, OnError onError) {
  EnsureDispatcher();
  const UserDto user = Credentials::BuildLoginUser();
  OnBytes onBytes = [onSuccess, onError](std::string body, const QueuePtr& queue) {
    Log::Info("User data loaded");
    std::shared_ptr<UserDtoResponse> answer = Decode<UserDtoResponse>(body, "user/login");
    if (!answer) {
      PostError(queue, onError, kUnreadableAnswer);
      return;
    }
    queue->Post([answer, onSuccess, onError] {
      // Storing a record without a usable username or password would lock the player out of the
      // account at the next request; the credential stored so far is kept instead.
      if (!answer->has_userdto() || !Credentials::IsUsableUsername(answer->userdto().username()) ||
          answer->userdto().password().empty()) {
        Log::Error("The login answer holds no usable user record");
        if (onError) onError(kNoUserInLoginAnswer);
        return;
      }
      Credentials::StoreUser(answer->userdto());
      if (onSuccess) onSuccess(answer->userdto());
    });
  };
  Start("POST", "user/login", &user, std::move(onBytes), std::move(onError), maxRetries);
}

void ApiClient::GetOpponent(const std::string& tourId, OnSuccess<OpponentDto> onSuccess,
                            OnError onError, std::optional<int64_t> opponentId) {
  std::string path = "v2/race/" + platform::PercentEncode(tourId);
  if (opponentId) path += "?opponentId=" + std::to_string(*opponentId);
  OnBytes onBytes = DecodeOnWorker<OpponentDto>(path, std::move(onSuccess), onError);
  Start("GET", std::move(path), nullptr, std::move(onBytes), std::move(onError), maxRetries);
}

void ApiClient::GetTrackReplay(float raceTime, const std::string& trackName, OnReplay onSuccess,
                               OnError onError) {
  std::string path = Credentials::AddQueryParameter("race/replay", "time",
                                                    platform::FormatQueryNumber(raceTime));
  path = Credentials::AddQueryParameter(path, "trackId",
                                        platform::PercentEncode(TrackKeyOf(trackName)));
  path = Credentials::AddQueryParameter(path, "lead", "False");
  OnBytes onBytes = [path, onSuccess, onError](std::string body, const QueuePtr& queue) {
    std::shared_ptr<const ReplayDto> replay;
    if (!body.empty()) {
      replay = Decode<ReplayDto>(body, path);
      if (!replay) {
        PostError(queue, onError, kUnreadableAnswer);
        return;
      }
    }
    if (onSuccess) queue->Post([onSuccess, replay] { onSuccess(replay); });
  };
  Start("GET", std::move(path), nullptr, std::move(onBytes), std::move(onError), 0);
}

void ApiClient::DownloadReplays(const std::string& replayId, OnReplay onSuccess,
                                OnError onError) {
  // The player's own credential: no credential is built into the game.
  DownloadReplays(replayId, std::nullopt, std::nullopt, std::move(onSuccess), std::move(onError),
                  std::nullopt);
}

void ApiClient::DownloadReplays(const std::string& firstId, std::optional<std::string> secondId,
                                std::optional<std::string> thirdId, OnReplay onSuccess,
                                OnError onError, std::optional<std::string> authorization) {
  GetReplaysRequestDto request;
  request.add_replayids(firstId);
  if (secondId) request.add_replayids(*secondId);
  if (thirdId) request.add_replayids(*thirdId);

  DuelSession& session = DuelSession::Instance();
  const DuelSession::DuelId duel = session.duelId();
  const bool playerLeads = session.playerLeads;  // read here: it is a main-thread field
  OnError failed = [onError](const std::string& text) {
    Log::Error("Failed to load replay {}", text);
    if (onError) onError(text);
  };
  OnBytes onBytes = [duel, playerLeads, onSuccess, failed](std::string body,
                                                           const QueuePtr& queue) {
    std::shared_ptr<ReplayDtoList> list = Decode<ReplayDtoList>(body, "replay/download");
    if (!list) {
      PostError(queue, failed, kUnreadableAnswer);
      return;
    }
    if (list->replaydto_size() == 0) {
      PostError(queue, failed, kNoReplayInAnswer);
      return;
    }
    // The runs stay in the decoded list (their bodies are not copied); each slot's reference
    // keeps the list alive.
    auto run = [&list](int i) { return std::shared_ptr<const ReplayDto>(list, &list->replaydto(i)); };
    auto first = run(0);
    DuelSession& session = DuelSession::Instance();
    bool stored = session.SetOpponentLeadReplayDto(first, duel);
    if (stored && list->replaydto_size() >= 2) {
      auto second = run(1);
      stored = session.SetOpponentTailReplayDto(second, duel);
      if (list->replaydto_size() >= 3) {
        auto third = run(2);
        stored = stored && session.SetPersonalBestReplayDto(third, duel);
        // Ids and times only: a run's text form would put its whole body into the log.
        Log::Info("Replays loaded, order:{} {} {} {} {}", playerLeads ? "True" : "False",
                  second->externalid(), first->externalid(), third->externalid(),
                  third->laptime());
      } else {
        Log::Info("Replays loaded, order:{} {} {}", playerLeads ? "True" : "False",
                  second->externalid(), first->externalid());
      }
    }
    if (!stored) {
      Log::Warning("Replays of an earlier duel arrived after a new duel began; dropped");
      PostError(queue, failed, kEarlierDuel);
      return;
    }
    if (onSuccess) queue->Post([onSuccess, first] { onSuccess(first); });
  };
  Start("POST", "replay/download", &request, std::move(onBytes), std::move(failed), 0,
        std::move(authorization));
}

void ApiClient::UploadReplay(const Replay& replay, bool lead) {
  Log::Info("Upload replay for {}", replay.trackName);
  ReplayDto dto;
  try {
    dto = Credentials::ToReplayDto(replay, lead);
  } catch (const std::exception& e) {
    Log::Error("The replay cannot be uploaded: {}", e.what());
    return;
  }
  OnBytes onBytes = [](std::string, const QueuePtr&) { Log::Info("Replay upload success"); };
  Start("POST", "replay", &dto, std::move(onBytes), nullptr, maxRetries);
}

void ApiClient::ReportRaceStarted(const MatchStartedDto& match) {
  Start("POST", "race/started", &match, nullptr, nullptr, maxRetries);
}

void ApiClient::ReportRaceCompleted(const MatchCompletedDto& match) {
  const DuelSession::DuelId duel = DuelSession::Instance().duelId();
  OnBytes onBytes = [duel](std::string body, const QueuePtr&) {
    std::shared_ptr<MatchCompletedRewardsDto> rewards =
        Decode<MatchCompletedRewardsDto>(body, "race/completed");
    if (!rewards) return;
    DuelSession& session = DuelSession::Instance();
    if (session.duelId() != duel) {
      Log::Warning("Rewards of an earlier duel arrived after a new duel began; dropped");
      return;
    }
    // The user first: a screen that sees the rewards reads the balances they changed. An answer
    // without a user record leaves the player's record as it was rather than blank it.
    if (rewards->has_user()) session.SetUser(std::make_shared<const UserDto>(rewards->user()));
    if (!session.SetRewards(rewards, duel)) {
      Log::Warning("Rewards of an earlier duel arrived after a new duel began; dropped");
    }
  };
  Start("POST", "race/completed", &match, std::move(onBytes), nullptr, maxRetries);
}

void ApiClient::GetReplays(OnSuccess<ReplayDtoList> onSuccess) {
  EnsureDispatcher();
  Start("GET", "replay", nullptr, DecodeOnWorker<ReplayDtoList>("replay", std::move(onSuccess), {}),
        nullptr, maxRetries);
}

void ApiClient::GetLeaderboard(std::optional<std::string> track,
                               std::optional<std::string> country,
                               std::optional<std::string> region, std::optional<std::string> city,
                               int32_t pageSize, OnLeaderboard onSuccess, OnError onError,
                               std::string tag, bool trophies) {
  LeaderboardRequestDto request;
  request.set_pagesize(pageSize);
  request.set_trophies(trophies);
  if (track) request.set_track(std::move(*track));
  if (country) request.set_country(std::move(*country));
  if (region) request.set_region(std::move(*region));
  if (city) request.set_city(std::move(*city));
  OnBytes onBytes = [onSuccess, onError, tag = std::move(tag)](std::string body,
                                                               const QueuePtr& queue) {
    std::shared_ptr<LeaderboardDto> board = Decode<LeaderboardDto>(body, "leaderboard/get");
    if (!board) {
      PostError(queue, onError, kUnreadableAnswer);
      return;
    }
    Log::Info("Leader Board fetched, entries: {}", board->leaderboardentry_size());
    if (onSuccess) queue->Post([onSuccess, board, tag] { onSuccess(*board, tag); });
  };
  Start("POST", "leaderboard/get", &request, std::move(onBytes), std::move(onError), maxRetries);
}

void ApiClient::GetLeaderboardTracks(OnSuccess<TrackListDto> onSuccess, OnError onError) {
  Start("GET", "leaderboard/tracks", nullptr,
        DecodeOnWorker<TrackListDto>("leaderboard/tracks", std::move(onSuccess), onError),
        onError, 0);
}

void ApiClient::AddMoneyForAd(OnSuccess<UserDto> onSuccess, OnError onError) {
  // One id for the call: every resend carries it, so the server pays the advert once.
  std::string path = "auth/addMoney?requestId=" + NewRequestId();
  OnBytes onBytes = DecodeOnMain<UserDto>(path, std::move(onSuccess), onError);
  Start("POST", std::move(path), nullptr, std::move(onBytes), std::move(onError), maxRetries);
}

void ApiClient::UpdateUser(const UserDto& user, OnSuccess<UserDto> onSuccess, OnError onError) {
  Start("PUT", "auth", &user, DecodeOnMain<UserDto>("auth", std::move(onSuccess), onError),
        onError, maxRetries);
}

void ApiClient::BuyStatLevel(const std::string& carName, Part part, OnSuccess<UserDto> onSuccess,
                             OnError onError) {
  BuyStatLevelDto request;
  request.set_carname(carName);
  request.set_part(part);
  Start("PUT", "car/buyLevel", &request,
        DecodeOnWorker<UserDto>("car/buyLevel", std::move(onSuccess), onError), onError, 0);
}

void ApiClient::GetShop() {
  OnBytes onBytes = [](std::string body, const QueuePtr&) {
    std::shared_ptr<ShopDto> shop = Decode<ShopDto>(body, "shop");
    if (shop) DuelSession::Instance().SetShop(std::move(shop));
  };
  Start("GET", "shop", nullptr, std::move(onBytes), nullptr, maxRetries);
}

void ApiClient::BuyTokens(const BuyTokensDto& purchase, OnSuccess<UserDto> onSuccess,
                          OnError onError) {
  Start("POST", "shop/buyTokens", &purchase,
        DecodeOnWorker<UserDto>("shop/buyTokens", std::move(onSuccess), onError), onError,
        maxRetries);
}

void ApiClient::BuyMoneyWithTokens(const BuyMoneyDto& purchase, OnSuccess<UserDto> onSuccess,
                                   OnError onError) {
  Start("POST", "shop/buyMoneyWithTokens", &purchase,
        DecodeOnWorker<UserDto>("shop/buyMoneyWithTokens", std::move(onSuccess), onError),
        onError, maxRetries);
}

void ApiClient::SelectSkin(const std::string& carName, int32_t skinIndex,
                           OnSuccess<UserDto> onSuccess, OnError onError) {
  std::string path = SkinPath(carName, skinIndex, "select");
  OnBytes onBytes = DecodeOnMain<UserDto>(path, std::move(onSuccess), onError);
  Start("POST", std::move(path), nullptr, std::move(onBytes), std::move(onError), maxRetries);
}

void ApiClient::BuySkin(const std::string& carName, int32_t skinIndex,
                        OnSuccess<UserDto> onSuccess, OnError onError) {
  std::string path = SkinPath(carName, skinIndex, "buy");
  OnBytes onBytes = DecodeOnMain<UserDto>(path, std::move(onSuccess), onError);
  Start("POST", std::move(path), nullptr, std::move(onBytes), std::move(onError), maxRetries);
}

void ApiClient::ClaimDailyReward(OnSuccess<UserDto> onSuccess, OnError onError) {
  Start("POST", "auth/claimDailyReward", nullptr,
        DecodeOnMain<UserDto>("auth/claimDailyReward", std::move(onSuccess), onError), onError,
        maxRetries);
}

// ---------------------------------------------------------------------------------------------

std::optional<std::string> ApiClient::GetError(const platform::HttpResponse& response) {
  switch (response.failure) {
    case platform::HttpFailure::None:
      if (response.status == 200) return std::nullopt;
      return StatusName(response.status);
    case platform::HttpFailure::Timeout:
    case platform::HttpFailure::Cancelled:
      // How a request ends at its timeout: the outcome itself cannot be looked at.
      Log::Error("Request ended without an answer: {}", response.error);
      return std::string(kUnknownError);
    case platform::HttpFailure::Connect:
    case platform::HttpFailure::Other:
      break;
  }
  Log::Error("Request failed: {}", response.error);
  return response.error.empty() ? std::string(kUnknownError) : response.error;
}

std::string ApiClient::StatusName(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "SwitchingProtocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "NonAuthoritativeInformation";
    case 204: return "NoContent";
    case 205: return "ResetContent";
    case 206: return "PartialContent";
    case 300: return "MultipleChoices";
    case 301: return "MovedPermanently";
    case 302: return "Found";
    case 303: return "SeeOther";
    case 304: return "NotModified";
    case 305: return "UseProxy";
    case 306: return "Unused";
    case 307: return "TemporaryRedirect";
    case 400: return "BadRequest";
    case 401: return "Unauthorized";
    case 402: return "PaymentRequired";
    case 403: return "Forbidden";
    case 404: return "NotFound";
    case 405: return "MethodNotAllowed";
    case 406: return "NotAcceptable";
    case 407: return "ProxyAuthenticationRequired";
    case 408: return "RequestTimeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "LengthRequired";
    case 412: return "PreconditionFailed";
    case 413: return "RequestEntityTooLarge";
    case 414: return "RequestUriTooLong";
    case 415: return "UnsupportedMediaType";
    case 416: return "RequestedRangeNotSatisfiable";
    case 417: return "ExpectationFailed";
    case 426: return "UpgradeRequired";
    case 500: return "InternalServerError";
    case 501: return "NotImplemented";
    case 502: return "BadGateway";
    case 503: return "ServiceUnavailable";
    case 504: return "GatewayTimeout";
    case 505: return "HttpVersionNotSupported";
    default: return std::to_string(status);
  }
}

std::string ApiClient::NewRequestId() {
  const std::string hex = platform::MakeRandomIdentifier();
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

}  // namespace kolvex
