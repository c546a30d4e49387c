#pragma once
// How long the server takes to answer, per endpoint: every answer's status, and for each request
// the time from its headers read to its answer written (body read, credential checked, handler,
// database and the write included; the wait for a free thread and the client's own time not).
// The server keeps them when `--stats FILE` asks, and writes their summary to that file when it
// stops. Endpoints are named by their route, as the API lists them ("GET /v2/race/{tourId}"), so
// no path, query or body of a request ever reaches the file.
//
//   RequestTimes times;
//   times.Record("POST /user/login", 200, std::chrono::microseconds(850));
//   times.Summary().at(RequestTimes::kAll).p99Ms;

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::devbackend {

class RequestTimes {
 public:
  // The summary over every endpoint.
  static constexpr const char* kAll = "all";
  // Requests no route took: unknown paths and methods, bodies refused before they were read,
  // requests that were not HTTP.
  static constexpr const char* kOther = "other";

  struct Figures {
    int64_t requests = 0;
    // Answers by status code.
    std::map<int, int64_t> statuses;
    // The requests that were timed (all but those refused before their headers were read) and
    // their times by nearest rank, in milliseconds; 0 when none was timed.
    int64_t timed = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
  };

  // One answer; `took` is missing when the request was refused before it could be timed.
  // Safe from any thread.
  void Record(std::string_view endpoint, int status, std::optional<std::chrono::nanoseconds> took);

  // Per endpoint that answered at least once, and kAll.
  std::map<std::string, Figures> Summary() const;
  // The summary as JSON: {"all": {...}, "endpoints": {"<endpoint>": {...}, ...}}, each with
  // "requests", "statuses" {"<code>": n}, "timed", "p50Ms", "p99Ms", "maxMs".
  std::string ToJson() const;
  // Writes ToJson() to `path` by atomic replace; false (logged) when it cannot.
  bool WriteFile(const std::filesystem::path& path) const;

  // The p-th quantile (0 < p <= 1) of sorted values by nearest rank: the smallest value that at
  // least p of them do not exceed. 0 for none.
  static uint32_t NearestRank(const std::vector<uint32_t>& sorted, double p);

 private:
  struct Samples {
    int64_t requests = 0;
    std::map<int, int64_t> statuses;
    std::vector<uint32_t> micros;
  };
  static Figures FiguresOf(const Samples& samples);

  mutable std::mutex mutex_;
  std::map<std::string, Samples, std::less<>> endpoints_;
};

}  // namespace kolvex::devbackend
