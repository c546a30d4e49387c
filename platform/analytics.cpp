#include "platform/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/paths.h"

namespace platform {

void Analytics::Send(std::string_view name, const nlohmann::json& parameters) {
  if (name.empty()) {
    engine::Log::Warning("Analytics: an event without a name is not sent");
    return;
  }
  if (!parameters.is_object()) {
    engine::Log::Warning("Analytics: the parameters of '{}' are not a JSON object; not sent", name);
    return;
  }
  Record(AnalyticsEvent{std::string(name), parameters});
}

void Analytics::ScreenVisit(std::string_view screenName) {
  Send(kScreenVisit, {{"screen_name", std::string(screenName)}});
}

void Analytics::TutorialStart() { Send(kTutorialStart); }

void Analytics::TutorialStep(int index, const nlohmann::json& data) {
  nlohmann::json parameters = data.is_object() ? data : nlohmann::json::object();
  if (!data.is_object()) engine::Log::Warning("Analytics: tutorial step {} data is not a JSON object", index);
  parameters["step_index"] = index;
  Send(kTutorialStep, parameters);
}

void Analytics::TutorialSkip() { Send(kTutorialSkip); }

void Analytics::TutorialComplete() { Send(kTutorialComplete); }

// ----------------------------------------------------------------------------------------------

namespace {

// "2024-05-01T12:00:00.123Z"
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path JsonLinesAnalytics::file() const {
  return file_.empty() ? engine::Paths::DataFolder() / "analytics.jsonl" : file_;
}

void JsonLinesAnalytics::Record(const AnalyticsEvent& event) {
  nlohmann::json line = {{"time", UtcNow()}, {"event", event.name}, {"parameters", event.parameters}};
  // Invalid UTF-8 in a parameter is written replaced, never refused.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  const std::filesystem::path path = file();
  std::lock_guard lock(mutex_);
  // One write of the whole line to a file opened for appending: lines never interleave.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  bool written = false;
  int error = 0;
  if (fd >= 0) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    written = n == static_cast<ssize_t>(text.size());
    if (!written) error = n < 0 ? errno : EIO;
    ::close(fd);
  } else {
    error = errno;
  }
  if (!written && !failureLogged_) {
    failureLogged_ = true;
    engine::Log::Warning("Analytics: can't write {}: {}", path.string(), std::strerror(error));
  }
}

// ----------------------------------------------------------------------------------------------

std::vector<AnalyticsEvent> RecordingAnalytics::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingAnalytics::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(events_.size());
  for (const AnalyticsEvent& e : events_) out.push_back(e.name);
  return out;
}

int RecordingAnalytics::Count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const AnalyticsEvent& e : events_) count += e.name == name ? 1 : 0;
  return count;
}

void RecordingAnalytics::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

void RecordingAnalytics::Record(const AnalyticsEvent& event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
}

}  // namespace platform
