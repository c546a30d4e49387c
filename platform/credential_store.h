#pragma once
// Storage for secrets the game must keep between runs (the backend credential, the device's
// identifier), apart from the ordinary settings. Values never appear in a log line or an error
// text, whatever goes wrong.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The value kept under the key; nullopt when there is none or it cannot be read (logged).
  virtual std::optional<std::string> Read(std::string_view key) = 0;
  // Keeps the value under the key, replacing any earlier one. False (logged) when it could not.
  virtual bool Write(std::string_view key, std::string_view value) = 0;
  // Removes the key. True when the key is gone afterwards (also when it was never there).
  virtual bool Delete(std::string_view key) = 0;
  // Which storage this is ("file", "memory", ...), kept so a later run reads where a value was
  // written.
  virtual std::string kind() const = 0;
};

// Every key in one JSON file (docs/settings-format.md) of mode 0600, replaced atomically on each
// change. The file is trusted only when it is a regular file owned by the current user that
// neither group nor others may read or write; otherwise it is refused, and left as it is, until a
// person fixes it. A file that cannot be parsed is moved aside and the store starts empty.
class FileCredentialStore final : public CredentialStore {
 public:
  explicit FileCredentialStore(std::filesystem::path path);

  std::optional<std::string> Read(std::string_view key) override;
  bool Write(std::string_view key, std::string_view value) override;
  bool Delete(std::string_view key) override;
  std::string kind() const override { return "file"; }

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Contents;
  // What identifies one version of the file: a change of any of these is a new file to read.
  struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const struct stat& st);
  // The contents last read when the file is still that one and still passes the checks of its
  // type, owner and mode; null otherwise (then Load decides, and says why).
  std::shared_ptr<const Contents> CachedIfUnchanged();
  std::optional<Contents> Load();
  bool Save(const Contents& contents);

  std::filesystem::path path_;
  std::mutex mutex_;
  // The last file read, trusted again while its stamp is the same (the checks of its type, owner
  // and mode still run on every read).
  std::shared_ptr<const Contents> cached_;
  FileStamp cachedStamp_;
};

// Keeps values in memory only: for tests, and for a run that must not touch the disk.
class MemoryCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> Read(std::string_view key) override;
  bool Write(std::string_view key, std::string_view value) override;
  bool Delete(std::string_view key) override;
  std::string kind() const override { return "memory"; }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace platform
