#include "render/mesh_cache.h"

#include <span>

#include "engine/mesh.h"

namespace render {

MeshStamp StampOf(const eng::Mesh& mesh) {
  return MeshStamp{mesh.version(), mesh.vertices().data(),
                   static_cast<uint32_t>(mesh.vertexCount()),
                   static_cast<uint32_t>(mesh.triangles().size())};
}

uint64_t OwnerOf(uint32_t handleIndex, uint32_t handleGeneration) {
  return (static_cast<uint64_t>(handleIndex) + 1) << 32 | handleGeneration;
}

GpuMesh& MeshCache::Use(const MeshKey& key, const MeshStamp& stamp, uint64_t frame,
                        bool& needsUpload) {
  auto [it, inserted] = entries_.try_emplace(key);
  GpuMesh& entry = it->second;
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

const void* Offset(GLsizeiptr bytes) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes));
}

void UploadArrays(GpuMesh& gpu, std::span<const eng::Vec3> positions,
                  std::span<const eng::Vec3> normals, std::span<const eng::Vec2> uv,
                  std::span<const uint32_t> indices, GLenum usage) {
  gpu.uploaded = true;
  gpu.vertexCount = static_cast<uint32_t>(positions.size());
  gpu.indexCount = positions.empty() ? 0 : static_cast<uint32_t>(indices.size());
  if (gpu.indexCount == 0) return;
  if (normals.size() != positions.size()) normals = {};
  if (uv.size() != positions.size()) uv = {};
  if (!gpu.vao) glGenVertexArrays(1, &gpu.vao);
  if (!gpu.vbo) glGenBuffers(1, &gpu.vbo);
  if (!gpu.ibo) glGenBuffers(1, &gpu.ibo);

  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  const GLsizeiptr posBytes = Bytes(positions), norBytes = Bytes(normals), uvBytes = Bytes(uv);
  glBufferData(GL_ARRAY_BUFFER, posBytes + norBytes + uvBytes, nullptr, usage);
  glBufferSubData(GL_ARRAY_BUFFER, 0, posBytes, positions.data());
  glEnableVertexAttribArray(kPositionAttribute);
  glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, 0, Offset(0));
  if (norBytes) {
    glBufferSubData(GL_ARRAY_BUFFER, posBytes, norBytes, normals.data());
    glEnableVertexAttribArray(kNormalAttribute);
    glVertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, 0, Offset(posBytes));
  } else {
    glDisableVertexAttribArray(kNormalAttribute);
  }
  if (uvBytes) {
    glBufferSubData(GL_ARRAY_BUFFER, posBytes + norBytes, uvBytes, uv.data());
    glEnableVertexAttribArray(kUvAttribute);
    glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, 0, Offset(posBytes + norBytes));
  } else {
    glDisableVertexAttribArray(kUvAttribute);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, Bytes(indices), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

}  // namespace

void Upload(GpuMesh& gpu, const eng::Mesh& mesh) {
  UploadArrays(gpu, mesh.vertices(), mesh.normals(), mesh.uv(), mesh.triangles(), GL_STATIC_DRAW);
}

void UploadDeformed(GpuMesh& gpu, const eng::SkinnedMeshRenderer& renderer, const eng::Mesh& mesh,
                    bool full) {
  const std::vector<eng::Vec3>& positions = renderer.CurrentVertices();
  const std::vector<eng::Vec3>& normals = renderer.CurrentNormals();
  if (full || positions.size() != gpu.vertexCount) {
    UploadArrays(gpu, positions, normals, mesh.uv(), mesh.triangles(), GL_DYNAMIC_DRAW);
    return;
  }
  if (gpu.indexCount == 0) return;
  // Same layout as the full upload: positions first, the normals right after them.
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  const GLsizeiptr posBytes = Bytes(std::span<const eng::Vec3>(positions));
  glBufferSubData(GL_ARRAY_BUFFER, 0, posBytes, positions.data());
  if (normals.size() == positions.size()) {
    glBufferSubData(GL_ARRAY_BUFFER, posBytes, posBytes, normals.data());
  }
}

bool WeightsChanged(GpuMesh& gpu, const eng::SkinnedMeshRenderer& renderer) {
  const int count = renderer.blendShapeCount();
  bool changed = false;
  if (gpu.weights.size() != static_cast<size_t>(count)) {
    gpu.weights.assign(static_cast<size_t>(count), 0.f);
    changed = true;
  }
  for (int i = 0; i < count; ++i) {
    const float w = renderer.GetBlendShapeWeight(i);
    float& stored = gpu.weights[static_cast<size_t>(i)];
    if (stored != w) {
      stored = w;
      changed = true;
    }
  }
  return changed;
}

void Delete(GpuMesh& gpu) {
  if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
  if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
  gpu.vao = gpu.vbo = gpu.ibo = 0;
  gpu.indexCount = 0;
  gpu.uploaded = false;
}

}  // namespace render
