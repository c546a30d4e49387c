#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

namespace kolvex_test {
namespace {

namespace fs = std::filesystem;

// A child still running after this long is stopped and the test fails (ctest's own timeout
// would leave it running).
constexpr std::chrono::seconds kChildTimeout{120};

// The results cross the pipe as records: type, line, then the file name and the message, each
// as a length and its bytes (a length of ~0 for a result without a file).
constexpr uint32_t kNoFile = ~uint32_t{0};

void Put(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

void PutText(std::string& out, const char* text) {
  if (text == nullptr) {
    Put(out, kNoFile);
    return;
  }
  const size_t length = std::strlen(text);
  Put(out, static_cast<uint32_t>(length));
  out.append(text, length);
}

std::string Serialize(const ::testing::TestPartResultArray& results) {
  std::string out;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    Put(out, static_cast<uint32_t>(result.type()));
    Put(out, static_cast<uint32_t>(result.line_number()));
    PutText(out, result.file_name());
    PutText(out, result.message());
  }
  return out;
}

struct Reader {
  const std::string& bytes;
  size_t at = 0;
  bool ok = true;

  uint32_t Number() {
    if (bytes.size() - at < 4) {
      ok = false;
      return 0;
    }
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    at += 4;
    return value;
  }
  std::optional<std::string> Text() {
    const uint32_t length = Number();
    if (!ok || length == kNoFile) return std::nullopt;
    if (bytes.size() - at < length) {
      ok = false;
      return std::nullopt;
    }
    std::string text = bytes.substr(at, length);
    at += length;
    return text;
  }
};

// Reports the child's results in this test, each with its own type, file and line.
void Replay(const std::string& bytes) {
  Reader reader{bytes};
  while (reader.ok && reader.at < bytes.size()) {
    const auto type = static_cast<::testing::TestPartResult::Type>(reader.Number());
    const int line = static_cast<int>(reader.Number());
    const std::optional<std::string> file = reader.Text();
    const std::optional<std::string> message = reader.Text();
    if (!reader.ok) break;
    if (type == ::testing::TestPartResult::kSuccess) continue;
    ::testing::internal::AssertHelper(type, file ? file->c_str() : nullptr, line,
                                      message ? message->c_str() : "") = ::testing::Message();
  }
  if (!reader.ok) ADD_FAILURE() << "the child process's results were cut short";
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void RunChild(const std::function<void()>& part, int resultsFd) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    try {
      part();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the child process threw: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "the child process threw something that is not a std::exception";
    }
  }
  const bool sent = WriteAll(resultsFd, Serialize(results));
  std::cout.flush();
  std::fflush(nullptr);
  ::_exit(sent ? 0 : 3);
}

// Reads what the child sends until it closes the pipe or the time is up.
bool ReadUntilClosed(int fd, std::string& out) {
  const auto deadline = std::chrono::steady_clock::now() + kChildTimeout;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

void HandOver(const fs::path& path) {
  auto give = [](const fs::path& p) {
    if (::lchown(p.c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0) {
      ADD_FAILURE() << "cannot give " << p << " to user " << kUnprivilegedUser << ": "
                    << std::strerror(errno);
    }
  };
  give(path);
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(path, error))) return;
  for (auto it = fs::recursive_directory_iterator(path, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    give(it->path());
  }
}

}  // namespace

namespace {

// Forks, runs `part` in the child and waits for it; replays what it reported. Answers the
// child's wait status, or nullopt when it could not be run or was stopped (reported).
std::optional<int> RunChildAndWait(const std::function<void()>& part) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed: " << std::strerror(errno);
    return std::nullopt;
  }
  // Whatever this process has buffered is written once, not again by the child.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(part, fds[1]);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return std::nullopt;
  }
  std::string results;
  const bool closed = ReadUntilClosed(fds[0], results);
  ::close(fds[0]);
  if (!closed) {
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    ADD_FAILURE() << "the child process was still running after " << kChildTimeout.count()
                  << " s; stopped";
    return std::nullopt;
  }
  const int status = WaitFor(pid);
  Replay(results);
  return status;
}

}  // namespace

void RunInChildProcess(const std::function<void()>& part) {
  const std::optional<int> status = RunChildAndWait(part);
  if (!status) return;
  if (WIFSIGNALED(*status)) {
    ADD_FAILURE() << "the child process was ended by signal " << WTERMSIG(*status) << " ("
                  << ::strsignal(WTERMSIG(*status)) << ")";
  } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    ADD_FAILURE() << "the child process exited with status "
                  << (WIFEXITED(*status) ? WEXITSTATUS(*status) : *status);
  }
}

int RunInChildProcessUntilItExits(const std::function<void()>& part) {
  const std::optional<int> status = RunChildAndWait(part);
  if (!status) return -1;
  if (WIFSIGNALED(*status)) {
    ADD_FAILURE() << "the child process was ended by signal " << WTERMSIG(*status) << " ("
                  << ::strsignal(WTERMSIG(*status)) << ")";
    return -1;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

void RunAsUnprivilegedUser(const std::vector<fs::path>& handedOver,
                           const std::function<void()>& part) {
  if (::geteuid() != 0) {
    part();
    return;
  }
  for (const fs::path& path : handedOver) HandOver(path);
  RunInChildProcess([&] {
    // The supplementary groups first (root's own among them), then the group, then the user:
    // once the user is changed, the rest can no longer be.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGroup) != 0 ||
        ::setuid(kUnprivilegedUser) != 0) {
      GTEST_SKIP() << "root cannot become user " << kUnprivilegedUser
                   << " here (no right to change its user): " << std::strerror(errno);
    }
    ASSERT_NE(::geteuid(), 0u);
    part();
  });
}

}  // namespace kolvex_test
