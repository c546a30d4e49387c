#pragma once
// The window's meshes: resources/meshes/<Name>.obj, read with tinyobjloader, one vertex array
// per material slot (`usemtl slotN` puts the faces that follow on slot N; faces before any
// `usemtl` are on slot 0). A `g LampN` group marks its vertices as lamp N (the start-light
// gantry's lamps). The .mtl named by `mtllib` gives each slot a default colour (`Kd`), used
// where the slot's material carries no colour.
//
// A file is checked line by line before tinyobjloader reads it, since the parser itself takes a
// word for 0 and reports a face past the vertices only at the end: a number that isn't one, a
// face with fewer than three corners or an index past what was given so far, a `usemtl` that
// names no slot and an unknown statement refuse the file with its name and line.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"

namespace kolvex::app {

// Floats per vertex: position (3), normal (3), texture coordinate (2), lamp index (1, -1 off).
constexpr int kModelVertexFloats = 9;

struct ModelMesh {
  struct Part {
    int slot = 0;
    std::vector<float> vertices;    // kModelVertexFloats a vertex
    std::vector<uint32_t> indices;  // three a triangle
    // A sphere round the part, in the mesh's frame.
    engine::Vector3 centre{0.0f};
    float radius = 0;
  };
  std::string name;
  std::vector<Part> parts;  // by slot, ascending
  std::map<int, engine::Color> slotColors;
  // The centre of each lamp's faces, by lamp index (empty without lamps).
  std::vector<engine::Vector3> lampCentres;
  engine::Vector3 boundsMin{0.0f};
  engine::Vector3 boundsMax{0.0f};

  const Part* FindPart(int slot) const;
  size_t triangleCount() const;
};

// Reads an OBJ file; nullopt with `error` ("<file>:<line>: <what>", or "<file>: <what>") when
// it can't be read or is refused.
std::optional<ModelMesh> ReadObjMesh(const std::filesystem::path& file, std::string* error);

// The meshes by name, read once from a folder (resources/meshes by default). A name without a
// file is none (the look's stand-in boxes draw it); a refused file is logged once and none.
class ModelLibrary {
 public:
  explicit ModelLibrary(std::filesystem::path folder = {});
  const ModelMesh* Find(std::string_view name);
  // Whether model meshes are used at all (off: every renderer draws its stand-in boxes).
  bool enabled = true;

 private:
  std::filesystem::path folder_;
  std::map<std::string, std::unique_ptr<ModelMesh>, std::less<>> meshes_;
};

}  // namespace kolvex::app
