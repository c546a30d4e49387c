#include "platform/credential_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/file_util.h"
#include "engine/json_text.h"
#include "engine/log.h"

namespace platform {
namespace fs = std::filesystem;
using engine::Log;
using nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;
constexpr mode_t kFileMode = 0600;

}  // namespace

struct FileCredentialStore::Contents {
  std::map<std::string, std::string, std::less<>> values;
  // Some entries could not be read: the file must be kept aside before it is replaced.
  bool partial = false;
};

FileCredentialStore::FileCredentialStore(fs::path path) : path_(std::move(path)) {}

FileCredentialStore::FileStamp FileCredentialStore::StampOf(const struct stat& st) {
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_size),
                   int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                   int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
}

std::shared_ptr<const FileCredentialStore::Contents> FileCredentialStore::CachedIfUnchanged() {
  if (!cached_) return nullptr;
  // The file itself, not a link's target: a link is not a regular file here and takes the full
  // path, which refuses it. Nothing is read from the file, so nothing can be swapped under us.
  struct stat st {};
  if (::fstatat(AT_FDCWD, path_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
  const bool trusted = S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) == 0;
  if (!trusted || StampOf(st) != cachedStamp_) return nullptr;
  return cached_;
}

std::optional<FileCredentialStore::Contents> FileCredentialStore::Load() {
  const std::string name = path_.string();
  // No following links (the file must be the one in our folder) and no blocking on a FIFO; the
  // checks then run on the descriptor itself, so the file cannot be swapped between them.
  int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Contents{};
    if (errno == ELOOP) {
      Log::Error("Credential file {} refused: it is a symbolic link", name);
    } else {
      Log::Error("Credential file {} could not be read: {}", name, std::strerror(errno));
    }
    return std::nullopt;
  }
  struct stat st {};
  std::string refusal;
  if (::fstat(fd, &st) != 0) {
    refusal = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    refusal = "it is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    refusal = fmt::format("it is owned by uid {}, not by the current user (uid {})", st.st_uid,
                          ::geteuid());
  } else if ((st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0) {
    refusal = fmt::format("its mode {:04o} lets group or others read or write it (needs 0600)",
                          st.st_mode & 07777);
  }
  if (!refusal.empty()) {
    ::close(fd);
    Log::Error("Credential file {} refused: {}", name, refusal);
    return std::nullopt;
  }
  const FileStamp stamp = StampOf(st);
  if (cached_ && stamp == cachedStamp_) {
    // The same file as last read (every request reads the credential: this spares the parse).
    ::close(fd);
    return *cached_;
  }
  cached_.reset();
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      Log::Error("Credential file {} could not be read: {}", name, std::strerror(err));
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);

  json doc;
  std::string problem;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    // Never the library's message: it quotes the bytes around the error, which are secrets.
    problem = fmt::format("not JSON: error at byte {}", e.byte);
  } catch (const json::exception&) {
    problem = "not JSON: a number out of range";
  }
  if (problem.empty() &&
      (!doc.is_object() || !doc.contains("credentials") || !doc["credentials"].is_object())) {
    problem = "it has no \"credentials\" object";
  }
  if (!problem.empty()) {
    auto aside = engine::MoveAside(path_, "corrupt");
    if (!aside) {
      // Not replaced while it cannot be kept: it may still be worth something to a person.
      Log::Error("Credential file {} is corrupt ({}) and could not be moved aside", name, problem);
      return std::nullopt;
    }
    Log::Error("Credential file {} is corrupt ({}); moved aside to {}, starting empty", name,
               problem, aside->string());
    return Contents{};
  }

  Contents contents;
  const json* version = doc.contains("version") ? &doc["version"] : nullptr;
  if (!version || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion) {
    Log::Warning("Credential file {}: unknown format version; reading what is known", name);
    contents.partial = true;
  }
  for (const auto& [member, value] : doc.items()) {
    if (member != "version" && member != "credentials") {
      Log::Warning("Credential file {}: dropped unknown member {}", name,
                   engine::QuoteForLog(member));
      contents.partial = true;
    }
  }
  for (const auto& [key, value] : doc["credentials"].items()) {
    if (auto text = engine::TextFromJson(value)) {
      contents.values.emplace(key, std::move(*text));
    } else {
      Log::Warning("Credential file {}: dropped key {} (not a text)", name,
                   engine::QuoteForLog(key));
      contents.partial = true;
    }
  }
  if (!contents.partial) {
    cached_ = std::make_shared<const Contents>(contents);
    cachedStamp_ = stamp;
  }
  return contents;
}

bool FileCredentialStore::Save(const Contents& contents) {
  if (contents.partial) {
    auto copy = engine::CopyAside(path_, "original");
    if (!copy) {
      Log::Error("Credential file {} not rewritten: its original could not be kept aside",
                 path_.string());
      return false;
    }
    Log::Warning("Credential file {}: the original is kept as {}", path_.string(),
                 copy->string());
  }
  json values = json::object();
  for (const auto& [key, value] : contents.values) values[key] = engine::TextToJson(value);
  json doc = {{"version", kFormatVersion}, {"credentials", std::move(values)}};
  cached_.reset();
  return engine::WriteFileAtomic(path_, doc.dump(2) + "\n", kFileMode);
}

std::optional<std::string> FileCredentialStore::Read(std::string_view key) {
  std::lock_guard lock(mutex_);
  // Every request reads the credential: while the file is the one last read, one stat of it
  // answers (any doubt, or any change, takes the full read with its checks and messages).
  if (auto cached = CachedIfUnchanged()) {
    auto it = cached->values.find(key);
    if (it == cached->values.end()) return std::nullopt;
    return it->second;
  }
  auto contents = Load();
  if (!contents) return std::nullopt;
  auto it = contents->values.find(key);
  if (it == contents->values.end()) return std::nullopt;
  return std::move(it->second);
}

bool FileCredentialStore::Write(std::string_view key, std::string_view value) {
  if (!engine::IsValidUtf8(key)) {
    Log::Error("Credential key {} is not valid UTF-8; not stored", engine::QuoteForLog(key));
    return false;
  }
  std::lock_guard lock(mutex_);
  // The value stored already, in the file last read (one look at it says it is still that file):
  // nothing to write. A login stores the same record again every time.
  if (auto cached = CachedIfUnchanged()) {
    auto it = cached->values.find(key);
    if (it != cached->values.end() && it->second == value) return true;
  }
  auto contents = Load();
  if (!contents) return false;
  auto it = contents->values.find(key);
  if (it != contents->values.end() && it->second == value && !contents->partial) return true;
  contents->values.insert_or_assign(std::string(key), std::string(value));
  return Save(*contents);
}

bool FileCredentialStore::Delete(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto contents = Load();
  if (!contents) return false;
  auto it = contents->values.find(key);
  if (it == contents->values.end()) return true;
  contents->values.erase(it);
  return Save(*contents);
}

std::optional<std::string> MemoryCredentialStore::Read(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryCredentialStore::Write(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::string(value));
  return true;
}

bool MemoryCredentialStore::Delete(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  return true;
}

}  // namespace platform
