/*
 * Turns an OBJ file into vertex and index arrays per slot, going over the same text twice: a
 * strict line check that notes each face's slot and lamp, then tinyobjloader, whose faces are
 * matched to those notes by their running number. The match needs both to see the same faces in
 * the same order, so polygons are cut into triangles here and not by the parser. A refusal ends
 * the reading with nullopt and a message. The library keeps each outcome by name, failures
 * included, and hands out pointers into its own cache.
 */
#include "app/desktop/scene_meshes.h"

#include <tiny_obj_loader.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/paths.h"

namespace kolvex::app {

namespace {

constexpr int kMaxSlots = 64;

// The views point into the caller's text and last no longer than it. A carriage return counts as a
// blank, so Windows line ends leave no mark on the last word.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Blanks at the end of a line leave `start` at the line's end; without this test they would
    // add an empty word.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole word must be used up, so "1.5x" fails. from_chars accepts "nan" and "inf", which
// isfinite then turns away.
bool FiniteNumber(std::string_view word) {
  float value = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// "12x" returns false with 12 already in `out`, so callers look at the value only after true.
bool Integer(std::string_view word, long& out) {
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// A face corner's index (1-based, or negative from the end of what was given so far) is
// present and in range.
bool IndexInRange(std::string_view word, long count, bool required) {
  if (word.empty()) return !required;
  long i = 0;
  if (!Integer(word, i) || i == 0) return false;
  // With 8 given so far, 8 and -8 pass while 9 and -9 do not.
  return i > 0 ? i <= count : -i <= count;
}

// The line check in front of the parser; fills the slot and lamp of each face in file order.
struct Scan {
  long vertices = 0, texcoords = 0, normals = 0;
  int slot = 0;
  int lamp = -1;
  // One entry a face in both lists, before any cutting into triangles, indexed by the face's
  // number in the file.
  std::vector<int> faceSlots;
  std::vector<int> faceLamps;
};

bool CheckLine(std::string_view line, const std::filesystem::path& folder, Scan& scan, std::string& what) {
  const std::vector<std::string_view> w = Words(line);
  if (w.empty() || w[0].front() == '#') return true;
  const std::string_view key = w[0];
  // The line is counted only when all its words hold, so a refused line never widens the range
  // that faces may refer to.
  auto numbers = [&](size_t least, size_t most, long& count) {
    if (w.size() - 1 < least || w.size() - 1 > most) {
      what = "'" + std::string(key) + "' needs " + std::to_string(least) +
             (least == most ? "" : " to " + std::to_string(most)) + " numbers";
      return false;
    }
    for (size_t i = 1; i < w.size(); ++i) {
      if (!FiniteNumber(w[i])) {
        what = "'" + std::string(w[i]) + "' is not a number";
        return false;
      }
    }
    ++count;
    return true;
  };
  if (key == "v") return numbers(3, 7, scan.vertices);
  if (key == "vt") return numbers(1, 3, scan.texcoords);
  if (key == "vn") return numbers(3, 3, scan.normals);
  if (key == "f") {
    if (w.size() < 4) {
      what = "a face needs at least three corners";
      return false;
    }
    for (size_t i = 1; i < w.size(); ++i) {
      const std::string_view corner = w[i];
      // "5/2/7" has its slashes at 1 and 3 and gives "5", "2" and "7"; "5//7" leaves the texture
      // coordinate empty, and "5" leaves the normal empty too. With a single slash the length
      // below becomes huge, and substr cuts it at the word's end.
      const size_t s1 = corner.find('/');
      const size_t s2 = s1 == std::string_view::npos ? std::string_view::npos : corner.find('/', s1 + 1);
      const std::string_view v = corner.substr(0, s1);
      const std::string_view t = s1 == std::string_view::npos ? std::string_view() : corner.substr(s1 + 1, s2 - s1 - 1);
      const std::string_view n = s2 == std::string_view::npos ? std::string_view() : corner.substr(s2 + 1);
      if (!IndexInRange(v, scan.vertices, true) || !IndexInRange(t, scan.texcoords, false) ||
          !IndexInRange(n, scan.normals, false)) {
        what = "face corner '" + std::string(corner) + "' refers past the " + std::to_string(scan.vertices) +
               " vertices, " + std::to_string(scan.texcoords) + " texture coordinates and " +
               std::to_string(scan.normals) + " normals given so far";
        return false;
      }
    }
    scan.faceSlots.push_back(scan.slot);
    scan.faceLamps.push_back(scan.lamp);
    return true;
  }
  if (key == "usemtl") {
    long slot = -1;
    if (w.size() != 2 || !w[1].starts_with("slot") || !Integer(w[1].substr(4), slot) || slot < 0 ||
        slot >= kMaxSlots) {
      what = "'usemtl' must name a material slot, slot0 to slot" + std::to_string(kMaxSlots - 1);
      return false;
    }
    scan.slot = static_cast<int>(slot);
    return true;
  }
  if (key == "g") {
    long lamp = -1;
    // Any other group name is no error but ends the lamp: `g Body` after `g Lamp2` puts the faces
    // that follow back at -1.
    scan.lamp = w.size() == 2 && w[1].starts_with("Lamp") && Integer(w[1].substr(4), lamp) && lamp >= 0 && lamp < 64
                    ? static_cast<int>(lamp)
                    : -1;
    return true;
  }
  if (key == "mtllib") {
    // tinyobjloader only warns about a missing library, and its warnings are not looked at below,
    // so the file is refused here.
    for (size_t i = 1; i < w.size(); ++i) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(folder / std::string(w[i]), ec)) {
        what = "material library '" + std::string(w[i]) + "' not found beside it";
        return false;
      }
    }
    return true;
  }
  if (key == "o" || key == "s") return true;
  what = "unknown statement '" + std::string(key) + "'";
  return false;
}

// The order is the one SceneRenderer::Upload describes to GL: normal from float 3, texture
// coordinate from 6, lamp at 8.
void Push(std::vector<float>& out, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, float lamp) {
  out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, lamp});
}

}  // namespace

const ModelMesh::Part* ModelMesh::FindPart(int slot) const {
  for (const Part& p : parts) {
    if (p.slot == slot) return &p;
  }
  return nullptr;
}

size_t ModelMesh::triangleCount() const {
  size_t n = 0;
  for (const Part& p : parts) n += p.indices.size() / 3;
  return n;
}

std::optional<ModelMesh> ReadObjMesh(const std::filesystem::path& file, std::string* error) {
  const std::string name = file.string();
  auto fail = [&](const std::string& what) -> std::optional<ModelMesh> {
    if (error) *error = what;
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(name + ": can't be opened");
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(name + ": can't be read");
  const std::string content = text.str();

  Scan scan;
  {
    std::istringstream lines(content);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      std::string what;
      if (!CheckLine(line, file.parent_path(), scan, what)) return fail(name + ":" + std::to_string(number) + ": " + what);
    }
  }
  if (scan.faceSlots.empty()) return fail(name + ": has no faces");

  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  std::istringstream stream(content);
  tinyobj::MaterialFileReader mtl(file.has_parent_path() ? file.parent_path().string() + "/" : std::string());
  // Triangulating in the parser would turn a face of four corners into two, and the faces would no
  // longer line up with the scan's lists.
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &mtl, /*triangulate=*/false)) {
    return fail(name + ": " + (err.empty() ? std::string("not an OBJ file") : err));
  }
  if (!err.empty()) return fail(name + ": " + err);

  ModelMesh mesh;
  mesh.name = file.stem().string();
  for (const tinyobj::material_t& m : materials) {
    long slot = -1;
    if (m.name.starts_with("slot") && Integer(std::string_view(m.name).substr(4), slot) && slot >= 0 && slot < kMaxSlots) {
      mesh.slotColors[static_cast<int>(slot)] = engine::Color(m.diffuse[0], m.diffuse[1], m.diffuse[2], 1);
    }
  }

  // Per slot: the corners shared by faces that give the same position, normal, texture
  // coordinate and lamp are one vertex (the GPU shades it once).
  struct Building {
    ModelMesh::Part part;
    std::map<std::array<int64_t, 4>, uint32_t> shared;
  };
  std::map<int, Building> bySlot;
  std::map<int, std::pair<glm::vec3, int>> lampSums;
  glm::vec3 lo(1e30f), hi(-1e30f);
  // Runs on across the shapes, since the parser may split the faces among several while the scan's
  // lists are one run for the whole file.
  size_t face = 0;
  auto position = [&](int i) {
    return glm::vec3(attrib.vertices[3 * i], attrib.vertices[3 * i + 1], attrib.vertices[3 * i + 2]);
  };
  for (const tinyobj::shape_t& shape : shapes) {
    size_t offset = 0;
    for (const unsigned char corners : shape.mesh.num_face_vertices) {
      if (face >= scan.faceSlots.size()) return fail(name + ": the parser found more faces than the file has");
      const int slot = scan.faceSlots[face];
      const float lamp = static_cast<float>(scan.faceLamps[face]);
      const int64_t faceId = static_cast<int64_t>(face);
      ++face;
      Building& out = bySlot[slot];
      const tinyobj::index_t* idx = &shape.mesh.indices[offset];
      offset += corners;
      const glm::vec3 a = position(idx[0].vertex_index);
      // A fan over the polygon; corners without a normal take the face's.
      for (int k = 1; k + 1 < corners; ++k) {
        // Corners 0 1 2 3 give the triangles (0,1,2) and (0,2,3), each with its own area test and
        // normal.
        const tinyobj::index_t tri[3] = {idx[0], idx[k], idx[k + 1]};
        const glm::vec3 faceNormal =
            glm::cross(position(tri[1].vertex_index) - a, position(tri[2].vertex_index) - a);
        const float area = glm::length(faceNormal);
        // Written as a negation so that NaN is skipped as well. The length is twice the triangle's
        // area and is divided by below. A skipped triangle adds nothing to the bounds or the lamp
        // centres.
        if (!(area > 1e-12f)) continue;
        for (const tinyobj::index_t& v : tri) {
          const glm::vec3 p = position(v.vertex_index);
          glm::vec3 n = faceNormal / area;
          if (v.normal_index >= 0) {
            const glm::vec3 given(attrib.normals[3 * v.normal_index], attrib.normals[3 * v.normal_index + 1],
                                  attrib.normals[3 * v.normal_index + 2]);
            if (glm::length(given) > 1e-6f) n = glm::normalize(given);
          }
          glm::vec2 uv(0.0f);
          if (v.texcoord_index >= 0) uv = {attrib.texcoords[2 * v.texcoord_index], attrib.texcoords[2 * v.texcoord_index + 1]};
          // A corner taking the face's normal is the face's own.
          const std::array<int64_t, 4> key = {v.vertex_index, v.normal_index >= 0 ? v.normal_index : -2 - faceId,
                                              v.texcoord_index, static_cast<int64_t>(lamp)};
          // The number is worked out before the vertex is pushed: with 18 floats stored, a fresh
          // corner becomes vertex 2.
          auto [at, fresh] = out.shared.try_emplace(
              key, static_cast<uint32_t>(out.part.vertices.size() / kModelVertexFloats));
          if (fresh) Push(out.part.vertices, p, n, uv, lamp);
          out.part.indices.push_back(at->second);
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
          if (lamp >= 0) {
            auto& [sum, count] = lampSums[static_cast<int>(lamp)];
            sum += p;
            ++count;
          }
        }
      }
    }
  }
  // A face dropped by the parser would have shifted the slot and lamp of those after it.
  if (face != scan.faceSlots.size()) return fail(name + ": the parser found fewer faces than the file has");
  for (auto& [slot, building] : bySlot) {
    if (building.part.indices.empty()) continue;
    ModelMesh::Part part = std::move(building.part);
    part.slot = slot;
    // The sphere goes round the part's box: a box of 2 by 2 by 1 has a diagonal of 3, so its
    // radius is 1.5.
    glm::vec3 a(1e30f), b(-1e30f);
    for (size_t i = 0; i < part.vertices.size(); i += kModelVertexFloats) {
      const glm::vec3 p(part.vertices[i], part.vertices[i + 1], part.vertices[i + 2]);
      a = glm::min(a, p);
      b = glm::max(b, p);
    }
    part.centre = (a + b) * 0.5f;
    part.radius = glm::length(b - a) * 0.5f;
    mesh.parts.push_back(std::move(part));
  }
  if (mesh.parts.empty()) return fail(name + ": has no faces with an area");
  if (!lampSums.empty()) {
    // The map is ordered, so its last key gives the size. Numbers the file leaves out stay at the
    // origin: lamps 0 and 2 make three entries, the middle one zero.
    mesh.lampCentres.assign(static_cast<size_t>(lampSums.rbegin()->first + 1), engine::Vector3(0.0f));
    for (const auto& [lamp, sum] : lampSums) mesh.lampCentres[static_cast<size_t>(lamp)] = sum.first / static_cast<float>(sum.second);
  }
  mesh.boundsMin = lo;
  mesh.boundsMax = hi;
  return mesh;
}

ModelLibrary::ModelLibrary(std::filesystem::path folder)
    : folder_(folder.empty() ? engine::Paths::ResourcePath("meshes") : std::move(folder)) {}

// Each name is tried on disk once and the outcome stored, null included, so a file added later is
// not seen. The meshes sit behind unique_ptr, so a pointer handed out stays good while further
// names are added, for as long as the library lives.
const ModelMesh* ModelLibrary::Find(std::string_view name) {
  if (!enabled || name.empty()) return nullptr;
  auto it = meshes_.find(name);
  if (it == meshes_.end()) {
    std::unique_ptr<ModelMesh> loaded;
    const std::filesystem::path file = folder_ / (std::string(name) + ".obj");
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      std::string error;
      if (std::optional<ModelMesh> mesh = ReadObjMesh(file, &error)) {
        loaded = std::make_unique<ModelMesh>(std::move(*mesh));
      } else {
        engine::Log::Error("Mesh {} is drawn as its stand-in: {}", name, error);
      }
    }
    it = meshes_.emplace(std::string(name), std::move(loaded)).first;
  }
  return it->second.get();
}

}  // namespace kolvex::app
