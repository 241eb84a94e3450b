// Level scenery. Sizes are unit-ish so that a designer scales them in the scene; where a
// prop stands on the ground its bottom is at y = 0.
#include <cmath>

#include "content/mesh_gen.h"

namespace content::gen {

using eng::Vec2;
using eng::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;

// A repeatable lumpiness for rocks and bushes: no random state, same mesh every run.
float Hash(float x, float y, float z) {
  const float s = std::sin(x * 12.9898f + y * 78.233f + z * 37.719f) * 43758.5453f;
  return s - std::floor(s);
}

// Trees stand beside the road, mostly far off: the lumps overlap, so coarse spheres still
// make a soft round crown.
void AddCrown(MeshBuilder& b, Detail detail) {
  // Even stack counts keep an equator ring, so the crown keeps its size.
  struct Lumps {
    int big, bigStacks, small, smallStacks;
  };
  const Lumps l = detail == Detail::Near      ? Lumps{12, 8, 9, 6}
                  : detail == Detail::Distant ? Lumps{8, 6, 6, 4}
                                              : Lumps{6, 4, 4, 4};
  AddSphere(b, Vec3(0, 1.55f, 0), Vec3(0.62f), l.big, l.bigStacks);
  AddSphere(b, Vec3(0.38f, 1.3f, 0.1f), Vec3(0.4f), l.small, l.smallStacks);
  AddSphere(b, Vec3(-0.32f, 1.35f, -0.15f), Vec3(0.42f), l.small, l.smallStacks);
  AddSphere(b, Vec3(0.05f, 1.95f, -0.1f), Vec3(0.38f), l.small, l.smallStacks);
}

// No caps: the foot stands on the ground and the top is inside the crown.
void AddTrunk(MeshBuilder& b, Detail detail) {
  AddCylinder(b, Vec3(0.f), 0.14f, 0.09f, 1.35f, detail == Detail::Near ? 10 : 6, false);
}

}  // namespace

// Scenes stretch the ground, roads and platforms to well over 100 units; cut that way the
// pieces stay a few units long (mesh_gen.h, AddRoundedBox). No finer: every cut is
// triangles that a software rasteriser sets up each frame (a platform cut 8 x 64 was a
// fifth of the busiest battle's triangles).
constexpr int kGroundCellsAcross = 36;
constexpr int kGroundCellsAlong = 80;
constexpr int kRoadCellsAlong = 48;
constexpr int kPlatformCellsAlong = 32;
constexpr int kPlatformCellsAcross = 3;

std::unique_ptr<eng::Mesh> Ground() {
  MeshBuilder b;
  AddQuad(b, Vec3(0.f), Vec3(0.5f, 0, 0), Vec3(0, 0, 0.5f), Vec3(0, 1, 0), kGroundCellsAcross,
          kGroundCellsAlong);
  return b.Build();
}

std::unique_ptr<eng::Mesh> RoadSegment() {
  // The surface sits a little above y = 0 so that it never fights with the ground.
  MeshBuilder b;
  // Only what shows: the slab's sides are inside the kerbs and its bottom and theirs are
  // under the ground. The ends stay for where a road stops at a jump.
  constexpr unsigned kSlabFaces = kBoxTop | kBoxBack | kBoxFront;
  constexpr unsigned kKerbFaces = kBoxFaces & ~kBoxBottom;
  AddRoundedBox(b, Vec3(0, -0.015f, 0), Vec3(0.84f, 0.05f, 1.f), 0.f, 1, {1, 1, kRoadCellsAlong},
                kSlabFaces);
  AddRoundedBox(b, Vec3(-0.46f, 0.01f, 0), Vec3(0.08f, 0.1f, 1.f), 0.02f, 1,
                {1, 1, kRoadCellsAlong}, kKerbFaces);
  AddRoundedBox(b, Vec3(0.46f, 0.01f, 0), Vec3(0.08f, 0.1f, 1.f), 0.02f, 1, {1, 1, kRoadCellsAlong},
                kKerbFaces);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Platform() {
  MeshBuilder b;
  AddRoundedBox(b, Vec3(0.f), Vec3(1.f), 0.08f, 2, {kPlatformCellsAcross, 1, kPlatformCellsAlong});
  return b.Build();
}

std::unique_ptr<eng::Mesh> Lift() {
  // Deck top at y = 0, rails along both x sides.
  MeshBuilder b;
  AddRoundedBox(b, Vec3(0, -0.08f, 0), Vec3(1.f, 0.16f, 1.f), 0.04f, 2);
  for (float x : {-0.46f, 0.46f}) {
    AddCapsule(b, Vec3(x, 0.5f, -0.46f), Vec3(x, 0.5f, 0.46f), 0.03f, 8, 4);
    for (float z : {-0.46f, 0.f, 0.46f}) {
      AddCapsule(b, Vec3(x, 0.f, z), Vec3(x, 0.5f, z), 0.025f, 8, 4);
    }
  }
  return b.Build();
}

std::unique_ptr<eng::Mesh> Tree() {
  MeshBuilder b;
  AddTrunk(b, Detail::Near);
  AddCrown(b, Detail::Near);
  return b.Build();
}

std::unique_ptr<eng::Mesh> TreeTrunk(Detail detail) {
  MeshBuilder b;
  AddTrunk(b, detail);
  return b.Build();
}

std::unique_ptr<eng::Mesh> TreeCrown(Detail detail) {
  MeshBuilder b;
  AddCrown(b, detail);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Rock(Detail detail) {
  MeshBuilder b;
  // Far off: slices in fours and stacks in twos keep the extremes where they were.
  const bool near = detail == Detail::Near;
  AddSphere(b, Vec3(0.f), Vec3(1.f), near ? 12 : 8, near ? 8 : 6);
  // Lumps by direction, so that the seam's twin vertices move together.
  for (Vec3& p : b.positions) {
    const Vec3 d = glm::normalize(p);
    const float bump =
        0.85f + 0.3f * Hash(std::round(d.x * 3.f), std::round(d.y * 3.f), std::round(d.z * 3.f));
    p = d * bump * Vec3(0.5f, 0.32f, 0.42f) + Vec3(0, 0.2f, 0);
  }
  auto mesh = b.Build();
  mesh->RecalculateNormals();
  return mesh;
}

std::unique_ptr<eng::Mesh> Bush(Detail detail) {
  MeshBuilder b;
  const bool near = detail == Detail::Near;  // as the rock's
  AddSphere(b, Vec3(0, 0.3f, 0), Vec3(0.45f, 0.36f, 0.42f), near ? 12 : 8, near ? 8 : 6);
  AddSphere(b, Vec3(0.35f, 0.22f, 0.05f), Vec3(0.3f, 0.26f, 0.3f), near ? 10 : 8, near ? 7 : 4);
  AddSphere(b, Vec3(-0.33f, 0.24f, -0.04f), Vec3(0.32f, 0.27f, 0.3f), near ? 10 : 8, near ? 7 : 4);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Cube() {
  MeshBuilder b;
  AddRoundedBox(b, Vec3(0.f), Vec3(1.f), 0.f, 1);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Sphere() {
  MeshBuilder b;
  AddSphere(b, Vec3(0.f), Vec3(0.5f), 24, 16);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Cylinder() {
  MeshBuilder b;
  AddCylinder(b, Vec3(0, -0.5f, 0), 0.5f, 0.5f, 1.f, 20);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Arch() {
  // Two posts 5 apart and a beam on top: the opening is 4.4 wide and 3.6 high.
  MeshBuilder b;
  for (float x : {-2.5f, 2.5f}) {
    AddRoundedBox(b, Vec3(x, 1.8f, 0), Vec3(0.6f, 3.6f, 0.6f), 0.12f, 2);
    AddSphere(b, Vec3(x, 4.55f, 0), Vec3(0.32f), 12, 8);
  }
  AddRoundedBox(b, Vec3(0, 3.85f, 0), Vec3(5.8f, 0.7f, 0.5f), 0.15f, 2);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Flag() {
  // A pole 2.6 high with a waving cloth to its +x side, seen from both faces.
  MeshBuilder b;
  AddCylinder(b, Vec3(0.f), 0.045f, 0.035f, 2.6f, 8);
  AddSphere(b, Vec3(0, 2.65f, 0), Vec3(0.07f), 8, 6);
  constexpr int kColumns = 12;
  for (float side : {-1.f, 1.f}) {
    const uint32_t start = b.count();
    for (int i = 0; i <= kColumns; ++i) {
      const float t = static_cast<float>(i) / kColumns;
      const float x = 0.04f + t;
      const float z = 0.07f * std::sin(t * 2.f * kPi) * t + side * 0.004f;
      const float slope =
          0.07f * (2.f * kPi * std::cos(t * 2.f * kPi) * t + std::sin(t * 2.f * kPi));
      const Vec3 n = side * Vec3(-slope, 0, 1);
      b.Vertex(Vec3(x, 1.95f, z), n, Vec2(t, 0));
      b.Vertex(Vec3(x, 2.55f, z), n, Vec2(t, 1));
    }
    for (uint32_t i = 0; i < kColumns; ++i) {
      const uint32_t a = start + 2 * i;
      b.Quad(a, a + 2, a + 3, a + 1);
    }
  }
  return b.Build();
}

}  // namespace content::gen
