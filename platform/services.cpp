#include "platform/services.h"

#include <cstdlib>
#include <mutex>

#include "engine/paths.h"
#include "platform/analytics.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/secret_credential_store.h"

namespace platform {
namespace {

struct ServicesState {
  std::mutex mutex;
  std::shared_ptr<CredentialStore> credentials;
  std::shared_ptr<Device> device;
  bool deviceIsDefault = false;
  std::shared_ptr<Analytics> analytics;
};

ServicesState& State() {
  static ServicesState state;
  return state;
}

std::shared_ptr<CredentialStore> CredentialsLocked(ServicesState& s) {
  if (!s.credentials) {
    // KOLVEX_CREDENTIAL_STORE ("file" or "secret-service") settles a first choice without asking
    // the keyring (CI, a shared machine); a folder that made its choice keeps it.
    const char* preferred = std::getenv("KOLVEX_CREDENTIAL_STORE");
    const std::filesystem::path folder = engine::Paths::DataFolder();
    s.credentials =
        ChooseCredentialStore(folder, SystemKeyring(folder), preferred ? preferred : "");
  }
  return s.credentials;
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

void Services::Reset() {
  ServicesState& s = State();
  std::lock_guard lock(s.mutex);
  s.analytics.reset();
  s.credentials.reset();
  s.device.reset();
  s.deviceIsDefault = false;
}

}  // namespace platform
