/*
 * Grows meshes part by part in a caller's MeshBuilder, as vertices and the triangles that index
 * them. The round shapes first describe a half outline as rings and let AddLathe sweep it, while
 * boxes and flat quads lay out grids of their own. Both ways end in Tri, which reads the stored
 * positions and normals, so a triangle's vertices must be appended before it. Shapes that adjust
 * their vertices afterwards remember count() from the start and touch nothing appended earlier.
 * Build then hands the four arrays to a mesh.
 */
#include "content/mesh_gen.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace content::gen {

using eng::Vec2;
using eng::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;

// Two unit vectors perpendicular to `axis` and to each other.
void Frame(Vec3 axis, Vec3& u, Vec3& w) {
  // Crossing with a helper nearly parallel to the axis would give a vector too short to normalise,
  // so steep axes use x instead of y. For axis (0, 1, 0) this yields u = (0, 0, 1) and w = (1, 0,
  // 0). The axis must be of unit length, or w is not.
  const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  u = glm::normalize(glm::cross(helper, axis));
  w = glm::cross(axis, u);
}

}  // namespace

uint32_t MeshBuilder::Vertex(Vec3 p, Vec3 n, Vec2 t) {
  const float len = glm::length(n);
  positions.push_back(p);
  // A normal too short to divide by becomes straight up instead of NaN.
  normals.push_back(len > 1e-12f ? n / len : Vec3(0, 1, 0));
  uv.push_back(t);
  return count() - 1;
}

void MeshBuilder::Tri(uint32_t a, uint32_t b, uint32_t c) {
  const Vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
  const Vec3 corners = normals[a] + normals[b] + normals[c];
  // Swapping two corners reverses the face normal. A triangle of zero area gives a dot product of
  // 0 and is kept as it came.
  if (glm::dot(face, corners) < 0.f) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

void MeshBuilder::Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Tri(a, b, c);
  Tri(a, c, d);
}

void MeshBuilder::Transform(uint32_t first, eng::Quat rotation, Vec3 offset) {
  // Runs to the last vertex, so a part has to be moved before the next one is appended. Indices
  // stay valid because a rotation does not turn triangles inside out.
  for (uint32_t i = first; i < count(); ++i) {
    positions[i] = offset + rotation * positions[i];
    normals[i] = rotation * normals[i];
  }
}

std::unique_ptr<eng::Mesh> MeshBuilder::Build() const {
  auto mesh = std::make_unique<eng::Mesh>();
  mesh->SetVertices(positions);
  mesh->SetNormals(normals);
  mesh->SetUV(uv);
  mesh->SetTriangles(indices);
  return mesh;
}

uint32_t AddLathe(MeshBuilder& b, Vec3 origin, Vec3 axis, std::span<const Ring> profile,
                  int slices) {
  axis = glm::normalize(axis);
  Vec3 u, w;
  Frame(axis, u, w);
  const uint32_t first = b.count();
  // v runs along the profile by its length, so that textures do not stretch.
  float total = 0.f;
  for (size_t i = 1; i < profile.size(); ++i) {
    total += glm::length(
        Vec2(profile[i].radius - profile[i - 1].radius, profile[i].height - profile[i - 1].height));
  }
  float along = 0.f;
  uint32_t previous = 0;
  bool previousPole = false;
  for (size_t i = 0; i < profile.size(); ++i) {
    const Ring& r = profile[i];
    if (i > 0) {
      along +=
          glm::length(Vec2(r.radius - profile[i - 1].radius, r.height - profile[i - 1].height));
    }
    // A profile without length, such as a single ring, gets v = 0 rather than a division by zero.
    const float v = total > 0.f ? along / total : 0.f;
    const bool pole = r.radius <= 0.f;
    uint32_t start;
    if (pole) {
      // A pole keeps only the sign of its axial normal and points straight along the axis,
      // whatever radial part the ring gave.
      start =
          b.Vertex(origin + axis * r.height, axis * (r.normal.y < 0.f ? -1.f : 1.f), Vec2(0.5f, v));
    } else {
      start = b.count();
      // One vertex more than there are slices: the last repeats the first position with u = 1, so
      // the texture does not run backwards across the closing column. With 8 slices a ring has 9
      // vertices.
      for (int s = 0; s <= slices; ++s) {
        const float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(slices);
        const Vec3 radial = u * std::cos(a) + w * std::sin(a);
        b.Vertex(origin + radial * r.radius + axis * r.height,
                 radial * r.normal.x + axis * r.normal.y,
                 Vec2(static_cast<float>(s) / static_cast<float>(slices), v));
      }
    }
    // A seam ring is still stored as `previous` below, so the ring after it joins on. Two poles in
    // a row span no surface.
    if (i > 0 && !r.seam && !(pole && previousPole)) {
      for (int s = 0; s < slices; ++s) {
        const uint32_t k = static_cast<uint32_t>(s);
        if (previousPole) {
          b.Tri(previous, start + k, start + k + 1);
        } else if (pole) {
          b.Tri(previous + k, previous + k + 1, start);
        } else {
          b.Quad(previous + k, previous + k + 1, start + k + 1, start + k);
        }
      }
    }
    previous = start;
    previousPole = pole;
  }
  return first;
}

void AddSphere(MeshBuilder& b, Vec3 center, Vec3 radii, int slices, int stacks) {
  const uint32_t first = b.count();
  std::vector<Ring> profile;
  profile.reserve(static_cast<size_t>(stacks) + 1);
  for (int i = 0; i <= stacks; ++i) {
    const float lat = -0.5f * kPi + kPi * static_cast<float>(i) / static_cast<float>(stacks);
    // The end radii are set to exactly 0 rather than left to a rounded cosine, because AddLathe
    // recognises a pole by its radius.
    profile.push_back({i == 0 || i == stacks ? 0.f : std::cos(lat), std::sin(lat),
                       Vec2(std::cos(lat), std::sin(lat))});
  }
  // Built as a unit sphere at the origin, then stretched and moved below; no radius may be 0,
  // since the normals are divided by them.
  AddLathe(b, Vec3(0.f), Vec3(0, 1, 0), profile, slices);
  // An ellipsoid's normals scale by the inverse radii.
  for (uint32_t i = first; i < b.count(); ++i) {
    b.positions[i] = center + b.positions[i] * radii;
    b.normals[i] = glm::normalize(b.normals[i] / radii);
  }
}

void AddCylinder(MeshBuilder& b, Vec3 base, float radius, float topRadius, float height, int slices,
                 bool caps) {
  // The side's normal leans by the slope of a frustum.
  const Vec2 side = glm::normalize(Vec2(height, radius - topRadius));
  std::vector<Ring> profile;
  if (caps) {
    profile.push_back({0.f, 0.f, Vec2(0, -1)});
    profile.push_back({radius, 0.f, Vec2(0, -1)});
  }
  // Repeats the bottom cap's rim with the side's normal. Without caps this is the first ring and
  // the seam has no effect.
  profile.push_back({radius, 0.f, side, true});
  profile.push_back({topRadius, height, side});
  if (caps) {
    profile.push_back({topRadius, height, Vec2(0, 1), true});
    profile.push_back({0.f, height, Vec2(0, 1)});
  }
  AddLathe(b, base, Vec3(0, 1, 0), profile, slices);
}

void AddRoundedBox(MeshBuilder& b, Vec3 center, Vec3 size, float round, int segments,
                   std::array<int, 3> cells, unsigned faces) {
  const Vec3 half = size * 0.5f;
  // Rounding beyond the smallest half extent would turn the inner box inside out.
  round = std::clamp(round, 0.f, std::min({half.x, half.y, half.z}));
  const Vec3 inner = half - Vec3(round);
  // Grid coordinates along one face axis: the rounded band at each end, the flat between.
  // The flat span is cut into `n` equal cells.
  auto coords = [&](float h, float in, int n, std::vector<float>& out) {
    out.clear();
    n = std::max(n, 1);
    if (round <= 0.f) {
      for (int k = 0; k <= n; ++k) out.push_back(-h + 2.f * h * static_cast<float>(k) / n);
      return;
    }
    // Each run stops short of the point where the next begins, so none is doubled. With h = 0.5,
    // round = 0.08, two segments and n = 1 the result is -0.5, -0.46, -0.42, 0.42, 0.46, 0.5.
    // `segments` must be at least 1 here.
    for (int k = 0; k < segments; ++k) out.push_back(-h + round * k / segments);
    for (int k = 0; k < n; ++k) out.push_back(-in + 2.f * in * static_cast<float>(k) / n);
    for (int k = 0; k <= segments; ++k) out.push_back(in + round * k / segments);
  };
  std::vector<float> cu, cv;
  for (int axis = 0; axis < 3; ++axis) {
    const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
    coords(half[ua], inner[ua], cells[static_cast<size_t>(ua)], cu);
    coords(half[va], inner[va], cells[static_cast<size_t>(va)], cv);
    for (float sign : {-1.f, 1.f}) {
      // Bits go in pairs per axis, negative side first: +y is bit 1 * 2 + 1 = 3, value 8, kBoxTop.
      if (!(faces & (1u << (axis * 2 + (sign > 0.f))))) continue;
      const uint32_t start = b.count();
      for (float fv : cv) {
        for (float fu : cu) {
          Vec3 p(0.f);
          p[axis] = sign * half[axis];
          p[ua] = fu;
          p[va] = fv;
          Vec3 n(0.f);
          n[axis] = sign;
          Vec3 q = p;
          if (round > 0.f) {
            // The nearest point of the inner box is the centre of the rounding; the flat grid
            // point is pulled to `round` from it. On a shared edge both faces start from the same
            // point, so they meet with equal normals. The offset is never zero, as p lies `round`
            // outside the inner box along `axis`.
            const Vec3 core = glm::clamp(p, -inner, inner);
            n = p - core;
            q = core + glm::normalize(n) * round;
          }
          b.Vertex(center + q, n, Vec2(q[ua] + center[ua], q[va] + center[va]));
        }
      }
      const uint32_t nu = static_cast<uint32_t>(cu.size());
      for (uint32_t j = 0; j + 1 < cv.size(); ++j) {
        for (uint32_t i = 0; i + 1 < nu; ++i) {
          const uint32_t a = start + j * nu + i;
          b.Quad(a, a + 1, a + nu + 1, a + nu);
        }
      }
    }
  }
}

void AddCapsule(MeshBuilder& b, Vec3 from, Vec3 to, float radius, int slices, int stacks) {
  const Vec3 d = to - from;
  const float length = glm::length(d);
  // Coinciding ends leave no direction, so the rod becomes an upright ball.
  const Vec3 axis = length > 1e-6f ? d / length : Vec3(0, 1, 0);
  std::vector<Ring> profile;
  const int half = std::max(2, stacks / 2);
  for (int i = 0; i <= half; ++i) {
    const float lat = -0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(half);
    profile.push_back({i == 0 ? 0.f : radius * std::cos(lat), radius * std::sin(lat),
                       Vec2(std::cos(lat), std::sin(lat))});
  }
  // Starts with a second equator, `length` above the first; the strip between the two is the
  // straight rod. The round ends reach `radius` beyond `from` and `to`.
  for (int i = 0; i <= half; ++i) {
    const float lat = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(half);
    profile.push_back({i == half ? 0.f : radius * std::cos(lat), length + radius * std::sin(lat),
                       Vec2(std::cos(lat), std::sin(lat))});
  }
  AddLathe(b, from, axis, profile, slices);
}

void AddQuad(MeshBuilder& b, Vec3 center, Vec3 u, Vec3 v, Vec3 normal, int cellsU, int cellsV) {
  cellsU = std::max(cellsU, 1);
  cellsV = std::max(cellsV, 1);
  const uint32_t start = b.count();
  for (int j = 0; j <= cellsV; ++j) {
    for (int i = 0; i <= cellsU; ++i) {
      const Vec2 t(static_cast<float>(i) / cellsU, static_cast<float>(j) / cellsV);
      // Maps t from 0..1 to -1..1, so u = (0.5, 0, 0) spans x from -0.5 to 0.5 about the centre.
      b.Vertex(center + u * (t.x * 2.f - 1.f) + v * (t.y * 2.f - 1.f), normal, t);
    }
  }
  const auto nu = static_cast<uint32_t>(cellsU + 1);
  for (uint32_t j = 0; j < static_cast<uint32_t>(cellsV); ++j) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(cellsU); ++i) {
      const uint32_t a = start + j * nu + i;
      b.Quad(a, a + 1, a + nu + 1, a + nu);
    }
  }
}

}  // namespace content::gen
