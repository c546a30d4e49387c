#pragma once
// Where the game keeps its files: the per-user data folder (settings, credentials, local
// replays, logs of analytics) and the read-only resource folder (tuning, tracks, texts).

#include <filesystem>
#include <string>

namespace engine {

class Paths {
 public:
  // The per-user data folder: the one given to SetDataFolder, else $XDG_DATA_HOME/<name> (when
  // that is an absolute path), else $HOME/.local/share/<name>, where <name> is the data folder's
  // name. Made (mode 0700, parents as needed) the first time it is asked for; a folder that
  // already exists keeps its mode.
  static std::filesystem::path DataFolder();
  // Points the data folder elsewhere (--data-dir, tests). A relative path is taken from the
  // current directory now; an empty path goes back to the default.
  static void SetDataFolder(const std::filesystem::path& path);
  // The name of the default data folder, given by the game at start-up (from its project
  // settings) before the folder is first asked for; until then, the running program's name. A
  // name is one folder name: empty, ".", ".." or one with a "/" is refused (logged, false).
  static bool SetDataFolderName(const std::string& name);
  static std::string DataFolderName();

  // The resource folder: $KOLVEX_RESOURCES when set, else the folder the build was made from.
  static std::filesystem::path ResourceFolder();
  // A file under the resource folder. A path that is absolute or climbs out of the folder is
  // refused (logged; the result is empty, which no file open accepts).
  static std::filesystem::path ResourcePath(const std::filesystem::path& relative);
};

}  // namespace engine
