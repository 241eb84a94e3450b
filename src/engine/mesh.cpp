/*
 * Stores triangle meshes, loads them from JSON and computes the shape a component shows. The
 * setters of Mesh check array lengths against the current vertex count, so positions go in first
 * and the other arrays after, and each successful write raises a version number. LoadMesh checks a
 * file field by field and fills a Mesh through those same setters. MeshFilter makes a private copy
 * of the shared mesh on demand. SkinnedMeshRenderer caches vertices and normals mixed from
 * blend-shape weights, and compares mesh pointer, mesh version and its own weights version to tell
 * when that cache is stale.
 */
#include "engine/mesh.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/scene_object.h"

namespace eng {

// ---- Mesh -------------------------------------------------------------------------------

Mesh::Mesh(const Mesh& other)
    : Asset(),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      triangles_(other.triangles_),
      blendShapes_(other.blendShapes_),
      bounds_(other.bounds_),
      version_(other.version_) {}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  vertices_ = other.vertices_;
  normals_ = other.normals_;
  uv_ = other.uv_;
  triangles_ = other.triangles_;
  blendShapes_ = other.blendShapes_;
  bounds_ = other.bounds_;
  // The version counts on from this mesh's own value instead of taking the other's: at 7, assigned
  // from a mesh at 3, it becomes 8. Copying the number could leave a watcher of this mesh seeing
  // no change.
  Touch();
  return *this;
}

void Mesh::SetVertices(std::span<const Vec3> vertices) {
  // Must compare before the assign below, while vertices_ still has the old count. With an equal
  // count the other arrays stay, so normals keep describing the old positions until they are set
  // or recalculated.
  if (vertices.size() != vertices_.size()) {
    normals_.clear();
    uv_.clear();
    triangles_.clear();
    blendShapes_.clear();
  }
  vertices_.assign(vertices.begin(), vertices.end());
  RecalculateBounds();
  Touch();
}

bool Mesh::SetNormals(std::span<const Vec3> normals) {
  // An empty span passes the check and removes the normals.
  if (!normals.empty() && normals.size() != vertices_.size()) {
    log::Error("Mesh '" + path() + "': " + std::to_string(normals.size()) + " normals for " +
               std::to_string(vertices_.size()) + " vertices");
    return false;
  }
  normals_.assign(normals.begin(), normals.end());
  Touch();
  return true;
}

bool Mesh::SetUV(std::span<const Vec2> uv) {
  if (!uv.empty() && uv.size() != vertices_.size()) {
    log::Error("Mesh '" + path() + "': " + std::to_string(uv.size()) + " uv for " +
               std::to_string(vertices_.size()) + " vertices");
    return false;
  }
  uv_.assign(uv.begin(), uv.end());
  Touch();
  return true;
}

bool Mesh::SetTriangles(std::span<const uint32_t> triangles) {
  if (triangles.size() % 3 != 0) {
    log::Error("Mesh '" + path() + "': " + std::to_string(triangles.size()) +
               " triangle indices is not a multiple of 3");
    return false;
  }
  // Every index is checked before anything is stored, so a bad one leaves the old triangles whole.
  // With 4 vertices the indices 0 to 3 pass and 4 is refused. Code that reads triangles_ relies on
  // this and does no range check of its own.
  for (uint32_t i : triangles) {
    if (i >= vertices_.size()) {
      log::Error("Mesh '" + path() + "': triangle index " + std::to_string(i) + " past " +
                 std::to_string(vertices_.size()) + " vertices");
      return false;
    }
  }
  triangles_.assign(triangles.begin(), triangles.end());
  Touch();
  return true;
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  triangles_.clear();
  blendShapes_.clear();
  bounds_ = Bounds{};
  Touch();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds{};
    return;
  }
  // Starts from a real vertex rather than from zero, which would stretch the box to the origin:
  // vertices at x = 2 and x = 5 must give 2..5, not 0..5.
  Bounds b{vertices_.front(), vertices_.front()};
  for (const Vec3& v : vertices_) {
    b.min = glm::min(b.min, v);
    b.max = glm::max(b.max, v);
  }
  bounds_ = b;
}

void Mesh::RecalculateNormals() {
  // The loop below adds into these, so they have to start at zero even when normals exist already.
  normals_.assign(vertices_.size(), Vec3(0.f));
  // Indices are in range here because SetTriangles checked them and SetVertices drops the
  // triangles when the count changes. For a = (0,0,0), b = (0,1,0), c = (1,0,0) the cross product
  // is (0,0,-1).
  for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
    // Unnormalised: its length is twice the area, which is the weight we want.
    const Vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    normals_[a] += n;
    normals_[b] += n;
    normals_[c] += n;
  }
  for (Vec3& n : normals_) {
    const float len = glm::length(n);
    // The length test keeps a zero sum from being divided by zero, which would put NaNs into the
    // normals.
    n = len > 0.f ? n / len : Vec3(0.f);
  }
  Touch();
}

// Linear search; when two shapes share a name, which AddBlendShape allows, the first one added
// wins.
int Mesh::BlendShapeIndex(std::string_view name) const {
  for (size_t i = 0; i < blendShapes_.size(); ++i) {
    if (blendShapes_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool Mesh::AddBlendShape(std::string name, std::span<const Vec3> deltas,
                         std::span<const Vec3> normalDeltas) {
  // Refresh indexes the offsets by vertex without a check, so the lengths have to be enforced
  // here. SetVertices keeps the rule by clearing the shapes when the count changes.
  if (deltas.size() != vertices_.size() ||
      (!normalDeltas.empty() && normalDeltas.size() != vertices_.size())) {
    log::Error("Mesh '" + path() + "': blend shape '" + name + "' has " +
               std::to_string(deltas.size()) + " deltas and " +
               std::to_string(normalDeltas.size()) + " normal deltas for " +
               std::to_string(vertices_.size()) + " vertices");
    return false;
  }
  blendShapes_.push_back(BlendShape{std::move(name),
                                    std::vector<Vec3>(deltas.begin(), deltas.end()),
                                    std::vector<Vec3>(normalDeltas.begin(), normalDeltas.end())});
  Touch();
  return true;
}

// ---- Mesh files -------------------------------------------------------------------------

namespace {

using nlohmann::json;

// Reads a JSON array of N-number arrays into `out`. It stops at the first bad element with one
// error naming its index, and `out` is then only partly filled, so callers must give up on false.
template <int N, class V>
bool ReadVectors(const json& j, const std::string& file, const std::string& field,
                 std::vector<V>& out, std::vector<LoadError>& errors) {
  if (!j.is_array()) {
    errors.push_back({file, "", field, "must be an array of " + std::to_string(N) + "-vectors"});
    return false;
  }
  out.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& e = j[i];
    bool ok = e.is_array() && e.size() == N;
    // `ok` guards the loop, so elements are indexed only once `e` is known to be an array of
    // exactly N entries.
    for (int k = 0; ok && k < N; ++k) ok = e[static_cast<size_t>(k)].is_number();
    if (!ok) {
      errors.push_back({file, "", field + "[" + std::to_string(i) + "]",
                        "must be [" + std::string(N == 2 ? "u, v" : "x, y, z") + "]"});
      return false;
    }
    for (int k = 0; k < N; ++k) out[i][k] = e[static_cast<size_t>(k)].get<float>();
  }
  return true;
}

// The mesh's own checks log; a file reports through its error list instead.
bool Fits(size_t count, size_t vertexCount, const std::string& file, const std::string& field,
          std::vector<LoadError>& errors) {
  if (count == vertexCount) return true;
  errors.push_back({file, "", field,
                    "has " + std::to_string(count) + " entries for " + std::to_string(vertexCount) +
                        " vertices"});
  return false;
}

// Returns null with at least one entry added to `errors`, or a complete mesh. Unknown and missing
// members are gathered and reported together; after that the first bad field ends the load.
std::unique_ptr<Asset> LoadMesh(std::string_view path, AssetDatabase& db, World&,
                                std::vector<LoadError>& errors) {
  const std::string file(path);
  std::string text, error;
  if (!db.ReadText(path, text, error)) {
    errors.push_back({file, "", "", error});
    return nullptr;
  }
  const json j = ParseJson(text);
  if (j.is_discarded() || !j.is_object()) {
    errors.push_back({file, "", "", "is not a JSON object"});
    return nullptr;
  }
  // The list may already hold errors when this is called, so failure is judged by growth, not by
  // the list being non-empty.
  const size_t before = errors.size();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key != "vertices" && key != "normals" && key != "uv" && key != "triangles" &&
        key != "blendShapes") {
      errors.push_back({file, "", key, "unknown member"});
    }
  }
  if (!j.contains("vertices")) errors.push_back({file, "", "vertices", "is required"});
  if (errors.size() != before) return nullptr;

  std::vector<Vec3> vertices, normals;
  std::vector<Vec2> uv;
  std::vector<uint32_t> triangles;
  if (!ReadVectors<3>(j["vertices"], file, "vertices", vertices, errors)) return nullptr;
  const size_t n = vertices.size();
  // `j` is const, and operator[] on a const json object requires the key to exist, so contains()
  // has to come first here and for the other optional fields. Unlike SetNormals, a file may not
  // give an empty list for a mesh that has vertices: Fits refuses 0 entries for n.
  if (j.contains("normals") && (!ReadVectors<3>(j["normals"], file, "normals", normals, errors) ||
                                !Fits(normals.size(), n, file, "normals", errors))) {
    return nullptr;
  }
  if (j.contains("uv") && (!ReadVectors<2>(j["uv"], file, "uv", uv, errors) ||
                           !Fits(uv.size(), n, file, "uv", errors))) {
    return nullptr;
  }
  if (j.contains("triangles")) {
    const json& t = j["triangles"];
    if (!t.is_array() || t.size() % 3 != 0) {
      errors.push_back({file, "", "triangles", "must be an array of index triples"});
      return nullptr;
    }
    triangles.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      // Negative and fractional numbers fail the unsigned test. The comparison is made in 64 bits
      // before narrowing, since 4294967296 cast to uint32_t would turn into 0 and pass as a valid
      // index.
      if (!t[i].is_number_unsigned() || t[i].get<uint64_t>() >= n) {
        errors.push_back({file, "", "triangles[" + std::to_string(i) + "]",
                          "must be the index of one of the " + std::to_string(n) + " vertices"});
        return nullptr;
      }
      triangles.push_back(static_cast<uint32_t>(t[i].get<uint64_t>()));
    }
  }

  auto mesh = std::make_unique<Mesh>();
  // Vertices go first because the other setters check against their count. The results of the
  // setters are not tested, as the same conditions were checked above.
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  mesh->SetUV(uv);
  if (normals.empty()) {
    // Needs the triangles set above; without any, every normal comes out zero.
    mesh->RecalculateNormals();
  } else {
    mesh->SetNormals(normals);
  }

  // Shapes are added after SetVertices, which would clear them when it changes the count.
  if (j.contains("blendShapes")) {
    const json& shapes = j["blendShapes"];
    if (!shapes.is_array()) {
      errors.push_back({file, "", "blendShapes", "must be an array"});
      return nullptr;
    }
    for (size_t i = 0; i < shapes.size(); ++i) {
      const json& s = shapes[i];
      const std::string field = "blendShapes[" + std::to_string(i) + "]";
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() ||
          !s.contains("deltas")) {
        errors.push_back(
            {file, "", field, "must be {\"name\": \"...\", \"deltas\": [[x, y, z], ...]}"});
        return nullptr;
      }
      std::vector<Vec3> deltas, normalDeltas;
      if (!ReadVectors<3>(s["deltas"], file, field + ".deltas", deltas, errors) ||
          !Fits(deltas.size(), n, file, field + ".deltas", errors)) {
        return nullptr;
      }
      if (s.contains("normalDeltas") &&
          (!ReadVectors<3>(s["normalDeltas"], file, field + ".normalDeltas", normalDeltas,
                           errors) ||
           !Fits(normalDeltas.size(), n, file, field + ".normalDeltas", errors))) {
        return nullptr;
      }
      mesh->AddBlendShape(s["name"].get<std::string>(), deltas, normalDeltas);
    }
  }
  return mesh;
}

}  // namespace

void RegisterMeshAssets() {
  AssetDatabase::RegisterKind(Mesh::kAssetKind, &LoadMesh);
}

// ---- MeshFilter -------------------------------------------------------------------------

void MeshFilter::SetSharedMesh(Mesh* mesh) {
  sharedMesh_ = AssetRef<Mesh>(mesh);
  // Destroys the private copy even when the same mesh is set again, so references obtained earlier
  // from mesh() are dead after this call.
  instance_.reset();
}

Mesh& MeshFilter::mesh() {
  // Merely calling this creates the copy, and drawnMesh() returns it from then on. Later changes
  // to the shared asset no longer reach this object until SetSharedMesh drops the copy.
  if (!instance_) {
    instance_ = sharedMesh_ ? std::make_unique<Mesh>(*sharedMesh_) : std::make_unique<Mesh>();
  }
  return *instance_;
}

// ---- SkinnedMeshRenderer ----------------------------------------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer() {
  // Each list taken here is given back in the destructor; a list added to one side needs its line
  // in the other.
  BufferShelf<AssetRef<Material>>::Take(materials);
  BufferShelf<float>::Take(weights_);
  BufferShelf<Vec3>::Take(vertices_);
  BufferShelf<Vec3>::Take(normals_);
}

SkinnedMeshRenderer::~SkinnedMeshRenderer() {
  BufferShelf<AssetRef<Material>>::Give(materials);
  BufferShelf<float>::Give(weights_);
  BufferShelf<Vec3>::Give(vertices_);
  BufferShelf<Vec3>::Give(normals_);
}

void SkinnedMeshRenderer::OnCreate() {
  const size_t shapes = static_cast<size_t>(blendShapeCount());
  // Only grows: weights [50] on a mesh with 3 shapes become [50, 0, 0], while a longer list keeps
  // its extra entries.
  if (weights_.size() < shapes) weights_.resize(shapes, 0.f);
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh) {
  sharedMesh_ = AssetRef<Mesh>(mesh);
  // Forces the next Refresh to rebuild even if the new mesh has the same address and version as
  // the one last baked. The weights list is not resized; reads past its end give 0 and a write
  // grows it.
  ++weightsVersion_;
}

int SkinnedMeshRenderer::blendShapeCount() const {
  return sharedMesh_ ? static_cast<int>(sharedMesh_->blendShapeCount()) : 0;
}

bool SkinnedMeshRenderer::CheckIndex(int index) const {
  if (index >= 0 && index < blendShapeCount()) return true;
  // The flag stays set for the life of the component, so a different bad index later on is silent
  // too.
  if (!warned_) {
    warned_ = true;
    const SceneObject* object = sceneObjectOrNull();
    log::Warning("SkinnedMeshRenderer" + (object ? " on '" + object->name() + "'" : std::string()) +
                     ": blend shape " + std::to_string(index) + " is out of range (" +
                     std::to_string(blendShapeCount()) + " shapes)",
                 {object, this});
  }
  return false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (!CheckIndex(index)) return 0.f;
  return static_cast<size_t>(index) < weights_.size() ? weights_[static_cast<size_t>(index)] : 0.f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (!CheckIndex(index)) return;
  const size_t i = static_cast<size_t>(index);
  // Grows to the full shape count rather than to i + 1, so that setting the next shapes does not
  // grow the list again.
  if (i >= weights_.size()) weights_.resize(static_cast<size_t>(blendShapeCount()), 0.f);
  // Written this way round so that a NaN fails the test and reads as 0.
  weight = weight >= 0.f ? std::min(weight, 100.f) : 0.f;
  // Compared after clamping, so setting 150 on a shape already at 100 changes nothing and the
  // cached vertices stay valid.
  if (weights_[i] == weight) return;
  weights_[i] = weight;
  ++weightsVersion_;
}

void SkinnedMeshRenderer::Refresh() const {
  const Mesh* m = sharedMesh_.get();
  // The cache holds only if mesh, weights version and mesh version all match. weightsVersion_
  // starts at 1 and the baked one at 0, so the first call never returns here.
  if (m == bakedMesh_ && bakedWeightsVersion_ == weightsVersion_ &&
      (!m || bakedMeshVersion_ == m->version())) {
    return;
  }
  bakedMesh_ = m;
  bakedWeightsVersion_ = weightsVersion_;
  if (!m) {
    vertices_.clear();
    normals_.clear();
    return;
  }
  bakedMeshVersion_ = m->version();
  // Starts again from the undeformed arrays each time; adding to the previous result would pile
  // the offsets up.
  vertices_.assign(m->vertices().begin(), m->vertices().end());
  normals_.assign(m->normals().begin(), m->normals().end());
  // Either count may be the larger: weights can be left from a mesh with more shapes, or not yet
  // cover all shapes of this one.
  const size_t shapes = std::min(m->blendShapeCount(), weights_.size());
  for (size_t s = 0; s < shapes; ++s) {
    // A weight of 25 gives 0.25, so an offset of (0, 4, 0) lifts its vertex by 1.
    const float w = weights_[s] / 100.f;
    if (w == 0.f) continue;
    const Mesh::BlendShape& shape = m->blendShape(s);
    for (size_t v = 0; v < vertices_.size(); ++v) vertices_[v] += shape.deltaVertices[v] * w;
    if (shape.deltaNormals.empty()) continue;
    // Bounded by normals_, which is empty for a mesh without normals; the offsets then have
    // nothing to act on.
    for (size_t v = 0; v < normals_.size(); ++v) normals_[v] += shape.deltaNormals[v] * w;
  }
}

const std::vector<Vec3>& SkinnedMeshRenderer::CurrentVertices() const {
  Refresh();
  return vertices_;
}

const std::vector<Vec3>& SkinnedMeshRenderer::CurrentNormals() const {
  Refresh();
  return normals_;
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
  Refresh();
  const Mesh* m = sharedMesh_.get();
  if (!m) {
    out.Clear();
    return;
  }
  // The same vertex count keeps out's arrays (and their memory); blend shapes go either way.
  if (out.vertexCount() != vertices_.size() || out.blendShapeCount() != 0) out.Clear();
  // Vertices first, as the other setters check against their count. Each remaining array is
  // written even when empty, which clears what `out` held from an earlier bake.
  out.SetVertices(vertices_);
  out.SetTriangles(m->triangles());
  out.SetUV(m->uv());
  out.SetNormals(normals_);
}

}  // namespace eng
