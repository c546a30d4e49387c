#pragma once
// Tuning records (the values a designer tunes) are JSON files under resources/tuning/.
// A reader names the file and the field in every error: a missing field without a default or a
// value of the wrong type fails the load with a clear message.

#include <cmath>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/color.h"

namespace engine {

class TuningError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TuningReader {
 public:
  TuningReader(const nlohmann::json& json, std::string file, std::string path = {})
      : json_(json), file_(std::move(file)), path_(std::move(path)) {
    if (!json_.is_object()) Fail("", "expected an object");
  }

  // A field that must be present.
  template <class T>
  void Required(const char* field, T& out) const {
    auto it = json_.find(field);
    if (it == json_.end() || it->is_null()) Fail(field, "missing field");
    Read(field, *it, out);
  }
  // A field that keeps `out` (its default) when absent.
  template <class T>
  void Optional(const char* field, T& out) const {
    auto it = json_.find(field);
    if (it == json_.end() || it->is_null()) return;
    Read(field, *it, out);
  }
  // As Optional, for a number that must be finite and at least 0.
  template <class T>
  void OptionalNotNegative(const char* field, T& out) const {
    Optional(field, out);
    if (!(out >= 0) || !std::isfinite(static_cast<double>(out))) Fail(field, "expected a number of 0 or more");
  }
  // As Optional, for a number from `low` to `high` (both taken).
  template <class T>
  void OptionalWithin(const char* field, T& out, T low, T high) const {
    Optional(field, out);
    if (!(out >= low && out <= high)) {
      Fail(field, "expected a number from " + nlohmann::json(low).dump() + " to " + nlohmann::json(high).dump());
    }
  }
  bool Has(const char* field) const {
    auto it = json_.find(field);
    return it != json_.end() && !it->is_null();
  }
  // A nested object read with its own reader.
  TuningReader Child(const char* field) const {
    auto it = json_.find(field);
    if (it == json_.end()) Fail(field, "missing field");
    return TuningReader(*it, file_, Qualified(field));
  }
  const nlohmann::json& json() const { return json_; }
  const std::string& file() const { return file_; }
  std::string Qualified(const std::string& field) const {
    return path_.empty() ? field : path_ + "." + field;
  }
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw TuningError(file_ + ": " + (field.empty() && path_.empty() ? std::string() :
                      "field '" + Qualified(field) + "': ") + what);
  }

 private:
  template <class T>
  void Read(const char* field, const nlohmann::json& value, T& out) const {
    try {
      if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) Fail(field, std::string("expected a boolean, got ") + value.type_name());
      } else if constexpr (std::is_arithmetic_v<T>) {
        if (!value.is_number()) Fail(field, std::string("expected a number, got ") + value.type_name());
        if constexpr (std::is_integral_v<T>) {
          if (!value.is_number_integer()) Fail(field, "expected an integer");
        }
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) Fail(field, std::string("expected a string, got ") + value.type_name());
      }
      out = value.get<T>();
    } catch (const TuningError&) {
      throw;
    } catch (const std::exception& e) {
      Fail(field, e.what());
    }
  }

  const nlohmann::json& json_;
  std::string file_;
  std::string path_;
};

// A colour field: "#RRGGBBAA" (or any text Color::FromHtml reads) or [r, g, b] / [r, g, b, a]
// from 0 to 1. ReadColor requires the field; OptionalColor keeps `out` when it is absent.
Color ReadColor(const TuningReader& r, const char* field);
void OptionalColor(const TuningReader& r, const char* field, Color& out);

// Parses resources/tuning/<name>.json (or a full path); a file that is missing or not JSON is a
// TuningError naming it. An unchanged file is parsed once (engine/file_cache.h): the document is
// shared, LoadTuningJson hands out a copy.
std::shared_ptr<const nlohmann::json> LoadTuningDocument(const std::filesystem::path& fileOrName);
nlohmann::json LoadTuningJson(const std::filesystem::path& fileOrName);

// The tuning folder: resources/tuning, under the resource folder.
std::filesystem::path TuningFolder();

}  // namespace engine
