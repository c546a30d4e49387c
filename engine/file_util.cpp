/*
 * Reads whole files, replaces them through a synced temporary and a rename, and puts files aside
 * under stamped names, all with POSIX calls. Errors travel as errno values, which are copied
 * before any cleanup call can overwrite them. For a file put aside, Aside makes up names,
 * PlaceAside tries to claim one, and EEXIST is the one error that leads to another try. A replaced
 * file or a new name is followed by a sync of its folder.
 */
#include "engine/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Kept names get numbered up to this; past it something is badly wrong and we stop trying.
constexpr int kMaxAsideNumber = 999;

std::error_code LastError() { return {errno, std::generic_category()}; }

// One write may take fewer bytes than asked, so the written part is dropped and the rest tried
// again: 10 bytes with 4 taken leave 6. On false, errno still holds the reason for the caller.
// Empty input succeeds without a write.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A bare name such as "a.json" has an empty parent, which open would refuse, so "." stands in for
// it.
fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Makes the folder's entries (a rename, a new link) durable. File systems that cannot sync a
// folder say so with EINVAL; there is nothing more to do on them.
bool SyncFolder(const fs::path& folder, int* error) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  if (!ok) *error = errno;
  ::close(fd);
  return ok;
}

// The stamp counts whole seconds, so two files put aside within one second get the same stamp and
// only the number tells them apart.
std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
  return buffer;
}

// For "a.json", suffix "bad" and stamp S, number 0 gives "a.json.bad-S" and number 2 gives
// "a.json.bad-S-2". The original extension stays inside the name.
fs::path AsideName(const fs::path& path, std::string_view suffix, const std::string& stamp,
                   int number) {
  std::string name = path.filename().string();
  name += '.';
  name += suffix;
  name += '-';
  name += stamp;
  if (number > 0) {
    name += '-';
    name += std::to_string(number);
  }
  return path.parent_path() / name;
}

// Copies the file's bytes to a new file that must not exist yet. EEXIST tells the caller to try
// the next name.
bool CopyToNew(const fs::path& from, const fs::path& to, int* error) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    *error = errno;
    ::close(in);
    return false;
  }
  // O_EXCL makes the check for an existing name and the creation one step. The copy takes the
  // permission bits of the source, less what the umask removes.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    *error = errno;
    ::close(in);
    return false;
  }
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !WriteAll(out, std::string_view(buffer, static_cast<size_t>(n))))) {
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  if (ok && ::fsync(out) != 0) ok = false;
  // Taken before the closes below, which may change errno.
  if (!ok) *error = errno;
  ::close(in);
  // A late write error can show up at close, so it counts as a failure too, but it does not
  // replace an earlier error.
  if (::close(out) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  // A partial copy must not stay under a name that looks like a kept file.
  if (!ok) ::unlink(to.c_str());
  return ok;
}

enum class AsideMode { Move, Copy };

// One attempt at putting the file under `to` without replacing anything there.
bool PlaceAside(const fs::path& from, const fs::path& to, AsideMode mode, int* error) {
  if (mode == AsideMode::Move) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    // These two mean that the flag or the call is not supported, so the older ways below are
    // tried. Any other error, EEXIST included, is final for this name.
    if (errno != EINVAL && errno != ENOSYS) {
      *error = errno;
      return false;
    }
    // No RENAME_NOREPLACE on this file system: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) == 0) {
      // Between link and unlink the content has both names, so a crash here cannot lose it. If the
      // old name cannot be removed, the new one is taken back and the file stays where it was.
      if (::unlink(from.c_str()) == 0) return true;
      *error = errno;
      ::unlink(to.c_str());
      return false;
    }
    if (errno == EEXIST) {
      *error = errno;
      return false;
    }
    std::error_code ec;
    // A plain rename would replace an existing target, so the name is looked up first.
    // symlink_status does not follow links, so a dangling link counts as taken, and so does a name
    // whose status cannot be read.
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
      *error = EEXIST;
      return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    *error = errno;
    return false;
  }
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  // These errors end the attempt, and EEXIST sends Aside to the next number. Other link errors,
  // such as EPERM where hard links are not supported, lead to a copy of the bytes.
  if (errno == EEXIST || errno == ENOENT || errno == EACCES) {
    *error = errno;
    return false;
  }
  return CopyToNew(from, to, error);
}

std::optional<fs::path> Aside(const fs::path& path, std::string_view suffix, AsideMode mode) {
  // Taken once, so the candidates of one call differ only in their number, even if the second
  // changes during the loop.
  const std::string stamp = UtcStamp();
  int error = 0;
  for (int number = 0; number <= kMaxAsideNumber; ++number) {
    fs::path target = AsideName(path, suffix, stamp, number);
    if (PlaceAside(path, target, mode, &error)) {
      int syncError = 0;
      // The file already has its new name here, so a failed sync only warns and the path is still
      // returned. The target lies in the same folder as the source, so one sync covers both names.
      if (!SyncFolder(FolderOf(path), &syncError)) {
        Log::Warning("Could not sync the folder of {}: {}", target.string(),
                     std::strerror(syncError));
      }
      return target;
    }
    if (error != EEXIST) break;
  }
  Log::Error("Could not {} {} aside: {}", mode == AsideMode::Move ? "move" : "keep a copy of",
             path.string(), std::strerror(error));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadFile(const fs::path& path, std::error_code* error) {
  auto fail = [&](std::error_code ec) -> std::optional<std::string> {
    if (error) *error = ec;
    return std::nullopt;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(LastError());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    auto ec = LastError();
    ::close(fd);
    return fail(ec);
  }
  // Opening a directory for reading succeeds, so it is turned away here with a clear error before
  // any read.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(std::make_error_code(std::errc::is_a_directory));
  }
  std::string bytes;
  // The size only saves reallocations. The loop reads until read returns 0, so a file that grows
  // meanwhile, or reports size 0 but has content, is still read to its end.
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto ec = LastError();
      ::close(fd);
      return fail(ec);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (error) error->clear();
  return bytes;
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, mode_t mode) {
  if (!path.has_filename()) {
    Log::Error("Could not write {}: not a file name", path.string());
    return false;
  }
  const fs::path folder = FolderOf(path);
  // Hidden and in the same folder: a rename across file systems would not be atomic.
  std::string tempName = ".";
  tempName += path.filename().string();
  tempName += ".tmp-XXXXXX";
  std::string temp = (folder / tempName).string();
  // mkostemp replaces the six X characters in place, so the string must be writable, and
  // afterwards temp holds the real name that the rename and the cleanup use.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    Log::Error("Could not write {}: {}", path.string(), std::strerror(errno));
    return false;
  }
  // Saves errno first, since close and unlink can change it. It must run before the rename
  // succeeds, while the temporary name still exists.
  auto fail = [&](const char* step) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    Log::Error("Could not write {} ({}): {}", path.string(), step, std::strerror(err));
    return false;
  };
  if (!WriteAll(fd, bytes)) return fail("write");
  if (::fchmod(fd, mode) != 0) return fail("chmod");
  // The content and mode must reach the disk before the rename, or a power cut could leave the
  // target's name on an incomplete file.
  if (::fsync(fd) != 0) return fail("sync");
  int closed = ::close(fd);
  // Cleared even when close failed, so that fail does not close the same number twice.
  fd = -1;
  if (closed != 0) return fail("close");
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename");
  int syncError = 0;
  if (!SyncFolder(folder, &syncError)) {
    // The new content is in place but may not survive a power cut; the caller should try again.
    Log::Error("Could not write {} (sync folder): {}", path.string(), std::strerror(syncError));
    return false;
  }
  return true;
}

std::optional<fs::path> MoveAside(const fs::path& path, std::string_view suffix) {
  return Aside(path, suffix, AsideMode::Move);
}

std::optional<fs::path> CopyAside(const fs::path& path, std::string_view suffix) {
  return Aside(path, suffix, AsideMode::Copy);
}

}  // namespace engine
