#pragma once
// The player's persistent settings: a typed key-value store (integers, floats, texts) kept as
// one JSON file (docs/settings-format.md).
//
// Writes are buffered in memory: a value written is read back at once, and the file is
// replaced (atomically) by Flush, which the engine calls at the end of every frame, and by the
// destructor. Main thread only, as the game uses it.
//
// A bad file never stops the game and is never lost: an unreadable or corrupt file is moved
// aside and the store starts empty; a file with some unusable entries keeps every usable one,
// and a copy of the original is kept aside before the file is first rewritten.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace engine {

class SettingsStore {
 public:
  SettingsStore() = default;
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Loads the file (a missing file is an empty store) and keeps it as the place to write to.
  // What was held before is flushed to its own file first, then replaced. Returns false when
  // the file was not fully usable (logged; see above for what is kept).
  bool Open(const std::filesystem::path& path);
  const std::filesystem::path& path() const { return path_; }

  // Reading a key that is missing, or that holds a value of another type, yields `def`.
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view def = "") const;

  // Writing replaces the value and its type.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file when something changed since the last write. After a failed write (logged)
  // it waits for the next change before trying again, so a full disk does not log every frame;
  // the values stay in memory meanwhile, and the destructor tries once more. Returns false when
  // changes are still unwritten.
  bool Flush();
  bool dirty() const { return revision_ != writtenRevision_; }
  size_t size() const { return values_.size(); }

 private:
  using Value = std::variant<int, float, std::string>;

  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  template <class T>
  void Set(std::string_view key, T value);
  bool Write();
  std::string Serialize() const;
  bool Load();

  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
  std::filesystem::path path_;
  uint64_t revision_ = 0;
  uint64_t writtenRevision_ = 0;
  uint64_t failedRevision_ = 0;
  bool failedOnce_ = false;
  // The file on disk holds something this store could not read back: keep a copy of it
  // before replacing it.
  bool keepOriginal_ = false;
};

}  // namespace engine
