/*
 * Holds the process-wide platform services, building each default on first request and letting a
 * setter put another in its place. All access goes through one state object and its mutex. That
 * mutex is not recursive, so code already holding it uses the Locked helpers, and a default being
 * built must not call back into Services on the same thread. Defaults depend on each other: the
 * device takes the credentials, and the notifications take the clock.
 */
#include "platform/services.h"

#include <cstdlib>
#include <mutex>

#include "engine/paths.h"
#include "platform/analytics.h"
#include "platform/adverts.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/local_adverts.h"
#include "platform/local_store.h"
#include "platform/notifications.h"
#include "platform/secret_credential_store.h"
#include "platform/store.h"

namespace platform {
namespace {

struct ServicesState {
  std::mutex mutex;
  std::shared_ptr<CredentialStore> credentials;
  std::shared_ptr<Device> device;
  // True only while device holds the desktop default built here; it decides whether replacing the
  // credentials also discards the device.
  bool deviceIsDefault = false;
  std::shared_ptr<Analytics> analytics;
  std::shared_ptr<Store> store;
  std::shared_ptr<Adverts> adverts;
  std::shared_ptr<Notifications> notifications;
  std::shared_ptr<WallClock> clock;
};

// Built on first use, so it is ready even when another static initialiser asks for a service.
ServicesState& State() {
  static ServicesState state;
  return state;
}

// The caller must hold s.mutex. device() needs the credentials while it has the lock, and calling
// credentials() from there would lock the mutex twice.
std::shared_ptr<CredentialStore> CredentialsLocked(ServicesState& s) {
  if (!s.credentials) {
    // KOLVEX_CREDENTIAL_STORE ("file" or "secret-service") settles a first choice without asking
    // the keyring (CI, a shared machine); a folder that made its choice keeps it.
    const char* preferred = std::getenv("KOLVEX_CREDENTIAL_STORE");
    const std::filesystem::path folder = engine::Paths::DataFolder();
    // getenv gives null for an unset variable, which must not become a string_view; the empty
    // string instead means no preference.
    s.credentials =
        ChooseCredentialStore(folder, SystemKeyring(folder), preferred ? preferred : "");
  }
  return s.credentials;
}

std::shared_ptr<WallClock> ClockLocked(ServicesState& s) {
  if (!s.clock) s.clock = std::make_shared<SystemWallClock>();
  return s.clock;
}

}  // namespace

std::shared_ptr<CredentialStore> Services::credentials() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  return CredentialsLocked(s);
}

void Services::SetCredentials(std::shared_ptr<CredentialStore> store) {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.credentials = std::move(store);
  // The default device was built on the old store, so it is dropped and the next device() builds
  // one on the new store. A device given through SetDevice is kept. Callers still holding the old
  // default keep using the old store.
  if (s.deviceIsDefault) {
    s.device.reset();
    s.deviceIsDefault = false;
  }
}

std::shared_ptr<Device> Services::device() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.device) {
    s.device = std::make_shared<DesktopDevice>(CredentialsLocked(s));
    s.deviceIsDefault = true;
  }
  return s.device;
}

void Services::SetDevice(std::shared_ptr<Device> device) {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.device = std::move(device);
  // Marks the device as the caller's own, so a later SetCredentials leaves it in place. Passing
  // null makes the next device() build the default again.
  s.deviceIsDefault = false;
}

std::shared_ptr<Analytics> Services::analytics() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.analytics) s.analytics = std::make_shared<JsonLinesAnalytics>();
  return s.analytics;
}

void Services::SetAnalytics(std::shared_ptr<Analytics> analytics) {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.analytics = std::move(analytics);
}

std::shared_ptr<Store> Services::store() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.store) s.store = LocalStore::CreateDefault();
  return s.store;
}

void Services::SetStore(std::shared_ptr<Store> store) {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.store = std::move(store);
}

std::shared_ptr<Adverts> Services::adverts() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.adverts) s.adverts = std::make_shared<LocalAdverts>();
  return s.adverts;
}

void Services::SetAdverts(std::shared_ptr<Adverts> adverts) {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.adverts = std::move(adverts);
}

std::shared_ptr<Notifications> Services::notifications() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.notifications) {
    // The clock is fixed at this moment: a later SetClock does not reach notifications that
    // already exist, so set the clock first.
    s.notifications =
        std::make_shared<FileNotifications>(FileNotifications::DefaultFile(), ClockLocked(s));
  }
  return s.notifications;
}

void Services::SetNotifications(std::shared_ptr<Notifications> notifications) {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.notifications = std::move(notifications);
}

std::shared_ptr<WallClock> Services::clock() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  return ClockLocked(s);
}

void Services::SetClock(std::shared_ptr<WallClock> clock) {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.clock = std::move(clock);
}

void Services::Reset() {
  ServicesState& s = State();
  // Declared before the locked block so that they outlive the lock: what they take over is
  // released when the function returns, and a destructor that calls Services does not block on the
  // mutex.
  std::shared_ptr<Store> store;
  std::shared_ptr<Adverts> adverts;
  std::shared_ptr<Notifications> notifications;
  std::shared_ptr<Analytics> analytics;
  {
    std::lock_guard lock(s.mutex);
    // Moving out leaves the slot empty, so the next request after Reset builds a new default.
    analytics = std::move(s.analytics);
    s.credentials.reset();
    s.device.reset();
    s.deviceIsDefault = false;
    // Released outside the lock: their destructors may log or write.
    store = std::move(s.store);
    adverts = std::move(s.adverts);
    notifications = std::move(s.notifications);
    s.clock.reset();
  }
}

}  // namespace platform
