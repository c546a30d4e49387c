#pragma once
// What the devbackend's process tests share: a server on a scratch database, and a small client
// that speaks the game's wire API to it the way the game does (Basic credential, protobuf
// bodies) and hands back raw answers as well as decoded ones.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include "devbackend/basic_credential.h"
#include "kolvex.pb.h"
#include "race/replay.h"
#include "support/database_rows.h"
#include "support/devbackend_process.h"
#include "support/scratch_folder.h"

namespace kolvex_test {

constexpr const char* kProtobuf = "application/x-protobuf";

struct Answer {
  int status = 0;  // 0: no answer at all
  std::string body;
  httplib::Headers headers;
};

// One player's connection, as the game makes it.
class Player {
 public:
  Player(int port, std::string name, std::string device)
      : client_("127.0.0.1", port), name_(std::move(name)), device_(std::move(device)) {
    client_.set_keep_alive(true);
    // Headers and body leave in two writes; Nagle would hold the body for the server's ACK.
    client_.set_tcp_nodelay(true);
    client_.set_read_timeout(30, 0);
  }

  // The login the game sends: username "<name>_<device>", password the device.
  std::string username() const { return name_ + "_" + device_; }
  const std::string& password() const { return device_; }

  Answer Login() {
    kolvex::UserDto user;
    user.set_displayname(name_);
    user.set_username(username());
    user.set_password(device_);
    user.set_appversion("0.1.0");
    Answer answer = Send("POST", "/user/login", user.SerializeAsString(), "Basic ");
    kolvex::UserDtoResponse response;
    if (answer.status == 200 && response.ParseFromString(answer.body)) {
      authorization_ = kolvex::devbackend::BasicCredential::Header(response.userdto().username(),
                                                                   response.userdto().password());
      user_ = response.userdto();
    }
    return answer;
  }
  // Logs in and returns the record; fails the test when the login fails.
  kolvex::UserDto LoginOrFail() {
    const Answer answer = Login();
    EXPECT_EQ(answer.status, 200) << answer.body;
    return user_;
  }

  Answer Get(const std::string& path) { return Send("GET", path, {}, authorization_); }
  Answer Post(const std::string& path, const std::string& body = {}) {
    return Send("POST", path, body, authorization_);
  }
  Answer Put(const std::string& path, const std::string& body) {
    return Send("PUT", path, body, authorization_);
  }
  Answer Post(const std::string& path, const google::protobuf::MessageLite& message) {
    return Post(path, message.SerializeAsString());
  }
  Answer Put(const std::string& path, const google::protobuf::MessageLite& message) {
    return Put(path, message.SerializeAsString());
  }

  Answer Send(const std::string& method, const std::string& path, const std::string& body,
              const std::optional<std::string>& authorization) {
    httplib::Headers headers;
    if (authorization) headers.emplace("Authorization", *authorization);
    auto send = [&]() {
      if (method == "GET") return client_.Get(path.c_str(), headers);
      if (method == "POST") return client_.Post(path.c_str(), headers, body, kProtobuf);
      return client_.Put(path.c_str(), headers, body, kProtobuf);
    };
    const httplib::Result result = send();
    Answer answer;
    if (result) {
      answer.status = result->status;
      answer.body = result->body;
      answer.headers = result->headers;
    }
    return answer;
  }

  // The decoded body of a 200 answer; fails the test otherwise.
  template <class T>
  T As(const Answer& answer) {
    T message;
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_TRUE(message.ParseFromString(answer.body)) << "the answer is not a " << typeid(T).name();
    return message;
  }

  const kolvex::UserDto& user() const { return user_; }
  const std::string& authorization() const { return authorization_; }

 private:
  httplib::Client client_;
  std::string name_;
  std::string device_;
  std::string authorization_ = "Basic ";
  kolvex::UserDto user_;
};

// A run's body as the game records it: `samples` samples 0.05 s apart.
inline std::string RunBody(float time, int samples = 20, int checkpoints = 3) {
  kolvex::Replay run;
  run.samplesPerSecond = 20;
  run.sampleInterval = 0.05f;
  run.time = time;
  run.reactionTime = 0.2f;
  run.checkpointTimes.emplace();
  for (int c = 0; c < checkpoints; ++c) {
    run.checkpointTimes->push_back(time * static_cast<float>(c + 1) /
                                   static_cast<float>(checkpoints + 1));
  }
  for (int i = 0; i < samples; ++i) {
    kolvex::ReplayPoint point;
    point.time = 0.05f * static_cast<float>(i);
    point.position = engine::Vector3(0.0f, 0.5f, 2.0f * static_cast<float>(i));
    point.forward = true;
    run.points.push_back(point);
  }
  std::vector<uint8_t> bytes;
  run.Write(bytes);
  return std::string(bytes.begin(), bytes.end());
}

// The upload the game sends for a run.
inline kolvex::ReplayDto RunUpload(const std::string& track, float lapTime, uint64_t timestamp,
                                   bool lead) {
  kolvex::ReplayDto dto;
  dto.set_trackid(track);
  dto.set_timestamp(timestamp);
  dto.set_laptime(lapTime);
  dto.set_data(RunBody(std::fabs(lapTime)));
  dto.set_lead(lead);
  return dto;
}

// A server on a fresh database in a scratch folder; seed runs as the test asks.
class DevbackendTest : public ::testing::Test {
 protected:
  // Seed runs: none by default (the tests make the runs they need).
  virtual std::optional<std::filesystem::path> SeedFolder() { return std::filesystem::path(); }

  void SetUp() override { Start(); }
  // Every test ends with a clean stop: exit status 0 (under the sanitizers also: no leak, no
  // error in the server).
  void TearDown() override {
    if (server_) {
      EXPECT_EQ(server_->Stop(), 0) << "the server did not end cleanly";
    }
  }

  void Start() {
    testsupport::DevbackendProcess::Options options;
    options.db = dbPath();
    options.seedReplays = SeedFolder();
    options.logFile = logPath();
    options.logLevel = "debug";
    server_ = std::make_unique<testsupport::DevbackendProcess>(options);
  }
  int Restart() {
    const int status = server_->Stop();
    Start();
    return status;
  }

  std::filesystem::path dbPath() const { return folder_ / "backend.db"; }
  std::filesystem::path logPath() const { return folder_ / "server.log"; }
  int port() const { return server_->port(); }
  testsupport::DevbackendProcess& server() { return *server_; }

  // A player of this server, logged in.
  std::unique_ptr<Player> NewPlayer(const std::string& name, const std::string& device) {
    auto player = std::make_unique<Player>(port(), name, device);
    player->LoginOrFail();
    return player;
  }

  // Runs SQL on the server's file beside the server (WAL lets both work at once); answers the
  // first column of the first row, if any.
  std::optional<std::string> Sql(const std::string& sql) { return DatabaseFile(dbPath()).FirstValue(sql); }
  int64_t SqlInt(const std::string& sql) { return std::stoll(Sql(sql).value_or("0")); }

  ScratchFolder folder_;
  std::unique_ptr<testsupport::DevbackendProcess> server_;
};

}  // namespace kolvex_test
