#pragma once
// The HTTP transport of the game: requests under one base address, sent on one worker thread.
//
// Threading: Send may be called from any thread and returns at once. Every request runs on the
// client's single worker thread, and its completion callback is called there, exactly once, never
// on the caller's thread (with one exception, see ~HttpClient). Callbacks of different requests
// arrive in the order they complete, not the order they were sent.
//
// Connections are kept and reused. As curl does, a request whose reused connection closes before a
// single byte of the answer arrives is resent once on a new connection (the server most likely
// closed the idle connection before reading the request); any other failure is reported, never
// retried here.
//
// Security: TLS peer and host verification are always on. Plain http:// is accepted only for a
// loopback host (127.0.0.0/8, ::1, "localhost"); any other plain-http base address is refused at
// construction. Redirects are never followed (a 3xx is handed back like any status). Header values
// and bodies are never logged and never copied into an error text.
//
// No curl type appears here: the game never reaches past this layer to the library.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Name/value pairs in the order they are sent. Names compare case-insensitively.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using HttpQueryParams = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  // "GET", "POST", "PUT" or "DELETE".
  std::string method = "GET";
  // Relative to the client's base URL ("user/login", "v2/race/1?opponentId=42"). It may carry its
  // own query after a '?'. Pieces that come from outside must be made safe by the caller with
  // PercentEncode; the client refuses a path holding spaces, control bytes, '#', '\' or a "." or
  // ".." segment rather than send something other than what was asked.
  std::string path;
  // An already encoded query, without the leading '?', sent as it stands.
  std::string query;
  // Pairs encoded here with PercentEncode and appended after `query`.
  HttpQueryParams queryParams;
  // Sent after the client's default headers; a name given here replaces a default of that name.
  // Host, Content-Length, Transfer-Encoding and Connection are the client's own and are refused.
  HttpHeaders headers;
  // Raw bytes (any byte value, NUL included). GET requests carry no body.
  std::string body;
  // Sent as the Content-Type header when not empty; a request without one sends no Content-Type.
  std::string contentType;
};

enum class HttpFailure {
  None,       // an answer arrived; `status` tells which
  Timeout,    // no complete answer within the client's timeout
  Connect,    // the server could not be reached (refused, unreachable, name not resolved)
  Cancelled,  // the client was destroyed before the request completed
  Other,      // any other failure: TLS, a dropped connection, a malformed answer, a refused request
};

struct HttpResponse {
  // The answer's status code; 0 when there is no complete answer (failure != None).
  int status = 0;
  // The answer's raw bytes (empty on failure).
  std::string body;
  // The answer's headers, as received.
  HttpHeaders headers;
  HttpFailure failure = HttpFailure::None;
  // What went wrong, for logs, when failure != None; empty otherwise.
  std::string error;

  // True when an answer arrived (of any status).
  bool answered() const { return failure == HttpFailure::None; }
  // The first header of that name (case-insensitive), if any.
  std::optional<std::string_view> FindHeader(std::string_view name) const;
};

// Readable name of a failure kind ("timeout", ...).
std::string_view FailureName(HttpFailure failure);

class HttpClient {
 public:
  struct Options {
    // "https://host[:port][/prefix]"; plain "http://" only to a loopback host. No user name or
    // password, query or fragment. Request paths are joined after it with exactly one '/'.
    std::string baseUrl;
    // Sent with every request, before the request's own headers.
    HttpHeaders defaultHeaders;
    // Limit for one whole request, connecting and queueing for a connection included (seconds).
    double timeout = 5.0;
    // Connections open to the server at once (and kept for reuse); requests beyond it queue.
    int maxConnections = 8;
    // An answer body larger than this fails instead of filling memory.
    std::size_t maxResponseBytes = std::size_t{64} << 20;
    // A PEM bundle of certificate authorities to trust instead of the system's; empty: system.
    std::string caBundlePath;
    // After its last request has completed, the worker looks for a new one this long before it
    // sleeps (microseconds, at most 1000; 0: never). An answer is often followed at once by the
    // next request, which is then taken up without a wakeup on either side.
    int idleLookMicroseconds = 5;
  };

  // Throws std::invalid_argument with a readable reason when the options are unusable (see
  // CheckOptions).
  explicit HttpClient(Options options);
  // Cancels every request still in flight or queued: each pending callback is called once, on the
  // worker thread, with HttpFailure::Cancelled; then the worker thread is joined. A Send made by
  // one of those callbacks while it is being cancelled completes at once, on that thread, with
  // HttpFailure::Cancelled. Destroying the client from one of its own callbacks is allowed: the
  // worker then finishes the cancellation by itself after that callback returns, and the remaining
  // callbacks still run once each. As with any object, other threads must have stopped calling
  // Send before the destruction starts.
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues the request and returns at once; onComplete runs on the worker thread with the answer
  // or the failure. A request that cannot be sent as given (unknown method, unsafe path, a line
  // break in a header) completes with HttpFailure::Other and is never put on the wire.
  void Send(HttpRequest request, std::function<void(HttpResponse)> onComplete);

  const Options& options() const { return options_; }

  // Empty when the options are usable, else the reason they are not.
  static std::string CheckOptions(const Options& options);

  struct Impl;

 private:
  Options options_;
  std::shared_ptr<Impl> impl_;
};

// Percent-encodes every byte except the unreserved ones of RFC 3986 (A-Z a-z 0-9 - . _ ~), with
// upper-case hex digits: "a b/ä" -> "a%20b%2F%C3%A4". For path pieces and query keys and values.
std::string PercentEncode(std::string_view text);

// A number for a query, always with '.' as the decimal separator whatever the C or C++ locale:
// the shortest text that reads back as the same value, in plain notation for magnitudes from 1e-5
// up to 1e15 ("12.5", "-3", "0.0001") and in exponent notation beyond ("1E+20"); "NaN",
// "Infinity" and "-Infinity" for the special values. The float overload gives the shortest text
// of the float itself (12.3f -> "12.3", not its double widening).
std::string FormatQueryNumber(double value);
std::string FormatQueryNumber(float value);
template <std::integral T>
  requires(!std::same_as<T, bool>)
std::string FormatQueryNumber(T value) {
  return std::to_string(value);
}

}  // namespace platform
