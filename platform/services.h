#pragma once
// The platform services the game runs on, one current implementation of each. The desktop
// ones are made on first use; tests and the app put others in place.

#include <memory>

namespace platform {

class Analytics;
class CredentialStore;
class Device;

class Services {
 public:
  // Default: the store ChooseCredentialStore picks for the data folder (the keyring where one
  // answers, else the file <data folder>/credentials; a folder keeps its first choice).
  static std::shared_ptr<CredentialStore> credentials();
  // nullptr goes back to the default. A default device made earlier is dropped with the old
  // store, so the next one keeps its identifier in the new store.
  static void SetCredentials(std::shared_ptr<CredentialStore> store);

  // Default: a DesktopDevice on credentials().
  static std::shared_ptr<Device> device();
  // nullptr goes back to the default.
  static void SetDevice(std::shared_ptr<Device> device);

  // Default: a JsonLinesAnalytics writing <data folder>/analytics.jsonl.
  static std::shared_ptr<Analytics> analytics();
  // nullptr goes back to the default.
  static void SetAnalytics(std::shared_ptr<Analytics> analytics);

  // Drops every implementation set or made so far.
  static void Reset();
};

}  // namespace platform
