// Meshes and the components that show them.
//
// A `Mesh` is an asset of kind "mesh": vertex positions with optional normals and texture
// coordinates, triangles as index triples, and optional blend shapes (per-vertex position and
// normal offsets that a skinned renderer mixes in by weight). Most meshes are made in code (the
// procedural generators) and registered under a name with `AssetDatabase::Add`; small ones can
// be files:
//
//   {"vertices": [[x, y, z], ...], "normals": [[x, y, z], ...], "uv": [[u, v], ...],
//    "triangles": [0, 1, 2, ...],
//    "blendShapes": [{"name": "Push", "deltas": [[dx, dy, dz], ...],
//                     "normalDeltas": [[dx, dy, dz], ...]}]}
//
// Only "vertices" is required. A file without "normals" gets them from `RecalculateNormals`.
//
// Triangles wind clockwise seen from their front (space is left-handed, math.h): the face
// normal of (a, b, c) points along cross(b - a, c - a).
//
// Objects show a mesh through a `MeshFilter` (which mesh) and a `MeshRenderer` (with which
// materials), or through a `SkinnedMeshRenderer`, which carries its own mesh and blend-shape
// weights. Components that deform a mesh work on the filter's per-object instance, so the
// shared asset and every other object showing it stay as they were.
//
// `RegisterMeshAssets()` must run once at start-up (the app's main and the test fixtures that
// load mesh files call it) before a scene file names a mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/buffer_shelf.h"
#include "engine/component.h"
#include "engine/math.h"

namespace eng {

// An axis-aligned box; both corners are zero for a mesh without vertices.
struct Bounds {
  Vec3 min{0.f};
  Vec3 max{0.f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class Mesh final : public Asset {
 public:
  static constexpr const char* kAssetKind = "mesh";

  struct BlendShape {
    std::string name;
    std::vector<Vec3> deltaVertices;  // one per vertex
    std::vector<Vec3> deltaNormals;   // one per vertex, or empty
  };

  Mesh() = default;
  // Copies everything but the asset path: a copy belongs to whoever made it, not to the
  // database.
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  // ---- Reading ----------------------------------------------------------------------
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Vec3>& normals() const { return normals_; }  // empty or one per vertex
  const std::vector<Vec2>& uv() const { return uv_; }            // empty or one per vertex
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  size_t vertexCount() const { return vertices_.size(); }
  // Always up to date with the vertices.
  const Bounds& bounds() const { return bounds_; }
  // Changes on every write: the renderer uploads again when it differs from what it drew.
  uint64_t version() const { return version_; }

  // ---- Writing ----------------------------------------------------------------------
  // Arrays are copied; replacing an array of the same length reuses its memory, so a
  // deformer that writes back every step does not allocate.
  //
  // Replaces the positions and refreshes the bounds. A new vertex count starts a new mesh:
  // normals, uv, triangles and blend shapes no longer fit and are cleared.
  void SetVertices(std::span<const Vec3> vertices);
  // False, with an error logged and nothing changed, unless there is one per vertex (or none).
  bool SetNormals(std::span<const Vec3> normals);
  bool SetUV(std::span<const Vec2> uv);
  // False, with an error logged and nothing changed, unless the count is a multiple of 3 and
  // every index names a vertex.
  bool SetTriangles(std::span<const uint32_t> triangles);
  // Empties the mesh, blend shapes included.
  void Clear();

  // Per-vertex normals: the sum of the normals of the triangles around each vertex, weighted
  // by their area, normalised. Vertices on no triangle (or only on degenerate ones) get zero.
  // Hard edges need split vertices, as usual.
  void RecalculateNormals();

  // ---- Blend shapes -----------------------------------------------------------------
  size_t blendShapeCount() const { return blendShapes_.size(); }
  const BlendShape& blendShape(size_t index) const { return blendShapes_[index]; }
  // The index of the shape with that name, or -1.
  int BlendShapeIndex(std::string_view name) const;
  // Appends a shape; its index is the count before the call. False, with an error logged and
  // nothing added, unless `deltas` has one entry per vertex and `normalDeltas` one per vertex
  // or none.
  bool AddBlendShape(std::string name, std::span<const Vec3> deltas,
                     std::span<const Vec3> normalDeltas = {});

 private:
  void Touch() { ++version_; }
  void RecalculateBounds();

  std::vector<Vec3> vertices_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> uv_;
  std::vector<uint32_t> triangles_;
  std::vector<BlendShape> blendShapes_;
  Bounds bounds_;
  uint64_t version_ = 0;
};

// Registers the "mesh" asset kind with the asset database. Call once at start-up.
void RegisterMeshAssets();

// Which mesh an object shows (a MeshRenderer on the same object draws it).
//
// Designer field: "mesh", the shared mesh asset.
class MeshFilter final : public Component {
  BR_COMPONENT(MeshFilter)
 public:
  static void DescribeFields(Fields<MeshFilter>& f) { f.Add<&MeshFilter::sharedMesh_>("mesh"); }

  // The shared asset, never changed through this component.
  Mesh* sharedMesh() const { return sharedMesh_.get(); }
  // Shows another shared mesh; an instance made from the old one is dropped.
  void SetSharedMesh(Mesh* mesh);

  // This object's own mesh, copied from the shared one on first access and owned by the
  // component (an empty mesh when there is no shared one, for code to fill). Writing to it
  // changes only this object. Template copies start again from the shared mesh.
  Mesh& mesh();
  bool hasInstance() const { return instance_ != nullptr; }

  // What the renderer draws: the instance once it exists, else the shared mesh (or null).
  const Mesh* drawnMesh() const { return instance_ ? instance_.get() : sharedMesh_.get(); }

 private:
  AssetRef<Mesh> sharedMesh_;
  std::unique_ptr<Mesh> instance_;
};

// Draws the mesh of the MeshFilter on the same object. Turned off with SetEnabled(false).
//
// Designer field: "materials", one per submesh (the first serves the whole mesh for now).
class MeshRenderer final : public Component {
  BR_COMPONENT(MeshRenderer)
 public:
  std::vector<AssetRef<Material>> materials;

  // Pooled copies are rebuilt often: the materials list keeps its memory (buffer_shelf.h).
  MeshRenderer() { BufferShelf<AssetRef<Material>>::Take(materials); }
  ~MeshRenderer() override { BufferShelf<AssetRef<Material>>::Give(materials); }

  static void DescribeFields(Fields<MeshRenderer>& f) {
    f.Add<&MeshRenderer::materials>("materials");
  }

  // The first material, or null.
  Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }
};

// Draws a mesh deformed by its blend shapes. Each shape has a weight from 0 (absent) to 100
// (its full offsets); the drawn vertices are the mesh's plus the sum of weight / 100 × the
// shape's offsets, and likewise for the normals (not renormalised: the renderer normalises).
// Bones are not modelled.
//
// Designer fields: "mesh" (the shared mesh), "materials", "blendShapeWeights" (starting
// weights by shape index; missing ones are 0).
//
// An index past the mesh's shapes is a designer or code mistake that must not stop a battle:
// getters read 0, setters do nothing, and the first such call on a renderer logs one warning.
class SkinnedMeshRenderer final : public Component {
  BR_COMPONENT(SkinnedMeshRenderer)
 public:
  std::vector<AssetRef<Material>> materials;

  // Pooled copies are rebuilt often: the lists keep their memory (buffer_shelf.h).
  SkinnedMeshRenderer();
  ~SkinnedMeshRenderer() override;

  static void DescribeFields(Fields<SkinnedMeshRenderer>& f) {
    f.Add<&SkinnedMeshRenderer::sharedMesh_>("mesh")
        .Add<&SkinnedMeshRenderer::materials>("materials")
        .Add<&SkinnedMeshRenderer::weights_>("blendShapeWeights");
  }

  Mesh* sharedMesh() const { return sharedMesh_.get(); }
  // Another mesh; the weights are kept by index.
  void SetSharedMesh(Mesh* mesh);
  Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }

  // The shapes of the shared mesh (0 without a mesh).
  int blendShapeCount() const;
  // The weight of shape `index`, 0..100; 0 for an index out of range (with the warning).
  float GetBlendShapeWeight(int index) const;
  // Clamped to 0..100 (a NaN counts as 0); out of range: the warning, nothing changes.
  void SetBlendShapeWeight(int index, float weight);

  // The deformed positions and normals, recomputed only when a weight or the mesh changed
  // since the last call. The arrays stay valid until the next call; reading them every frame
  // allocates nothing once their size is known. Empty without a mesh.
  const std::vector<Vec3>& CurrentVertices() const;
  const std::vector<Vec3>& CurrentNormals() const;
  // Writes the deformed mesh into `out`: deformed vertices and normals, the mesh's uv and
  // triangles, no blend shapes. Reuses `out`'s memory when the sizes match.
  void BakeMesh(Mesh& out) const;

 protected:
  // A weight for every shape from the start (the missing ones read 0 anyway), so that the
  // first pop of a bubble in a battle does not have to grow the list.
  void OnCreate() override;

 private:
  bool CheckIndex(int index) const;
  void Refresh() const;

  AssetRef<Mesh> sharedMesh_;
  std::vector<float> weights_;  // by shape index; may be shorter than the shape count
  uint64_t weightsVersion_ = 1;
  mutable bool warned_ = false;
  mutable const Mesh* bakedMesh_ = nullptr;
  mutable uint64_t bakedMeshVersion_ = 0;
  mutable uint64_t bakedWeightsVersion_ = 0;
  mutable std::vector<Vec3> vertices_;
  mutable std::vector<Vec3> normals_;
};

}  // namespace eng
