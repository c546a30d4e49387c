#pragma once
// The platform services the game runs on, one current implementation of each. The desktop
// ones are made on first use; tests and the app put others in place. Setting nullptr goes back
// to the default (made again on the next use).

#include <memory>

namespace platform {

class Adverts;
class Analytics;
class CredentialStore;
class Device;
class Notifications;
class Store;
class WallClock;

class Services {
 public:
  // Default: the store ChooseCredentialStore picks for the data folder (the keyring where one
  // answers, else the file <data folder>/credentials; a folder keeps its first choice).
  static std::shared_ptr<CredentialStore> credentials();
  // A default device made earlier is dropped with the old store, so the next one keeps its
  // identifier in the new store.
  static void SetCredentials(std::shared_ptr<CredentialStore> store);

  // Default: a DesktopDevice on credentials().
  static std::shared_ptr<Device> device();
  static void SetDevice(std::shared_ptr<Device> device);

  // Default: a JsonLinesAnalytics writing <data folder>/analytics.jsonl.
  static std::shared_ptr<Analytics> analytics();
  // nullptr goes back to the default (as for every Set... here).
  static void SetAnalytics(std::shared_ptr<Analytics> analytics);

  // The purchase store. Default: a LocalStore (resources/store/LocalStore.json,
  // <data folder>/local-store.json).
  static std::shared_ptr<Store> store();
  static void SetStore(std::shared_ptr<Store> store);

  // The video adverts. Default: a LocalAdverts.
  static std::shared_ptr<Adverts> adverts();
  static void SetAdverts(std::shared_ptr<Adverts> adverts);

  // Local notifications. Default: FileNotifications in <data folder>/notifications.json on
  // clock() (made, and so due reminders logged, on first use).
  static std::shared_ptr<Notifications> notifications();
  static void SetNotifications(std::shared_ptr<Notifications> notifications);

  // "Now", in UTC and local time. Default: a SystemWallClock.
  static std::shared_ptr<WallClock> clock();
  static void SetClock(std::shared_ptr<WallClock> clock);

  // Drops every implementation set or made so far.
  static void Reset();
};

}  // namespace platform
