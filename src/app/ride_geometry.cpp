/*
 * Reduces a level's drawn meshes to world-space boxes and answers questions about ground, camera
 * room and obstructed segments from them. MeshPieces splits a mesh into connected parts, Collect
 * pairs each part's local box with its object's transform, and Place turns those pairs into world
 * boxes. The queries read only the boxes from the last Place, so movement after it goes unseen
 * until the boxes are placed again. Boxes are axis-aligned, so answers for rotated pieces are
 * approximate.
 */
#include "app/ride_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "battle/enemy_pop_it.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace ride {

namespace {

constexpr float kWeld = 1e-4f;
constexpr float kFlat = 1e-3f;  // a piece thinner than this in y is a plane

// Height is ignored, and a point exactly on an edge counts as inside; callers judge y themselves.
bool Holds(const eng::Bounds& box, eng::Vec3 p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.z >= box.min.z && p.z <= box.max.z;
}

// Union-find over vertex indices, halving paths as it goes.
uint32_t Find(std::vector<uint32_t>& parent, uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The smaller index becomes the root, so the result does not depend on argument order.
void Unite(std::vector<uint32_t>& parent, uint32_t a, uint32_t b) {
  a = Find(parent, a);
  b = Find(parent, b);
  if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

}  // namespace

// Vertices without triangles give one box for the whole mesh, and no vertices give none. Triangle
// indices must be below the vertex count, as they are used unchecked.
std::vector<eng::Bounds> MeshPieces(const eng::Mesh& mesh) {
  const std::vector<eng::Vec3>& v = mesh.vertices();
  const std::vector<uint32_t>& triangles = mesh.triangles();
  if (v.empty()) return {};
  if (triangles.empty()) return {mesh.bounds()};

  std::vector<uint32_t> parent(v.size());
  std::iota(parent.begin(), parent.end(), 0u);
  std::vector<bool> used(v.size(), false);
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    Unite(parent, triangles[i], triangles[i + 1]);
    Unite(parent, triangles[i], triangles[i + 2]);
    used[triangles[i]] = used[triangles[i + 1]] = used[triangles[i + 2]] = true;
  }
  // Generated shapes give each face its own vertices: weld the ones that meet.
  std::vector<uint32_t> order(v.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorting by x lets the inner loop stop at the first vertex more than kWeld away in x, since the
  // full distance cannot be smaller. A cube with 24 face vertices thus joins into one piece
  // through its 8 corners.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return v[a].x < v[b].x; });
  for (size_t i = 0; i < order.size(); ++i) {
    for (size_t j = i + 1; j < order.size() && v[order[j]].x - v[order[i]].x <= kWeld; ++j) {
      if (glm::length(v[order[j]] - v[order[i]]) <= kWeld) Unite(parent, order[i], order[j]);
    }
  }

  std::vector<eng::Bounds> pieces;
  std::vector<int> pieceOf(v.size(), -1);
  for (uint32_t i = 0; i < v.size(); ++i) {
    // A vertex no triangle uses is not drawn and must not stretch a box.
    if (!used[i]) continue;
    const uint32_t root = Find(parent, i);
    if (pieceOf[root] < 0) {
      pieceOf[root] = static_cast<int>(pieces.size());
      pieces.push_back({v[i], v[i]});
    }
    eng::Bounds& b = pieces[static_cast<size_t>(pieceOf[root])];
    b.min = glm::min(b.min, v[i]);
    b.max = glm::max(b.max, v[i]);
  }
  return pieces;
}

// All eight corners are transformed because rotation can make any of them an extreme. A unit cube
// turned 45 degrees about y gets a box about 1.414 wide in x and z.
eng::Bounds PlaceBox(const eng::Bounds& local, const eng::Mat4& localToWorld) {
  eng::Bounds out{eng::Vec3(std::numeric_limits<float>::max()),
                  eng::Vec3(std::numeric_limits<float>::lowest())};
  // Each bit picks max or min for one axis: corner 5 is max x, min y, max z.
  for (int corner = 0; corner < 8; ++corner) {
    const eng::Vec3 p((corner & 1) ? local.max.x : local.min.x,
                      (corner & 2) ? local.max.y : local.min.y,
                      (corner & 4) ? local.max.z : local.min.z);
    const eng::Vec3 w(localToWorld * eng::Vec4(p, 1.f));
    out.min = glm::min(out.min, w);
    out.max = glm::max(out.max, w);
  }
  return out;
}

// Returns the fraction of the segment at which it enters the box, 0 when it starts inside, and 2
// for a miss. Going from x 0 to 10 through a box spanning 4 to 6, with y and z inside, gives 0.4.
float SegmentEntry(eng::Vec3 from, eng::Vec3 to, const eng::Bounds& box) {
  // Slabs: the segment is inside the box between the latest entry and the earliest exit.
  const eng::Vec3 d = to - from;
  float enter = 0.f, leave = 1.f;
  for (int axis = 0; axis < 3; ++axis) {
    // Along an axis with almost no movement the division is unusable: a start outside the slab can
    // never enter, and one inside sets no limit.
    if (std::fabs(d[axis]) < 1e-9f) {
      if (from[axis] < box.min[axis] || from[axis] > box.max[axis]) return 2.f;
      continue;
    }
    float a = (box.min[axis] - from[axis]) / d[axis];
    float b = (box.max[axis] - from[axis]) / d[axis];
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    if (enter > leave) return 2.f;
  }
  return enter;
}

std::string ObjectPath(const eng::SceneObject& object) {
  std::string path = object.name();
  for (const eng::Transform* t = object.transform().parent(); t; t = t->parent()) {
    path = t->sceneObject().name() + "/" + path;
  }
  return path;
}

// The cache is keyed by mesh address and Collect does not clear it, so a mesh edited after its
// first lookup keeps its old pieces.
const std::vector<eng::Bounds>& LevelScenery::PiecesOf(const eng::Mesh& mesh) {
  auto found = meshPieces_.find(&mesh);
  if (found == meshPieces_.end()) found = meshPieces_.emplace(&mesh, MeshPieces(mesh)).first;
  return found->second;
}

// The stored pieces point at the objects' transforms, so collect again once any of those objects
// is gone.
void LevelScenery::Collect(const eng::Scene& level) {
  pieces_.clear();
  for (const auto& owned : level.objects()) {
    const eng::SceneObject& object = *owned;
    if (!object.activeInHierarchy() || object.destroyed()) continue;
    if (object.GetComponentInParent<EnemyPopIt>()) continue;  // an enemy's body and parts
    const eng::Mesh* mesh = nullptr;
    if (object.GetComponent<eng::MeshRenderer>()) {
      if (const auto* filter = object.GetComponent<eng::MeshFilter>()) mesh = filter->drawnMesh();
    } else if (const auto* skinned = object.GetComponent<eng::SkinnedMeshRenderer>()) {
      mesh = skinned->sharedMesh();
    }
    if (!mesh) continue;
    for (const eng::Bounds& local : PiecesOf(*mesh)) {
      pieces_.push_back({local, &object.transform()});
    }
  }
  Place();
}

void LevelScenery::Place() {
  boxes_.resize(pieces_.size());
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& piece = pieces_[i];
    SolidBox& out = boxes_[i];
    out.box = PlaceBox(piece.local, piece.transform->LocalToWorldMatrix());
    out.object = &piece.transform->sceneObject();
    // Thickness is measured after placing, so scale and rotation decide whether a piece is a
    // plane.
    out.plane = out.box.max.y - out.box.min.y < kFlat;
  }
}

const SolidBox* LevelScenery::SurfaceUnder(eng::Vec3 origin, float eyeHeight) const {
  const SolidBox* underfoot = nullptr;  // bottom no higher than kAirReach over the origin
  const SolidBox* overFeet = nullptr;   // bottom between that and the eye
  for (const SolidBox& b : boxes_) {
    if (!Holds(b.box, origin)) continue;
    if (b.box.max.y < origin.y - kAirReach) continue;  // far below: in the air
    const bool below = b.plane || b.box.min.y <= origin.y + kAirReach;
    if (!below && b.box.min.y > origin.y + eyeHeight) continue;  // overhead
    // A reference to the chosen pointer lets one comparison keep the highest top in either group.
    const SolidBox*& best = below ? underfoot : overFeet;
    if (!best || b.box.max.y > best->box.max.y) best = &b;
  }
  // Anything underfoot wins, even when a box over the feet has a higher top.
  return underfoot ? underfoot : overFeet;
}

// The blocking box with the highest top is reported, with a negative gap when the camera is below
// that top. The problem is written only on failure, and its box pointer refers to boxes_, which
// the next Place rewrites.
bool LevelScenery::CameraClear(eng::Vec3 camera, CameraProblem* problem) const {
  const SolidBox* worst = nullptr;
  for (const SolidBox& b : boxes_) {
    if (!Holds(b.box, camera)) continue;
    if (!b.plane && b.box.min.y > camera.y) continue;  // overhead
    if (camera.y - b.box.max.y >= kCameraClearance) continue;
    if (!worst || b.box.max.y > worst->box.max.y) worst = &b;
  }
  if (!worst) return true;
  if (problem) *problem = {worst, camera.y - worst->box.max.y};
  return false;
}

// Only entries strictly before `until` count, so with 1 a box first touched at the segment's very
// end is ignored, as is the miss value 2.
const SolidBox* LevelScenery::FirstSolidOnSegment(eng::Vec3 from, eng::Vec3 to, float until) const {
  const SolidBox* first = nullptr;
  float firstAt = until;
  for (const SolidBox& b : boxes_) {
    if (b.plane) continue;
    const float at = SegmentEntry(from, to, b.box);
    if (at < firstAt) {
      firstAt = at;
      first = &b;
    }
  }
  return first;
}

}  // namespace ride
