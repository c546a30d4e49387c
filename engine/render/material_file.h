#pragma once
// A material kept as a data file under the resource folder:
//
//   {"shader": "Kolvex/CarOpaque", "renderQueue": 2000,
//    "floats": {"_Smoothness": 0.85}, "colors": {"_BaseColor": "#B3201CFF"}}
//
// `shader` is required; the rest is optional (an unset render queue is the shader's).

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/material.h"

namespace engine {

// Reads the file (a path relative to the resource folder) into a new material named `name`.
// Throws TuningError naming the file and the field of what is missing, malformed or unreadable.
std::shared_ptr<Material> ReadMaterialFile(const std::filesystem::path& relative, std::string name);

}  // namespace engine
