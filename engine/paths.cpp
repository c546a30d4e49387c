/*
 * Resolves where the program keeps its data and where it reads its resources. The data folder is
 * worked out on each request from an explicit override, or else as a named folder under the XDG
 * data home, the home folder or, last, the working directory, and it is created when first asked
 * for. The setters and the readers of that choice share one state behind a mutex, and a successful
 * setter makes the next request check the folder again. Resource lookups use none of that state:
 * their root is an environment variable or a build-time default.
 */
#include "engine/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "engine/log.h"

#ifndef KOLVEX_RESOURCE_DIR
#define KOLVEX_RESOURCE_DIR "resources"
#endif

namespace engine {
namespace fs = std::filesystem;

namespace {

struct PathsState {
  std::mutex mutex;
  std::optional<fs::path> dataOverride;
  std::string dataFolderName;
  // The folder last made sure of, so the file system is touched once per folder, not per call.
  std::optional<fs::path> ensured;
};

// Built on the first call, so it is ready even for static initializers in other files.
PathsState& State() {
  static PathsState state;
  return state;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

fs::path HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // A service started without HOME still has a home in the password database.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

// The data folder's name until the game gives one: the running program's file name.
std::string ProgramName() {
  const char* name = program_invocation_short_name;
  return name && *name ? std::string(name) : std::string("engine");
}

fs::path DefaultDataFolder(const std::string& name) {
  // Relative values are invalid for the XDG variables and are ignored, as other desktop
  // programs do; otherwise the folder would move with the working directory.
  fs::path xdg = Env("XDG_DATA_HOME");
  if (xdg.is_absolute()) return xdg / name;
  fs::path home = HomeFolder();
  if (home.is_absolute()) return home / ".local" / "share" / name;
  std::error_code ec;
  fs::path here = fs::current_path(ec) / (name + "-data");
  Log::Error("No home folder is known; keeping data in {}", here.string());
  return here;
}

void EnsureFolder(const fs::path& folder) {
  std::error_code ec;
  // Missing parents get default permissions; only the last folder is made with mode 0700, and one
  // that already exists keeps its own mode.
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    Log::Error("Could not create the data folder {}: {}", folder.string(), std::strerror(errno));
    return;
  }
  if (!fs::is_directory(folder, ec)) {
    Log::Error("The data folder {} is not a folder", folder.string());
  }
}

}  // namespace

fs::path Paths::DataFolder() {
  PathsState& s = State();
  std::lock_guard lock(s.mutex);
  fs::path folder = s.dataOverride ? *s.dataOverride
                                   : DefaultDataFolder(s.dataFolderName.empty() ? ProgramName()
                                                                                : s.dataFolderName);
  if (!s.ensured || *s.ensured != folder) {
    EnsureFolder(folder);
    // Recorded even when EnsureFolder failed, so repeated calls for the same folder neither retry
    // nor log again until a setter clears it.
    s.ensured = folder;
  }
  return folder;
}

void Paths::SetDataFolder(const fs::path& path) {
  PathsState& s = State();
  std::lock_guard lock(s.mutex);
  if (path.empty()) {
    s.dataOverride.reset();
  } else {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // Made absolute so that a later change of working directory doesn't move the folder; /a/b/../c
    // is stored as /a/c.
    s.dataOverride = ec ? path : absolute.lexically_normal();
  }
  s.ensured.reset();
}

bool Paths::SetDataFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    Log::Error("'{}' can't name the data folder: it must be one folder name", name);
    return false;
  }
  PathsState& s = State();
  std::lock_guard lock(s.mutex);
  s.dataFolderName = name;
  s.ensured.reset();
  return true;
}

std::string Paths::DataFolderName() {
  PathsState& s = State();
  std::lock_guard lock(s.mutex);
  return s.dataFolderName.empty() ? ProgramName() : s.dataFolderName;
}

fs::path Paths::ResourceFolder() {
  std::string env = Env("KOLVEX_RESOURCES");
  if (!env.empty()) return env;
  return KOLVEX_RESOURCE_DIR;
}

fs::path Paths::ResourcePath(const fs::path& relative) {
  // Normalizing first brings any climb out of the folder to the front: a/../b becomes b and
  // passes, while a/../../b becomes ../b and is refused with an empty path.
  fs::path normal = relative.lexically_normal();
  if (normal.is_absolute() || normal.has_root_name() ||
      (!normal.empty() && *normal.begin() == "..")) {
    Log::Error("Resource path {} is outside the resource folder", relative.string());
    return {};
  }
  return ResourceFolder() / normal;
}

}  // namespace engine
