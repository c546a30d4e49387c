/*
 * Keeps notification channels and scheduled notifications in two maps and mirrors them to one JSON
 * file, beside an in-memory variant that also records its calls. Opening the file-backed variant
 * loads the maps and then drops what is already due; from then on queries are answered from the
 * maps, and a change to them rewrites the whole file. Loading is all or nothing: one bad entry
 * rejects the file and the maps stay empty. The field names and version that Save writes must
 * match what Load and its helpers expect. Nothing here locks, so calls on one object must not
 * overlap.
 */
#include "platform/notifications.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/file_util.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace platform {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kFileVersion = 1;

// Empty for a non-object or a missing field. The contains check has to come before the lookup,
// since indexing a const json with an absent key is undefined behaviour.
std::optional<std::string> TextField(const json& object, const char* name) {
  if (!object.is_object() || !object.contains(name)) return std::nullopt;
  return engine::TextFromJson(object[name]);
}

// Accepts JSON integers only, so 3.0 is refused although its value is whole.
std::optional<int> IntField(const json& object, const char* name) {
  if (!object.is_object() || !object.contains(name) || !object[name].is_number_integer()) {
    return std::nullopt;
  }
  // Read wide and then range-checked: 3000000000 fits in 64 bits but exceeds 2147483647, so the
  // field counts as unusable instead of being narrowed to a different number.
  const int64_t value = object[name].get<int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<NotificationChannel> ChannelFromJson(const json& entry) {
  NotificationChannel c;
  const auto id = TextField(entry, "id");
  const auto name = TextField(entry, "name");
  const auto description = TextField(entry, "description");
  const auto importance = IntField(entry, "importance");
  if (!id || !name || !description || !importance) return std::nullopt;
  c.id = *id;
  c.name = *name;
  c.description = *description;
  c.importance = static_cast<Importance>(*importance);
  return c;
}

std::optional<ScheduledNotification> ScheduledFromJson(const json& entry) {
  const auto id = IntField(entry, "id");
  const auto channel = TextField(entry, "channel");
  const auto title = TextField(entry, "title");
  const auto text = TextField(entry, "text");
  const auto smallIcon = TextField(entry, "smallIcon");
  const auto largeIcon = TextField(entry, "largeIcon");
  const auto fireText = TextField(entry, "fireTime");
  const std::optional<LocalTime> fireTime = fireText ? ParseLocalTime(*fireText) : std::nullopt;
  if (!id || !channel || !title || !text || !smallIcon || !largeIcon || !fireTime) {
    return std::nullopt;
  }
  ScheduledNotification s;
  s.id = *id;
  s.channelId = *channel;
  // Filled by position: the first four members are all strings, so reordering them in the struct
  // would still compile and silently swap their contents.
  s.notification = {*title, *text, *smallIcon, *largeIcon, *fireTime};
  return s;
}

}  // namespace

FileNotifications::FileNotifications(fs::path file, std::shared_ptr<const WallClock> clock)
    : file_(std::move(file)), clock_(std::move(clock)) {
  Load();
  // Shown (on a device) while the game was closed: here only logged, and gone.
  const LocalTime now = clock_->LocalNow();
  bool dropped = false;
  for (auto it = scheduled_.begin(); it != scheduled_.end();) {
    const ScheduledNotification& s = it->second;
    // Strictly later than now stays; one set for exactly the current time counts as due.
    if (s.notification.fireTime > now) {
      ++it;
      continue;
    }
    engine::Log::Info("Notification {} fell due at {} while the game was closed: {}", s.id,
                      FormatLocalTime(s.notification.fireTime),
                      engine::QuoteForLog(s.notification.title));
    // s refers into this entry, so the log line must come before the erase, which hands back the
    // next valid position.
    it = scheduled_.erase(it);
    dropped = true;
  }
  // One write at the end, however many entries were dropped, and none when nothing fell due.
  if (dropped) Save();
}

fs::path FileNotifications::DefaultFile() { return engine::Paths::DataFolder() / "notifications.json"; }

void FileNotifications::RegisterChannel(const NotificationChannel& channel) {
  auto it = channels_.find(channel.id);
  // Registering an identical channel again, as at each start, costs no file write; a difference in
  // any field replaces the entry and saves.
  if (it != channels_.end() && it->second == channel) return;
  channels_[channel.id] = channel;
  Save();
}

void FileNotifications::Send(const Notification& notification, const std::string& channelId,
                             int id) {
  if (!channels_.contains(channelId)) {
    engine::Log::Warning("Notification {} sent on the unregistered channel {}", id,
                         engine::QuoteForLog(channelId));
  }
  // An unregistered channel only earns the warning above: the notification is still scheduled, and
  // an earlier one with this id is overwritten.
  scheduled_[id] = {id, channelId, notification};
  Save();
}

void FileNotifications::Cancel(int id) {
  if (scheduled_.erase(id) > 0) Save();
}

std::vector<ScheduledNotification> FileNotifications::Scheduled() const {
  std::vector<ScheduledNotification> list;
  for (const auto& [id, s] : scheduled_) list.push_back(s);
  return list;
}

std::vector<NotificationChannel> FileNotifications::channels() const {
  std::vector<NotificationChannel> list;
  for (const auto& [id, c] : channels_) list.push_back(c);
  return list;
}

void FileNotifications::Load() {
  std::error_code error;
  const std::optional<std::string> text = engine::ReadFile(file_, &error);
  if (!text) {
    // A missing file is the normal first run and stays silent. Other read failures are logged, and
    // either way the maps stay empty.
    if (error != std::errc::no_such_file_or_directory) {
      engine::Log::Error("{} cannot be read: {}", file_.string(), error.message());
    }
    return;
  }
  // With exceptions turned off, broken JSON gives a discarded value, which is not an object and so
  // fails the check below.
  const json document = json::parse(*text, nullptr, false);
  // Entries are collected here first and moved into the members only once the whole file has
  // passed, so a bad last entry cannot leave half a state behind.
  std::map<std::string, NotificationChannel> channels;
  std::map<int, ScheduledNotification> scheduled;
  // is_object must be tested first, because value() throws on anything else. A file without a
  // version reads as 0 and is refused.
  bool usable = document.is_object() && document.value("version", 0) == kFileVersion &&
                document.contains("channels") && document["channels"].is_array() &&
                document.contains("scheduled") && document["scheduled"].is_array();
  if (usable) {
    for (const json& entry : document["channels"]) {
      std::optional<NotificationChannel> c = ChannelFromJson(entry);
      if (!c) {
        usable = false;
        break;
      }
      channels[c->id] = *c;
    }
  }
  if (usable) {
    for (const json& entry : document["scheduled"]) {
      std::optional<ScheduledNotification> s = ScheduledFromJson(entry);
      if (!s) {
        usable = false;
        break;
      }
      // If the file lists an id twice, the later entry wins, as with a repeated Send.
      scheduled[s->id] = *s;
    }
  }
  if (!usable) {
    engine::Log::Error("{} is not a notifications file; moved aside", file_.string());
    // Save writes to this same path, so the file is moved away first to keep the next change from
    // replacing it.
    engine::MoveAside(file_, "corrupt");
    return;
  }
  channels_ = std::move(channels);
  scheduled_ = std::move(scheduled);
}

bool FileNotifications::Save() const {
  json channels = json::array();
  for (const auto& [id, c] : channels_) {
    channels.push_back({{"id", engine::TextToJson(c.id)},
                        {"name", engine::TextToJson(c.name)},
                        {"description", engine::TextToJson(c.description)},
                        {"importance", static_cast<int>(c.importance)}});
  }
  json scheduled = json::array();
  for (const auto& [id, s] : scheduled_) {
    const Notification& n = s.notification;
    scheduled.push_back({{"id", s.id},
                         {"channel", engine::TextToJson(s.channelId)},
                         {"title", engine::TextToJson(n.title)},
                         {"text", engine::TextToJson(n.text)},
                         {"smallIcon", engine::TextToJson(n.smallIcon)},
                         {"largeIcon", engine::TextToJson(n.largeIcon)},
                         {"fireTime", FormatLocalTime(n.fireTime)}});
  }
  const json document = {
      {"version", kFileVersion}, {"channels", std::move(channels)}, {"scheduled", std::move(scheduled)}};
  // Mode 0600 lets only the file's owner read or write it.
  return engine::WriteFileAtomic(file_, document.dump(2) + "\n", 0600);
}

// ---------------------------------------------------------------------------------------------

void RecordingNotifications::RegisterChannel(const NotificationChannel& channel) {
  // Appends even a channel that is already there, unlike the file-backed variant, so repeated
  // registrations can be counted.
  channels.push_back(channel);
  calls.push_back("RegisterChannel " + channel.id);
}

void RecordingNotifications::Send(const Notification& notification, const std::string& channelId,
                                  int id) {
  scheduled_[id] = {id, channelId, notification};
  calls.push_back("Send " + std::to_string(id));
}

void RecordingNotifications::Cancel(int id) {
  scheduled_.erase(id);
  // Recorded even when no notification had this id.
  calls.push_back("Cancel " + std::to_string(id));
}

std::vector<ScheduledNotification> RecordingNotifications::Scheduled() const {
  std::vector<ScheduledNotification> list;
  for (const auto& [id, s] : scheduled_) list.push_back(s);
  return list;
}

}  // namespace platform
