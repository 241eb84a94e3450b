/*
 * Keeps meshes in GL buffers and decides when they must be filled again. Use finds or makes an
 * entry and compares stamps; when it asks for an upload, the caller runs Upload for a shared mesh
 * or UploadDeformed for a skinned one, and UploadCopies may then add a run of copies from what
 * Upload recorded. All of these fill buffers through UploadArrays, which packs the arrays one
 * after another into a single vertex buffer. The counts in GpuMesh are set on upload and steer the
 * later calls, so Upload has to come before UploadCopies.
 */
#include "render/mesh_cache.h"

#include <algorithm>
#include <span>
#include <type_traits>

#include "engine/mesh.h"

namespace render {

// The vertex storage's address is part of the stamp, so a mesh whose vertices moved to other
// storage counts as changed even at the same version and sizes.
MeshStamp StampOf(const eng::Mesh& mesh) {
  return MeshStamp{mesh.version(), mesh.vertices().data(),
                   static_cast<uint32_t>(mesh.vertexCount()),
                   static_cast<uint32_t>(mesh.triangles().size())};
}

// The index plus one fills the high 32 bits and the generation the low ones: index 0 with
// generation 5 gives 0x100000005. Adding one keeps index 0, generation 0 apart from the shared
// owner 0.
uint64_t OwnerOf(uint32_t handleIndex, uint32_t handleGeneration) {
  return (static_cast<uint64_t>(handleIndex) + 1) << 32 | handleGeneration;
}

GpuMesh& MeshCache::Use(const MeshKey& key, const MeshStamp& stamp, uint64_t frame,
                        bool& needsUpload) {
  auto [it, inserted] = entries_.try_emplace(key);
  GpuMesh& entry = it->second;
  // The stamp is stored below whether or not an upload follows, so for an entry already uploaded a
  // change is reported only once. An entry never uploaded keeps asking, because `uploaded` is
  // still false.
  needsUpload = inserted || !entry.uploaded || !(entry.stamp == stamp);
  entry.stamp = stamp;
  entry.lastFrame = frame;
  return entry;
}

namespace {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kNormalAttribute = 1;
constexpr GLuint kUvAttribute = 2;

template <class T>
GLsizeiptr Bytes(std::span<const T> s) {
  return static_cast<GLsizeiptr>(s.size() * sizeof(T));
}

// With a buffer bound, GL reads the pointer argument of glVertexAttribPointer as a byte offset
// into that buffer.
const void* Offset(GLsizeiptr bytes) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes));
}

// The disable matters because the vertex array is reused: an earlier upload may have left this
// attribute on, pointing at data the new store doesn't have.
void SetArray(GLuint attribute, GLint size, GLsizeiptr offset, GLsizeiptr bytes) {
  if (bytes) {
    glEnableVertexAttribArray(attribute);
    glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, 0, Offset(offset));
  } else {
    glDisableVertexAttribArray(attribute);
  }
}

struct Arrays {
  std::span<const eng::Vec3> positions, normals;
  std::span<const eng::Vec2> uv;
  std::span<const eng::Vec3> shapePositions, shapeNormals;
  std::span<const float> copy;
  std::span<const uint32_t> indices;
};

// Fills `buffers` (making them on first use) with `a`; an array whose size is not the
// positions' is left off, so the shader reads its attribute's constant.
void UploadArrays(GpuBuffers& buffers, Arrays a, GLenum usage) {
  const size_t n = a.positions.size();
  if (a.normals.size() != n) a.normals = {};
  if (a.uv.size() != n) a.uv = {};
  if (a.shapePositions.size() != n) a.shapePositions = {};
  // Shape normals are kept only beside shape positions, so a shape is never mixed into the normals
  // alone.
  if (a.shapeNormals.size() != n || a.shapePositions.empty()) a.shapeNormals = {};
  if (a.copy.size() != n) a.copy = {};
  if (!buffers.vao) glGenVertexArrays(1, &buffers.vao);
  if (!buffers.vbo) glGenBuffers(1, &buffers.vbo);
  if (!buffers.ibo) glGenBuffers(1, &buffers.ibo);

  glBindVertexArray(buffers.vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
  const GLsizeiptr posBytes = Bytes(a.positions), norBytes = Bytes(a.normals),
                   uvBytes = Bytes(a.uv), shapeBytes = Bytes(a.shapePositions),
                   shapeNorBytes = Bytes(a.shapeNormals), copyBytes = Bytes(a.copy);
  // Each block starts where the one before it ends, and an absent array takes no room. With
  // 12-byte Vec3 and 8-byte Vec2, 4 vertices with normals and uv but no shape give norAt 48, uvAt
  // 96 and shapeAt 128.
  const GLsizeiptr norAt = posBytes, uvAt = norAt + norBytes, shapeAt = uvAt + uvBytes,
                   shapeNorAt = shapeAt + shapeBytes, copyAt = shapeNorAt + shapeNorBytes;
  glBufferData(GL_ARRAY_BUFFER, copyAt + copyBytes, nullptr, usage);
  glBufferSubData(GL_ARRAY_BUFFER, 0, posBytes, a.positions.data());
  if (norBytes) glBufferSubData(GL_ARRAY_BUFFER, norAt, norBytes, a.normals.data());
  if (uvBytes) glBufferSubData(GL_ARRAY_BUFFER, uvAt, uvBytes, a.uv.data());
  if (shapeBytes) glBufferSubData(GL_ARRAY_BUFFER, shapeAt, shapeBytes, a.shapePositions.data());
  if (shapeNorBytes) {
    glBufferSubData(GL_ARRAY_BUFFER, shapeNorAt, shapeNorBytes, a.shapeNormals.data());
  }
  if (copyBytes) glBufferSubData(GL_ARRAY_BUFFER, copyAt, copyBytes, a.copy.data());
  SetArray(kPositionAttribute, 3, 0, posBytes);
  SetArray(kNormalAttribute, 3, norAt, norBytes);
  SetArray(kUvAttribute, 2, uvAt, uvBytes);
  SetArray(kShapePositionAttribute, 3, shapeAt, shapeBytes);
  SetArray(kShapeNormalAttribute, 3, shapeNorAt, shapeNorBytes);
  SetArray(kCopyAttribute, 1, copyAt, copyBytes);
  // The index buffer binding is stored in the vertex array, so it is made while `vao` is still
  // bound; a draw then needs to bind only the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, Bytes(a.indices), a.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

void DeleteBuffers(GpuBuffers& b) {
  if (b.vao) glDeleteVertexArrays(1, &b.vao);
  if (b.vbo) glDeleteBuffers(1, &b.vbo);
  if (b.ibo) glDeleteBuffers(1, &b.ibo);
  b = GpuBuffers{};
}

// Fills `gpu` with one copy of the arrays; its run of copies no longer matches them.
void UploadMesh(GpuMesh& gpu, const Arrays& a, GLenum usage) {
  // Set even for an empty mesh, so that Use doesn't ask for it again until its stamp changes.
  gpu.uploaded = true;
  gpu.vertexCount = static_cast<uint32_t>(a.positions.size());
  gpu.indexCount = a.positions.empty() ? 0 : static_cast<uint32_t>(a.indices.size());
  DeleteBuffers(gpu.run);
  gpu.copies = 0;
  // With nothing to draw no buffers are made, and any from an earlier upload stay as they were;
  // the zero index count is what marks the mesh as empty.
  if (gpu.indexCount == 0) return;
  UploadArrays(gpu, a, usage);
}

// The emptiness check comes first because shape 0 can be read only when the mesh has a shape; an
// empty span makes UploadArrays leave the attribute off.
std::span<const eng::Vec3> GpuShape(const eng::Mesh& mesh, bool normals) {
  if (!BlendsOnGpu(mesh)) return {};
  return normals ? std::span<const eng::Vec3>(mesh.blendShape(0).deltaNormals)
                 : std::span<const eng::Vec3>(mesh.blendShape(0).deltaVertices);
}

}  // namespace

bool BlendsOnGpu(const eng::Mesh& mesh) {
  return mesh.blendShapeCount() == 1;
}

void Upload(GpuMesh& gpu, const eng::Mesh& mesh) {
  UploadMesh(gpu,
             Arrays{mesh.vertices(),
                    mesh.normals(),
                    mesh.uv(),
                    GpuShape(mesh, false),
                    GpuShape(mesh, true),
                    {},
                    mesh.triangles()},
             GL_STATIC_DRAW);
}

uint32_t CopiesFor(uint32_t vertexCount) {
  if (vertexCount == 0) return 0;
  // 100 vertices would allow 163 copies and get 64; 1000 get 16; 8192 get 2; 8193 allow only one,
  // which is no gain over the plain mesh, so the answer is 0.
  const uint32_t n = std::min(kMaxCopies, kCopiesVertexBudget / vertexCount);
  return n >= 2 ? n : 0;
}

void UploadCopies(GpuMesh& gpu, const eng::Mesh& mesh) {
  const uint32_t n = CopiesFor(gpu.vertexCount);
  // The vertex count must still be the uploaded one, because the copy numbers and index offsets
  // below are built from it.
  if (n == 0 || gpu.indexCount == 0 || mesh.vertexCount() != gpu.vertexCount) return;
  const size_t v = gpu.vertexCount;
  // Made once per mesh, not per frame.
  auto repeat = [n](auto source) {
    using T = typename decltype(source)::value_type;
    std::vector<std::remove_const_t<T>> out;
    out.reserve(source.size() * n);
    for (uint32_t c = 0; c < n; ++c) out.insert(out.end(), source.begin(), source.end());
    return out;
  };
  // An array the mesh lacks stays empty when repeated, and one of the wrong size stays wrong
  // against v * n, so UploadArrays drops the same attributes as it did for the single mesh.
  const auto positions = repeat(std::span<const eng::Vec3>(mesh.vertices()));
  const auto normals = repeat(std::span<const eng::Vec3>(mesh.normals()));
  const auto uv = repeat(std::span<const eng::Vec2>(mesh.uv()));
  const auto shape = repeat(GpuShape(mesh, false));
  const auto shapeNormals = repeat(GpuShape(mesh, true));
  std::vector<float> copy(v * n);
  std::vector<uint32_t> indices;
  indices.reserve(static_cast<size_t>(gpu.indexCount) * n);
  const std::vector<uint32_t>& one = mesh.triangles();
  for (uint32_t c = 0; c < n; ++c) {
    std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(c * v), v, static_cast<float>(c));
    // Each copy's indices are shifted to its own vertices: with 4 vertices a copy, index 3 of copy
    // 2 becomes 11, and vertices 8 to 11 carry the number 2.
    for (uint32_t i : one) indices.push_back(i + static_cast<uint32_t>(c * v));
  }
  UploadArrays(gpu.run, Arrays{positions, normals, uv, shape, shapeNormals, copy, indices},
               GL_STATIC_DRAW);
  gpu.copies = n;
}

void UploadDeformed(GpuMesh& gpu, const eng::SkinnedMeshRenderer& renderer, const eng::Mesh& mesh,
                    bool full) {
  const std::vector<eng::Vec3>& positions = renderer.CurrentVertices();
  const std::vector<eng::Vec3>& normals = renderer.CurrentNormals();
  // The partial path writes into the existing store, whose size and offsets fit only the old
  // vertex count, so a different count forces a full upload.
  if (full || positions.size() != gpu.vertexCount) {
    UploadMesh(gpu, Arrays{positions, normals, mesh.uv(), {}, {}, {}, mesh.triangles()},
               GL_DYNAMIC_DRAW);
    return;
  }
  if (gpu.indexCount == 0) return;
  // Same layout as the full upload: positions first, the normals right after them.
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  const GLsizeiptr posBytes = Bytes(std::span<const eng::Vec3>(positions));
  glBufferSubData(GL_ARRAY_BUFFER, 0, posBytes, positions.data());
  // posBytes serves as both offset and length, since there are as many normals as positions and
  // both are Vec3.
  if (normals.size() == positions.size()) {
    glBufferSubData(GL_ARRAY_BUFFER, posBytes, posBytes, normals.data());
  }
}

bool WeightsChanged(GpuMesh& gpu, const eng::SkinnedMeshRenderer& renderer) {
  const int count = renderer.blendShapeCount();
  bool changed = false;
  // A different number of shapes reports a change even when every weight is 0, which covers the
  // first call for a renderer with shapes.
  if (gpu.weights.size() != static_cast<size_t>(count)) {
    gpu.weights.assign(static_cast<size_t>(count), 0.f);
    changed = true;
  }
  for (int i = 0; i < count; ++i) {
    const float w = renderer.GetBlendShapeWeight(i);
    float& stored = gpu.weights[static_cast<size_t>(i)];
    // The loop doesn't stop at the first difference: every stored weight must be brought up to
    // date, or the next call would report the rest again.
    if (stored != w) {
      stored = w;
      changed = true;
    }
  }
  return changed;
}

// Clearing `uploaded` makes the next Use ask for an upload even if the stamp is the same. The
// entry itself stays in the cache until it is purged or forgotten.
void Delete(GpuMesh& gpu) {
  DeleteBuffers(gpu);
  DeleteBuffers(gpu.run);
  gpu.copies = 0;
  gpu.indexCount = 0;
  gpu.uploaded = false;
}

}  // namespace render
