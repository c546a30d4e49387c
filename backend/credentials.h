#pragma once
// The player's identity towards the backend, and two request details.
//
// The credential is Base64 of the UTF-8 bytes of "<username>:<password>", kept under
// "authorization" in the platform's credential storage (never the settings file) and sent behind
// "Basic " in every request. The password is the device identifier, so neither the credential nor
// the username (which carries the identifier too) is ever written to a log line or an error text.
//
// Main thread only: the stored settings are read and written here.

#include <optional>
#include <string>
#include <string_view>

#include "engine/base64.h"

#include "kolvex.pb.h"

namespace kolvex {

class Replay;

class Credentials {
 public:
  // The player record that the login sends: the stored username and password when the stored
  // credential reads, else the device identity (username "<player name>_<device id>", password the
  // device id); with the player name and the app's version.
  static UserDto BuildLoginUser();
  // Keeps the credential of a user record the backend answered. False (logged) when it could not
  // be stored; the stored credential is then the one from before.
  static bool StoreUser(const UserDto& user);
  // The credential text of the record's username and password.
  static std::string EncodeBasic(const UserDto& user);
  // The message that uploads a recorded run.
  static ReplayDto ToReplayDto(const Replay& replay, bool lead);
  // The path with "key=value" appended after "?" (or "&" when the path has a query already); the
  // path unchanged when there is no value. Nothing is encoded: the caller encodes what needs it.
  static std::string AddQueryParameter(std::string_view path, std::string_view key,
                                       std::optional<std::string_view> value);
  // What a username may not hold: HTTP Basic ends the username at the first ':'.
  static bool IsUsableUsername(std::string_view username);
};

using engine::DecodeBase64;
using engine::EncodeBase64;

}  // namespace kolvex
