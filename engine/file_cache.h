#pragma once
// What a program made of a file (a parsed document, an image's size), kept while the file stays
// as it was, so a scene built again does not read and parse its layout, tuning and sprite lists
// again. A file is known by its device, inode, size and modification time. A file changed in the
// last two seconds is never kept: two writes inside one tick of the file system's clock can leave
// the same size and time, so a fresh file is read every time until it has settled. A file looked
// at less than a second ago is not looked at again: a scene's build asks for the same sprite
// list and image many times, and a change is seen within a second.

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace engine {

struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The file's stamp; nullopt when it is not a regular file that can be looked at.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// Whether a file with this stamp may be kept (it last changed long enough ago).
bool SettledStamp(const FileStamp& stamp);

// The monotonic clock, in nanoseconds; how long a look at a file holds.
int64_t SteadyNowNs();
inline constexpr int64_t kRecheckNs = 1'000'000'000;

template <class T>
class FileCache {
 public:
  // The value for `file`: the kept one while the file is unchanged, else `read(file)` (which may
  // throw: nothing is kept then). A file that cannot be looked at or has not settled is read
  // every time.
  template <class Read>
  std::shared_ptr<const T> Get(const std::filesystem::path& file, Read&& read) {
    if (std::shared_ptr<const T> recent = Recent(file)) return recent;
    return Get(file, StampOf(file), std::forward<Read>(read));
  }
  // The kept value when the file was looked at less than a second ago; else null (and no look).
  std::shared_ptr<const T> Recent(const std::filesystem::path& file) {
    const int64_t now = SteadyNowNs();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(file.native());
    if (it == entries_.end() || now - it->second.checkedNs >= kRecheckNs) return nullptr;
    return it->second.value;
  }
  // The same with the file's stamp already looked at.
  template <class Read>
  std::shared_ptr<const T> Get(const std::filesystem::path& file, const std::optional<FileStamp>& stamp, Read&& read) {
    const std::string key = file.string();
    if (stamp) {
      std::lock_guard lock(mutex_);
      if (auto it = entries_.find(key); it != entries_.end() && it->second.stamp == *stamp) {
        it->second.checkedNs = SteadyNowNs();
        return it->second.value;
      }
    }
    auto value = std::make_shared<const T>(read(file));
    if (stamp && SettledStamp(*stamp)) {
      std::lock_guard lock(mutex_);
      entries_[key] = Entry{*stamp, SteadyNowNs(), value};
    }
    return value;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  struct Entry {
    FileStamp stamp;
    int64_t checkedNs = 0;
    std::shared_ptr<const T> value;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine
