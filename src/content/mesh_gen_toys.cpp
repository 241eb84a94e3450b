// The pop-it toys: a thick slab in one of four outlines with rounded edges, the bubbles on
// its face, googly eyes, legs, the squashable body of the death effect and the coins.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "content/mesh_gen.h"

namespace content::gen {

using eng::Vec2;
using eng::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr Vec2 kCentre{0.f, 1.2f};
constexpr float kDepth = 0.5f;
constexpr float kBevel = 0.12f;

// Corner cutting: each pass replaces every edge by its quarter points, which rounds the
// corners of a control polygon while keeping its straight runs straight.
std::vector<Vec2> Rounded(std::vector<Vec2> points, int passes) {
  for (int p = 0; p < passes; ++p) {
    std::vector<Vec2> out;
    out.reserve(points.size() * 2);
    for (size_t i = 0; i < points.size(); ++i) {
      const Vec2 a = points[i], b = points[(i + 1) % points.size()];
      out.push_back(a * 0.75f + b * 0.25f);
      out.push_back(a * 0.25f + b * 0.75f);
    }
    points = std::move(out);
  }
  return points;
}

// An ellipsoid turned about z, so that seen from the front its outline is the round equator
// and its rings of latitude (degrees, back to front, poles added) go where the shading
// changes. Eyes and pupils are small and only their fronts show, which needs far fewer
// triangles than a sphere about y.
void AddFacingEllipsoid(MeshBuilder& b, Vec3 radii, int slices,
                        std::initializer_list<float> latitudes) {
  std::vector<Ring> profile;
  profile.push_back({0.f, -radii.z, Vec2(0, -1)});
  for (float deg : latitudes) {
    const float a = deg * kPi / 180.f;
    profile.push_back({radii.x * std::cos(a), radii.z * std::sin(a),
                       glm::normalize(Vec2(std::cos(a) / radii.x, std::sin(a) / radii.z))});
  }
  profile.push_back({0.f, radii.z, Vec2(0, 1)});
  AddLathe(b, Vec3(0.f), Vec3(0, 0, 1), profile, slices);
}

std::vector<Vec2> RoundedRect(Vec2 half, float radius, int cornerSteps) {
  std::vector<Vec2> out;
  const Vec2 corners[] = {
      {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}, {-half.x, -half.y}};
  for (int c = 0; c < 4; ++c) {
    const Vec2 centre = corners[c] - glm::sign(corners[c]) * radius;
    const float start = -0.5f * kPi + 0.5f * kPi * static_cast<float>(c);
    for (int k = 0; k <= cornerSteps; ++k) {
      const float a = start + 0.5f * kPi * static_cast<float>(k) / static_cast<float>(cornerSteps);
      out.push_back(kCentre + centre + radius * Vec2(std::cos(a), std::sin(a)));
    }
  }
  return out;
}

// The rounded slab: a flat front at z = +depth/2, a flat back, and a rim whose cross-section
// is a quarter round, a straight side and a quarter round. Returns the first vertex.
uint32_t AddSlab(MeshBuilder& b, const std::vector<Vec2>& outline, Detail detail = Detail::Near) {
  const size_t n = outline.size();
  const float halfDepth = kDepth * 0.5f;
  const float straight = halfDepth - kBevel;
  // Angles of the rim rings from the front face round to the back; the front gets the
  // rings because the player sees it, the back (facing away from the rig) is one bevel.
  struct RimRing {
    float angle;
    float zCentre;
  };
  const RimRing nearRings[] = {{90.f, straight}, {60.f, straight}, {30.f, straight},
                               {0.f, straight},  {0.f, -straight}, {-90.f, -straight}};
  // Far off the bevel is a few pixels wide: one ring between face and side is enough, and
  // at a few pixels none.
  const RimRing distantRings[] = {
      {90.f, straight}, {45.f, straight}, {0.f, straight}, {0.f, -straight}, {-90.f, -straight}};
  const RimRing farRings[] = {
      {90.f, straight}, {0.f, straight}, {0.f, -straight}, {-90.f, -straight}};
  const std::span<const RimRing> rings =
      detail == Detail::Near      ? std::span<const RimRing>(nearRings)
      : detail == Detail::Distant ? std::span<const RimRing>(distantRings)
                                  : std::span<const RimRing>(farRings);
  const uint32_t first = b.count();
  auto planarUv = [](Vec2 p) { return Vec2(p.x / 2.2f + 0.5f, (p.y - 0.1f) / 2.2f); };
  for (const RimRing& r : rings) {
    const float a = r.angle * kPi / 180.f;
    for (size_t i = 0; i < n; ++i) {
      const Vec2 t = outline[(i + 1) % n] - outline[(i + n - 1) % n];
      const Vec2 out = glm::normalize(Vec2(t.y, -t.x));  // outward for a counter-clockwise run
      const Vec2 inner = outline[i] - out * kBevel;
      const Vec2 p = inner + out * (kBevel * std::cos(a));
      b.Vertex(Vec3(p, r.zCentre + kBevel * std::sin(a)), Vec3(out * std::cos(a), std::sin(a)),
               planarUv(p));
    }
  }
  const uint32_t rowCount = static_cast<uint32_t>(rings.size());
  const uint32_t m = static_cast<uint32_t>(n);
  for (uint32_t r = 0; r + 1 < rowCount; ++r) {
    for (uint32_t i = 0; i < m; ++i) {
      const uint32_t j = (i + 1) % m;
      b.Quad(first + r * m + i, first + r * m + j, first + (r + 1) * m + j,
             first + (r + 1) * m + i);
    }
  }
  // Both faces are fans from the centre: every outline is seen whole from it.
  const uint32_t front = b.Vertex(Vec3(kCentre, halfDepth), Vec3(0, 0, 1), planarUv(kCentre));
  const uint32_t back = b.Vertex(Vec3(kCentre, -halfDepth), Vec3(0, 0, -1), planarUv(kCentre));
  const uint32_t lastRow = first + (rowCount - 1) * m;
  for (uint32_t i = 0; i < m; ++i) {
    const uint32_t j = (i + 1) % m;
    b.Tri(front, first + i, first + j);
    b.Tri(back, lastRow + i, lastRow + j);
  }
  return first;
}

}  // namespace

std::vector<Vec2> Outline(Silhouette s, Detail detail) {
  // The distant outline has half the points: corners still round at a hundred pixels; the
  // far one a quarter, or at least 16 so that the face's fan stays whole.
  const bool distant = detail != Detail::Near;
  const bool far = detail == Detail::Far;
  const int passes = far ? 1 : distant ? 2 : 3;
  switch (s) {
    case Silhouette::Square:
      return RoundedRect(Vec2(1.1f), 0.32f, distant ? 3 : 6);
    case Silhouette::Circle: {
      std::vector<Vec2> out;
      const int steps = far ? 16 : distant ? 28 : 56;
      for (int i = 0; i < steps; ++i) {
        const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back(kCentre + 1.1f * Vec2(std::cos(a), std::sin(a)));
      }
      return out;
    }
    case Silhouette::Heart:
      // Full lobes and a broad point, so that a bubble grid fills it up to the corners.
      return Rounded({{0.f, -0.2f},
                      {1.f, 1.f},
                      {1.17f, 1.5f},
                      {1.15f, 2.02f},
                      {0.95f, 2.32f},
                      {0.62f, 2.4f},
                      {0.3f, 2.32f},
                      {0.f, 2.f},
                      {-0.3f, 2.32f},
                      {-0.62f, 2.4f},
                      {-0.95f, 2.32f},
                      {-1.15f, 2.02f},
                      {-1.17f, 1.5f},
                      {-1.f, 1.f}},
                     passes);
    case Silhouette::Star: {
      std::vector<Vec2> points;
      for (int k = 0; k < 10; ++k) {
        const float a = (90.f + 36.f * static_cast<float>(k)) * kPi / 180.f;
        points.push_back(kCentre + (k % 2 == 0 ? 1.22f : 0.66f) * Vec2(std::cos(a), std::sin(a)));
      }
      return Rounded(points, passes);
    }
  }
  return {};
}

std::unique_ptr<eng::Mesh> PopitBody(Silhouette s, Detail detail) {
  MeshBuilder b;
  AddSlab(b, Outline(s, detail), detail);
  return b.Build();
}

std::unique_ptr<eng::Mesh> PopitDeathBody(Silhouette s) {
  MeshBuilder b;
  AddSlab(b, Outline(s));
  auto mesh = b.Build();
  // Shape 0 presses the body towards the ground, shape 1 spreads it sideways: at full weight
  // 0.4 of its height and 1.5 of its width and depth. Normals follow the stretch (inverse
  // scale) so that the lighting flattens with the shape.
  const size_t n = b.positions.size();
  std::vector<Vec3> squash(n), squashNormals(n), spread(n), spreadNormals(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec3 p = b.positions[i], nr = b.normals[i];
    squash[i] = Vec3(0, -0.6f * p.y, 0);
    squashNormals[i] = glm::normalize(nr * Vec3(1, 1.f / 0.4f, 1)) - nr;
    spread[i] = Vec3(0.5f * p.x, 0, 0.5f * p.z);
    spreadNormals[i] = glm::normalize(nr * Vec3(1.f / 1.5f, 1, 1.f / 1.5f)) - nr;
  }
  mesh->AddBlendShape("SquashVertical", squash, squashNormals);
  mesh->AddBlendShape("SpreadHorizontal", spread, spreadNormals);
  return mesh;
}

std::unique_ptr<eng::Mesh> Pimple(Detail detail) {
  // A bubble on a ring, 0.33 across, its base sunk 0.06 into the face it sits on (+z out).
  constexpr float kRimTop = 0.045f;
  constexpr float kDomeRadius = 0.118f;
  constexpr float kDomeBase = 0.04f;
  constexpr float kDomeHeight = 0.08f;
  // A few pixels across, the ring's rounded shoulder is one band.
  std::vector<Ring> profile = {{0.165f, -0.06f, Vec2(1, 0)}};
  if (detail != Detail::Far) profile.push_back({0.152f, 0.032f, Vec2(0.6f, 0.8f)});
  profile.push_back({0.132f, kRimTop, Vec2(0, 1)});
  const size_t domeFirst = profile.size();
  // The dome's foot sits in a groove inside the rim, so its normal there looks up.
  profile.push_back({kDomeRadius, kDomeBase, Vec2(0.3f, 1)});
  // Far off, one ring on the dome and six sides are as round as the pixels show; at a few
  // pixels, four sides (in line with the axes, so the bounds stay) and the dome's top.
  const std::initializer_list<float> domeRings = {40.f, 70.f}, distantRings = {50.f}, farRings = {};
  for (float deg : detail == Detail::Near      ? domeRings
                   : detail == Detail::Distant ? distantRings
                                               : farRings) {
    const float a = deg * kPi / 180.f;
    profile.push_back({kDomeRadius * std::cos(a), kDomeBase + kDomeHeight * std::sin(a),
                       Vec2(std::cos(a) / kDomeRadius, std::sin(a) / kDomeHeight)});
  }
  profile.push_back({0.f, kDomeBase + kDomeHeight, Vec2(0, 1)});
  MeshBuilder b;
  const int slices = detail == Detail::Near ? 10 : detail == Detail::Distant ? 6 : 4;
  AddLathe(b, Vec3(0.f), Vec3(0, 0, 1), profile, slices);
  auto mesh = b.Build();
  // "Push": the dome mirrored through its base, a little flatter, so a popped bubble is a
  // dimple below the rim; its normals lean the other way round the centre.
  const size_t domeStart = domeFirst * static_cast<size_t>(slices + 1);
  std::vector<Vec3> deltas(b.positions.size(), Vec3(0.f)), normalDeltas(deltas);
  for (size_t i = domeStart; i < b.positions.size(); ++i) {
    deltas[i].z = -1.9f * (b.positions[i].z - kDomeBase);
    normalDeltas[i] = Vec3(-2.f * b.normals[i].x, -2.f * b.normals[i].y, 0.f);
  }
  mesh->AddBlendShape("Push", deltas, normalDeltas);
  return mesh;
}

std::unique_ptr<eng::Mesh> GooglyEye(Detail detail) {
  // A flattened white ball, 0.4 across and 0.18 deep; its pupil goes 0.08 in front.
  MeshBuilder b;
  const Vec3 radii(0.2f, 0.2f, 0.09f);
  if (detail == Detail::Near) {
    AddFacingEllipsoid(b, radii, 16, {-40.f, 0.f, 30.f, 60.f});
  } else if (detail == Detail::Distant) {
    AddFacingEllipsoid(b, radii, 10, {0.f, 45.f});
  } else {
    AddFacingEllipsoid(b, radii, 8, {0.f});
  }
  return b.Build();
}

std::unique_ptr<eng::Mesh> Pupil(Detail detail) {
  MeshBuilder b;
  const Vec3 radii(0.085f, 0.085f, 0.03f);
  if (detail == Detail::Near) {
    AddFacingEllipsoid(b, radii, 12, {0.f, 45.f});
  } else {
    AddFacingEllipsoid(b, radii, 8, {0.f});
  }
  return b.Build();
}

std::unique_ptr<eng::Mesh> PopitLeg(Detail detail) {
  // A stubby leg from the ground up to 0.45 with a foot that sticks out in front.
  // A few pixels wide on screen: coarse rings still look round.
  MeshBuilder b;
  const bool distant = detail != Detail::Near, far = detail == Detail::Far;
  AddCapsule(b, Vec3(0, 0.12f, 0), Vec3(0, 0.45f, 0), 0.08f, far ? 4 : distant ? 6 : 8, 4);
  AddSphere(b, Vec3(0, 0.075f, 0.06f), Vec3(0.13f, 0.075f, 0.19f),
            far       ? 4
            : distant ? 6
                      : 10,
            distant ? 4 : 6);
  return b.Build();
}

std::unique_ptr<eng::Mesh> Coin() {
  // A disc 0.5 across and 0.08 thick facing +z and -z alike: a raised rim, a sunken field and
  // a raised centre boss.
  const Ring half[] = {
      {0.f, 0.032f, Vec2(0, 1)},           {0.1f, 0.032f, Vec2(0.15f, 1)},
      {0.125f, 0.018f, Vec2(0.5f, 0.85f)}, {0.2f, 0.018f, Vec2(-0.2f, 1)},
      {0.228f, 0.04f, Vec2(0.2f, 1)},      {0.25f, 0.028f, Vec2(0.8f, 0.6f)},
  };
  // Out from the back's centre to the rim, then in again over the front.
  std::vector<Ring> profile;
  for (const Ring& r : half)
    profile.push_back({r.radius, -r.height, Vec2(r.normal.x, -r.normal.y)});
  for (auto r = std::rbegin(half); r != std::rend(half); ++r) profile.push_back(*r);
  MeshBuilder b;
  AddLathe(b, Vec3(0.f), Vec3(0, 0, 1), profile, 16);
  return b.Build();
}

}  // namespace content::gen
