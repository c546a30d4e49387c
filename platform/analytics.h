#pragma once
// Analytics events: a name and a few parameters, sent by the screens (a screen visit, a submitted
// name, a tutorial step). The desktop's analytics append each event as one JSON line to
// <data folder>/analytics.jsonl; tests put a recorder in its place.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class Analytics {
 public:
  // The standard event of a screen the player opened, and its parameter.
  static constexpr const char* kScreenVisit = "screen_visit";
  static constexpr const char* kScreenName = "screen_name";

  virtual ~Analytics() = default;
  // Sends one event; never throws (a failure is logged by the implementation).
  virtual void Event(std::string_view name, const nlohmann::json& params = nlohmann::json::object()) = 0;
  // The screen-visit event for the screen of that name.
  void ScreenVisit(std::string_view screen) { Event(kScreenVisit, {{kScreenName, screen}}); }

  // The current implementation: the desktop's on the data folder (of the moment), unless one
  // was set.
  static std::shared_ptr<Analytics> current();
  // nullptr goes back to the desktop's.
  static void SetCurrent(std::shared_ptr<Analytics> analytics);
};

// Each event as one line {"event": name, "params": {...}, "time": Unix ms} appended to a file.
// A line that cannot be written is logged (once per failure streak) and dropped.
class DesktopAnalytics final : public Analytics {
 public:
  explicit DesktopAnalytics(std::filesystem::path file);

  void Event(std::string_view name, const nlohmann::json& params) override;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::mutex mutex_;
  bool failing_ = false;
};

}  // namespace platform
