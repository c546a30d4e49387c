/*
 * Swaps the pending daily-reward reminder for a new one when the app is paused, and keeps a single
 * scheduler object across scenes. Awake claims the static instance, Start registers the channel,
 * and OnApplicationPause cancels and sends again. The send refers to the channel by CHANNEL_ID
 * alone, so registration belongs before the first pause.
 */
#include "backend/notification_scheduler.h"

#include <chrono>

#include "engine/game_object.h"
#include "engine/log.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace kolvex {

platform::NotificationChannel NotificationScheduler::Channel() {
  platform::NotificationChannel channel;
  channel.id = CHANNEL_ID;
  channel.name = kChannelName;
  channel.description = kChannelName;
  channel.importance = platform::Importance::Default;
  return channel;
}

platform::Notification NotificationScheduler::DailyRewardNotification(
    platform::LocalTime fireTime) {
  platform::Notification notification;
  notification.title = kTitle;
  notification.text = kText;
  notification.smallIcon = kSmallIcon;
  notification.largeIcon = kLargeIcon;
  notification.fireTime = fireTime;
  return notification;
}

void NotificationScheduler::RegisterChannel() {
  platform::Services::notifications()->RegisterChannel(Channel());
}

void NotificationScheduler::ScheduleDailyRewardNotification() {
  const platform::LocalTime fireTime =
      platform::Services::clock()->LocalNow() + std::chrono::days(1);
  platform::Services::notifications()->Send(DailyRewardNotification(fireTime), CHANNEL_ID,
                                            NOTIFICATION_ID);
}

void NotificationScheduler::Awake() {
  // A second scheduler destroys its own object and returns before it can take over the instance or
  // outlast its scene.
  if (NotificationScheduler* live = instance.get(); live && live != this) {
    engine::DestroyImmediate(gameObject());
    return;
  }
  instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

void NotificationScheduler::Start() { RegisterChannel(); }

void NotificationScheduler::OnDestroy() {
  // The check keeps a destroyed duplicate from clearing the live scheduler's reference.
  if (instance.get() == this) instance.reset();
}

void NotificationScheduler::OnApplicationPause(bool paused) {
  // Resuming changes nothing here.
  if (!paused) return;
  engine::Log::Info("Schedule new push notification");
  // Cancelling first leaves one reminder pending under the id, timed from this pause.
  platform::Services::notifications()->Cancel(NOTIFICATION_ID);
  ScheduleDailyRewardNotification();
}

NotificationScheduler& CreateNotificationScheduler() {
  engine::GameObject& object = engine::GameObject::Create("NotificationScheduler");
  return object.AddComponent<NotificationScheduler>();
}

}  // namespace kolvex
