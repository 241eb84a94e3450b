// The rig's first-person hands: chunky cartoon hands seen from above and behind, wrist at
// the origin, fingers towards +z curled under the palm, and the separate pointing finger the
// right hand touches with.
#include "content/mesh_gen.h"

namespace content::gen {

using eng::Vec3;

namespace {

// A finger as a chain of rods through `joints`, mirrored in x for the left hand.
void AddFinger(MeshBuilder& b, std::initializer_list<Vec3> joints, float radius, float side) {
  const Vec3* previous = nullptr;
  for (const Vec3& j : joints) {
    if (previous) {
      AddCapsule(b, *previous * Vec3(side, 1, 1), j * Vec3(side, 1, 1), radius, 8, 4);
    }
    previous = &j;
  }
}

}  // namespace

std::unique_ptr<eng::Mesh> Hand(bool right) {
  // Built as a right hand (thumb towards -x, the body's middle); the left one mirrors the
  // fingers' joints, and the triangles still wind outward because they follow the normals.
  const float side = right ? 1.f : -1.f;
  MeshBuilder b;
  AddCapsule(b, Vec3(0, -0.015f, -0.14f), Vec3(0, 0, -0.01f), 0.036f, 10, 4);
  AddSphere(b, Vec3(0, 0, 0.055f), Vec3(0.058f, 0.032f, 0.068f), 12, 8);
  struct FingerAt {
    float x, radius, reach;
  };
  const FingerAt fingers[] = {{-0.036f, 0.0145f, 1.f},
                              {-0.012f, 0.015f, 1.05f},
                              {0.012f, 0.0145f, 1.f},
                              {0.035f, 0.0125f, 0.85f}};
  for (const FingerAt& f : fingers) {
    AddFinger(b,
              {Vec3(f.x, 0.004f, 0.1f), Vec3(f.x * 1.05f, -0.012f, 0.1f + 0.045f * f.reach),
               Vec3(f.x * 1.05f, -0.045f, 0.1f + 0.035f * f.reach)},
              f.radius, side);
  }
  AddFinger(b,
            {Vec3(-0.045f, -0.012f, 0.025f), Vec3(-0.066f, -0.006f, 0.075f),
             Vec3(-0.05f, -0.012f, 0.108f)},
            0.018f, side);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Finger() {
  // The tip is the object's origin (the touch puts it on the touched point); the finger
  // reaches back towards the hand, slightly bent.
  MeshBuilder b;
  AddCapsule(b, Vec3(0, -0.03f, -0.13f), Vec3(0, -0.01f, -0.065f), 0.017f, 10, 4);
  AddCapsule(b, Vec3(0, -0.01f, -0.065f), Vec3(0, 0, -0.016f), 0.016f, 10, 4);
  return b.Build();
}

}  // namespace content::gen
