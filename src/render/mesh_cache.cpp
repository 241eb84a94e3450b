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

void SetArray(GLuint attribute, GLint size, GLsizeiptr offset, GLsizeiptr bytes) {
  if (bytes) {
    glEnableVertexAttribArray(attribute);
    glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, 0, Offset(offset));
  } else {
    glDisableVertexAttribArray(attribute);
  }
}

void UploadArrays(GpuMesh& gpu, std::span<const eng::Vec3> positions,
                  std::span<const eng::Vec3> normals, std::span<const eng::Vec2> uv,
                  std::span<const eng::Vec3> shapePositions,
                  std::span<const eng::Vec3> shapeNormals, std::span<const uint32_t> indices,
                  GLenum usage) {
  gpu.uploaded = true;
  gpu.vertexCount = static_cast<uint32_t>(positions.size());
  gpu.indexCount = positions.empty() ? 0 : static_cast<uint32_t>(indices.size());
  if (gpu.indexCount == 0) return;
  if (normals.size() != positions.size()) normals = {};
  if (uv.size() != positions.size()) uv = {};
  if (shapePositions.size() != positions.size()) shapePositions = {};
  if (shapeNormals.size() != positions.size() || shapePositions.empty()) shapeNormals = {};
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    // The instance rows are pointed at the frame's buffer before each draw (BindInstances).
    for (GLuint a = kInstanceAttribute; a < kInstanceAttribute + 6; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
  if (!gpu.vbo) glGenBuffers(1, &gpu.vbo);
  if (!gpu.ibo) glGenBuffers(1, &gpu.ibo);

  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  const GLsizeiptr posBytes = Bytes(positions), norBytes = Bytes(normals), uvBytes = Bytes(uv),
                   shapeBytes = Bytes(shapePositions), shapeNorBytes = Bytes(shapeNormals);
  const GLsizeiptr norAt = posBytes, uvAt = norAt + norBytes, shapeAt = uvAt + uvBytes,
                   shapeNorAt = shapeAt + shapeBytes;
  glBufferData(GL_ARRAY_BUFFER, shapeNorAt + shapeNorBytes, nullptr, usage);
  glBufferSubData(GL_ARRAY_BUFFER, 0, posBytes, positions.data());
  if (norBytes) glBufferSubData(GL_ARRAY_BUFFER, norAt, norBytes, normals.data());
  if (uvBytes) glBufferSubData(GL_ARRAY_BUFFER, uvAt, uvBytes, uv.data());
  if (shapeBytes) glBufferSubData(GL_ARRAY_BUFFER, shapeAt, shapeBytes, shapePositions.data());
  if (shapeNorBytes) {
    glBufferSubData(GL_ARRAY_BUFFER, shapeNorAt, shapeNorBytes, shapeNormals.data());
  }
  SetArray(kPositionAttribute, 3, 0, posBytes);
  SetArray(kNormalAttribute, 3, norAt, norBytes);
  SetArray(kUvAttribute, 2, uvAt, uvBytes);
  SetArray(kShapePositionAttribute, 3, shapeAt, shapeBytes);
  SetArray(kShapeNormalAttribute, 3, shapeNorAt, shapeNorBytes);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, Bytes(indices), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

}  // namespace

bool BlendsOnGpu(const eng::Mesh& mesh) {
  return mesh.blendShapeCount() == 1;
}

void Upload(GpuMesh& gpu, const eng::Mesh& mesh) {
  std::span<const eng::Vec3> shape, shapeNormals;
  if (BlendsOnGpu(mesh)) {
    shape = mesh.blendShape(0).deltaVertices;
    shapeNormals = mesh.blendShape(0).deltaNormals;
  }
  UploadArrays(gpu, mesh.vertices(), mesh.normals(), mesh.uv(), shape, shapeNormals,
               mesh.triangles(), GL_STATIC_DRAW);
}

void UploadDeformed(GpuMesh& gpu, const eng::SkinnedMeshRenderer& renderer, const eng::Mesh& mesh,
                    bool full) {
  const std::vector<eng::Vec3>& positions = renderer.CurrentVertices();
  const std::vector<eng::Vec3>& normals = renderer.CurrentNormals();
  if (full || positions.size() != gpu.vertexCount) {
    UploadArrays(gpu, positions, normals, mesh.uv(), {}, {}, mesh.triangles(), GL_DYNAMIC_DRAW);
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

void BindInstances(GLuint buffer, size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  constexpr GLsizei kStride = sizeof(MeshInstance);
  for (GLuint row = 0; row < 6; ++row) {
    const size_t at = first * sizeof(MeshInstance) + row * sizeof(eng::Vec4);
    glVertexAttribPointer(kInstanceAttribute + row, 4, GL_FLOAT, GL_FALSE, kStride,
                          Offset(static_cast<GLsizeiptr>(at)));
  }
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
