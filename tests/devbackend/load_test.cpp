// The game's own HTTP client with a thousand requests in flight against the devbackend: every
// one is answered, each purchase credited once.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "devbackend_fixture.h"
#include "platform/http_client.h"

namespace kolvex_test {
namespace {

// Queues a thousand purchases with distinct ids on one client, without waiting between them. The
// callbacks count answers under one mutex and signal a condition variable that the test waits on.
// Once the client is destroyed, the counts are compared with the player's balance and the stored
// rows.
class LoadTest : public DevbackendTest {};

TEST_F(LoadTest, AThousandRequestsInFlightAllComplete) {
  auto ann = NewPlayer("Ann", "d1");
  constexpr int kRequests = 1000;
  platform::HttpClient::Options options;
  options.baseUrl = "http://127.0.0.1:" + std::to_string(port());
  options.defaultHeaders = {{"Accept", kProtobuf}, {"Authorization", ann->authorization()}};
  // Generous: this bounds a stuck request, it does not time the server.
  options.timeout = 60.0;

  std::mutex mutex;
  std::condition_variable done;
  int completed = 0;
  int succeeded = 0;
  std::vector<std::string> failures;
  {
    // Scoped so that the client is gone before the counters below are read without the lock; the
    // state its callbacks capture by reference is declared outside and outlives it.
    platform::HttpClient client(options);
    for (int i = 0; i < kRequests; ++i) {
      kolvex::BuyTokensDto purchase;
      purchase.set_packid("1");
      purchase.set_externalpurchaseid("load-" + std::to_string(i));
      platform::HttpRequest request;
      request.method = "POST";
      request.path = "shop/buyTokens";
      request.body = purchase.SerializeAsString();
      request.contentType = kProtobuf;
      client.Send(std::move(request), [&](platform::HttpResponse response) {
        std::lock_guard lock(mutex);
        ++completed;
        if (response.answered() && response.status == 200) {
          ++succeeded;
        } else if (failures.size() < 5) {
          failures.push_back(response.error + " " + std::to_string(response.status));
        }
        done.notify_all();
      });
    }
    // Declared after the client, so it is destroyed first and the mutex is free again when the
    // client's destructor runs.
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::minutes(3), [&] { return completed == kRequests; });
  }
  EXPECT_EQ(completed, kRequests);
  EXPECT_EQ(succeeded, kRequests) << (failures.empty() ? "" : failures.front());
  // 10 tokens at the start and 10 for each purchase of pack 1: 10 + 1000 * 10 = 10010.
  EXPECT_EQ(ann->LoginOrFail().tokens(), 10 + kRequests * 10);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM token_purchases"), kRequests);
}

}  // namespace
}  // namespace kolvex_test
