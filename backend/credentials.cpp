#include "backend/credentials.h"

#include <algorithm>
#include <array>

#include "backend/replay_dto.h"
#include "core/stored_settings.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/replay.h"

namespace kolvex {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        values[k] = 0;
        ++padding;
        continue;
      }
      // Padding is only the tail of the last group: "A=B=" or "=" in the middle are refused.
      if (padding > 0) return std::nullopt;
      values[k] = kDecode[static_cast<unsigned char>(c)];
      if (values[k] < 0) return std::nullopt;
    }
    const uint32_t n = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    // Bits under the padding must be zero, so every credential has exactly one spelling.
    if ((padding == 1 && (n & 0xff) != 0) || (padding == 2 && (n & 0xffff) != 0)) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>((n >> 16) & 0xff));
    if (padding < 2) out.push_back(static_cast<char>((n >> 8) & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(n & 0xff));
  }
  return out;
}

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
  dto.set_lead(lead);
  return dto;
}

std::string Credentials::AddQueryParameter(std::string_view path, std::string_view key,
                                           std::optional<std::string_view> value) {
  std::string out(path);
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
