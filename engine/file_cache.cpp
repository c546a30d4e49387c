/*
 * Turns a stat result and the system clocks into 64-bit nanosecond counts that the cache compares.
 * Ages of files use the wall clock, as file times do; SteadyNowNs uses the monotonic clock, which
 * setting the date does not move.
 */
#include "engine/file_cache.h"

#include <sys/stat.h>

#include <ctime>

namespace engine {

namespace {
constexpr int64_t kSettleNs = 2'000'000'000;
}

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileStamp stamp;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return stamp;
}

bool SettledStamp(const FileStamp& stamp) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  // A modification time ahead of the clock gives a negative age, so that file counts as not
  // settled.
  return nowNs - stamp.modifiedNs >= kSettleNs;
}

int64_t SteadyNowNs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace engine
