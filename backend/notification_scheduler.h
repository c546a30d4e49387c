#pragma once
// The daily-reward reminder: one local notification, replaced each time the game goes to the
// background by one due a day later, so it fires a day after the player last left the game (the
// main menu cancels it when it opens). One scheduler lives as long as the app (kept across scene
// loads); one woken in a later scene removes itself.

#include "engine/component.h"
#include "platform/notifications.h"

namespace kolvex {

class NotificationScheduler : public engine::Component {
 public:
  // The one notification id used.
  static constexpr int NOTIFICATION_ID = 10000;
  static constexpr const char* CHANNEL_ID = "kolvex_rewards_promotions";

  static constexpr const char* kChannelName = "Kolvex rewards and promotions";
  static constexpr const char* kTitle = "Your daily reward is ready!";
  static constexpr const char* kText = "Your daily reward is ready! Come pick it up.";
  static constexpr const char* kSmallIcon = "icon_0";
  static constexpr const char* kLargeIcon = "icon_1";

  // The live scheduler, or nullptr.
  static NotificationScheduler* Instance() { return instance.get(); }

  // Registers the channel CHANNEL_ID ("Kolvex rewards and promotions", importance Default).
  static void RegisterChannel();
  // Sends the reminder as NOTIFICATION_ID on CHANNEL_ID, due at the local time now plus a day.
  static void ScheduleDailyRewardNotification();
  static platform::NotificationChannel Channel();
  static platform::Notification DailyRewardNotification(platform::LocalTime fireTime);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Going to the background: the pending reminder is replaced by one a day from now.
  void OnApplicationPause(bool paused) override;

 private:
  static inline engine::Ref<NotificationScheduler> instance;
};

// The "NotificationScheduler" object of the start-up scene.
NotificationScheduler& CreateNotificationScheduler();

}  // namespace kolvex
