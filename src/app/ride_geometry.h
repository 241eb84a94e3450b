// What the rig rides on and what its camera must stay out of: the solid boxes of a level's
// scenery and the surface under a point. One place for the asset check's ride survey
// (check_assets.h) and the player's-eye test over the shipped levels.
//
// Scenery is every mesh renderer of the level scene (mesh filters and skinned meshes) on an
// active object that is not part of an enemy: roads, platforms, lifts, props. An enemy (its
// model with the EnemyPopIt and everything below it) is what the player looks at, not
// scenery. Each connected piece of a mesh (triangles sharing vertices, corners that meet
// welded) is one box, the piece's bounds placed by its object's transform as a world
// axis-aligned box. Pieces and not whole meshes:
// the finish arch is two posts and a beam with an opening the road runs through, and a road
// segment is a deck between two kerbs, whose tops are not the deck's.
//
// A piece with no height (a flat quad, the ground) is a ground plane: it is no solid, so it
// hides nothing and nobody is inside it, but it is a surface, and everything below it is
// earth. Every other piece is a solid box.
//
// The ride rule, with the constants below:
// - The surface under a rig standing at `origin` is, among the boxes (and planes) whose
//   footprint (x, z) holds the origin and whose top is no more than kAirReach below it, the
//   one with the highest top whose bottom is underfoot (no more than kAirReach above the
//   origin: a deck the rig sank into a little; a plane always is); failing that, the highest
//   whose bottom lies below the rig's eye (a deck over a rig that sank through it, with no
//   ground below). A box hanging between the feet and the eye over a surface is the camera's
//   problem, not the rig's; one whose bottom is above the eye (a beam, a crown) is overhead.
//   A rig with no such surface is in the air (a jump over a gap, or high above a platform),
//   which is fine.
// - On a surface the origin stays within kRideTolerance of its top. Below it is always a
//   fault: the rig sinks into the road. Above it by more than the tolerance is a fault only
//   where the path runs level (|direction.y| < kLevelSlope): a path that climbs off a road's
//   end or comes down onto a platform is taking off or landing, and passes just over the
//   surface on the way.
// - The camera is at least kCameraClearance above the top of every box (or plane) under it
//   whose bottom is below the camera; the camera below such a top is inside the box (or under
//   the ground).
// Lifts are placed wherever their object stands when the boxes are placed: the scene file's
// pose for the asset check, the moving pose when placed again during play. Boxes are axis
// aligned, so a tilted deck (a ramp) reads as level at its highest point.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"

namespace eng {
class Scene;
class SceneObject;
class Transform;
}  // namespace eng

namespace ride {

inline constexpr float kRideTolerance = 0.05f;   // the rig's origin to the surface's top
inline constexpr float kCameraClearance = 0.3f;  // the camera above any top under it
inline constexpr float kAirReach = 0.5f;         // above a top by more than this: in the air
inline constexpr float kLevelSlope = 0.05f;      // |direction.y| of a path that runs level

struct SolidBox {
  eng::Bounds box;                           // world space, as last placed
  const eng::SceneObject* object = nullptr;  // the renderer's object
  bool plane = false;                        // a ground plane (see above)
};

// How far the camera keeps from what is under it, when that is too little.
struct CameraProblem {
  const SolidBox* box = nullptr;  // the surface it is too close to, or inside
  float clearance = 0.f;          // camera height over that top; negative: inside
};

class LevelScenery {
 public:
  // Collects the pieces of every scenery renderer of `level` and places them.
  void Collect(const eng::Scene& level);
  // Places every piece again from its object's current transform (lifts move, levels
  // unload: call it only while the collected scene is loaded).
  void Place();

  const std::vector<SolidBox>& boxes() const { return boxes_; }

  // The surface under a rig standing at `origin` whose camera is `eyeHeight` above it, or
  // null in the air.
  const SolidBox* SurfaceUnder(eng::Vec3 origin, float eyeHeight) const;
  // False, with the worst surface, when the camera at `camera` is inside a box, under the
  // ground, or less than kCameraClearance above a top under it.
  bool CameraClear(eng::Vec3 camera, CameraProblem* problem) const;
  // The first solid box (not a plane) that the segment from `from` to `to` crosses before
  // the fraction `until` of its length, or null.
  const SolidBox* FirstSolidOnSegment(eng::Vec3 from, eng::Vec3 to, float until = 1.f) const;

 private:
  struct Piece {
    eng::Bounds local;
    const eng::Transform* transform;
  };
  const std::vector<eng::Bounds>& PiecesOf(const eng::Mesh& mesh);

  std::vector<Piece> pieces_;
  std::vector<SolidBox> boxes_;  // one per piece, in the same order
  std::unordered_map<const eng::Mesh*, std::vector<eng::Bounds>> meshPieces_;
};

// The bounds of each connected piece of a mesh's triangles (a mesh without triangles is one
// piece, its bounds). Vertices closer than a ten-thousandth of a unit count as one.
std::vector<eng::Bounds> MeshPieces(const eng::Mesh& mesh);

// The world axis-aligned box around `local` under `localToWorld`.
eng::Bounds PlaceBox(const eng::Bounds& local, const eng::Mat4& localToWorld);

// Where the segment from `from` to `to` enters `box`, as a fraction of its length in
// [0, 1]; 0 when `from` is inside; a value above 1 when it misses.
float SegmentEntry(eng::Vec3 from, eng::Vec3 to, const eng::Bounds& box);

// "Environment/Road 1": the object's path from its scene root, as scene files name it.
std::string ObjectPath(const eng::SceneObject& object);

}  // namespace ride
