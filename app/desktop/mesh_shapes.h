#pragma once
// Vertex data (position and normal, six floats a vertex, three vertices a triangle) of the unit
// shapes the window draws and of the track's triangle meshes, with flat face normals.

#include <vector>

namespace engine {
struct TriangleMesh;
}

namespace kolvex::app {

// A cube from -0.5 to 0.5 with outward normals.
std::vector<float> UnitBoxVertices();
// A cylinder along x from -0.5 to 0.5, diameter 1, with `segments` sides (at least 3) and caps.
std::vector<float> UnitCylinderVertices(int segments = 16);
// A square from -0.5 to 0.5 in the x-y plane, normal -z (facing a camera that looks along +z).
std::vector<float> UnitQuadVertices();
// Every triangle of the mesh with its face normal (degenerate triangles are left out).
std::vector<float> TriangleMeshVertices(const engine::TriangleMesh& mesh);

}  // namespace kolvex::app
