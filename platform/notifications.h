#pragma once
// Local notifications: reminders the device shows at a set time, even with the game closed.
// The game registers a channel once, sends notifications on it with ids of its own (sending an
// id again replaces the earlier one) and cancels them by id.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform {

// How strongly the device announces a channel's notifications.
enum class Importance { None = 0, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  Importance importance = Importance::Default;

  bool operator==(const NotificationChannel&) const = default;
};

struct Notification {
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  // When the device shows it: local date and time.
  LocalTime fireTime{};

  bool operator==(const Notification&) const = default;
};

// A notification waiting to be shown.
struct ScheduledNotification {
  int id = 0;
  std::string channelId;
  Notification notification;

  bool operator==(const ScheduledNotification&) const = default;
};

class Notifications {
 public:
  virtual ~Notifications() = default;
  // Registers (or updates) a channel.
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  // Schedules a notification under an id of the caller's, replacing any with that id.
  virtual void Send(const Notification& notification, const std::string& channelId, int id) = 0;
  // Removes the notification with that id, if any.
  virtual void Cancel(int id) = 0;
  // What waits to be shown, by id.
  virtual std::vector<ScheduledNotification> Scheduled() const = 0;
};

// The desktop's notifications: channels and scheduled notifications are kept in one file,
// <data folder>/notifications.json, rewritten atomically on every change. A desktop game cannot
// show a reminder while it is closed, so one that fell due meanwhile is logged when the file is
// next opened (at the next start) and dropped.
class FileNotifications final : public Notifications {
 public:
  FileNotifications(std::filesystem::path file, std::shared_ptr<const WallClock> clock);
  static std::filesystem::path DefaultFile();

  void RegisterChannel(const NotificationChannel& channel) override;
  void Send(const Notification& notification, const std::string& channelId, int id) override;
  void Cancel(int id) override;
  std::vector<ScheduledNotification> Scheduled() const override;
  std::vector<NotificationChannel> channels() const;

 private:
  void Load();
  bool Save() const;

  std::filesystem::path file_;
  std::shared_ptr<const WallClock> clock_;
  std::map<std::string, NotificationChannel> channels_;
  std::map<int, ScheduledNotification> scheduled_;
};

// A test double: keeps what it is asked in memory, with every call in order.
class RecordingNotifications final : public Notifications {
 public:
  void RegisterChannel(const NotificationChannel& channel) override;
  void Send(const Notification& notification, const std::string& channelId, int id) override;
  void Cancel(int id) override;
  std::vector<ScheduledNotification> Scheduled() const override;

  std::vector<NotificationChannel> channels;
  // "RegisterChannel <id>", "Send <id>", "Cancel <id>".
  std::vector<std::string> calls;

 private:
  std::map<int, ScheduledNotification> scheduled_;
};

}  // namespace platform
