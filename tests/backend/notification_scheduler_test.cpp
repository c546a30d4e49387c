/*
 * Drives the notification scheduler through pauses, resumes and scene reloads and checks the
 * reminder it leaves behind. Pausing the application makes the scheduler cancel its one fixed id
 * and send a new reminder for 24 hours later; resuming does nothing. Time comes from a manual
 * clock that moves only when a test advances it, so fire times are compared exactly. Most tests
 * read the recorder that stands in for the platform's notifications; the last one removes it and
 * reads the file the desktop keeps.
 */
#include "backend/notification_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "platform/clock.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

using namespace std::chrono;
using platform::LocalTime;

// Not a file: SetUp registers a builder under this name and LoadScene runs it.
constexpr const char* kHub = "scenes/NotificationSchedulerTestHub.scene";

// Gives a local time with no zone attached, the same type as a notification's fireTime, so the two
// compare directly.
LocalTime Local(int y, unsigned m, unsigned d, int h, int min = 0) {
  return local_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}

class NotificationSchedulerTest : public ::testing::Test {
 protected:
  // The members, the application among them, are built before this runs. The clock and the
  // recorder have to be set after the Reset, or it would drop them.
  void SetUp() override {
    platform::Services::Reset();
    platform::Services::SetClock(clock);
    platform::Services::SetNotifications(notifications);
    // The hub scene holds the scheduler, however often it loads.
    engine::SceneRegistry::Register(kHub, [](engine::Scene&) { CreateNotificationScheduler(); });
  }
  void TearDown() override {
    engine::SceneRegistry::Unregister(kHub);
    platform::Services::Reset();
  }

  // Declared before the application so that the folder is destroyed after it.
  kolvex_test::ScratchFolder dir;
  std::unique_ptr<engine::Application> app =
      std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(dir.path()));
  // 10:00 local time (UTC + 2 h) on 4 May 2026.
  std::shared_ptr<platform::ManualWallClock> clock = std::make_shared<platform::ManualWallClock>(
      sys_days(year(2026) / 5 / 4) + hours(8), hours(2));
  std::shared_ptr<platform::RecordingNotifications> notifications =
      std::make_shared<platform::RecordingNotifications>();
};

TEST_F(NotificationSchedulerTest, TwoPausesAnHourApartLeaveOneReminderADayAfterTheSecond) {
  engine::SceneManager::LoadScene(kHub);
  app->Frame(0.02f);
  app->Frame(0.02f);
  // Starting up registers the channel and schedules nothing.
  EXPECT_EQ(notifications->calls,
            std::vector<std::string>{"RegisterChannel kolvex_rewards_promotions"});

  // Started after the loading frames, so the two lines counted below are one for each pause.
  engine::LogCapture log;
  // The pause at 10:00 schedules for 10:00 the next day. The one at 11:00 cancels that id and
  // sends it again, so a single reminder remains, for 5 May at 11:00.
  app->Pause(true);
  app->Pause(false);
  clock->Advance(hours(1));
  app->Pause(true);
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Schedule new push notification"));
  const std::vector<platform::ScheduledNotification> scheduled = notifications->Scheduled();
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].id, 10000);
  EXPECT_EQ(scheduled[0].channelId, "kolvex_rewards_promotions");
  EXPECT_EQ(scheduled[0].notification.fireTime, Local(2026, 5, 5, 11, 0));
  EXPECT_EQ(notifications->calls,
            (std::vector<std::string>{"RegisterChannel kolvex_rewards_promotions", "Cancel 10000",
                                      "Send 10000", "Cancel 10000", "Send 10000"}));

  // The main menu cancels it by its id; the next pause schedules a new one.
  platform::Services::notifications()->Cancel(NotificationScheduler::NOTIFICATION_ID);
  EXPECT_TRUE(notifications->Scheduled().empty());
  app->Pause(false);
  EXPECT_TRUE(notifications->Scheduled().empty()) << "resuming schedules nothing";
  // The clock now stands at 11:30, so the new reminder is due at 11:30 the next day.
  clock->Advance(minutes(30));
  app->Pause(true);
  ASSERT_EQ(notifications->Scheduled().size(), 1u);
  EXPECT_EQ(notifications->Scheduled()[0].notification.fireTime, Local(2026, 5, 5, 11, 30));
}

TEST_F(NotificationSchedulerTest, TheChannelAndTheReminderAreTheGamesOwn) {
  // Created directly, without the hub scene; one frame is enough for it to start and register its
  // channel.
  CreateNotificationScheduler();
  app->Frame(0.02f);
  app->Pause(true);
  ASSERT_EQ(notifications->channels.size(), 1u);
  EXPECT_EQ(notifications->channels[0],
            (platform::NotificationChannel{"kolvex_rewards_promotions", "Kolvex rewards and promotions",
                                           "Kolvex rewards and promotions",
                                           platform::Importance::Default}));
  // Pins the number behind the enumerator as well, so that reordering the enumeration fails here.
  EXPECT_EQ(static_cast<int>(notifications->channels[0].importance), 3);
  ASSERT_EQ(notifications->Scheduled().size(), 1u);
  const platform::Notification n = notifications->Scheduled()[0].notification;
  EXPECT_EQ(n.title, "Your daily reward is ready!");
  EXPECT_EQ(n.text, "Your daily reward is ready! Come pick it up.");
  EXPECT_EQ(n.smallIcon, "icon_0");
  EXPECT_EQ(n.largeIcon, "icon_1");
  EXPECT_EQ(n.fireTime, Local(2026, 5, 5, 10, 0));
}

TEST_F(NotificationSchedulerTest, TheHubLoadedAgainKeepsTheFirstSchedulerOnly) {
  engine::SceneManager::LoadScene(kHub);
  app->Frame(0.02f);
  NotificationScheduler* first = NotificationScheduler::Instance();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 2; ++i) {
    // Every load runs the builder and creates another scheduler. The frames that follow give the
    // extra one time to remove itself.
    engine::SceneManager::LoadScene(kHub);
    app->RunFrames(2, 0.02f);
  }
  EXPECT_EQ(NotificationScheduler::Instance(), first);
  EXPECT_EQ(engine::FindObjectsOfType<NotificationScheduler>(true),
            std::vector<NotificationScheduler*>{first});
  // Cleared so that the list holds this pause alone; a surviving second scheduler would show as a
  // second Cancel and Send pair.
  notifications->calls.clear();
  app->Pause(true);
  EXPECT_EQ(notifications->calls, (std::vector<std::string>{"Cancel 10000", "Send 10000"}));
}

// On the desktop: the reminder goes to the data folder's file; a reminder that fell due while the
// game was closed is logged at the next start and dropped.
TEST_F(NotificationSchedulerTest, TheDesktopKeepsTheReminderForTheNextStart) {
  // Without the recorder the application falls back to its own desktop notifications, which write
  // to notifications.json in its folder.
  platform::Services::SetNotifications(nullptr);
  CreateNotificationScheduler();
  app->Frame(0.02f);
  app->Pause(true);  // before quitting
  // Destroying the application stands for quitting, so what is read next is what a later start
  // will find.
  app.reset();
  const nlohmann::json document =
      nlohmann::json::parse(kolvex_test::ReadText(dir / "notifications.json"));
  ASSERT_EQ(document["scheduled"].size(), 1u);
  EXPECT_EQ(document["scheduled"][0]["fireTime"], "2026-05-05T10:00:00");

  // Two days later.
  platform::Services::Reset();
  // The clock object belongs to the fixture and outlives the Reset. It moves to 10:00 on 6 May, a
  // day past the due time, and is set before the new application is built.
  clock->Advance(hours(48));
  platform::Services::SetClock(clock);
  app = std::make_unique<engine::Application>(engine::ApplicationOptions::InFolder(dir.path()));
  // Opened only after the application exists, so the line about the missed reminder has to come
  // from the scheduler's creation or its first frame.
  engine::LogCapture log;
  CreateNotificationScheduler();
  app->Frame(0.02f);
  EXPECT_TRUE(log.Contains("Notification 10000 fell due at 2026-05-05T10:00:00"));
  EXPECT_TRUE(platform::Services::notifications()->Scheduled().empty());
}

}  // namespace
}  // namespace kolvex
