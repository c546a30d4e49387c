#include "platform/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/eventfd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/log.h"

namespace platform {
namespace {

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

// curl_global_init is not safe to race with itself or with handle creation on every build of the
// library, so the first client does it once for the whole process.
void InitCurlOnce() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) {
    throw std::runtime_error(std::string("HTTP library failed to start: ") +
                             curl_easy_strerror(result));
  }
}

// RFC 7230 token characters: what a header name may hold.
bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-':
    case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// Names the header but never shows its value, which may be a credential.
std::string CheckHeader(const std::string& name, const std::string& value) {
  if (name.empty()) return "a header has an empty name";
  for (unsigned char c : name) {
    if (!IsTokenChar(c)) return "header name \"" + PercentEncode(name) + "\" is not a valid token";
  }
  const bool broken = std::memchr(value.data(), '\r', value.size()) != nullptr ||
                      std::memchr(value.data(), '\n', value.size()) != nullptr ||
                      std::memchr(value.data(), '\0', value.size()) != nullptr;
  if (broken) return "header \"" + name + "\" holds a line break or NUL byte";
  return {};
}

// A header as curl takes it, written into `line`. "Name:" alone would tell curl to drop the
// header; "Name;" sends it with an empty value.
void WriteHeaderLine(std::string& line, std::string_view name, std::string_view value) {
  line.clear();
  line.reserve(name.size() + 2 + value.size());
  line += name;
  if (value.empty()) {
    line += ';';
  } else {
    line += ": ";
    line += value;
  }
}

std::string HeaderLine(std::string_view name, std::string_view value) {
  std::string line;
  WriteHeaderLine(line, name, value);
  return line;
}

// Writes lines over the ones a vector already holds, so that a request's header lines reuse the
// memory of the last request's (the worker prepares every request into the same vector).
class LineWriter {
 public:
  explicit LineWriter(std::vector<std::string>& lines) : lines_(lines) {}
  std::string& Next() {
    if (count_ == lines_.size()) lines_.emplace_back();
    return lines_[count_++];
  }
  // Drops the lines an earlier, longer list left behind.
  void Finish() { lines_.resize(count_); }

 private:
  std::vector<std::string>& lines_;
  std::size_t count_ = 0;
};

// A default header, checked once when the client is made, with its line.
struct DefaultHeader {
  std::string name;
  std::string line;
};

// Headers that decide where a request goes and how it is framed belong to the transport: letting a
// caller set them would let one request be read as another.
bool IsTransportHeader(std::string_view name) {
  for (std::string_view reserved : {"Host", "Content-Length", "Transfer-Encoding", "Connection"}) {
    if (EqualsIgnoreCase(name, reserved)) return true;
  }
  return false;
}

// What may appear in a path or query as sent: printable ASCII without space, '#' (would cut the
// target short) and '\' (read as '/' by some servers).
std::string CheckTargetText(std::string_view text, std::string_view what) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f || c == '#' || c == '\\') {
      return std::string(what) + " holds a character that must be percent-encoded";
    }
  }
  return {};
}

bool HasDotSegment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsLoopbackHost(const std::string& host) {
  if (EqualsIgnoreCase(host, "localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    std::string inner = host.substr(1, host.size() - 2);
    in6_addr v6{};
    if (inet_pton(AF_INET6, inner.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  }
  return false;
}

// The parts of the base URL that every request keeps.
struct BaseAddress {
  std::string scheme;
  std::string origin;  // scheme://host[:port]
  std::string prefix;  // the base path, always ending with '/'
  bool loopback = false;
};

struct UrlHandle {
  CURLU* url = curl_url();
  ~UrlHandle() { curl_url_cleanup(url); }
  // The part, or nullopt when the URL has none.
  std::optional<std::string> Get(CURLUPart part) const {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string result = text;
    curl_free(text);
    return result;
  }
};

std::string ParseBaseAddress(const std::string& text, BaseAddress& out) {
  if (text.empty()) return "the base URL is empty";
  UrlHandle url;
  if (url.url == nullptr) return "out of memory";
  CURLUcode rc = curl_url_set(url.url, CURLUPART_URL, text.c_str(), 0);
  if (rc != CURLUE_OK) return std::string("the base URL is not a valid URL: ") + curl_url_strerror(rc);
  out.scheme = url.Get(CURLUPART_SCHEME).value_or("");
  if (out.scheme != "http" && out.scheme != "https") {
    return "the base URL must start with https:// (or http:// to a loopback host)";
  }
  if (url.Get(CURLUPART_USER) || url.Get(CURLUPART_PASSWORD) || url.Get(CURLUPART_OPTIONS)) {
    return "the base URL must not hold a user name or password; send credentials in a header";
  }
  if (url.Get(CURLUPART_QUERY) || url.Get(CURLUPART_FRAGMENT)) {
    return "the base URL must not hold a query or fragment";
  }
  std::string host = url.Get(CURLUPART_HOST).value_or("");
  if (host.empty()) return "the base URL has no host";
  out.loopback = IsLoopbackHost(host);
  if (out.scheme == "http" && !out.loopback) {
    return "plain http is only allowed to a loopback host (127.0.0.0/8, ::1, localhost); use "
           "https for " + host;
  }
  out.origin = out.scheme + "://" + host;
  if (auto zone = url.Get(CURLUPART_ZONEID)) {
    out.origin.insert(out.origin.size() - 1, "%25" + *zone);
  }
  if (auto port = url.Get(CURLUPART_PORT)) out.origin += ":" + *port;
  out.prefix = url.Get(CURLUPART_PATH).value_or("/");
  if (out.prefix.empty() || out.prefix.front() != '/') out.prefix.insert(0, "/");
  if (out.prefix.back() != '/') out.prefix.push_back('/');
  return {};
}

// Applies the request-level checks; on success fills the URL and the header lines as curl takes
// them (over what `url` and `lines` held, reusing their memory).
std::string PrepareRequest(const BaseAddress& base, const std::vector<DefaultHeader>& defaults,
                           const HttpRequest& request, std::string& url,
                           std::vector<std::string>& lines) {
  const std::string& m = request.method;
  if (m != "GET" && m != "POST" && m != "PUT" && m != "DELETE") {
    return "unsupported HTTP method \"" + PercentEncode(m) + "\"";
  }
  if (m == "GET" && !request.body.empty()) return "a GET request cannot carry a body";

  std::string_view path = request.path;
  // Every path lives under the base address, also one written with a leading '/'.
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (std::string e = CheckTargetText(path, "the request path"); !e.empty()) return e;
  if (HasDotSegment(path.substr(0, path.find('?')))) {
    return "the request path holds a \".\" or \"..\" segment";
  }
  if (std::string e = CheckTargetText(request.query, "the request query"); !e.empty()) return e;

  url.reserve(base.origin.size() + base.prefix.size() + path.size() + request.query.size() + 16);
  url = base.origin;
  url += base.prefix;
  url += path;
  char separator = path.find('?') == std::string_view::npos ? '?' : '&';
  auto appendQuery = [&](std::string_view piece) {
    if (piece.empty()) return;
    url += separator;
    url += piece;
    separator = '&';
  };
  appendQuery(request.query);
  for (const auto& [key, value] : request.queryParams) {
    appendQuery(PercentEncode(key) + "=" + PercentEncode(value));
  }

  auto overridden = [&](const std::string& name) {
    for (const auto& header : request.headers) {
      if (EqualsIgnoreCase(header.first, name)) return true;
    }
    return EqualsIgnoreCase(name, "Content-Type") && !request.contentType.empty();
  };
  LineWriter writer(lines);
  auto addLine = [&](const std::string& name, const std::string& value) -> std::string {
    if (std::string e = CheckHeader(name, value); !e.empty()) return e;
    if (IsTransportHeader(name)) return "header \"" + name + "\" is set by the HTTP client itself";
    WriteHeaderLine(writer.Next(), name, value);
    return {};
  };
  bool hasContentType = !request.contentType.empty();
  for (const DefaultHeader& header : defaults) {
    if (overridden(header.name)) continue;
    if (EqualsIgnoreCase(header.name, "Content-Type")) hasContentType = true;
    writer.Next() = header.line;
  }
  for (const auto& [name, value] : request.headers) {
    if (EqualsIgnoreCase(name, "Content-Type") && !request.contentType.empty()) continue;
    if (EqualsIgnoreCase(name, "Content-Type")) hasContentType = true;
    if (std::string e = addLine(name, value); !e.empty()) return e;
  }
  if (!request.contentType.empty()) {
    if (std::string e = addLine("Content-Type", request.contentType); !e.empty()) return e;
  } else if (!hasContentType) {
    // curl would label a body as a form otherwise.
    writer.Next() = "Content-Type:";
  }
  // A large body would otherwise wait up to a second for a "100 Continue" first.
  writer.Next() = "Expect:";
  writer.Finish();
  return {};
}

HttpFailure Classify(CURLcode code) {
  switch (code) {
    case CURLE_OK: return HttpFailure::None;
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::Connect;
    default: return HttpFailure::Other;
  }
}

void Complete(std::function<void(HttpResponse)>& onComplete, HttpResponse response) {
  if (!onComplete) return;
  try {
    onComplete(std::move(response));
  } catch (const std::exception& e) {
    engine::Log::Error("HTTP completion callback threw: {}", e.what());
  } catch (...) {
    engine::Log::Error("HTTP completion callback threw an unknown exception");
  }
}

HttpResponse FailedResponse(HttpFailure failure, std::string error) {
  HttpResponse response;
  response.failure = failure;
  response.error = std::move(error);
  return response;
}

}  // namespace

std::optional<std::string_view> HttpResponse::FindHeader(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

std::string_view FailureName(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::None: return "none";
    case HttpFailure::Timeout: return "timeout";
    case HttpFailure::Connect: return "connect";
    case HttpFailure::Cancelled: return "cancelled";
    case HttpFailure::Other: return "other";
  }
  return "other";
}

// ---------------------------------------------------------------------------------------------

struct HttpClient::Impl {
  // A request handed to the worker, which checks it and makes it ready for the wire there (the
  // sender's thread, often the game's main thread, only queues it).
  struct Queued {
    HttpRequest request;
    std::function<void(HttpResponse)> onComplete;
  };

  // One easy handle and what stays on it between requests. The options every request shares
  // are set once, when the handle is made; each request then sets all of its own (URL, method,
  // body, header list) every time, so nothing of an earlier request stays in force. The header
  // list is kept for the next request whose lines are the same (the usual case: the same default
  // headers and credential).
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::vector<std::string> headerLines;  // what `headers` was built from
    HttpRequest request;                   // in flight: its body is sent from here
    std::function<void(HttpResponse)> onComplete;
    std::string url;
    HttpResponse response;
    std::size_t maxBytes = 0;
    std::size_t activeIndex = 0;  // its place in `active` while in flight
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
      if (easy != nullptr) curl_easy_cleanup(easy);
      curl_slist_free_all(headers);
    }
  };

  Options options;
  BaseAddress base;
  std::vector<DefaultHeader> defaultHeaders;  // options.defaultHeaders, checked
  long timeoutMs = 0;
  CURLM* multi = nullptr;
  // Wakes the worker from curl_multi_poll: an eventfd, which costs the sender one 8-byte write and
  // the worker one read, where curl_multi_wakeup sends on a socket pair that the worker then reads
  // until it is empty. -1 where there is none; curl_multi_wakeup then.
  int wakeFd = -1;

  std::mutex mutex;
  bool stopping = false;         // guarded by mutex
  std::vector<Queued> incoming;  // guarded by mutex
  std::thread worker;
  // Set (under mutex) when there is something for the worker to take up: a request in
  // `incoming`, or `stopping`; cleared when the worker takes `incoming`. Lets the worker look
  // for work without the lock.
  std::atomic<bool> attention{false};
  // True while the worker is in, or about to enter, Wait: only then must a Send wake it. Send
  // stores `attention` and then loads this; the worker stores this and then loads `attention`
  // (both sequentially consistent), so at least one of them sees the other and no request waits
  // for a wakeup that nobody sends.
  std::atomic<bool> sleeping{false};
  std::chrono::microseconds idleLook{0};

  // Worker-thread state only.
  std::vector<std::unique_ptr<Transfer>> active;  // in flight; each knows its index
  std::vector<std::unique_ptr<Transfer>> idle;    // finished, ready for the next request
  std::vector<Queued> batch;                      // swapped with `incoming`, keeping both buffers
  // What PrepareRequest fills for the next request; the lines stay here while a transfer's list
  // already holds the same, so their memory serves the next request too.
  std::string preparedUrl;
  std::vector<std::string> preparedLines;

  ~Impl() {
    for (auto& transfer : active) curl_multi_remove_handle(multi, transfer->easy);
    active.clear();
    idle.clear();
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (wakeFd >= 0) ::close(wakeFd);
  }

  void OpenWakeFd() {
#if defined(__linux__)
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#endif
  }

  // Any thread.
  void Wake() {
    if (wakeFd < 0) {
      curl_multi_wakeup(multi);
      return;
    }
    const uint64_t one = 1;
    // Fails only when the counter is full, and a full counter has the worker awake anyway.
    while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  // Worker thread: waits as curl_multi_poll does, and takes any wakeup that came meanwhile.
  void Wait(int timeoutMs) {
    if (wakeFd < 0) {
      curl_multi_poll(multi, nullptr, 0, timeoutMs, nullptr);
      return;
    }
    curl_waitfd wakeup{wakeFd, CURL_WAIT_POLLIN, 0};
    curl_multi_poll(multi, &wakeup, 1, timeoutMs, nullptr);
    if ((wakeup.revents & CURL_WAIT_POLLIN) != 0) {
      uint64_t count = 0;
      while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
      }
    }
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (transfer->response.body.size() + bytes > transfer->maxBytes) {
      transfer->tooLarge = true;
      return 0;  // makes curl abort the transfer
    }
    transfer->response.body.append(data, bytes);
    return bytes;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new status line: headers of an interim (1xx) answer are not the answer's.
      transfer->response.headers.clear();
      return bytes;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return bytes;
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    transfer->response.headers.emplace_back(std::string(name), std::string(value));
    return bytes;
  }

  void Run() {
    for (;;) {
      batch.clear();
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        batch.swap(incoming);
        attention.store(false, std::memory_order_relaxed);
      }
      for (Queued& queued : batch) Start(queued);
      int running = 0;
      curl_multi_perform(multi, &running);
      const bool finishedSome = CollectFinished();
      if ((finishedSome || !batch.empty()) && active.empty() && LookForWork()) continue;
      sleeping.store(true);
      // Returns early when a transfer needs attention, at curl's own timeouts, or on a wakeup
      // from Send or the destructor.
      if (!attention.load()) Wait(10000);
      sleeping.store(false, std::memory_order_relaxed);
    }
    CancelEverything();
  }

  void Start(Queued& queued) {
    std::string refusal =
        PrepareRequest(base, defaultHeaders, queued.request, preparedUrl, preparedLines);
    if (!refusal.empty()) {
      Complete(queued.onComplete, FailedResponse(HttpFailure::Other, std::move(refusal)));
      return;
    }
    std::unique_ptr<Transfer> transfer;
    if (!idle.empty()) {
      transfer = std::move(idle.back());
      idle.pop_back();
    } else {
      transfer = NewTransfer();
    }
    if (!transfer) {
      Complete(queued.onComplete, FailedResponse(HttpFailure::Other, "out of memory"));
      return;
    }
    Transfer& t = *transfer;
    t.request = std::move(queued.request);
    t.onComplete = std::move(queued.onComplete);
    t.url.swap(preparedUrl);
    t.response = HttpResponse{};
    t.tooLarge = false;
    t.errorBuffer[0] = '\0';
    if (preparedLines != t.headerLines) BuildHeaderList(t, preparedLines);
    ConfigureRequest(t);
    if (curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
      std::function<void(HttpResponse)> onComplete = std::move(t.onComplete);
      transfer.reset();
      Complete(onComplete, FailedResponse(HttpFailure::Other, "the request could not be started"));
      return;
    }
    t.activeIndex = active.size();
    active.push_back(std::move(transfer));
  }

  // A handle with the options that are the same for every request of this client.
  std::unique_ptr<Transfer> NewTransfer() {
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr) return nullptr;
    Transfer& t = *transfer;
    CURL* e = t.easy;
    t.maxBytes = options.maxResponseBytes;
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, base.scheme.c_str());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundlePath.empty()) {
      curl_easy_setopt(e, CURLOPT_CAINFO, options.caBundlePath.c_str());
    }
    // A proxy from the environment must never see loopback traffic, which may be plain text.
    if (base.loopback) curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    return transfer;
  }

  // The list of `lines`, which then change places with the transfer's old lines.
  static void BuildHeaderList(Transfer& t, std::vector<std::string>& lines) {
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
    t.headerLines.clear();
    for (const std::string& line : lines) {
      curl_slist* next = curl_slist_append(t.headers, line.c_str());
      // Out of memory: this request goes with the lines so far, and the next builds the list anew.
      if (next == nullptr) return;
      t.headers = next;
    }
    t.headerLines.swap(lines);
  }

  // Every option that differs between requests, each set whether or not the last request used it.
  static void ConfigureRequest(Transfer& t) {
    CURL* e = t.easy;
    const HttpRequest& q = t.request;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    bool withBody = q.method == "POST" || q.method == "PUT" || !q.body.empty();
    if (q.method != "GET" && withBody) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, q.body.data());
    } else {
      // Setting the body makes a handle POST, so the GET comes after it.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1});
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    const bool custom = q.method != "GET" && q.method != "POST";
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, custom ? q.method.c_str() : nullptr);
  }

  // The worker has just gone idle: watches for a new request for `idleLook` before it sleeps.
  // A request found here costs the sender no wakeup write and the worker no wakeup. Bounded: one
  // look of at most `idleLook` per idle moment, with a pause between reads of the flag.
  bool LookForWork() {
    if (idleLook.count() <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + idleLook;
    do {
      for (int i = 0; i < 32; ++i) {
        if (attention.load(std::memory_order_acquire)) return true;
        CpuRelax();
      }
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

  static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  // Takes a transfer out of `active`; the last one moves into its place.
  std::unique_ptr<Transfer> TakeActive(std::size_t index) {
    std::unique_ptr<Transfer> transfer = std::move(active[index]);
    if (index + 1 != active.size()) {
      active[index] = std::move(active.back());
      active[index]->activeIndex = index;
    }
    active.pop_back();
    return transfer;
  }

  // Back to the idle handles without what the request held (its body, its callback's captures).
  void Retire(std::unique_ptr<Transfer> transfer) {
    transfer->request = HttpRequest{};
    transfer->onComplete = nullptr;
    transfer->response = HttpResponse{};
    idle.push_back(std::move(transfer));
  }

  // True when at least one transfer completed.
  bool CollectFinished() {
    bool finished = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      CURLcode code = message->data.result;
      char* user = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user);
      auto* found = reinterpret_cast<Transfer*>(user);
      if (found == nullptr || found->activeIndex >= active.size() ||
          active[found->activeIndex].get() != found) {
        continue;
      }
      std::unique_ptr<Transfer> transfer = TakeActive(found->activeIndex);
      HttpResponse response = std::move(transfer->response);
      if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
      } else {
        response.status = 0;
        response.body.clear();
        response.failure = Classify(code);
        if (transfer->tooLarge) {
          response.error = "the answer body is larger than " +
                           std::to_string(options.maxResponseBytes) + " bytes";
        } else if (transfer->errorBuffer[0] != '\0') {
          response.error = transfer->errorBuffer;
        } else {
          response.error = curl_easy_strerror(code);
        }
      }
      std::function<void(HttpResponse)> onComplete = std::move(transfer->onComplete);
      finished = true;
      // The answer first: taking the handle out of the multi handle and putting it away can wait
      // until the callback has returned (it can only queue requests, never start one).
      Complete(onComplete, std::move(response));
      curl_multi_remove_handle(multi, easy);
      Retire(std::move(transfer));
    }
    return finished;
  }

  void CancelEverything() {
    std::vector<std::function<void(HttpResponse)>> callbacks;
    std::vector<std::unique_ptr<Transfer>> cancelled;
    cancelled.swap(active);
    for (auto& transfer : cancelled) {
      curl_multi_remove_handle(multi, transfer->easy);
      callbacks.push_back(std::move(transfer->onComplete));
      Retire(std::move(transfer));
    }
    std::vector<Queued> queued;
    {
      std::lock_guard lock(mutex);
      queued.swap(incoming);
    }
    for (Queued& q : queued) callbacks.push_back(std::move(q.onComplete));
    for (auto& callback : callbacks) {
      Complete(callback, FailedResponse(HttpFailure::Cancelled, "request cancelled"));
    }
  }
};

std::string HttpClient::CheckOptions(const Options& options) {
  InitCurlOnce();
  BaseAddress base;
  if (std::string e = ParseBaseAddress(options.baseUrl, base); !e.empty()) return e;
  if (!std::isfinite(options.timeout) || options.timeout <= 0 || options.timeout > 86400) {
    return "the timeout must be a number of seconds above 0 and at most 86400";
  }
  if (options.maxConnections < 1) return "maxConnections must be at least 1";
  if (options.maxResponseBytes == 0) return "maxResponseBytes must be at least 1";
  if (options.idleLookMicroseconds < 0 || options.idleLookMicroseconds > 1000) {
    return "idleLookMicroseconds must be from 0 to 1000";
  }
  for (const auto& [name, value] : options.defaultHeaders) {
    if (std::string e = CheckHeader(name, value); !e.empty()) return "default " + e;
    if (IsTransportHeader(name)) return "header \"" + name + "\" is set by the HTTP client itself";
  }
  return {};
}

HttpClient::HttpClient(Options options) : options_(std::move(options)) {
  if (std::string e = CheckOptions(options_); !e.empty()) throw std::invalid_argument(e);
  auto impl = std::make_shared<Impl>();
  impl->options = options_;
  ParseBaseAddress(options_.baseUrl, impl->base);
  impl->timeoutMs = std::max(1L, std::lround(options_.timeout * 1000.0));
  impl->idleLook = std::chrono::microseconds(options_.idleLookMicroseconds);
  for (const auto& [name, value] : options_.defaultHeaders) {
    impl->defaultHeaders.push_back({name, HeaderLine(name, value)});
  }
  impl->multi = curl_multi_init();
  if (impl->multi == nullptr) throw std::runtime_error("HTTP client could not be created");
  impl->OpenWakeFd();
  long connections = options_.maxConnections;
  curl_multi_setopt(impl->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
  curl_multi_setopt(impl->multi, CURLMOPT_MAX_HOST_CONNECTIONS, connections);
  curl_multi_setopt(impl->multi, CURLMOPT_MAXCONNECTS, connections);
  // The worker shares ownership so that a client destroyed from its own callback can finish
  // cancelling after that callback returns.
  impl->worker = std::thread([keep = impl] { keep->Run(); });
  impl_ = std::move(impl);
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->attention.store(true);
  }
  impl_->Wake();
  if (impl_->worker.get_id() == std::this_thread::get_id()) {
    impl_->worker.detach();
  } else {
    impl_->worker.join();
  }
}

void HttpClient::Send(HttpRequest request, std::function<void(HttpResponse)> onComplete) {
  Impl::Queued queued;
  queued.request = std::move(request);
  queued.onComplete = std::move(onComplete);
  bool wake = false;
  {
    std::unique_lock lock(impl_->mutex);
    if (impl_->stopping) {
      lock.unlock();
      Complete(queued.onComplete, FailedResponse(HttpFailure::Cancelled, "request cancelled"));
      return;
    }
    // With requests already queued, the one who queued the first has seen to the worker.
    wake = impl_->incoming.empty();
    impl_->incoming.push_back(std::move(queued));
    impl_->attention.store(true);
  }
  // A worker that is not waiting sees `attention` before it next waits (see Impl::sleeping).
  if (wake && impl_->sleeping.load()) impl_->Wake();
}

// ---------------------------------------------------------------------------------------------

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

namespace {

// std::to_chars never consults a locale, which is the point here.
template <class F>
std::string FormatNumber(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char buffer[64];
  F magnitude = std::fabs(value);
  bool plain = magnitude == 0 || (magnitude >= F(1e-5) && magnitude < F(1e15));
  auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                      : std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

}  // namespace

std::string FormatQueryNumber(double value) { return FormatNumber(value); }
std::string FormatQueryNumber(float value) { return FormatNumber(value); }

}  // namespace platform
