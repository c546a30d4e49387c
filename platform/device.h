#pragma once
// What the game may know about the machine it runs on.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class CredentialStore;

// How the device reaches the internet: not at all, over the mobile carrier's data network (paid
// by the byte, often slow), or over a local area network (Wi-Fi, cable).
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Device {
 public:
  virtual ~Device() = default;
  // A text that stays the same for this installation, run after run.
  virtual std::string uniqueIdentifier() const = 0;
  virtual std::string appVersion() const = 0;
  virtual std::string platformName() const = 0;
  // Physical memory in MB.
  virtual int systemMemorySize() const = 0;
  virtual bool internetReachable() const = 0;
  // The kind of connection; by default a local area network when the internet is reachable.
  virtual NetworkReachability internetReachability() const {
    return internetReachable() ? NetworkReachability::ReachableViaLocalAreaNetwork
                               : NetworkReachability::NotReachable;
  }
};

// The desktop's device. Its identifier is 128 random bits (32 lowercase hex digits) made the
// first time it is asked for and kept in the credential store under "device_id": the machine's
// own id would tie the player to the hardware and outlive a reinstall. When the store cannot
// keep it, the identifier still holds for this run (logged).
class DesktopDevice final : public Device {
 public:
  explicit DesktopDevice(std::shared_ptr<CredentialStore> credentials);

  std::string uniqueIdentifier() const override;
  std::string appVersion() const override;
  std::string platformName() const override { return "Linux"; }
  int systemMemorySize() const override;
  bool internetReachable() const override { return true; }
  // A desktop is on a local area network (cable or Wi-Fi), never on a carrier's data plan.
  NetworkReachability internetReachability() const override {
    return NetworkReachability::ReachableViaLocalAreaNetwork;
  }

  static constexpr const char* kIdentifierKey = "device_id";

 private:
  std::shared_ptr<CredentialStore> credentials_;
  mutable std::mutex mutex_;
  mutable std::optional<std::string> identifier_;
};

// 32 lowercase hex digits of fresh randomness from the kernel.
std::string MakeRandomIdentifier();
// True for what MakeRandomIdentifier makes.
bool IsDeviceIdentifier(std::string_view text);

}  // namespace platform
