/*
 * Holds typed settings in memory and moves them to and from one JSON file. Open saves what was
 * held, resets the state and lets Load fill the map. Setters and deletes raise a revision counter
 * when something really changes, and Flush compares it with the last written revision to decide
 * whether to write. When Load meets content it cannot use and the file stays in place,
 * keepOriginal_ makes Write copy that file aside before replacing it.
 */
#include "engine/settings_store.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/file_util.h"
#include "engine/json_text.h"
#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;

// JSON has no NaN or infinities; a float setting may still hold one, so they are spelt out.
json FloatToJson(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // A double holds any finite float exactly, so the value read back has the same bits.
  return static_cast<double>(value);
}

// Whole numbers are accepted too, so {"float": 3} reads as 3.0. An empty result makes Load drop
// the entry.
std::optional<float> FloatFromJson(const json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<float>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
  }
  if (!value.is_number()) return std::nullopt;
  auto f = static_cast<float>(value.get<double>());
  if (!std::isfinite(f)) return std::nullopt;  // out of a float's range: not ours
  return f;
}

std::optional<int> IntFromJson(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // The parser stores non-negative integers as unsigned, so the two ranges are checked apart.
  // 2147483648 is refused here instead of wrapping to a negative int; 3.0 is not an integer and
  // was refused above.
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(v);
  }
  auto v = value.get<int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(v);
}

// Keys go into the file as JSON member names, which must be UTF-8. Keys are the game's own
// constants, so the check is almost always the ASCII fast path.
bool UsableKey(std::string_view key) {
  // The JSON writer throws on invalid UTF-8, so one bad key in the map would stop the whole store
  // from being written. The cast matters where char is signed: byte 0xC3 would compare as -61.
  for (char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return IsValidUtf8(key);
  }
  return true;
}

// With == a NaN would differ from itself and count as a change on every write, and -0 written over
// +0 would be lost.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

SettingsStore::~SettingsStore() {
  try {
    // Calls Write rather than Flush, which refuses a revision that has already failed. An
    // exception leaving a destructor would end the program, hence the catch.
    if (!path_.empty() && dirty()) Write();
  } catch (const std::exception& e) {
    Log::Error("Settings file {} not written: {}", path_.string(), e.what());
  }
}

bool SettingsStore::Open(const fs::path& path) {
  // Has to run before the lines below, since Write needs the old path, values and keepOriginal_.
  if (!path_.empty() && dirty()) Write();
  values_.clear();
  path_ = path;
  // Equal revisions make dirty() false: what Load puts in the map is not a change to write.
  revision_ = writtenRevision_ = failedRevision_ = 0;
  failedOnce_ = false;
  keepOriginal_ = false;
  return Load();
}

bool SettingsStore::Load() {
  const std::string name = path_.string();
  std::error_code readError;
  std::optional<std::string> text = ReadFile(path_, &readError);
  if (!text) {
    // A first run has no file yet, which counts as success.
    if (readError == std::errc::no_such_file_or_directory) return true;
    if (auto aside = MoveAside(path_, "unreadable")) {
      Log::Error("Settings file {} could not be read ({}); moved aside to {}, starting from defaults",
                 name, readError.message(), aside->string());
    } else {
      Log::Error("Settings file {} could not be read ({}); starting from defaults", name,
                 readError.message());
      // The unreadable file is still in place, so Write has to copy it before replacing it.
      keepOriginal_ = true;
    }
    return false;
  }

  json doc;
  std::string problem;
  try {
    doc = json::parse(*text);
  } catch (const json::parse_error& e) {
    // The library's own message quotes the bytes it stopped at; the position is enough.
    problem = fmt::format("not JSON: error at byte {}", e.byte);
  } catch (const json::exception&) {
    // Reached by a number such as 1e999. parse_error derives from json::exception, so its handler
    // has to stand first.
    problem = "not JSON: a number out of range";
  }
  if (problem.empty()) {
    if (!doc.is_object()) {
      problem = "the top level is not an object";
    } else if (!doc.contains("values") || !doc["values"].is_object()) {
      problem = "it has no \"values\" object";
    }
  }
  if (!problem.empty()) {
    if (auto aside = MoveAside(path_, "corrupt")) {
      Log::Error("Settings file {} is corrupt ({}); moved aside to {}, starting from defaults",
                 name, problem, aside->string());
    } else {
      Log::Error("Settings file {} is corrupt ({}); starting from defaults", name, problem);
      keepOriginal_ = true;
    }
    return false;
  }

  bool clean = true;
  auto drop = [&](std::string what) {
    Log::Warning("Settings file {}: {}", name, what);
    clean = false;
  };
  const json* version = doc.contains("version") ? &doc["version"] : nullptr;
  if (!version || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion) {
    drop(fmt::format("format version {} is not {}; reading what is known",
                     version ? QuoteForLog(version->dump()) : "(none)", kFormatVersion));
  }
  for (const auto& [member, value] : doc.items()) {
    if (member != "version" && member != "values") {
      drop(fmt::format("dropped unknown member {}", QuoteForLog(member)));
    }
  }
  for (const auto& [key, entry] : doc["values"].items()) {
    std::optional<Value> value;
    // An entry is an object whose single member names the type, as in "volume": {"float": 0.5}.
    // Two members or an unknown type name leave value empty, and the key is dropped.
    if (entry.is_object() && entry.size() == 1) {
      auto first = entry.begin();
      const std::string& type = first.key();
      const json& payload = first.value();
      if (type == "int") {
        if (auto v = IntFromJson(payload)) value = *v;
      } else if (type == "float") {
        if (auto v = FloatFromJson(payload)) value = *v;
      } else if (type == "string") {
        if (auto v = TextFromJson(payload)) value = std::move(*v);
      }
    }
    if (value) {
      values_.emplace(key, std::move(*value));
    } else {
      drop(fmt::format("dropped key {} (not an int, float or string entry)", QuoteForLog(key)));
    }
  }
  keepOriginal_ = !clean;
  return clean;
}

std::string SettingsStore::Serialize() const {
  // A json object sorts its keys, so the file's order does not depend on the unordered map.
  json values = json::object();
  for (const auto& [key, value] : values_) {
    json entry;
    if (const int* i = std::get_if<int>(&value)) {
      entry["int"] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      entry["float"] = FloatToJson(*f);
    } else {
      entry["string"] = TextToJson(std::get<std::string>(value));
    }
    values[key] = std::move(entry);
  }
  json doc = {{"version", kFormatVersion}, {"values", std::move(values)}};
  return doc.dump(2) + "\n";
}

bool SettingsStore::Write() {
  if (keepOriginal_) {
    std::error_code ec;
    // symlink_status looks at a link itself, so a link to nothing still counts as present. A
    // status error other than not-found also leads to the copy.
    if (fs::symlink_status(path_, ec).type() != fs::file_type::not_found) {
      auto copy = CopyAside(path_, "original");
      if (!copy) {
        Log::Error("Settings file {} not rewritten: its original could not be kept aside",
                   path_.string());
        return false;
      }
      Log::Warning("Settings file {}: the original is kept as {}", path_.string(),
                   copy->string());
    }
    // Cleared before the write, so a write that fails and is retried makes no second copy.
    keepOriginal_ = false;
  }
  return WriteFileAtomic(path_, Serialize(), 0600);
}

bool SettingsStore::Flush() {
  if (!dirty()) return true;
  if (path_.empty()) {
    // A store that was never opened lives in memory only.
    writtenRevision_ = revision_;
    return true;
  }
  // If revision 5 failed, calls return here until a change makes it 6.
  if (failedOnce_ && failedRevision_ == revision_) return false;
  bool ok = false;
  try {
    ok = Write();
  } catch (const std::exception& e) {
    Log::Error("Settings file {} not written: {}", path_.string(), e.what());
  }
  if (ok) {
    writtenRevision_ = revision_;
    failedOnce_ = false;
  } else {
    failedOnce_ = true;
    failedRevision_ = revision_;
  }
  return ok;
}

// T is int, float or string_view; a string_view is stored as an owned std::string. Storing an
// equal value of the same type leaves the revision alone, so Flush has nothing to write, while
// float 1 over int 1 is a change.
template <class T>
void SettingsStore::Set(std::string_view key, T value) {
  if (!UsableKey(key)) {
    Log::Error("Settings key {} is not valid UTF-8; the value is not stored", QuoteForLog(key));
    return;
  }
  using Stored = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), Value(std::in_place_type<Stored>, value));
    ++revision_;
    return;
  }
  if (const Stored* old = std::get_if<Stored>(&it->second)) {
    if constexpr (std::is_same_v<Stored, float>) {
      if (SameBits(*old, value)) return;
    } else {
      if (*old == value) return;
    }
  }
  it->second.template emplace<Stored>(value);
  ++revision_;
}

// Nothing is converted: a stored float 2.5 read as an int gives def, even though HasKey is true.
int SettingsStore::GetInt(std::string_view key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  }
  return std::string(def);
}

void SettingsStore::SetInt(std::string_view key, int value) { Set(key, value); }
void SettingsStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Set(key, value); }

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  ++revision_;
}

void SettingsStore::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  ++revision_;
}

}  // namespace engine
