/*
 * Sends each log line to the live captures and then to a console logger on stderr. One shared
 * LogState holds the capture list and the console switch, both guarded by its mutex, and each
 * LogCapture guards its own lines with a second mutex. Write takes the state mutex first and the
 * capture's inside it, so code holding a capture's mutex must not log or create or destroy a
 * capture.
 */
#include "engine/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogCapture*> captures;
  std::shared_ptr<spdlog::logger> console;
  bool consoleEnabled = true;

  LogState() {
    // spdlog registers the name globally and throws on a duplicate, so this must run only once;
    // the static in State() ensures that.
    console = spdlog::stderr_color_mt("kolvex");
    console->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    console->set_level(spdlog::level::info);
    if (const char* env = std::getenv("KOLVEX_LOG")) {
      std::string v = env;
      // The level stays at info here, so a later SetConsoleEnabled(true) prints from info upwards.
      if (v == "off") consoleEnabled = false;
      else console->set_level(spdlog::level::from_str(v == "warning" ? "warn" : v));
    }
  }
};

LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::vector<LogCapture*> captures;
  bool console;
  {
    std::lock_guard lock(s.mutex);
    captures = s.captures;
    console = s.consoleEnabled;
    // Done under the state mutex: a capture's destructor needs the same mutex to unregister, so it
    // cannot vanish during the append. Neither console setting filters what captures get.
    for (LogCapture* c : captures) c->Append(level, text);
  }
  // Outside the lock, so slow console output does not hold up other threads' captures. The text is
  // passed as an argument because braces in it would otherwise be read as format fields.
  if (console) s.console->log(ToSpd(level), "{}", text);
}

void Log::SetConsoleLevel(LogLevel level) { State().console->set_level(ToSpd(level)); }

void Log::SetConsoleEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().consoleEnabled = enabled;
}

LogCapture::LogCapture() {
  std::lock_guard lock(State().mutex);
  State().captures.push_back(this);
}

LogCapture::~LogCapture() {
  // Waits for a Write that is still appending, and unregisters before the members are destroyed.
  std::lock_guard lock(State().mutex);
  auto& v = State().captures;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void LogCapture::Append(LogLevel level, std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can walk it while other threads keep logging.
  return lines_;
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    // Both conditions must hold for the same line.
    return l.level == level && l.text.find(text) != std::string::npos;
  });
}

size_t LogCapture::Count(LogLevel level) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(),
                                           [&](const LogLine& l) { return l.level == level; }));
}

std::string LogCapture::Text() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const LogLine& l : lines_) {
    out += '[';
    out += LevelName(l.level);
    out += "] ";
    out += l.text;
    out += '\n';
  }
  return out;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  // The capture stays registered and goes on collecting.
  lines_.clear();
}

}  // namespace engine
