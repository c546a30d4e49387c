#pragma once
// The token purchases the store has charged and the backend has not yet credited, kept in the
// stored setting "failed_purchase": one "<pack id>;<transaction id>" a line, each transaction
// once. A purchase is added before the store is told it is complete, and removed when a
// `BuyTokens` of its transaction is answered 200, so a payment is never lost between the two.
// A record written before the list existed (one line) reads as a list of one; `ClearAll` keeps
// the setting.
//
// Main thread only (the stored settings).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kolvex.pb.h"

namespace kolvex {

struct FailedPurchase {
  std::string packId;
  std::string transactionId;

  bool operator==(const FailedPurchase&) const = default;
};

class FailedPurchases {
 public:
  // The stored lines, in order (empty lines left out).
  static std::vector<std::string> Lines();
  // A line split at its first ";"; nullopt unless both parts are non-empty.
  static std::optional<FailedPurchase> Parse(std::string_view line);
  // True when the record can be kept on one line: both parts non-empty, no line break, no ";"
  // in the pack id.
  static bool CanRecord(const FailedPurchase& purchase);
  static bool Contains(std::string_view transactionId);
  // Adds the record unless a line of its transaction is stored. False (and nothing stored) when
  // it cannot be recorded.
  static bool Add(const FailedPurchase& purchase);
  // Removes every line of that transaction.
  static void Remove(std::string_view transactionId);
};

// The platform a store purchase is credited for: Android on Android, else iOS.
Platform StorePlatform();

// The request that credits a purchase's tokens.
BuyTokensDto BuyTokensRequest(const FailedPurchase& purchase);

// The start-up's retry: one `ApiClient::BuyTokens` per stored record, without a failure
// callback. A success removes that record and keeps the answered user in `DuelSession`; a
// failure leaves the record for the next start. A line without two non-empty parts is logged,
// kept and not sent.
void RetryFailedPurchase();

}  // namespace kolvex
