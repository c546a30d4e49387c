/*
 * Converts between the stored credential and the user record that a login sends or receives.
 * Building a login reads the credential back into username and password, or falls back to the
 * device identity; storing an answer encodes its record again, which the next login then reads.
 * Small helpers fill a replay message and build query strings.
 */
#include "backend/credentials.h"

#include <algorithm>

#include "backend/replay_dto.h"
#include "core/stored_settings.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/replay.h"

namespace kolvex {

// A credential that fails any check is logged and then treated as absent, so the login still goes
// out with the device identity. Nothing is erased here.
UserDto Credentials::BuildLoginUser() {
  const std::string playerName = StoredSettings::GetString(keys::kPlayerName);
  std::optional<std::pair<std::string, std::string>> stored;
  if (std::optional<std::string> credential = StoredSettings::GetAuthorization()) {
    // The reasons name what is wrong, never the stored text, which is the credential.
    std::string reason;
    std::optional<std::string> text = DecodeBase64(*credential);
    size_t colon = std::string::npos;
    if (!text) {
      reason = "the stored credential is not Base64";
    } else if (!engine::IsValidUtf8(*text)) {
      reason = "the stored credential is not UTF-8 text";
    } else if ((colon = text->find(':')) == std::string::npos) {
      reason = "the stored credential has no ':'";
    } else {
      // Splitting at the first ':' leaves later ones in the password: "ann:x:y" gives "ann" and
      // "x:y".
      stored.emplace(text->substr(0, colon), text->substr(colon + 1));
    }
    if (!stored) engine::Log::Error("Issue with parsing authStr: {}", reason);
  }

  UserDto user;
  user.set_displayname(playerName);
  if (stored) {
    user.set_username(std::move(stored->first));
    user.set_password(std::move(stored->second));
  } else {
    const std::string device = platform::Services::device()->uniqueIdentifier();
    // A ':' would end the username early in every later request's credential.
    std::string namePart = playerName;
    std::replace(namePart.begin(), namePart.end(), ':', '_');
    // Player "A:b" on device "d1" logs in as "A_b_d1", while the display name stays "A:b".
    user.set_username(namePart + "_" + device);
    user.set_password(device);
  }
  user.set_appversion(platform::Services::device()->appVersion());
  return user;
}

bool Credentials::StoreUser(const UserDto& user) {
  // The display name, not the username: the username carries the device identifier, which is
  // the password.
  engine::Log::Info("Received user data for: {}", user.displayname());
  return StoredSettings::SetAuthorization(EncodeBasic(user));
}

// "a" and "b" are joined as "a:b" and give "YTpi".
std::string Credentials::EncodeBasic(const UserDto& user) {
  std::string joined;
  joined.reserve(user.username().size() + 1 + user.password().size());
  joined += user.username();
  joined += ':';
  joined += user.password();
  return EncodeBase64(joined);
}

ReplayDto Credentials::ToReplayDto(const Replay& replay, bool lead) {
  ReplayDto dto;
  WriteReplayDto(replay, dto);
  // Set after the conversion, so the argument decides the flag.
  dto.set_lead(lead);
  return dto;
}

std::string Credentials::AddQueryParameter(std::string_view path, std::string_view key,
                                           std::optional<std::string_view> value) {
  std::string out(path);
  // Only a missing value skips the parameter; an empty one still appends "key=".
  if (!value) return out;
  out += path.find('?') == std::string_view::npos ? '?' : '&';
  out += key;
  out += '=';
  out += *value;
  return out;
}

bool Credentials::IsUsableUsername(std::string_view username) {
  return !username.empty() && username.find(':') == std::string_view::npos;
}

}  // namespace kolvex
