/*
 * Collects one sample per answer under a mutex and works out figures when a summary is asked for.
 * Record files each answer under its endpoint; Summary sorts copies of the stored times and adds a
 * total over all endpoints; ToJson formats that summary and WriteFile saves it. Each timed request
 * keeps its own time, so memory grows with the number of requests.
 */
#include "devbackend/request_times.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/file_util.h"

namespace kolvex::devbackend {

void RequestTimes::Record(std::string_view endpoint, int status,
                          std::optional<std::chrono::nanoseconds> took) {
  std::lock_guard lock(mutex_);
  auto found = endpoints_.find(endpoint);
  // The map's transparent comparator lets find take the view as it is; a string is built just for
  // an endpoint's first answer.
  if (found == endpoints_.end()) found = endpoints_.emplace(std::string(endpoint), Samples{}).first;
  Samples& samples = found->second;
  ++samples.requests;
  ++samples.statuses[status];
  if (took) {
    const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(*took).count();
    // A uint32 of microseconds holds about 71 minutes; a longer time is stored as the maximum
    // instead of wrapping to a small one.
    samples.micros.push_back(static_cast<uint32_t>(
        std::clamp<int64_t>(micros, 0, std::numeric_limits<uint32_t>::max())));
  }
}

uint32_t RequestTimes::NearestRank(const std::vector<uint32_t>& sorted, double p) {
  if (sorted.empty()) return 0;
  const double rank = std::ceil(p * static_cast<double>(sorted.size()));
  // With 10 values, p 0.50 gives rank 5 and index 4, p 0.99 gives rank 10 and index 9. The lower
  // clamp keeps the subtraction from wrapping below zero.
  const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size()))) - 1;
  return sorted[index];
}

RequestTimes::Figures RequestTimes::FiguresOf(const Samples& samples) {
  Figures figures;
  figures.requests = samples.requests;
  figures.statuses = samples.statuses;
  std::vector<uint32_t> sorted = samples.micros;
  std::sort(sorted.begin(), sorted.end());
  figures.timed = static_cast<int64_t>(sorted.size());
  if (!sorted.empty()) {
    figures.p50Ms = NearestRank(sorted, 0.50) / 1000.0;
    figures.p99Ms = NearestRank(sorted, 0.99) / 1000.0;
    figures.maxMs = sorted.back() / 1000.0;
  }
  return figures;
}

std::map<std::string, RequestTimes::Figures> RequestTimes::Summary() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, Figures> summary;
  Samples all;
  for (const auto& [endpoint, samples] : endpoints_) {
    summary.emplace(endpoint, FiguresOf(samples));
    all.requests += samples.requests;
    for (const auto& [status, count] : samples.statuses) all.statuses[status] += count;
    // Quantiles of endpoints cannot be combined into a total's quantile, so the raw times are
    // merged and sorted again.
    all.micros.insert(all.micros.end(), samples.micros.begin(), samples.micros.end());
  }
  // Added even when nothing was recorded, so ToJson's at(kAll) finds it.
  summary.insert_or_assign(kAll, FiguresOf(all));
  return summary;
}

std::string RequestTimes::ToJson() const {
  auto json = [](const Figures& figures) {
    nlohmann::json statuses = nlohmann::json::object();
    for (const auto& [status, count] : figures.statuses) statuses[std::to_string(status)] = count;
    return nlohmann::json{{"requests", figures.requests}, {"statuses", statuses},
                          {"timed", figures.timed},       {"p50Ms", figures.p50Ms},
                          {"p99Ms", figures.p99Ms},       {"maxMs", figures.maxMs}};
  };
  const std::map<std::string, Figures> summary = Summary();
  nlohmann::json out{{kAll, json(summary.at(kAll))}, {"endpoints", nlohmann::json::object()}};
  for (const auto& [endpoint, figures] : summary) {
    if (endpoint != kAll) out["endpoints"][endpoint] = json(figures);
  }
  return out.dump(2) + "\n";
}

bool RequestTimes::WriteFile(const std::filesystem::path& path) const {
  return engine::WriteFileAtomic(path, ToJson(), 0644);
}

}  // namespace kolvex::devbackend
