/*
 * Draws the 3D view of a world: it turns live scene objects into a flat list of draw items, sorts
 * them into batches and submits each batch with as few GL calls as it can. Draw runs the whole
 * path each frame: Gather culls objects and uploads their meshes, PlanDraws fixes the order,
 * UploadInstances writes one record per object into a float texture, and DrawBatches issues the
 * calls. The index of an item in order_ is also the index of its record in that texture, so
 * planning must come before uploading, and order_ must not change until the last batch is drawn.
 */
#include "render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "content/procedural_meshes.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/particles.h"
#include "engine/world.h"

namespace render {

namespace {

// How often entries nothing drew are looked for.
constexpr uint64_t kPurgeInterval = 60;
// Blend shapes move vertices past the rest bounds (a squashed body spreads sideways).
constexpr float kDeformedBoundsGrowth = 1.6f;

// Fills the screen in a frame without a main camera, where the sky box is not read.
const eng::Vec3 kNeutralClear{0.55f, 0.57f, 0.6f};

// The square keeps low values broad: a smoothness of 0 gives the exponent 6, 0.5 gives 28.5 and 1
// gives 96.
float Shininess(float smoothness) {
  return 6.f + smoothness * smoothness * 90.f;
}

// DrawBatches takes all its state from a batch's first item, so whatever it sets per batch has to
// be compared here. Only the instance record may differ between members.
bool SameBatch(const DrawItem& a, const DrawItem& b) {
  return a.variant == b.variant && a.surface.cull == b.surface.cull && a.mirrored == b.mirrored &&
         a.baseMap == b.baseMap && a.shadowMap == b.shadowMap && a.mesh == b.mesh &&
         a.material == b.material;
}

// Opaque items: batch members next to each other, each batch nearest first.
bool OpaqueLess(const DrawItem& a, const DrawItem& b) {
  // The keys above depth must cover every field SameBatch compares; with one left out, equal items
  // could end up apart and split into several batches.
  if (a.variant != b.variant) return a.variant < b.variant;
  if (a.surface.cull != b.surface.cull) return a.surface.cull < b.surface.cull;
  if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
  if (a.baseMap != b.baseMap) return a.baseMap < b.baseMap;
  if (a.shadowMap != b.shadowMap) return a.shadowMap < b.shadowMap;
  // std::less gives a total order over unrelated pointers, which a plain < does not promise and
  // std::sort needs.
  if (a.mesh != b.mesh) return std::less<>()(a.mesh, b.mesh);
  if (a.material != b.material) return std::less<>()(a.material, b.material);
  return a.depth < b.depth;
}

}  // namespace

// ---- CPU helpers ------------------------------------------------------------------------

bool MakeObjectMatrices(const eng::Mat4& model, ObjectMatrices& out) {
  // Only the 3x3 part decides whether the object can be drawn. A uniform scale of 0.001 has a
  // determinant of 1e-9 and passes; one of 0 has no inverse for the normals and is refused, with
  // `out` left untouched.
  const glm::mat3 m(model);
  const float det = glm::determinant(m);
  if (!(std::abs(det) > 1e-12f)) return false;  // also refuses NaN
  out.model = model;
  // The inverse transpose keeps normals perpendicular to their surface when the axes are scaled
  // unequally.
  out.normal = glm::inverseTranspose(m);
  out.mirrored = det < 0.f;
  return true;
}

// A point is inside the view when -w <= x <= w in clip space, and likewise for y and z. Each
// inequality becomes one plane, such as r3 + r0 for x >= -w, with its positive side facing
// inwards.
Frustum FrustumOf(const eng::Mat4& vp) {
  // Rows of the matrix combine into the clip planes (glm is column-major: vp[col][row]).
  const auto row = [&](int r) { return eng::Vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]); };
  const eng::Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Frustum f;
  f.planes[0] = r3 + r0;
  f.planes[1] = r3 - r0;
  f.planes[2] = r3 + r1;
  f.planes[3] = r3 - r1;
  f.planes[4] = r3 + r2;
  f.planes[5] = r3 - r2;
  for (eng::Vec4& p : f.planes) {
    // Unit normals make the plane equation a distance in world units, which SphereVisible compares
    // with a radius. A plane without a direction is left as it is rather than divided by zero.
    const float len = glm::length(eng::Vec3(p));
    if (len > 0.f) p /= len;
  }
  return f;
}

// Rejects a sphere only when it lies wholly behind one plane, so one just outside a corner of the
// view may still pass. A NaN distance fails the comparison and counts as visible.
bool SphereVisible(const Frustum& frustum, eng::Vec3 center, float radius) {
  for (const eng::Vec4& p : frustum.planes) {
    if (glm::dot(eng::Vec3(p), center) + p.w < -radius) return false;
  }
  return true;
}

void BoundingSphere(const eng::Bounds& local, const eng::Mat4& model, eng::Vec3& center,
                    float& radius) {
  // The sphere encloses the box's half diagonal, grown by the longest axis of the matrix. A 2x2x2
  // box has a half diagonal of about 1.73; scaled by (1, 3, 1) its radius is about 5.2.
  center = eng::Vec3(model * eng::Vec4(local.center(), 1.f));
  const float scale = std::max({glm::length(eng::Vec3(model[0])), glm::length(eng::Vec3(model[1])),
                                glm::length(eng::Vec3(model[2]))});
  radius = glm::length(local.size()) * 0.5f * scale;
}

Lighting LightingFor(const Environment& env, eng::Vec3 cameraPosition) {
  Lighting l;
  l.cameraPosition = cameraPosition;
  l.lightDirection = env.sunDirection;
  l.lightColor = env.sunColor;
  // The shaded side takes a pale version of the sky, so shadows stay coloured, never grey.
  const eng::Vec3 sky = glm::mix(eng::Vec3(1.f), glm::mix(env.horizon, env.zenith, 0.3f), 0.45f);
  // The constant part keeps shaded sides lit even at an ambient of 0, where the factor is 0.3; an
  // ambient of 0.5 gives 0.6.
  l.ambientSky = sky * (0.3f + 0.6f * env.ambient);
  l.ambientGround = l.ambientSky * eng::Vec3(0.8f, 0.76f, 0.72f);
  l.fogColor = env.horizon;
  l.fogStart = env.fogStart;
  l.fogEnd = env.fogEnd;
  l.fogStrength = env.fogStrength;
  return l;
}

// Blends the light from the plain day (skyTint 0) to the sky's own (1). Camera position and fog
// are not blended: they come from `sky` at any tint, so a tinted object still fades into the same
// horizon.
Lighting TintedLighting(const Lighting& sky, const Lighting& plainDay, float skyTint) {
  Lighting l = sky;
  const float t = eng::Clamp01(skyTint);
  const eng::Vec3 direction = glm::mix(plainDay.lightDirection, sky.lightDirection, t);
  // Two opposite directions cancel out halfway and cannot be normalized; the sky's direction then
  // stays.
  if (glm::length(direction) > 1e-4f) l.lightDirection = glm::normalize(direction);
  l.lightColor = glm::mix(plainDay.lightColor, sky.lightColor, t);
  l.ambientSky = glm::mix(plainDay.ambientSky, sky.ambientSky, t);
  l.ambientGround = glm::mix(plainDay.ambientGround, sky.ambientGround, t);
  return l;
}

// Projected size by similar triangles, with depth measured along the view direction: a radius of
// 0.5 at depth 10 with 1000 pixels per unit covers 50 pixels.
float PixelRadius(eng::Vec3 center, float radius, eng::Vec3 eye, eng::Vec3 forward,
                  float pixelsPerUnit) {
  const float depth = glm::dot(center - eye, forward);
  // Written as a negation so that a NaN depth also ends here instead of giving a NaN size.
  if (!(depth > radius)) return std::numeric_limits<float>::infinity();  // around the eye
  return radius * pixelsPerUnit / depth;
}

MeshInstance InstanceOf(const ObjectMatrices& m, float blend) {
  MeshInstance out;
  // Matrices are stored by rows, so the model's last row, (0, 0, 0, 1) for an affine transform,
  // need not be sent.
  for (int r = 0; r < 3; ++r) {
    out.model[r] = eng::Vec4(m.model[0][r], m.model[1][r], m.model[2][r], m.model[3][r]);
    out.normal[r] = eng::Vec4(m.normal[0][r], m.normal[1][r], m.normal[2][r], 0.f);
  }
  // The blend weight travels in a w the normal matrix does not use, turned from 0..100 into 0..1:
  // 50 gives 0.5, and 150 is capped at 1.
  out.normal[0].w = blend > 0.f ? std::min(blend, 100.f) / 100.f : 0.f;  // NaN reads as 0
  return out;
}

// Fills `order` with item indices, opaque ones first, and `batches` with runs inside it; returns
// how many batches are opaque. With opaque items A (depth 5), B (3) and A again (2) plus one
// blended item, and A's keys sorting before B's, the runs are {0,2}, {2,1} and {3,1}, and the
// result is 2.
size_t PlanDraws(std::span<const DrawItem> items, std::vector<uint32_t>& order,
                 std::vector<DrawBatch>& batches) {
  order.resize(items.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto blended = std::partition(order.begin(), order.end(),
                                      [&](uint32_t i) { return !items[i].surface.transparent; });
  std::sort(order.begin(), blended,
            [&](uint32_t a, uint32_t b) { return OpaqueLess(items[a], items[b]); });
  // Blending needs what lies behind to be drawn already, so depth is the only key here and only
  // neighbours in depth can share a batch.
  std::sort(blended, order.end(),
            [&](uint32_t a, uint32_t b) { return items[a].depth > items[b].depth; });
  const auto opaqueItems = static_cast<uint32_t>(blended - order.begin());

  batches.clear();
  size_t opaqueBatches = 0;
  for (uint32_t i = 0; i < order.size(); ++i) {
    // The test against opaqueItems forces a break where the blended items begin, so no batch spans
    // both passes.
    if (i == 0 || i == opaqueItems || !SameBatch(items[order[i - 1]], items[order[i]])) {
      batches.push_back(DrawBatch{i, 0});
      if (i < opaqueItems) ++opaqueBatches;
    }
    ++batches.back().count;
  }
  // A batch's first item is its nearest.
  std::sort(batches.begin(), batches.begin() + static_cast<std::ptrdiff_t>(opaqueBatches),
            [&](const DrawBatch& x, const DrawBatch& y) {
              const DrawItem& a = items[order[x.first]];
              const DrawItem& b = items[order[y.first]];
              // Grouping by variant first keeps program switches few. Moving whole batches is
              // harmless, because each still points at its own run in `order`; blended batches are
              // left out of this sort to stay back to front.
              if (a.variant != b.variant) return a.variant < b.variant;
              // Adding the reach puts large surfaces after the things standing on them: a ground
              // at depth 5 with reach 50 counts as 55 and follows a body at 10 with reach 1, so
              // the depth test can discard the covered ground.
              return a.depth + a.reach < b.depth + b.reach;
            });
  return opaqueBatches;
}

// ---- SceneRenderer ----------------------------------------------------------------------

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

// Starts the programs without finishing them; Ready, or the first batch drawn with one, does that.
// When a variant cannot start, ready_ stays false and Draw does nothing.
bool SceneRenderer::Init(std::string& error) {
  ready_ = false;
  for (int v = 0; v < kProgramVariants; ++v) {
    if (IsVariant(v) && !programs_[v].Start(v, error)) return false;
  }
  sky_.Init();
  particles_.Init();
  if (!instanceTexture_) glGenTextures(1, &instanceTexture_);
  // Zero rows make the next UploadInstances allocate storage for the texture.
  instanceRows_ = 0;
  ready_ = true;
  return true;
}

bool SceneRenderer::Ready() {
  bool ok = true;
  for (int v = 0; v < kProgramVariants; ++v) {
    // Ready stands left of && so that each program is finished even after an earlier one has
    // failed.
    if (IsVariant(v)) ok = programs_[v].Ready() && ok;
  }
  ok = sky_.Ready() && ok;
  return particles_.Ready() && ok;
}

void SceneRenderer::Poll() {
  for (MeshProgram& p : programs_) {
    // Ready is called only once the driver reports the program complete, so polling does not wait
    // for compilation.
    if (p.program.Completed()) p.Ready();
  }
  sky_.Poll();
  particles_.Poll();
}

// Returns the first failure found, or null. The pointer leads to text held by the program itself,
// so a caller that wants to keep it must copy it.
const std::string* SceneRenderer::Error() const {
  for (const MeshProgram& p : programs_) {
    if (p.program.failed()) return &p.program.error();
  }
  if (const std::string* e = sky_.Error()) return e;
  return particles_.Error();
}

void SceneRenderer::Add(GpuMesh& mesh, const eng::Mesh& source, const eng::Material* material,
                        const ObjectMatrices& m, float radius, float blend, eng::World& world,
                        TextureCache& textures, eng::Vec3 eye, eng::Vec3 forward) {
  // Items hold addresses, not copies: the cached mesh, its source and the material must stay in
  // place until Draw has finished with the list. Purging therefore happens before gathering, not
  // after.
  DrawItem& item = items_.emplace_back();
  item.reach = std::isfinite(radius) ? radius : 0.f;
  item.mesh = &mesh;
  item.source = &source;
  item.material = material;
  item.surface = ReadSurface(material);
  eng::AssetDatabase& assets = world.assets();
  item.baseMap = item.surface.baseMap.empty() ? textures.White().id
                                              : textures.Get(assets, item.surface.baseMap).id;
  // 0 stands for no shadow map; DrawBatches then puts the base map on that texture unit.
  item.shadowMap =
      item.surface.shadowMap.empty() ? 0 : textures.Get(assets, item.surface.shadowMap).id;
  item.mirrored = m.mirrored;
  item.instance = InstanceOf(m, blend);
  const float depth = glm::dot(eng::Vec3(m.model[3]) - eye, forward);
  item.depth = std::isfinite(depth) ? depth : 0.f;  // the sort needs an order
  item.variant = VariantFor(item.surface);
}

// Picks a simpler mesh by the object's size on screen, or keeps the given one when there is none
// to use. Reads pixelsPerUnit_, which Draw must set before gathering.
const eng::Mesh* SceneRenderer::Detailed(const eng::Mesh& mesh, eng::Vec3 center, float radius,
                                         eng::Vec3 eye, eng::Vec3 forward) const {
  const eng::Mesh* distant =
      content::DistantVersion(mesh, PixelRadius(center, radius, eye, forward, pixelsPerUnit_));
  return distant ? distant : &mesh;
}

void SceneRenderer::Gather(eng::World& world, TextureCache& textures, const Frustum& frustum,
                           eng::Vec3 eye, eng::Vec3 forward) {
  // Types are compared by address, so a component is drawn only when its exact type is one of
  // these.
  const eng::ComponentType* meshRendererType = &eng::TypeOf<eng::MeshRenderer>();
  const eng::ComponentType* meshFilterType = &eng::TypeOf<eng::MeshFilter>();
  const eng::ComponentType* skinnedType = &eng::TypeOf<eng::SkinnedMeshRenderer>();
  const eng::ComponentType* particlesType = &eng::TypeOf<eng::ParticleSystem>();

  for (const auto& scene : world.scenes()) {
    if (!scene->live()) continue;
    for (const auto& object : scene->objects()) {
      if (!object->activeInHierarchy() || object->destroyed()) continue;
      for (const auto& component : object->components()) {
        const eng::ComponentType* type = &component->type();
        if (type != meshRendererType && type != skinnedType && type != particlesType) continue;
        if (!component->isActiveAndEnabled()) continue;

        if (type == particlesType) {
          // Particles are handled before the object's matrix is built and are not tested against
          // the frustum. Without a material they take the default colour.
          const auto& system = static_cast<const eng::ParticleSystem&>(*component);
          if (system.particleCount() == 0) continue;
          const eng::Material* material = system.material.get();
          AppendParticles(system.particles(), material ? material->color : eng::Color{}, sprites_);
          continue;
        }

        const eng::Mat4 model = object->transform().LocalToWorldMatrix();
        ObjectMatrices matrices;
        if (!MakeObjectMatrices(model, matrices)) continue;

        if (type == meshRendererType) {
          const auto& renderer = static_cast<const eng::MeshRenderer&>(*component);
          const eng::MeshFilter* filter = nullptr;
          for (const auto& c : object->components()) {
            if (&c->type() == meshFilterType) {
              filter = static_cast<const eng::MeshFilter*>(c.get());
              break;
            }
          }
          const eng::Mesh* mesh = filter ? filter->drawnMesh() : nullptr;
          if (!mesh || mesh->triangles().empty()) continue;
          eng::Vec3 center;
          float radius;
          BoundingSphere(mesh->bounds(), model, center, radius);
          if (!SphereVisible(frustum, center, radius)) continue;
          // Owner 0 means the mesh is shared: all objects using it get one cache entry and can be
          // batched. A filter with its own mesh instance gets a key of its own, and keeps full
          // detail at any distance.
          const uint64_t owner = filter->hasInstance()
                                     ? OwnerOf(filter->handleIndex(), filter->handleGeneration())
                                     : 0;
          if (owner == 0) mesh = Detailed(*mesh, center, radius, eye, forward);
          bool upload = false;
          GpuMesh& gpu = cache_.Use(MeshKey{mesh, owner}, StampOf(*mesh), frame_, upload);
          if (upload) Upload(gpu, *mesh);
          if (gpu.indexCount == 0) continue;
          Add(gpu, *mesh, renderer.material(), matrices, radius, 0.f, world, textures, eye,
              forward);
        } else {
          const auto& renderer = static_cast<const eng::SkinnedMeshRenderer&>(*component);
          const eng::Mesh* mesh = renderer.sharedMesh();
          if (!mesh || mesh->triangles().empty()) continue;
          eng::Vec3 center;
          float radius;
          BoundingSphere(mesh->bounds(), model, center, radius);
          // The growth applies to culling alone; the item's reach and the choice of detail use the
          // rest radius.
          if (!SphereVisible(frustum, center, radius * kDeformedBoundsGrowth)) continue;
          bool upload = false;
          // When the GPU blends, the weight goes into the instance record, so bodies with
          // different weights still share one mesh and one batch. Otherwise the shape is baked
          // into vertices that belong to this renderer only, and the blend passed on is 0.
          if (BlendsOnGpu(*mesh)) {
            mesh = Detailed(*mesh, center, radius, eye, forward);
            GpuMesh& gpu = cache_.Use(MeshKey{mesh, 0}, StampOf(*mesh), frame_, upload);
            if (upload) Upload(gpu, *mesh);
            if (gpu.indexCount == 0) continue;
            Add(gpu, *mesh, renderer.material(), matrices, radius, renderer.GetBlendShapeWeight(0),
                world, textures, eye, forward);
            continue;
          }
          GpuMesh& gpu = cache_.Use(
              MeshKey{mesh, OwnerOf(renderer.handleIndex(), renderer.handleGeneration())},
              StampOf(*mesh), frame_, upload);
          // Evaluated outside the condition below so that it also runs in frames that upload
          // anyway. A body whose mesh and weights stay the same sends no vertices.
          const bool moved = WeightsChanged(gpu, renderer);
          if (upload || moved) UploadDeformed(gpu, renderer, *mesh, upload);
          if (gpu.indexCount == 0) continue;
          Add(gpu, *mesh, renderer.material(), matrices, radius, 0.f, world, textures, eye,
              forward);
        }
      }
    }
  }

  // Copies kept outside the scene objects (coins in flight): one batch each, drawn like the
  // meshes above, so that they share one instanced draw.
  for (const auto& batch : world.instanceBatches().all()) {
    const eng::Mesh* mesh = batch->mesh;
    if (!batch->visible || batch->size() == 0 || !mesh || mesh->triangles().empty()) continue;
    bool upload = false;
    // Asked for once, ahead of the culling of single copies, so the mesh is uploaded and requested
    // for this frame even when all copies are out of view.
    GpuMesh& gpu = cache_.Use(MeshKey{mesh, 0}, StampOf(*mesh), frame_, upload);
    if (upload) Upload(gpu, *mesh);
    if (gpu.indexCount == 0) continue;
    for (size_t i = 0; i < batch->size(); ++i) {
      const eng::Mat4 model = batch->ModelMatrix(i);
      ObjectMatrices matrices;
      if (!MakeObjectMatrices(model, matrices)) continue;
      eng::Vec3 center;
      float radius;
      BoundingSphere(mesh->bounds(), model, center, radius);
      if (!SphereVisible(frustum, center, radius)) continue;
      Add(gpu, *mesh, batch->material, matrices, radius, 0.f, world, textures, eye, forward);
    }
  }
}

void SceneRenderer::UploadInstances() {
  // Rounds up to whole rows and pads the array to match, because glTexSubImage2D below reads
  // complete rows; without the padding it would read past the last record.
  const size_t rows = (order_.size() + kInstancesPerRow - 1) / kInstancesPerRow;
  instances_.resize(rows * kInstancesPerRow);
  for (size_t i = 0; i < order_.size(); ++i) instances_[i] = items_[order_[i]].instance;
  if (rows == 0) return;
  constexpr GLsizei kWidth = kInstancesPerRow * sizeof(MeshInstance) / sizeof(eng::Vec4);
  glActiveTexture(GL_TEXTURE0 + kInstanceTextureUnit);
  glBindTexture(GL_TEXTURE_2D, instanceTexture_);
  if (static_cast<int>(rows) > instanceRows_) {
    // Doubling leaves room to grow, so a slowly rising object count does not reallocate every
    // frame: 1 row allocates 4, 3 rows allocate 6. The old contents are lost, which is fine as
    // every used row is written next.
    instanceRows_ = std::max<int>(4, static_cast<int>(rows) * 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kWidth, instanceRows_, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    // Read with texelFetch; float textures filter only with an extension.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, static_cast<GLsizei>(rows), GL_RGBA, GL_FLOAT,
                  instances_.data());
  glActiveTexture(GL_TEXTURE0);
}

// Prepares vertex buffers holding several copies of a mesh, for meshes that share a batch with at
// least one other item. It needs the planned batches, and a mesh that already has copies is
// skipped. One for which CopiesFor gives 0 is drawn by hardware instancing instead.
void SceneRenderer::MakeCopies() {
  for (const DrawBatch& batch : batches_) {
    if (batch.count < 2) continue;
    const DrawItem& item = items_[order_[batch.first]];
    GpuMesh& gpu = *item.mesh;
    if (gpu.copies == 0 && CopiesFor(gpu.vertexCount) > 0) UploadCopies(gpu, *item.source);
  }
}

void SceneRenderer::DrawBatches(size_t begin, size_t end, const eng::Mat4& viewProjection,
                                const Lighting& lighting, RenderStats& stats) {
  // These remember the GL state set so far and start at values no batch has, so the first one sets
  // everything. They are local because the sky, drawn between the two calls, may change that
  // state.
  int program = -1;
  GLuint baseMap = ~0u, shadowMap = ~0u;
  int cull = -1, mirrored = -1;
  for (size_t b = begin; b < end; ++b) {
    const DrawBatch& batch = batches_[b];
    const DrawItem& item = items_[order_[batch.first]];
    const Surface& s = item.surface;
    const int p = item.variant;
    MeshProgram& prog = programs_[p];
    // A program is finished where it is first drawn with; one that did not build draws
    // nothing (the renderer reports it after the frame).
    if (!prog.Ready()) continue;
    if (p != program) {
      program = p;
      glUseProgram(prog.id);
      // Uniforms belong to the program object, so one setting per frame serves both the opaque and
      // the blended pass. SetFrame passes the untinted light, hence the recorded tint of 1.
      if (!programFrameSet_[p]) {
        prog.SetFrame(viewProjection, lighting);
        programFrameSet_[p] = true;
        programTint_[p] = 1.f;
      }
    }
    // Must follow glUseProgram, since uniforms go to the current program. The last tint is
    // remembered per program, so neighbouring batches with the same tint send the light once.
    if (s.kind == ShaderKind::Lit && s.skyTint != programTint_[p]) {
      prog.SetLight(s.skyTint == 1.f ? lighting : TintedLighting(lighting, plainDay_, s.skyTint));
      programTint_[p] = s.skyTint;
    }
    if (item.baseMap != baseMap) {
      baseMap = item.baseMap;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, baseMap);
    }
    if (item.shadowMap != shadowMap) {
      shadowMap = item.shadowMap;
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, shadowMap ? shadowMap : baseMap);
      glActiveTexture(GL_TEXTURE0);
    }
    if (static_cast<int>(s.cull) != cull) {
      cull = s.cull;
      if (s.cull) {
        glEnable(GL_CULL_FACE);
      } else {
        glDisable(GL_CULL_FACE);
      }
    }
    if (static_cast<int>(item.mirrored) != mirrored) {
      mirrored = item.mirrored;
      // Front faces wind clockwise on screen (mesh.h); a mirroring matrix turns them round.
      glFrontFace(mirrored ? GL_CCW : GL_CW);
    }
    glUniform4f(prog.color, s.color.r, s.color.g, s.color.b, s.color.a);
    glUniform4f(prog.surface, s.specular, Shininess(s.smoothness), s.rim, s.emission);
    const GpuMesh& mesh = *item.mesh;
    stats.triangles += static_cast<int>(mesh.indexCount / 3 * batch.count);
    // Draws the batch as ordinary calls over a buffer of repeated meshes, using only as many
    // copies as are left. With 32 copies, a batch of 70 takes three calls of 32, 32 and 6, whose
    // instance bases are first, first + 32 and first + 64.
    if (batch.count > 1 && mesh.copies > 1) {
      glBindVertexArray(mesh.run.vao);
      for (uint32_t done = 0; done < batch.count;) {
        const uint32_t n = std::min(mesh.copies, batch.count - done);
        glUniform1i(prog.instanceBase, static_cast<GLint>(batch.first + done));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indexCount * n), GL_UNSIGNED_INT,
                       nullptr);
        ++stats.drawCalls;
        done += n;
      }
      continue;
    }
    glBindVertexArray(mesh.vao);
    glUniform1i(prog.instanceBase, static_cast<GLint>(batch.first));
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
  }
  // Unbinding keeps later buffer and attribute calls from altering the last mesh's vertex array.
  glBindVertexArray(0);
}

void SceneRenderer::Draw(eng::World& world, int width, int height, int screenWidth,
                         int screenHeight, TextureCache& textures, RenderStats& stats,
                         bool hidden) {
  // `width` and `height` are the pixels drawn, the screen size is what the camera sees; they
  // differ when the view is scaled. With `hidden` set the frame is cleared and meshes are
  // uploaded, but nothing is drawn.
  if (!ready_ || width <= 0 || height <= 0) return;
  ++frame_;
  // Before gathering, so every kind of frame (no camera, hidden, drawn) frees idle meshes.
  if (frame_ % kPurgeInterval == 0) cache_.Purge(frame_, [](GpuMesh& gpu) { Delete(gpu); });
  // glClear respects the depth mask: with writes off, the old depth would survive the clear and
  // hide new geometry.
  glDepthMask(GL_TRUE);
  eng::Camera* camera = eng::Camera::main();
  if (!camera) {
    glClearColor(kNeutralClear.x, kNeutralClear.y, kNeutralClear.z, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  camera->SetScreenSize(
      eng::Vec2(static_cast<float>(screenWidth), static_cast<float>(screenHeight)));
  const eng::Mat4 projection = camera->ProjectionMatrix();
  const eng::Mat4 viewProjection = projection * camera->ViewMatrix();
  // The height in pixels of one unit at distance 1: a 90 degree vertical field of view has a
  // projection term of 1, so 1080 rows give 540. Using the drawn height lets a scaled view choose
  // detail by its own pixels.
  pixelsPerUnit_ = std::abs(projection[1][1]) * 0.5f * static_cast<float>(height);
  const eng::Quat rotation = camera->transform().rotation();
  const eng::Vec3 eye = camera->transform().position();
  const eng::Vec3 forward = eng::Forward(rotation);
  const eng::Vec3 right = eng::Right(rotation);
  const eng::Vec3 up = eng::Up(rotation);

  const Environment env = ReadEnvironment(world.skyBox());
  const Lighting lighting = LightingFor(env, eye);
  // The light without any sky box, towards which DrawBatches mixes for materials whose skyTint is
  // below 1.
  plainDay_ = LightingFor(ReadEnvironment(nullptr), eye);
  glClearColor(env.horizon.x, env.horizon.y, env.horizon.z, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  items_.clear();
  sprites_.clear();
  Gather(world, textures, FrustumOf(viewProjection), eye, forward);

  const size_t opaqueBatches = PlanDraws(items_, order_, batches_);
  // Instance records last one frame, so a hidden frame skips them. Mesh copies stay on the GPU and
  // are made even then, which spares the first visible frame that work.
  if (!hidden) UploadInstances();
  MakeCopies();
  if (hidden) return;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glCullFace(GL_BACK);
  // Meshes without normals, uv or a GPU shape read these constants.
  glVertexAttrib3f(1, 0.f, 0.f, 0.f);
  glVertexAttrib2f(2, 0.f, 0.f);
  glVertexAttrib3f(kShapePositionAttribute, 0.f, 0.f, 0.f);
  glVertexAttrib3f(kShapeNormalAttribute, 0.f, 0.f, 0.f);
  glVertexAttrib1f(kCopyAttribute, 0.f);  // the records stay bound from UploadInstances
  // Camera and light change between frames, so each program must receive them again at its first
  // use.
  for (bool& set : programFrameSet_) set = false;
  DrawBatches(0, opaqueBatches, viewProjection, lighting, stats);

  glDisable(GL_CULL_FACE);
  // Only the camera's rotation enters this matrix, so the sky stays at the same distance however
  // far the camera moves. It is drawn before the blended surfaces, which need it behind them.
  const eng::Mat4 skyViewRotation =
      camera->ProjectionMatrix() * glm::mat4_cast(glm::inverse(rotation));
  const int skyDraws = sky_.Draw(env, skyViewRotation, static_cast<float>(world.time()));
  stats.drawCalls += skyDraws;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blended surfaces are still tested against opaque depth but leave none of their own, so they
  // cannot cut out particles drawn after them.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LESS);
  DrawBatches(opaqueBatches, batches_.size(), viewProjection, lighting, stats);

  glDisable(GL_CULL_FACE);
  SortBackToFront(sprites_, eye, forward);
  const int particleDraws = particles_.Draw(sprites_, viewProjection, right, up);
  stats.drawCalls += particleDraws;
  // Each sprite is a quad of two triangles.
  if (particleDraws) stats.triangles += static_cast<int>(sprites_.size() * 2);

  // Leaves depth writes, blending and winding at the GL defaults for whatever draws next, here the
  // UI or the stretch pass.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
}

// The GL names died with the context, so they are dropped without a delete call; in a new context
// the same numbers could belong to other objects. Init has to run again before Draw does anything.
void SceneRenderer::ContextLost() {
  for (MeshProgram& p : programs_) p.Forget();
  instanceTexture_ = 0;
  instanceRows_ = 0;
  sky_.ContextLost();
  particles_.ContextLost();
  cache_.Forget();
  ready_ = false;
}

void SceneRenderer::Release() {
  for (MeshProgram& p : programs_) p.Release();
  if (instanceTexture_) glDeleteTextures(1, &instanceTexture_);
  instanceTexture_ = 0;
  instanceRows_ = 0;
  sky_.Release();
  particles_.Release();
  // The GPU objects must be deleted while the cache still knows their names; Forget alone would
  // leak them.
  cache_.ForEach([](GpuMesh& gpu) { Delete(gpu); });
  cache_.Forget();
  ready_ = false;
}

}  // namespace render
