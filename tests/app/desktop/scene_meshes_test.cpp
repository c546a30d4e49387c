/*
 * Feeds short OBJ and MTL texts through the mesh reader and inspects the parts it builds, then
 * does the same for the meshes the program ships. Each part belongs to one material slot and holds
 * an index list into a flat float array, which the helpers below unpack corner by corner. Refused
 * files must give an error that leads a modeller to the right line. The library tests cover the
 * step above the reader, where a refused or absent mesh becomes a null pointer.
 */
#include "app/desktop/scene_meshes.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <set>

#include "engine/paths.h"
#include "support/scratch_folder.h"

namespace kolvex::app {
namespace {

// The corner'th corner of the part's triangles.
const float* Corner(const ModelMesh::Part& part, size_t corner) {
  // Steps from a triangle corner to its vertex: the index times kModelVertexFloats is the offset
  // of the vertex's first float. A corner past the index list throws through at(), but the pointer
  // arithmetic itself is unchecked. Floats 0 to 2 are the position, 3 to 5 the normal, texture
  // coordinates start at 6, and 8 is the lamp number.
  return part.vertices.data() + static_cast<size_t>(part.indices.at(corner)) * kModelVertexFloats;
}

glm::vec3 Position(const ModelMesh::Part& part, size_t corner) {
  const float* v = Corner(part, corner);
  return {v[0], v[1], v[2]};
}

// The lamp number is stored per vertex as a float, with -1 for a face that belongs to no lamp.
float Lamp(const ModelMesh::Part& part, size_t corner) { return Corner(part, corner)[8]; }

TEST(ObjMesh, FacesGoToTheirSlotsWithLampsColoursAndFanTriangulation) {
  kolvex_test::ScratchFolder dir;
  kolvex_test::WriteText(dir / "Thing.mtl", "newmtl slot0\nKd 1 0 0\nnewmtl slot3\nKd 0 0.5 1\n");
  kolvex_test::WriteText(dir / "Thing.obj",
                         "# a quad on slot 0, a triangle on slot 3 as lamp 2, one more without a group\n"
                         "mtllib Thing.mtl\n"
                         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                         "vt 0 0\nvt 1 0\nvt 1 1\n"
                         "vn 0 0 -1\n"
                         "f 1/1/1 2/2/1 3/3/1 4//1\n"
                         "g Lamp2\n"
                         "usemtl slot3\n"
                         "f -4 -3 -2\n"
                         "g Frame\n"
                         "f 1 2 4\n");
  std::string error;
  const std::optional<ModelMesh> mesh = ReadObjMesh(dir / "Thing.obj", &error);
  ASSERT_TRUE(mesh) << error;
  ASSERT_EQ(mesh->parts.size(), 2u);
  // The quad comes before any usemtl line, so its faces land in slot 0.
  const ModelMesh::Part* body = mesh->FindPart(0);
  const ModelMesh::Part* lights = mesh->FindPart(3);
  ASSERT_TRUE(body && lights);
  EXPECT_EQ(body->indices.size(), 6u) << "the quad as two triangles";
  // Two triangles use six corners, but the two on the diagonal are shared, which leaves four
  // vertices.
  EXPECT_EQ(body->vertices.size(), 4u * kModelVertexFloats) << "sharing its corners";
  EXPECT_EQ(lights->indices.size(), 6u) << "the lamp and the frame triangle";
  // Both triangles use the first two positions, yet the lamp number is part of a vertex, so
  // nothing is merged and 3 + 3 vertices remain.
  EXPECT_EQ(lights->vertices.size(), 6u * kModelVertexFloats) << "a lamp's corners are not the frame's";
  // Negative indices count back from the vertices so far.
  EXPECT_EQ(Position(*lights, 0), glm::vec3(0, 0, 0));
  // With four vertices read so far, -2 means the third one, at (1, 1, 0).
  EXPECT_EQ(Position(*lights, 2), glm::vec3(1, 1, 0));
  EXPECT_FLOAT_EQ(Lamp(*lights, 0), 2);
  EXPECT_FLOAT_EQ(Lamp(*lights, 3), -1) << "a group that is no lamp";
  EXPECT_FLOAT_EQ(Lamp(*body, 0), -1);
  // The given normal; texture coordinates where given.
  EXPECT_FLOAT_EQ(Corner(*body, 0)[5], -1);
  EXPECT_FLOAT_EQ(Corner(*body, 1)[6], 1);
  // The list is indexed by lamp number, so lamp 2 alone still makes three entries.
  ASSERT_EQ(mesh->lampCentres.size(), 3u);
  // The lamp's corners have x 0, 1 and 1, and their mean is 2/3.
  EXPECT_NEAR(mesh->lampCentres[2].x, 2.0f / 3, 1e-5f);
  EXPECT_EQ(mesh->slotColors.at(0), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(mesh->slotColors.at(3), engine::Color(0, 0.5f, 1, 1));
  EXPECT_EQ(mesh->boundsMax, glm::vec3(1, 1, 0));
}

TEST(ObjMesh, BadFilesAreRefusedNamingTheFileAndLine) {
  kolvex_test::ScratchFolder dir;
  struct Case {
    const char* text;
    const char* where;  // what the error starts with after the folder
    const char* what;
  };
  // Cases with a number after the file name fail at that line. The last two are valid line by line
  // and fail only as a whole, so no line number is expected: one has no faces, the other has a
  // single face whose three points lie on one line.
  const std::vector<Case> cases = {
      {"v 0 0 0\nv 1 zero 0\n", "bad.obj:2:", "'zero' is not a number"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "bad.obj:4:", "refers past the 3 vertices"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "bad.obj:4:", "at least three corners"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/4 2 3\n", "bad.obj:4:", "texture coordinates"},
      {"v 0 0 0\nusemtl Paint\n", "bad.obj:2:", "must name a material slot"},
      {"v 0 0 0\nusemtl slot64\n", "bad.obj:2:", "must name a material slot"},
      {"v 0 0 0\ncurv 0 1 1 2\n", "bad.obj:2:", "unknown statement 'curv'"},
      {"mtllib Missing.mtl\n", "bad.obj:1:", "'Missing.mtl' not found"},
      {"v 0 0 0\nvn 0 1\n", "bad.obj:2:", "'vn' needs 3 numbers"},
      {"v 0 0 nan\n", "bad.obj:1:", "'nan' is not a number"},
      {"v 0 0 0\nv 1 0 0\n", "bad.obj:", "has no faces"},
      {"v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", "bad.obj:", "no faces with an area"},
  };
  for (const Case& c : cases) {
    kolvex_test::WriteText(dir / "bad.obj", c.text);
    std::string error;
    EXPECT_FALSE(ReadObjMesh(dir / "bad.obj", &error)) << c.text;
    const std::string expected = (dir / "").string() + c.where;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error << " (expected to start with " << expected << ")";
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(ReadObjMesh(dir / "none.obj", &error));
  EXPECT_NE(error.find("none.obj"), std::string::npos) << error;
}

TEST(ObjMesh, TheLibraryFallsBackToStandInsForMissingOrRefusedMeshes) {
  kolvex_test::ScratchFolder dir;
  kolvex_test::WriteText(dir / "Good.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  // The face refers to vertices 2 and 3 while the file has one, so the reader refuses it and the
  // library gives null, as for an absent file.
  kolvex_test::WriteText(dir / "Broken.obj", "v 0 0 0\nf 1 2 3\n");
  ModelLibrary library(dir.path());
  ASSERT_NE(library.Find("Good"), nullptr);
  // Equal pointers show that the second call returns the mesh already held instead of a new one.
  EXPECT_EQ(library.Find("Good"), library.Find("Good")) << "read once";
  EXPECT_EQ(library.Find("Broken"), nullptr);
  EXPECT_EQ(library.Find("Absent"), nullptr);
  // The switch must also hide a mesh that was loaded before it was turned off.
  library.enabled = false;
  EXPECT_EQ(library.Find("Good"), nullptr) << "switched off: every renderer its stand-in";
}

TEST(ObjMesh, TheShippedMeshesLoadWithTheSlotsTheirRenderersHave) {
  ModelLibrary library;
  struct Expect {
    const char* name;
    std::set<int> slots;
  };
  for (const Expect& e : std::vector<Expect>{{"CarBody", {0, 1, 2}},
                                             {"CarWheel", {0, 1}},
                                             {"CarLamp", {0}},
                                             {"Quad", {0}},
                                             {"SemaforGantry", {0, 1, 2, 3}}}) {
    const ModelMesh* mesh = library.Find(e.name);
    ASSERT_NE(mesh, nullptr) << e.name;
    std::set<int> slots;
    for (const ModelMesh::Part& p : mesh->parts) slots.insert(p.slot);
    // Comparing whole sets catches a surplus slot as well as a missing one.
    EXPECT_EQ(slots, e.slots) << e.name;
  }
  // The car sits on its wheels: the body's underside above the ground, its roof at a car's
  // height, its width over the wheels (centres at x 0.8, tyres 0.24 wide).
  const ModelMesh& body = *library.Find("CarBody");
  EXPECT_GT(body.boundsMin.y, 0.1f);
  EXPECT_NEAR(body.boundsMax.y, 1.25f, 0.08f);
  // The outer face of a tyre is at 0.8 + 0.24 / 2 = 0.92, and the body must reach beyond it.
  EXPECT_GT(body.boundsMax.x, 0.92f);
  const ModelMesh& wheel = *library.Find("CarWheel");
  // The highest point equals the radius only if the wheel is modelled with its axle at y 0.
  EXPECT_NEAR(wheel.boundsMax.y, 0.33f, 0.005f) << "the wheel collider's radius";
  // Five lamps on slot 3, left to right as the cars see them (looking along +z).
  const ModelMesh& gantry = *library.Find("SemaforGantry");
  // Must stop the test on failure, since the loop below indexes five centres.
  ASSERT_EQ(gantry.lampCentres.size(), 5u);
  for (size_t k = 1; k < 5; ++k) EXPECT_GT(gantry.lampCentres[k].x, gantry.lampCentres[k - 1].x);
  const ModelMesh::Part* lamps = gantry.FindPart(3);
  ASSERT_NE(lamps, nullptr);
  for (size_t c = 0; c < lamps->indices.size(); ++c) {
    // Lamp numbers start at 0, so a negative value here would be the -1 of a face outside the lamp
    // groups.
    ASSERT_GE(Lamp(*lamps, c), 0) << "every face of the lights slot belongs to a lamp";
  }
}

}  // namespace
}  // namespace kolvex::app
