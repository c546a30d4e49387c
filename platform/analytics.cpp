/*
 * Keeps the process-wide analytics object and appends events to a JSON-lines file. current() hands
 * out what SetCurrent installed, otherwise a DesktopAnalytics made on demand; both work on one
 * shared state under its mutex. Event writes under a separate mutex of its own object, opening the
 * file anew each time.
 */
#include "platform/analytics.h"

#include <chrono>
#include <fstream>

#include "engine/log.h"
#include "engine/paths.h"

namespace platform {

namespace {

struct CurrentAnalytics {
  std::mutex mutex;
  std::shared_ptr<Analytics> analytics;
  // The desktop's default, kept while the data folder stays the same.
  std::shared_ptr<DesktopAnalytics> desktop;
};

CurrentAnalytics& State() {
  static CurrentAnalytics state;
  return state;
}

}  // namespace

std::shared_ptr<Analytics> Analytics::current() {
  CurrentAnalytics& s = State();
  std::lock_guard lock(s.mutex);
  if (s.analytics) return s.analytics;
  const std::filesystem::path file = engine::Paths::DataFolder() / "analytics.jsonl";
  // A changed data folder gives a new object; callers still holding the old one keep writing to
  // the old file.
  if (!s.desktop || s.desktop->file() != file) s.desktop = std::make_shared<DesktopAnalytics>(file);
  return s.desktop;
}

void Analytics::SetCurrent(std::shared_ptr<Analytics> analytics) {
  CurrentAnalytics& s = State();
  std::lock_guard lock(s.mutex);
  s.analytics = std::move(analytics);
}

DesktopAnalytics::DesktopAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

void DesktopAnalytics::Event(std::string_view name, const nlohmann::json& params) {
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // Line breaks inside strings are escaped by dump, so one event stays on one line.
  nlohmann::json line = {{"event", name}, {"params", params}, {"time", now}};
  // Parameters are the game's own texts (a player's name among them): replace what is not UTF-8.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << text << '\n';
  // Buffered text may fail only on its way out, so flush before testing the stream.
  out.flush();
  if (!out) {
    if (!failing_)
      engine::Log::Error("Analytics event {} not written to {}", std::string(name), file_.string());
    failing_ = true;
    return;
  }
  failing_ = false;
}

}  // namespace platform
