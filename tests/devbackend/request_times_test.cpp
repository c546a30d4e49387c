// The server's answer times: nearest-rank quantiles, the summary per endpoint and over all, and
// the file `--stats` writes at the stop, which names routes, never a request's path or query.

#include "devbackend/request_times.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <numeric>
#include <set>

#include "devbackend_fixture.h"

namespace kolvex_test {
namespace {

using kolvex::devbackend::RequestTimes;
using std::chrono::microseconds;

// For n sorted values the expected answer is the one at rank p * n rounded up, counting from 1. Of
// four values, p 0.99 gives 3.96, so the 4th; of a hundred, p 0.001 gives 0.1, so the 1st. An
// empty list gives 0.
TEST(RequestTimesTest, NearestRankIsTheSmallestValueThatCoversTheShare) {
  std::vector<uint32_t> hundred(100);
  // Holds 1 to 100, so each value equals its own rank and the expected number reads as the rank.
  std::iota(hundred.begin(), hundred.end(), 1u);
  struct Case {
    std::vector<uint32_t> sorted;
    double p;
    uint32_t expected;
  };
  const Case cases[] = {
      {{}, 0.5, 0},          {{7}, 0.5, 7},        {{7}, 0.99, 7},         {{1, 2, 3, 4}, 0.5, 2},
      {{1, 2, 3, 4}, 0.99, 4}, {hundred, 0.5, 50},  {hundred, 0.99, 99},   {hundred, 1.0, 100},
      {hundred, 0.001, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RequestTimes::NearestRank(c.sorted, c.p), c.expected) << c.sorted.size() << " values, p " << c.p;
  }
}

TEST(RequestTimesTest, EveryAnswerIsCountedAndTheTimedOnesTimed) {
  RequestTimes times;
  // Recorded out of order, so the quantiles below hold only if the durations get sorted: 1000,
  // 2000, 3000 microseconds put the median at rank 2, 2.0 ms, and p99 at rank 3, 3.0 ms.
  times.Record("GET /shop", 200, microseconds(1000));
  times.Record("GET /shop", 200, microseconds(3000));
  times.Record("GET /shop", 401, microseconds(2000));
  times.Record(RequestTimes::kOther, 400, std::nullopt);
  const auto summary = times.Summary();
  // The two recorded names plus the total over both.
  ASSERT_EQ(summary.size(), 3u);

  const RequestTimes::Figures& shop = summary.at("GET /shop");
  EXPECT_EQ(shop.requests, 3);
  EXPECT_EQ(shop.statuses, (std::map<int, int64_t>{{200, 2}, {401, 1}}));
  EXPECT_EQ(shop.timed, 3);
  EXPECT_DOUBLE_EQ(shop.p50Ms, 2.0);
  EXPECT_DOUBLE_EQ(shop.p99Ms, 3.0);
  EXPECT_DOUBLE_EQ(shop.maxMs, 3.0);

  // Refused before it could be timed: counted, not timed.
  const RequestTimes::Figures& other = summary.at(RequestTimes::kOther);
  EXPECT_EQ(other.requests, 1);
  EXPECT_EQ(other.timed, 0);
  EXPECT_DOUBLE_EQ(other.maxMs, 0.0);

  const RequestTimes::Figures& all = summary.at(RequestTimes::kAll);
  EXPECT_EQ(all.requests, 4);
  EXPECT_EQ(all.statuses, (std::map<int, int64_t>{{200, 2}, {400, 1}, {401, 1}}));
  EXPECT_EQ(all.timed, 3);
  // The untimed answer must not enter as a zero: 0, 1, 2, 3 would give a median of 1.0.
  EXPECT_DOUBLE_EQ(all.p50Ms, 2.0);

  const nlohmann::json json = nlohmann::json::parse(times.ToJson());
  EXPECT_EQ(json.at("all").at("requests"), 4);
  EXPECT_EQ(json.at("endpoints").at("GET /shop").at("statuses").at("401"), 1);
  EXPECT_DOUBLE_EQ(json.at("endpoints").at("GET /shop").at("p99Ms").get<double>(), 3.0);
  // The total sits beside the endpoints, so summing over them does not count each request twice.
  EXPECT_FALSE(json.at("endpoints").contains("all"));
}

TEST(RequestTimesTest, TheServerWritesThemAtItsStopByRoute) {
  ScratchFolder folder;
  const std::filesystem::path stats = folder / "times.json";
  testsupport::DevbackendProcess::Options options;
  options.db = folder / "backend.db";
  options.seedReplays = std::filesystem::path();
  options.extraArgs = {"--stats", stats.string()};
  testsupport::DevbackendProcess server(options);
  {
    Player ann(server.port(), "Ann", "device-ann");
    ASSERT_EQ(ann.Login().status, 200);
    EXPECT_EQ(ann.Get("/shop").status, 200);
    EXPECT_EQ(ann.Post("/car/Roadster/skin/1/buy").status, 200);
    EXPECT_EQ(ann.Get("/v2/race/unknownTour").status, 404);
    EXPECT_EQ(ann.Get("/nowhere?secret=hidden").status, 404);
    Player stranger(server.port(), "Stranger", "device-stranger");
    EXPECT_EQ(stranger.Get("/shop").status, 401);
  }
  EXPECT_FALSE(std::filesystem::exists(stats)) << "written at the stop";
  // The process has to end before the file is read, since the stop is what writes it.
  ASSERT_EQ(server.Stop(), 0);

  const std::string text = ReadText(stats);
  const nlohmann::json json = nlohmann::json::parse(text);
  std::set<std::string> endpoints;
  for (const auto& [name, figures] : json.at("endpoints").items()) {
    endpoints.insert(name);
    // Unlike the untimed record in the test above, each answer of this run carries a time.
    EXPECT_EQ(figures.at("timed"), figures.at("requests")) << name;
    EXPECT_GE(figures.at("maxMs").get<double>(), figures.at("p50Ms").get<double>()) << name;
  }
  // Requests group under the route pattern that matched, even when the answer is 404 as for the
  // unknown tour; a path that matches no route falls under "other".
  EXPECT_EQ(endpoints, (std::set<std::string>{"POST /user/login", "GET /shop", "POST /car/{name}/skin/{id}/buy",
                                              "GET /v2/race/{tourId}", "other"}));
  const nlohmann::json& shop = json.at("endpoints").at("GET /shop").at("statuses");
  EXPECT_EQ(shop.at("200"), 1);
  // The stranger never logged in, yet the refusal still counts under the route asked for.
  EXPECT_EQ(shop.at("401"), 1);
  EXPECT_EQ(json.at("endpoints").at("other").at("statuses").at("404"), 1);
  // Ann's login, shop, purchase, tour and unmatched path make five; the stranger's shop request is
  // the sixth.
  EXPECT_EQ(json.at("all").at("requests"), 6);
  // Routes only: no car, tour, path, query or player of a request.
  for (const char* secret : {"Roadster", "unknownTour", "nowhere", "hidden", "Ann", "device"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace kolvex_test
