/*
 * Keeps a list of unfinished purchases inside one stored text setting and sends them to the
 * backend again on request. Each operation reads the setting afresh through Lines, and Add and
 * Remove write the whole list back through Store, so no copy in memory can go stale.
 * RetryFailedPurchase walks the list, and each successful answer removes its own record.
 */
#include "backend/store/failed_purchases.h"

#include <algorithm>
#include <memory>

#include "backend/api_client.h"
#include "core/stored_settings.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "platform/device.h"
#include "platform/services.h"
#include "race/duel_session.h"

namespace kolvex {

namespace {

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

void Store(const std::vector<std::string>& lines) {
  // An empty list clears the setting, so Lines then takes its early return.
  if (lines.empty()) {
    StoredSettings::SetFailedPurchase(std::nullopt);
    return;
  }
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  StoredSettings::SetFailedPurchase(text);
}

// A malformed line yields nullopt, which equals no transaction id: Contains and Add pass over it,
// and Remove leaves it stored.
std::optional<std::string> TransactionOf(std::string_view line) {
  std::optional<FailedPurchase> record = FailedPurchases::Parse(line);
  if (!record) return std::nullopt;
  return record->transactionId;
}

}  // namespace

std::vector<std::string> FailedPurchases::Lines() {
  std::vector<std::string> lines;
  const std::optional<std::string> stored = StoredSettings::GetFailedPurchase();
  if (!stored) return lines;
  std::string_view rest = *stored;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Drops the carriage return of a line that ended in "\r\n", which would otherwise become part
    // of the transaction id.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    // The last line has no line break after it. Without this exit, npos + 1 would wrap to 0 and
    // the same line would be read forever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<FailedPurchase> FailedPurchases::Parse(std::string_view line) {
  // Only the first ";" separates: "3;A;1" gives pack "3" and transaction "A;1". That is why
  // CanRecord bars ";" from the pack id alone.
  const size_t split = line.find(';');
  if (split == std::string_view::npos) return std::nullopt;
  FailedPurchase record{std::string(line.substr(0, split)), std::string(line.substr(split + 1))};
  if (record.packId.empty() || record.transactionId.empty()) return std::nullopt;
  return record;
}

bool FailedPurchases::CanRecord(const FailedPurchase& purchase) {
  return !purchase.packId.empty() && !purchase.transactionId.empty() &&
         purchase.packId.find(';') == std::string::npos && !HasLineBreak(purchase.packId) &&
         !HasLineBreak(purchase.transactionId);
}

bool FailedPurchases::Contains(std::string_view transactionId) {
  for (const std::string& line : Lines()) {
    if (TransactionOf(line) == transactionId) return true;
  }
  return false;
}

bool FailedPurchases::Add(const FailedPurchase& purchase) {
  if (!CanRecord(purchase)) return false;
  std::vector<std::string> lines = Lines();
  for (const std::string& line : lines) {
    // A transaction already listed counts as success, and its stored line keeps the pack id it
    // has.
    if (TransactionOf(line) == purchase.transactionId) return true;
  }
  lines.push_back(purchase.packId + ";" + purchase.transactionId);
  Store(lines);
  return true;
}

void FailedPurchases::Remove(std::string_view transactionId) {
  std::vector<std::string> lines = Lines();
  const size_t before = lines.size();
  std::erase_if(lines, [&](const std::string& line) { return TransactionOf(line) == transactionId; });
  // Nothing is written when no line matched.
  if (lines.size() != before) Store(lines);
}

Platform StorePlatform() {
  return platform::Services::device()->platformName() == "Android" ? Android : iOS;
}

BuyTokensDto BuyTokensRequest(const FailedPurchase& purchase) {
  BuyTokensDto dto;
  dto.set_packid(purchase.packId);
  dto.set_platform(StorePlatform());
  dto.set_externalpurchaseid(purchase.transactionId);
  return dto;
}

void RetryFailedPurchase() {
  // Lines returns its own copy, so a callback that removes a record cannot disturb this loop.
  for (const std::string& line : FailedPurchases::Lines()) {
    const std::optional<FailedPurchase> record = FailedPurchases::Parse(line);
    if (!record) {
      engine::Log::Error("The stored purchase {} has no pack id and transaction id; kept, not sent",
                         engine::QuoteForLog(line));
      continue;
    }
    engine::Log::Info("Retry failed purchase for pack " + record->packId);
    ApiClient::BuyTokens(
        BuyTokensRequest(*record),
        [transaction = record->transactionId](const UserDto& user) {
          // The callback holds its own copy of the id, since the loop's record may be gone when
          // the answer comes.
          FailedPurchases::Remove(transaction);
          DuelSession::Instance().SetUser(std::make_shared<const UserDto>(user));
        },
        nullptr);
  }
}

}  // namespace kolvex
