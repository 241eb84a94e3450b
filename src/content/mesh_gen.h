// Building blocks of the generated meshes: a vertex/triangle accumulator and the few
// primitive shapes the toys, the rig and the props are made of.
//
// Every shape is appended in place (placed, sized) so that one mesh can hold several parts.
// Triangles are oriented by the normals of their corners: `Tri` flips a triangle whose face
// normal disagrees with its corners' normals, so a generator only has to get the normals right
// for the winding to come out clockwise seen from the outside.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"

namespace content::gen {

struct MeshBuilder {
  std::vector<eng::Vec3> positions;
  std::vector<eng::Vec3> normals;
  std::vector<eng::Vec2> uv;
  std::vector<uint32_t> indices;

  uint32_t count() const { return static_cast<uint32_t>(positions.size()); }
  // Appends a vertex (the normal is normalised here) and returns its index.
  uint32_t Vertex(eng::Vec3 p, eng::Vec3 n, eng::Vec2 t = eng::Vec2(0.f));
  // A triangle, wound so that its face normal agrees with its corners' normals.
  void Tri(uint32_t a, uint32_t b, uint32_t c);
  // Two triangles over the corners a, b, c, d in order around the quad.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  // Moves and turns the vertices from `first` on: p -> offset + rotation * p.
  void Transform(uint32_t first, eng::Quat rotation, eng::Vec3 offset);

  // The mesh of everything appended (no blend shapes).
  std::unique_ptr<eng::Mesh> Build() const;
};

// One ring of a surface of revolution: its radius, its height along the axis and its normal
// in the profile plane (outward radial part, axial part). A radius of 0 is a pole (one
// vertex). `seam` starts a new smooth run at this ring: it is not joined to the ring before,
// which gives a hard edge when two rings share a position with different normals.
struct Ring {
  float radius;
  float height;
  eng::Vec2 normal;
  bool seam = false;
};

// Revolves `profile` about the axis through `origin` along `axis` with `slices` columns.
// Returns the index of the first vertex added. uv: u around, v along the profile.
uint32_t AddLathe(MeshBuilder& b, eng::Vec3 origin, eng::Vec3 axis, std::span<const Ring> profile,
                  int slices);

// ---- Primitives, each appended to `b` ---------------------------------------------------

// A UV sphere; `radii` makes an ellipsoid (normals stay correct for it).
void AddSphere(MeshBuilder& b, eng::Vec3 center, eng::Vec3 radii, int slices, int stacks);
// An upright cylinder (a cone frustum when `topRadius` differs) standing on `base`, with hard
// cap edges.
void AddCylinder(MeshBuilder& b, eng::Vec3 base, float radius, float topRadius, float height,
                 int slices, bool caps = true);
// A box with edges rounded by `round` (0: a plain box with hard edges); uv per face in world
// units, so that textures repeat by size. `cells` cuts the flat part of the faces into that
// many equal pieces along x, y and z: a box that a scene stretches far must not be drawn as
// a few huge triangles (some rasterisers get the depth of a triangle that long and that close
// to the eye wrong, and the road would cover what stands on it).
// `faces` leaves out the faces a prop never shows (each face takes its share of the rounded
// edges with it): a bit per face, kBoxFaces by default.
inline constexpr unsigned kBoxLeft = 1, kBoxRight = 2, kBoxBottom = 4, kBoxTop = 8, kBoxBack = 16,
                          kBoxFront = 32, kBoxFaces = 63;
void AddRoundedBox(MeshBuilder& b, eng::Vec3 center, eng::Vec3 size, float round, int segments,
                   std::array<int, 3> cells = {1, 1, 1}, unsigned faces = kBoxFaces);
// A rod from `from` to `to` with round ends (fingers, legs, rails).
void AddCapsule(MeshBuilder& b, eng::Vec3 from, eng::Vec3 to, float radius, int slices, int stacks);
// A flat rectangle centred at `center`, spanning `u` and `v` (half extents included), facing
// along `normal`, as a grid of `cellsU` x `cellsV` quads (see AddRoundedBox's cells); uv 0..1.
void AddQuad(MeshBuilder& b, eng::Vec3 center, eng::Vec3 u, eng::Vec3 v, eng::Vec3 normal,
             int cellsU = 1, int cellsV = 1);

}  // namespace content::gen

// ---- The named meshes (procedural_meshes.h lists their asset paths) ----------------------

namespace content::gen {

// How finely a mesh that also has coarse builds is made: Near in full; Distant and Far
// coarser, for when it is small on screen (procedural_meshes.h, DistantVersion).
enum class Detail { Near, Distant, Far };

std::unique_ptr<eng::Mesh> Ground();
std::unique_ptr<eng::Mesh> RoadSegment();
std::unique_ptr<eng::Mesh> Platform();
std::unique_ptr<eng::Mesh> Lift();
std::unique_ptr<eng::Mesh> Tree();
std::unique_ptr<eng::Mesh> TreeTrunk(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> TreeCrown(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> Rock(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> Bush(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> Cube();
std::unique_ptr<eng::Mesh> Sphere();
std::unique_ptr<eng::Mesh> Cylinder();
std::unique_ptr<eng::Mesh> Arch();
std::unique_ptr<eng::Mesh> Flag();

// The pop-it toys (mesh_gen_toys.cpp).
enum class Silhouette { Square, Circle, Heart, Star };
// The toy's outline in x-y, counter-clockwise seen from the front (+z), about 2.2 across,
// centred on x = 0, y = 1.2, so that a body stands from about y = 0.1 to 2.3.
// `detail`, here and below: the coarse builds drawn when the mesh is small on screen.
std::vector<eng::Vec2> Outline(Silhouette s, Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> PopitBody(Silhouette s, Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> PopitDeathBody(Silhouette s);
std::unique_ptr<eng::Mesh> Pimple(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> GooglyEye(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> Pupil(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> PopitLeg(Detail detail = Detail::Near);
std::unique_ptr<eng::Mesh> Coin();

// The rig (mesh_gen_rig.cpp).
std::unique_ptr<eng::Mesh> Hand(bool right);
std::unique_ptr<eng::Mesh> Finger();

}  // namespace content::gen
