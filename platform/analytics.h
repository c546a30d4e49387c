#pragma once
// Analytics: events by name, each with a JSON object of parameters. The game sends its own
// events ("NameSubmit" {"nickname": ...}) and the standard ones below, whose names and
// parameters are fixed here so every screen sends them alike.
//
//   platform::Services::analytics()->Send("NameSubmit", {{"nickname", name}});
//   platform::Services::analytics()->TutorialComplete();
//
// The desktop writes each event as one JSON line to <data folder>/analytics.jsonl; tests put a
// RecordingAnalytics in place (Services::SetAnalytics) and read what was sent.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct AnalyticsEvent {
  std::string name;
  // Always a JSON object; {} for an event without parameters.
  nlohmann::json parameters = nlohmann::json::object();

  bool operator==(const AnalyticsEvent&) const = default;
};

class Analytics {
 public:
  virtual ~Analytics() = default;

  // Sends one event. An empty name, or parameters that are not a JSON object, are refused
  // (logged) and nothing is sent. Any thread.
  void Send(std::string_view name, const nlohmann::json& parameters = nlohmann::json::object());

  // ----- Standard events.
  static constexpr const char* kScreenVisit = "screen_visit";            // {"screen_name": name}
  static constexpr const char* kTutorialStart = "tutorial_start";        // {}
  static constexpr const char* kTutorialStep = "tutorial_step";          // {"step_index": n, ...}
  static constexpr const char* kTutorialSkip = "tutorial_skip";          // {}
  static constexpr const char* kTutorialComplete = "tutorial_complete";  // {}

  void ScreenVisit(std::string_view screenName);
  void TutorialStart();
  // The step's index with the step's own data (a JSON object, merged beside "step_index").
  void TutorialStep(int index, const nlohmann::json& data = nlohmann::json::object());
  void TutorialSkip();
  void TutorialComplete();

 protected:
  // Records one checked event.
  virtual void Record(const AnalyticsEvent& event) = 0;
};

// The desktop's analytics: one line per event appended to a file (made with mode 0600),
//   {"time":"2024-05-01T12:00:00.123Z","event":"tutorial_complete","parameters":{}}
// A file that cannot be written loses the event; the first such failure is logged.
class JsonLinesAnalytics final : public Analytics {
 public:
  // Writes to `file`; with no file, to <data folder>/analytics.jsonl of the data folder as it is
  // at each event (so it follows --data-dir and the tests' folders).
  explicit JsonLinesAnalytics(std::filesystem::path file = {});

  // The file the next event goes to.
  std::filesystem::path file() const;

 protected:
  void Record(const AnalyticsEvent& event) override;

 private:
  const std::filesystem::path file_;
  std::mutex mutex_;
  bool failureLogged_ = false;
};

// Keeps every event sent, in order, for tests and tools.
class RecordingAnalytics final : public Analytics {
 public:
  std::vector<AnalyticsEvent> events() const;
  // The names of the events sent, in order.
  std::vector<std::string> names() const;
  // How many events of that name were sent.
  int Count(std::string_view name) const;
  void Clear();

 protected:
  void Record(const AnalyticsEvent& event) override;

 private:
  mutable std::mutex mutex_;
  std::vector<AnalyticsEvent> events_;
};

}  // namespace platform
