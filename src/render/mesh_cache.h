// GPU copies of meshes, made on first draw and kept while something draws them.
//
// An entry is keyed by the mesh's address and by who owns the drawn data: 0 for a shared
// asset (one copy for every object that shows it), or the handle of the component that
// owns a per-object copy (a filter's instance, a skinned renderer's deformed vertices).
// Handles are never reused, so a per-object entry cannot be confused with a later object's.
// Each entry remembers a stamp of what it holds (the mesh's version, its sizes and the
// address of its vertex storage): a different stamp uploads again. Entries that nothing
// drew for `kMaxIdleFrames` frames are dropped, which is how the cache learns that a mesh
// is gone without being told.
//
// A mesh with exactly one blend shape (a bubble's "Push") keeps that shape's offsets in its
// shared copy, and each draw mixes them in on the GPU by a per-instance weight, so every
// object showing it draws from the same buffers and many of them go out in one call.
// Meshes with more shapes are deformed on the CPU into a per-object copy.
//
// A small mesh that many objects show also gets a run of copies of itself in one set of
// buffers (`UploadCopies`), each vertex carrying its copy's number: a batch of them goes out
// as one plain draw, each copy reading its object's record by that number. A software
// rasteriser runs its whole pipeline once per instance of an instanced draw, and a few
// hundred bubbles, eyes and trees cost it more than all their triangles.
//
// The bookkeeping (`Use`, `Purge`, `Forget`) touches no GL, so tests run it without a
// context; `Upload`, `UploadDeformed`, `UploadCopies` and `Delete` need the context.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "render/gl.h"

namespace eng {
class Mesh;
class SkinnedMeshRenderer;
}  // namespace eng

namespace render {

struct MeshKey {
  const void* mesh = nullptr;
  uint64_t owner = 0;  // 0: the shared asset; else the owning component's handle
  bool operator==(const MeshKey&) const = default;
};

struct MeshKeyHash {
  size_t operator()(const MeshKey& k) const {
    const auto a = reinterpret_cast<uintptr_t>(k.mesh);
    return std::hash<uint64_t>()(static_cast<uint64_t>(a) ^ (k.owner * 0x9E3779B97F4A7C15ull));
  }
};

// What an entry's buffers were made from.
struct MeshStamp {
  uint64_t version = 0;
  const void* vertexData = nullptr;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  bool operator==(const MeshStamp&) const = default;
};

MeshStamp StampOf(const eng::Mesh& mesh);

// The handle of a component as a cache owner (never 0).
uint64_t OwnerOf(uint32_t handleIndex, uint32_t handleGeneration);

// Vertex attributes: 0 position, 1 normal, 2 uv, 3 and 4 the offsets of the shape mixed on
// the GPU (position, normal), 5 the copy's number in a run of copies (0 elsewhere).
inline constexpr GLuint kShapePositionAttribute = 3;
inline constexpr GLuint kShapeNormalAttribute = 4;
inline constexpr GLuint kCopyAttribute = 5;

// One drawn object as the mesh program reads it (six texels of the frame's record texture):
// the rows of its affine model matrix and of its normal matrix; normal[0].w carries the GPU
// shape's weight, 0..1.
struct MeshInstance {
  eng::Vec4 model[3];
  eng::Vec4 normal[3];
};

// A run of copies is at most this many, and this many vertices in all.
inline constexpr uint32_t kMaxCopies = 64;
inline constexpr uint32_t kCopiesVertexBudget = 16384;
// How many copies of a mesh of `vertexCount` vertices a run holds; below 2 it gets none.
uint32_t CopiesFor(uint32_t vertexCount);

// Whether the GPU mixes `mesh`'s blend shape (it has exactly one), so one shared copy serves
// every weight.
bool BlendsOnGpu(const eng::Mesh& mesh);

// One set of GL buffers: a vertex array over one vertex buffer and one index buffer.
struct GpuBuffers {
  GLuint vao = 0;
  // Positions, normals, uv, the GPU shape's offsets and copy numbers, each when present.
  GLuint vbo = 0;
  GLuint ibo = 0;
};

struct GpuMesh : GpuBuffers {
  uint32_t indexCount = 0;  // of one copy
  uint32_t vertexCount = 0;
  GpuBuffers run;       // the run of copies, once UploadCopies made it
  uint32_t copies = 0;  // in `run`; 0 until then
  MeshStamp stamp;
  uint64_t lastFrame = 0;
  bool uploaded = false;       // false: the buffers hold nothing of the stamp yet
  std::vector<float> weights;  // deformed entries: the blend-shape weights uploaded
};

class MeshCache {
 public:
  static constexpr uint64_t kMaxIdleFrames = 120;

  // The entry for `key`, marked as drawn in `frame`. `needsUpload` is true when it is new
  // or its stamp differs from `stamp` (the stamp is then stored: upload right away).
  GpuMesh& Use(const MeshKey& key, const MeshStamp& stamp, uint64_t frame, bool& needsUpload);

  // Drops entries last drawn more than kMaxIdleFrames before `frame`, handing each to
  // `drop` first (which deletes its GL objects).
  template <class Drop>
  void Purge(uint64_t frame, Drop&& drop) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (frame > it->second.lastFrame + kMaxIdleFrames) {
        drop(it->second);
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  template <class Fn>
  void ForEach(Fn&& fn) {
    for (auto& [key, entry] : entries_) fn(entry);
  }
  // Forgets every entry without deleting anything (the context is gone).
  void Forget() { entries_.clear(); }
  size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<MeshKey, GpuMesh, MeshKeyHash> entries_;
};

// Uploads the whole mesh into `gpu` (making its buffers on first use), with the offsets of
// its shape when BlendsOnGpu. An empty mesh uploads nothing and draws nothing. A mesh
// without normals, uv or that shape leaves the attribute off, so the shader reads its
// constant value (the renderer sets them to zero; a zero normal the lit shader takes as
// facing the camera).
void Upload(GpuMesh& gpu, const eng::Mesh& mesh);
// Uploads a skinned renderer's deformed mesh: everything when `full`, else only the
// positions and normals, which is what a weight change moves.
void UploadDeformed(GpuMesh& gpu, const eng::SkinnedMeshRenderer& renderer, const eng::Mesh& mesh,
                    bool full);
// True (and the stored copy refreshed) when the renderer's weights differ from those that
// `gpu` last uploaded. CPU only.
bool WeightsChanged(GpuMesh& gpu, const eng::SkinnedMeshRenderer& renderer);
// Makes `gpu`'s run of copies of `mesh` (what Upload put in `gpu`), CopiesFor its size; a
// mesh too large for two copies gets none. Upload again drops the run.
void UploadCopies(GpuMesh& gpu, const eng::Mesh& mesh);
void Delete(GpuMesh& gpu);

}  // namespace render
