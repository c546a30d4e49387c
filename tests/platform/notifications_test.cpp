/*
 * Checks that channels and scheduled reminders survive in a JSON file, with a fresh
 * FileNotifications over the same file playing the next start. The stores of a test share one
 * manual clock, so the test decides what is due by setting it before opening again. Reminders
 * carry local time while the clock is set in UTC, two hours behind. The in-memory
 * RecordingNotifications is tested at the end, without file or clock.
 */
#include "platform/notifications.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "support/scratch_folder.h"

namespace platform {
namespace {

using namespace std::chrono;
using kolvex_test::ReadText;
using kolvex_test::ScratchFolder;
using kolvex_test::WriteText;

// Utc(2026, 5, 5, 8) is the same moment as Local(2026, 5, 5, 10) under the fixture's offset. The
// two results are time points of different chrono clocks, which do not convert into each other, so
// a mix-up fails to compile.
UtcTime Utc(int y, unsigned m, unsigned d, int h, int min = 0) {
  return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}

// Wall time as a person reads it, with no zone attached; the offset is the clock's business.
LocalTime Local(int y, unsigned m, unsigned d, int h, int min = 0) {
  return local_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}

// Varies in time and title alone. Of the two icons the second is the large one, which the file
// check below relies on.
Notification Reminder(LocalTime at, std::string title = "Come back") {
  return {std::move(title), "A text", "icon_0", "icon_1", at};
}

class FileNotificationsTest : public ::testing::Test {
 protected:
  // Loads the file anew on each call, so what it returns shows what was saved and not what another
  // object remembers.
  std::unique_ptr<FileNotifications> Open() {
    return std::make_unique<FileNotifications>(file, clock);
  }

  ScratchFolder dir;
  std::filesystem::path file = dir / "notifications.json";
  // Local time is UTC + 2 h.
  std::shared_ptr<ManualWallClock> clock =
      std::make_shared<ManualWallClock>(Utc(2026, 5, 4, 8, 0), hours(2));
  const NotificationChannel channel{"kolvex_rewards_promotions", "Rewards", "Rewards and more",
                                    Importance::Default};
};

TEST_F(FileNotificationsTest, ChannelsAndNotificationsAreKeptInTheFileAtEveryChange) {
  {
    auto notifications = Open();
    notifications->RegisterChannel(channel);
    notifications->Send(Reminder(Local(2026, 5, 5, 10, 0)), channel.id, 10000);
    notifications->Send(Reminder(Local(2026, 5, 6, 9, 30), "Other"), channel.id, 7);
    // Sending an id again replaces it.
    notifications->Send(Reminder(Local(2026, 5, 5, 11, 0)), channel.id, 10000);
  }
  EXPECT_EQ(kolvex_test::ModeOf(file), 0600u);
  const nlohmann::json document = nlohmann::json::parse(ReadText(file));
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["channels"][0]["id"], "kolvex_rewards_promotions");
  EXPECT_EQ(document["channels"][0]["importance"], 3);
  // Three sends but two ids, so two entries.
  ASSERT_EQ(document["scheduled"].size(), 2u);
  // Id 7 stands ahead of 10000, although 10000 was first sent before it.
  EXPECT_EQ(document["scheduled"][1]["id"], 10000);
  // Written as local time without zone or offset: 11:00 as given, not the 09:00 it would be in
  // UTC.
  EXPECT_EQ(document["scheduled"][1]["fireTime"], "2026-05-05T11:00:00");
  EXPECT_EQ(document["scheduled"][1]["largeIcon"], "icon_1");

  auto reopened = Open();
  EXPECT_EQ(reopened->channels(), std::vector<NotificationChannel>{channel});
  const std::vector<ScheduledNotification> scheduled = reopened->Scheduled();
  ASSERT_EQ(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[1], (ScheduledNotification{10000, channel.id, Reminder(Local(2026, 5, 5, 11, 0))}));
  reopened->Cancel(10000);
  reopened->Cancel(12345);  // nothing under that id
  // Another object reads the file here while reopened is still alive, so the cancellation must
  // have been saved at once.
  EXPECT_EQ(Open()->Scheduled().size(), 1u);
}

TEST_F(FileNotificationsTest, AReminderThatFellDueWhileTheGameWasClosedIsLoggedAndDropped) {
  {
    // The clock still says 4 May, 10:00 local, so both reminders lie in the future when they are
    // sent.
    auto notifications = Open();
    notifications->RegisterChannel(channel);
    notifications->Send(Reminder(Local(2026, 5, 5, 10, 0), "Due"), channel.id, 1);
    notifications->Send(Reminder(Local(2026, 5, 5, 10, 1), "Later"), channel.id, 2);
  }
  // The next start, a day later at 10:00 local.
  clock->Set(Utc(2026, 5, 5, 8, 0));
  engine::LogCapture log;
  auto notifications = Open();
  // The clock now stands at 10:00 local exactly. A reminder for 10:00 already counts as due, while
  // one for 10:01 stays scheduled.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Notification 1 fell due at 2026-05-05T10:00:00"));
  EXPECT_TRUE(log.Contains("\"Due\""));
  EXPECT_FALSE(log.Contains("Later"));
  ASSERT_EQ(notifications->Scheduled().size(), 1u);
  EXPECT_EQ(notifications->Scheduled()[0].id, 2);
  EXPECT_EQ(Open()->Scheduled().size(), 1u) << "dropped from the file too";
}

TEST_F(FileNotificationsTest, AFileThatIsNotANotificationsFileIsMovedAside) {
  // The version and both lists are in order, but the scheduled entry has nothing except an id, so
  // it is the shape that must be rejected.
  WriteText(file, R"({"version": 1, "channels": [], "scheduled": [{"id": 1}]})");
  engine::LogCapture log;
  auto notifications = Open();
  EXPECT_TRUE(notifications->Scheduled().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not a notifications file"));
  // The same object must go on working after the move: this writes a new file under the old name,
  // which the next Open reads.
  notifications->RegisterChannel(channel);
  EXPECT_EQ(Open()->channels().size(), 1u);
  const auto names = dir.Names();
  // Exactly one, so reopening the new file has not moved that aside as well.
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.rfind("notifications.json.corrupt-", 0) == 0; }),
            1);
}

TEST(RecordingNotifications, KeepsWhatIsScheduledAndEveryCall) {
  RecordingNotifications notifications;
  const LocalTime at = Local(2026, 1, 2, 3, 4);
  notifications.RegisterChannel({"c", "C", "C", Importance::High});
  notifications.Send(Reminder(at), "c", 5);
  notifications.Send(Reminder(at + hours(1)), "c", 5);
  // Nothing is scheduled under 6; the call is recorded all the same and leaves the reminder under
  // 5 alone.
  notifications.Cancel(6);
  EXPECT_EQ(notifications.calls,
            (std::vector<std::string>{"RegisterChannel c", "Send 5", "Send 5", "Cancel 6"}));
  ASSERT_EQ(notifications.Scheduled().size(), 1u);
  // The second send replaced the first: one entry at 04:04, not 03:04.
  EXPECT_EQ(notifications.Scheduled()[0].notification.fireTime, at + hours(1));
  notifications.Cancel(5);
  EXPECT_TRUE(notifications.Scheduled().empty());
}

}  // namespace
}  // namespace platform
