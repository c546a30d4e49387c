#pragma once
// Where the game keeps its files: the per-user data folder (settings, credentials, local
// replays, logs of analytics) and the read-only resource folder (tuning, tracks, texts).

#include <filesystem>

namespace engine {

class Paths {
 public:
  // The per-user data folder: the one given to SetDataFolder, else $XDG_DATA_HOME/kolvex (when
  // that is an absolute path), else $HOME/.local/share/kolvex. Made (mode 0700, parents as
  // needed) the first time it is asked for; a folder that already exists keeps its mode.
  static std::filesystem::path DataFolder();
  // Points the data folder elsewhere (--data-dir, tests). A relative path is taken from the
  // current directory now; an empty path goes back to the default.
  static void SetDataFolder(const std::filesystem::path& path);

  // The resource folder: $KOLVEX_RESOURCES when set, else the folder the build was made from.
  static std::filesystem::path ResourceFolder();
  // A file under the resource folder. A path that is absolute or climbs out of the folder is
  // refused (logged; the result is empty, which no file open accepts).
  static std::filesystem::path ResourcePath(const std::filesystem::path& relative);
};

}  // namespace engine
