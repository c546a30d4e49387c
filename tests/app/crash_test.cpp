// The game killed (SIGKILL: nothing flushed, no clean-up) at ten points of a new player's first
// session, and started again on the same data folder with `--from` the step it was in: it
// starts (the settings and credential files read, the same account logs in, no new account),
// nothing paid is lost or credited twice, no run file is half-written, and the session goes on
// to its end.
//
// Each point is its own case with its own data folder and kolvex-devbackend, so the cases run
// side by side. The game reaches the server through a forwarding proxy, which
// - holds the first request to one route, for the points that must land between two exact
//   moments: before the server saw it (the store has charged the player, the server has not
//   credited the tokens) or once the server has answered it (the upgrade or the skin bought on
//   the server, the game not yet told), and
// - counts the money packs the server sold, so the tokens can be summed up from what was bought.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devbackend/rules.h"
#include "kolvex.pb.h"
#include "race/replay.h"
#include "support/database_rows.h"
#include "support/devbackend_process.h"
#include "support/fault_server.h"
#include "support/game_process.h"
#include "support/scratch_folder.h"

namespace kolvex_test {
namespace {

namespace fs = std::filesystem;
using testsupport::Answer;
using testsupport::DevbackendProcess;
using testsupport::FaultServer;
using testsupport::GameProcess;
using testsupport::RecordedRequest;

constexpr double kBound = 120;  // real seconds one run of the session may take (it takes a few)

// A route of the proxy the game's first request to is held.
struct HeldRoute {
  const char* method;
  const char* prefix;      // the path starts with this ("/car/") ...
  const char* suffix;      // ... and ends with this ("/buy")
  bool answered;           // the server answered it (true) or never saw it (false)
};

struct KillPoint {
  const char* name;
  // Killed once this line is printed (after the line `after`, when given) ...
  const char* line = nullptr;
  const char* after = nullptr;
  // ... or once the proxy holds a request to this route ...
  std::optional<HeldRoute> held = std::nullopt;
  // ... or at a line picked by a seeded random number among those a whole session prints.
  bool random = false;
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

const KillPoint kKillPoints[] = {
    {.name = "MidNameEntry", .line = "Screen: Initial"},
    {.name = "MidLogin", .held = HeldRoute{"POST", "/user/login", "", true}},
    // The tour duel's first race, its launch done.
    {.name = "MidRace", .line = "launchDone", .after = "Step: tour duel"},
    {.name = "BetweenPaymentAndCredit", .held = HeldRoute{"POST", "/shop/buyTokens", "", false}},
    {.name = "MidUpgrade", .held = HeldRoute{"PUT", "/car/buyLevel", "", true}},
    {.name = "MidSkinPurchase", .held = HeldRoute{"POST", "/car/", "/buy", true}},
    // The settings screen's choices, each written at the end of its frame.
    {.name = "MidSettingsWrite", .line = "Settings: quality High chosen"},
    // The Local race's run, as it is being written (the line the run logs as it is written out).
    {.name = "MidLocalSave", .line = "Dumping ", .after = "Step: local race"},
    // The settings screen opened for the log-out, a few frames before its button is pressed.
    {.name = "MidLogout", .line = "Screen: Settings", .after = "Step: logout"},
    {.name = "AtRandom", .random = true},
};

// The devbackend behind a proxy (see the top of the file).
class Proxy {
 public:
  Proxy(int backendPort, std::optional<HeldRoute> held) : backendPort_(backendPort), held_(held) {
    for (const char* method : {"GET", "POST", "PUT"}) {
      server_.Handle(method, "*", [this](const RecordedRequest& request, int) { return Forward(request); });
    }
  }
  ~Proxy() { server_.ReleaseHeld(); }

  std::string baseUrl() const { return server_.baseUrl(); }

  // Waits until the held request has arrived (and, when it is to be answered, the server has
  // answered it); false when `seconds` went by first.
  bool WaitForHold(double seconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return holding_; });
  }
  // Lets the held answer go (to a game that is gone: it finds no one).
  void Release() { server_.ReleaseHeld(); }

  // The money packs the server sold: pack id -> count.
  std::map<std::string, int> moneyPacksSold() const {
    std::lock_guard lock(mutex_);
    return moneyPacksSold_;
  }

 private:
  bool IsHeld(const RecordedRequest& request) {
    if (!held_ || request.method != held_->method) return false;
    const std::string& path = request.path;
    const std::string prefix = held_->prefix, suffix = held_->suffix;
    if (!path.starts_with(prefix) || !path.ends_with(suffix)) return false;
    std::lock_guard lock(mutex_);
    if (heldOnce_) return false;
    heldOnce_ = true;
    return true;
  }

  void NoteHolding() {
    std::lock_guard lock(mutex_);
    holding_ = true;
    changed_.notify_all();
  }

  Answer Forward(const RecordedRequest& request) {
    const bool hold = IsHeld(request);
    if (hold && !held_->answered) {
      NoteHolding();
      return Answer::Dropped().Held();
    }
    httplib::Client client("127.0.0.1", backendPort_);
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    for (const char* name : {"Authorization", "Accept"}) {
      if (request.HasHeader(name)) headers.emplace(name, request.Header(name));
    }
    const std::string target = request.path + (request.query.empty() ? "" : "?" + request.query);
    const std::string type = request.HasHeader("Content-Type") ? request.Header("Content-Type") : "";
    httplib::Result result = request.method == "GET"  ? client.Get(target, headers)
                             : request.method == "PUT" ? client.Put(target, headers, request.body, type)
                                                       : client.Post(target, headers, request.body, type);
    if (!result) return Answer::Dropped();
    if (request.path == "/shop/buyMoneyWithTokens" && result->status == 200) {
      kolvex::BuyMoneyDto bought;
      if (bought.ParseFromString(request.body)) {
        std::lock_guard lock(mutex_);
        ++moneyPacksSold_[bought.packid()];
      }
    }
    Answer answer = Answer::Status(result->status, result->body);
    answer.WithContentType(result->get_header_value("Content-Type"));
    if (hold) {
      NoteHolding();
      answer.Held();
    }
    return answer;
  }

  int backendPort_;
  std::optional<HeldRoute> held_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool heldOnce_ = false;
  bool holding_ = false;
  std::map<std::string, int> moneyPacksSold_;
  FaultServer server_;
};

std::vector<std::string> SessionArguments(const std::string& backend, const fs::path& data) {
  return {"--headless", "--autoplay", "--session", "first", "--backend", backend, "--data-dir", data.string()};
}

// The last "Step: <name>" line: the step the session was in.
std::string LastStep(const std::string& output) {
  std::string step;
  const std::regex re("(^|\n)Step: ([^\n]+)");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), re); it != std::sregex_iterator(); ++it) {
    step = (*it)[2];
  }
  return step;
}

// The last match of `pattern`: its first group ("" when none).
std::string LastGroup(const std::string& text, const std::string& pattern) {
  std::string found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    found = (*it)[1];
  }
  return found;
}

std::string Digits(std::string shown) {
  std::erase(shown, ',');
  return shown;
}

// Where a restarted game goes on: the step the session was in, where a restart can reach it;
// else the step a restart brings back (a duel's results and rewards pages are not shown again,
// the tutorial and the daily reward are not offered twice).
std::string ResumeStep(const std::string& step, const fs::path& db) {
  const std::string account = "FROM accounts WHERE seed = 0";
  const bool tutorialDone = Value(db, "SELECT basic_tutorial_done " + account) == "1";
  const std::string lastDaily = Value(db, "SELECT last_daily_ms " + account);
  const bool dailyClaimed = !lastDaily.empty() && lastDaily != "0";
  if (step.empty() || step == "name entry" || step == "login") return "login";
  if (step == "tutorial duel" && !tutorialDone) return "tutorial duel";
  if (step == "tutorial duel" || step == "tutorial rewards" || step == "daily reward") {
    return dailyClaimed ? "tour duel" : "daily reward";
  }
  if (step == "rematch offer" || step == "duel rewards") return "tour duel";
  return step;
}

// Every run file of the data folder reads as a whole run; answers their names.
std::vector<std::string> CheckRunFiles(const fs::path& data) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".rep")) continue;
    names.push_back(name);
    std::string error;
    EXPECT_TRUE(kolvex::Replay::FromFileName(name, &error)) << name << ": " << error;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kolvex::Replay run;
    try {
      run.Read(bytes);
      EXPECT_EQ(run.PlaybackProblem(), std::nullopt) << name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << " does not read as a run: " << e.what();
    }
  }
  return names;
}

nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return nlohmann::json::object();
  return nlohmann::json::parse(in);
}

// The store's transactions: id -> finished.
std::map<std::string, bool> StorePayments(const fs::path& data) {
  std::map<std::string, bool> payments;
  const nlohmann::json file = ReadJson(data / "local-store.json");
  if (file.contains("payments")) {
    for (const nlohmann::json& payment : file["payments"]) {
      payments[payment["transactionId"].get<std::string>()] = payment["finished"].get<bool>();
    }
  }
  return payments;
}

class CrashTest : public ::testing::TestWithParam<KillPoint> {};

TEST_P(CrashTest, TheSessionGoesOnToItsEndWithNothingLost) {
  const KillPoint& point = GetParam();
  ScratchFolder folder;
  const fs::path db = folder.path() / "backend.db";
  const fs::path data = folder.path() / "player";
  DevbackendProcess::Options options;
  options.db = db;
  options.logFile = folder.path() / "backend.log";
  DevbackendProcess server(options);
  Proxy proxy(server.port(), point.held);
  const std::vector<std::string> arguments = SessionArguments(proxy.baseUrl(), data);

  // The first run, killed at the point.
  GameProcess first(arguments);
  if (point.held) {
    ASSERT_TRUE(proxy.WaitForHold(kBound)) << "no request to " << point.held->prefix << "\n" << first.output();
  } else if (point.random) {
    // One of the lines a whole session prints (about 290 with the log's), the same on every run.
    std::mt19937 random(22);
    const int line = std::uniform_int_distribution<int>(10, 280)(random);
    std::cout << "AtRandom: killed at line " << line << std::endl;
    for (int i = 0; i < line; ++i) ASSERT_TRUE(first.WaitForLine("", kBound)) << first.output();
  } else {
    if (point.after) {
      ASSERT_TRUE(first.WaitForLine(point.after, kBound)) << first.output();
    }
    ASSERT_TRUE(first.WaitForLine(point.line, kBound)) << first.output();
  }
  first.Kill();
  proxy.Release();
  const std::string killed = first.output();
  ASSERT_EQ(killed.find("First session complete"), std::string::npos) << "the kill came too late\n" << killed;
  // What was sent before the kill has been answered.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const std::string step = LastStep(killed);
  std::cout << point.name << ": killed in step \"" << step << "\"" << std::endl;
  if (point.held && std::string(point.held->prefix) == "/shop/buyTokens") {
    // The kill landed between the payment and its credit: the store has charged, the server
    // has credited nothing.
    EXPECT_EQ(StorePayments(data).size(), 1u) << killed;
    EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM token_purchases"), "0");
  }
  // What the killed game left: whole run files only.
  CheckRunFiles(data);

  // Started again on the same folder, from the step it was in.
  const std::string resume = ResumeStep(step, db);
  std::vector<std::string> again = arguments;
  again.insert(again.end(), {"--from", resume});
  GameProcess second(again);
  ASSERT_EQ(second.Wait(kBound), 0) << "killed in \"" << step << "\", resumed at \"" << resume << "\"\n"
                                    << killed << "\n--- restarted ---\n" << second.output();
  const std::string output = second.output();
  EXPECT_NE(output.find("First session complete"), std::string::npos) << output;
  if (point.held && std::string(point.held->prefix) == "/shop/buyTokens") {
    // The start-up sent the recorded credit again.
    EXPECT_NE(output.find("Retry failed purchase for pack 1"), std::string::npos) << output;
  }

  // It started on what the killed game had stored: the settings and the credential read, the
  // same account.
  EXPECT_EQ(output.find("Settings file "), std::string::npos) << output;
  EXPECT_EQ(output.find("Credential file "), std::string::npos) << output;
  EXPECT_EQ(Value(db, "SELECT COUNT(*) FROM accounts WHERE seed = 0"), "1") << "a second account was made";
  EXPECT_EQ(LastGroup(output, "Logged in as (\\S+)"), "Autoplay");
  if (killed.find("Logged in as") != std::string::npos && step != "logout") {
    EXPECT_NE(output.find("(stored: no name entry"), std::string::npos) << "the stored name was not read\n" << output;
  }

  // Nothing paid lost or credited twice: every store transaction credited once, its record gone,
  // the store told it is done; the tokens are what was bought less what was spent.
  const std::map<std::string, bool> payments = StorePayments(data);
  EXPECT_FALSE(payments.empty());
  const auto credited = Rows(db, "SELECT transaction_id, pack_id FROM token_purchases");
  EXPECT_EQ(credited.size(), payments.size());
  const kolvex::devbackend::Rules& rules = kolvex::devbackend::Rules::Default();
  int64_t tokens = rules.startingTokens;
  for (const std::vector<std::string>& row : credited) {
    EXPECT_TRUE(payments.contains(row[0])) << "credited " << row[0] << ", which the store never sold";
    EXPECT_TRUE(payments.contains(row[0]) && payments.at(row[0])) << row[0] << " is left unfinished in the store";
    const kolvex::devbackend::TokenPackRule* pack = rules.FindTokenPack(row[1]);
    ASSERT_NE(pack, nullptr) << row[1];
    tokens += pack->tokenCount;
  }
  for (const auto& [packId, count] : proxy.moneyPacksSold()) {
    const kolvex::devbackend::MoneyPackRule* pack = rules.FindMoneyPack(packId);
    ASSERT_NE(pack, nullptr) << packId;
    tokens -= static_cast<int64_t>(count) * pack->TokenCost();
  }
  EXPECT_EQ(Value(db, "SELECT tokens FROM accounts WHERE seed = 0"), std::to_string(tokens));
  const nlohmann::json settings = ReadJson(data / "settings.json");
  const nlohmann::json waiting = settings.value("values", nlohmann::json::object()).value("failed_purchase", nlohmann::json());
  EXPECT_TRUE(waiting.is_null() || waiting.value("string", "").empty())
      << "a purchase is still waiting for its credit: " << settings.dump();
  // The money and the tokens the main menu showed last are the server's.
  const std::string money = Digits(LastGroup(output, "Screen: MainMenu \\(money ([0-9,]+), tokens"));
  const std::string shownTokens = Digits(LastGroup(output, "Screen: MainMenu \\(money [0-9,]+, tokens ([0-9,]+)"));
  EXPECT_EQ(Value(db, "SELECT money FROM accounts WHERE seed = 0"), money) << output;
  EXPECT_EQ(Value(db, "SELECT tokens FROM accounts WHERE seed = 0"), shownTokens) << output;

  // The session ended with its log-out, which deletes the local runs; none is left half-written.
  EXPECT_TRUE(CheckRunFiles(data).empty());
  std::cout << point.name << ": resumed at \"" << resume << "\"; " << payments.size() << " store payment(s), "
            << credited.size() << " credited; tokens " << tokens << std::endl;
}

INSTANTIATE_TEST_SUITE_P(KillPoints, CrashTest, ::testing::ValuesIn(kKillPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvex_test
