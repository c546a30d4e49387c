// Whatever reaches the devbackend, it answers and keeps serving: bodies that are not the message
// asked for, random bytes, bytes that are not HTTP, bodies beyond the limit.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include "devbackend_fixture.h"

namespace kolvex_test {
namespace {

struct BodyRoute {
  const char* method;
  const char* path;
};

// Every route that reads a body.
constexpr BodyRoute kBodyRoutes[] = {
    {"POST", "/replay/download"},
    {"POST", "/replay"},
    {"POST", "/race/started"},
    {"POST", "/race/completed"},
    {"POST", "/leaderboard/get"},
    {"PUT", "/auth"},
    {"PUT", "/car/buyLevel"},
    {"POST", "/shop/buyTokens"},
    {"POST", "/shop/buyMoneyWithTokens"},
};

class RobustnessTest : public DevbackendTest {
 protected:
  // The server still answers a well-formed request, and its process lives.
  void ExpectServing() {
    ASSERT_TRUE(server().Running()) << "the server process ended";
    Player check(port(), "Check", "check-device");
    EXPECT_EQ(check.Login().status, 200);
    EXPECT_EQ(check.Get("/shop").status, 200);
  }

  // Sends raw bytes on a fresh connection and reads whatever comes back until it closes.
  std::string RawExchange(const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return answer;
  }
};

TEST_F(RobustnessTest, BodiesThatAreNotTheMessageAreA400) {
  auto ann = NewPlayer("Ann", "d1");
  // A valid message cut inside its first field, for each route's message.
  kolvex::MatchCompletedDto completed;
  completed.set_trackid("001_Long_Track_Name");
  const std::string truncated = completed.SerializeAsString().substr(0, 6);
  const std::pair<const char*, std::string> bodies[] = {
      {"empty", ""},
      {"garbage", std::string("\x0f\xff\xff\xff\xff garbage \x00\x01", 17)},
      {"truncated", truncated},
      {"a length past the end", std::string("\x0a\x7f"
                                            "abc",
                                            5)},
      {"a varint that never ends", std::string(12, '\xff')},
      {"bad UTF-8 in a string", std::string("\x0a\x02\xc3\x28", 4)},
      {"JSON", "{\"packId\": \"1\"}"},
  };
  for (const BodyRoute& route : kBodyRoutes) {
    for (const auto& [what, body] : bodies) {
      const Answer answer = ann->Send(route.method, route.path, body, ann->authorization());
      EXPECT_GE(answer.status, 400) << route.path << " with " << what;
      EXPECT_LT(answer.status, 500) << route.path << " with " << what;
    }
  }
  // None of that bought or stored anything.
  const kolvex::UserDto after = ann->LoginOrFail();
  EXPECT_EQ(after.money(), 500);
  EXPECT_EQ(after.tokens(), 10);
  EXPECT_FALSE(after.basictutorialdone());
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM runs"), 0);
  ExpectServing();
}

TEST_F(RobustnessTest, RandomBytesNeverBreakTheServer) {
  auto ann = NewPlayer("Ann", "d1");
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> pick(0, std::size(kBodyRoutes) - 1);
  int served = 0;
  for (int i = 0; i < 600; ++i) {
    std::string body(static_cast<size_t>(length(random)), '\0');
    for (char& c : body) c = static_cast<char>(byte(random));
    // Half of them start like a real field of the message, to get past the first tag.
    if (i % 2 == 0 && !body.empty()) body[0] = static_cast<char>(0x0a);
    const BodyRoute& route = kBodyRoutes[pick(random)];
    const Answer answer = ann->Send(route.method, route.path, body, ann->authorization());
    ASSERT_NE(answer.status, 0) << "no answer for body " << i << " to " << route.path;
    // Random bytes can decode as a valid message (unknown fields are allowed); whatever they
    // decode to is answered, never with a server fault.
    EXPECT_LT(answer.status, 500) << route.path << " with body " << i;
    ++served;
  }
  EXPECT_EQ(served, 600);
  ExpectServing();
}

TEST_F(RobustnessTest, BytesThatAreNotHttpAreAnsweredOrDropped) {
  const std::string inputs[] = {
      "",
      std::string(64, '\0'),
      "GARBAGE\r\n\r\n",
      "GET /shop HTTP/9.9\r\n\r\n",
      "POST /user/login HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
      "POST /user/login HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST /user/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
      "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
      "GET /shop HTTP/1.1\r\nAuthorization: Basic " + std::string(30000, '=') + "\r\n\r\n",
  };
  for (const std::string& input : inputs) {
    const std::string answer = RawExchange(input);
    // An answer, if any, is an HTTP error, never a success.
    if (!answer.empty()) {
      EXPECT_EQ(answer.rfind("HTTP/1.1 4", 0), 0u) << answer.substr(0, 40);
    }
  }
  ExpectServing();
}

TEST_F(RobustnessTest, BodiesBeyondTheLimitAreRefusedUnread) {
  auto ann = NewPlayer("Ann", "d1");
  const std::string huge(3 << 20, 'x');
  EXPECT_EQ(ann->Send("POST", "/replay", huge, ann->authorization()).status, 413);
  EXPECT_EQ(ann->Send("POST", "/user/login", huge, "Basic ").status, 413);
  ExpectServing();
}

TEST_F(RobustnessTest, PathsAndMethodsTheApiDoesNotHaveAre404) {
  auto ann = NewPlayer("Ann", "d1");
  for (const auto& [method, path] : std::initializer_list<std::pair<const char*, const char*>>{
           {"GET", "/"},
           {"GET", "/user/login"},
           {"POST", "/shop"},
           {"GET", "/v2/race/"},
           {"GET", "/../etc/passwd"},
           {"PUT", "/replay"},
           {"GET", "/car/Roadster/skin/1/buy"}}) {
    EXPECT_EQ(ann->Send(method, path, {}, ann->authorization()).status, 404)
        << method << " " << path;
  }
}

}  // namespace
}  // namespace kolvex_test
