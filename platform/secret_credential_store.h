#pragma once
// The credential store on the desktop's keyring (the freedesktop Secret Service, through
// libsecret), and the choice between it and the file in the data folder.
//
// The choice is made once per data folder and written into the folder's "credential-store" marker
// file ("file" or "secret-service"), so every later run reads where the values were written: a
// keyring that stops answering later is reported as a failure, never silently swapped for the
// file (which would not have the values), and a folder that has kept its credentials in the file
// goes on doing so when a keyring appears.
//
// No call waits long for a keyring that does not answer: each one is bounded by a short timeout.
// After a call that was not answered in time, calls fail at once for a while instead of each
// waiting out the timeout again.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credential_store.h"

namespace platform {

// Values are items of the schema "org.kolvex.Credentials" with the attributes "folder" (the data
// folder's absolute path, so two folders, such as a test's and the player's, never share a value)
// and "key". Values are kept byte for byte.
class SecretCredentialStore final : public CredentialStore {
 public:
  static constexpr const char* kKind = "secret-service";
  static constexpr const char* kSchemaName = "org.kolvex.Credentials";
  static constexpr double kDefaultTimeoutSeconds = 2.0;
  // How long calls fail at once after a call that was not answered in time.
  static constexpr std::chrono::seconds kRetryAfter{30};

  explicit SecretCredentialStore(std::filesystem::path folder,
                                 double timeoutSeconds = kDefaultTimeoutSeconds);

  std::optional<std::string> Read(std::string_view key) override;
  bool Write(std::string_view key, std::string_view value) override;
  bool Delete(std::string_view key) override;
  std::string kind() const override { return kKind; }

  // True when a Secret Service answered a lookup within the timeout.
  bool Answers();

  const std::string& folder() const { return folder_; }

 private:
  enum class Outcome { Answered, Failed, NoAnswer };
  bool Usable(std::string_view what);
  void NoteOutcome(Outcome outcome);

  std::string folder_;
  double timeoutSeconds_;
  std::mutex mutex_;
  // What this process read or wrote, so a request does not ask the keyring every time.
  std::map<std::string, std::optional<std::string>, std::less<>> known_;
  std::chrono::steady_clock::time_point quietUntil_{};
};

// What the choice needs of a keyring.
struct KeyringAccess {
  // Whether it answers now (bounded by a short timeout).
  std::function<bool()> answers;
  // A store on it, whether or not it answers now.
  std::function<std::shared_ptr<CredentialStore>()> open;
};

// The desktop's Secret Service, for the data folder `folder`.
KeyringAccess SystemKeyring(const std::filesystem::path& folder);

inline constexpr const char* kCredentialStoreMarker = "credential-store";
inline constexpr const char* kCredentialFileName = "credentials";

// The store that keeps the credentials of the data folder `folder`:
// - the one the folder's marker names;
// - with no marker: the file when <folder>/credentials exists already (credentials kept before
//   the choice was), else `preferred` when it is "file" or "secret-service", else the keyring
//   when it answers, else the file; the choice is then written to the marker;
// - a marker that cannot be read or names something unknown is reported, left as it is, and the
//   choice made as if there were none (without writing it).
std::shared_ptr<CredentialStore> ChooseCredentialStore(const std::filesystem::path& folder,
                                                       const KeyringAccess& keyring,
                                                       std::string_view preferred = {});

}  // namespace platform
