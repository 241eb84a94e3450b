// Draws the 3D view of a world through its main camera: the meshes of every active object
// in every loaded scene (plain ones through MeshFilter + MeshRenderer, blend-shape ones
// through SkinnedMeshRenderer) with their materials, the active scene's sky, and the
// particles of every particle system as camera-facing sprites. Part of Renderer
// (renderer.h), which owns it and calls it in its draw order.
//
// One frame: clear to the horizon colour; opaque meshes sorted by program (few switches)
// and then nearest first (PlanDraws), so hidden pixels fail the depth test before they are
// shaded; the sky behind them (drawn after them so it shades only the pixels they leave);
// blended meshes farthest first; particles. Meshes whose bounds are outside the view are
// skipped. Without a main camera the frame is cleared to a neutral
// grey and nothing else is drawn.
//
// Objects that show the same mesh with the same material and state (the bubbles of a
// colour, eyes, legs, trees) go out as one draw: every call has a fixed cost in the driver,
// and in the browser another in its checks, which a battle's few hundred small meshes would
// pay each frame. Each object's matrices are a record in the frame's record texture, which
// the vertex shader reads by the record's number. A small mesh goes out as a run of copies
// of itself in one plain draw (mesh_cache.h, UploadCopies): a software rasteriser runs its
// whole pipeline once per instance of an instanced draw. Larger ones go out instanced. The
// engine's instance batches (instance_batch.h: the coins in flight) join the same plan. A
// bubble, toy or tree small on screen draws its generated mesh's distant version
// (content/procedural_meshes.h).
//
// GPU copies of meshes live in a MeshCache (mesh_cache.h) and upload again when a mesh's
// version changes. A one-shape skinned renderer draws the shared copy with its weight per
// instance; one with more shapes owns a copy refreshed only when its weights or its mesh
// change. Material and sky conventions: scene_shaders.h and sky_renderer.h. Steady frames
// allocate nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math.h"
#include "render/mesh_cache.h"
#include "render/particle_renderer.h"
#include "render/renderer.h"
#include "render/scene_shaders.h"
#include "render/sky_renderer.h"
#include "render/texture_cache.h"

namespace eng {
class World;
class Material;
struct Bounds;
}  // namespace eng

namespace render {

// What a draw needs from an object's world matrix.
struct ObjectMatrices {
  eng::Mat4 model{1.f};
  glm::mat3 normal{1.f};  // inverse transpose of the model's upper 3x3
  bool mirrored = false;  // an odd number of negative scales: the winding flips
};
// False when the matrix flattens the object (a zero scale, as a pop-in tween starts):
// there is nothing to draw.
bool MakeObjectMatrices(const eng::Mat4& model, ObjectMatrices& out);

// The six planes of a view, pointing inwards, for rejecting what the camera cannot see.
struct Frustum {
  eng::Vec4 planes[6];
};
Frustum FrustumOf(const eng::Mat4& viewProjection);
// False only when the sphere lies wholly outside one of the planes.
bool SphereVisible(const Frustum& frustum, eng::Vec3 center, float radius);
// The world-space sphere around local bounds under `model` (radius grown by the largest
// axis scale).
void BoundingSphere(const eng::Bounds& local, const eng::Mat4& model, eng::Vec3& center,
                    float& radius);

// The screen radius in pixels of the sphere at `center`, in a view looking along `forward`
// where one unit at distance 1 spans `pixelsPerUnit` pixels; infinite for a sphere that
// reaches behind the eye.
float PixelRadius(eng::Vec3 center, float radius, eng::Vec3 eye, eng::Vec3 forward,
                  float pixelsPerUnit);

// The light the meshes get from a sky.
Lighting LightingFor(const Environment& env, eng::Vec3 cameraPosition);
// The light of a surface that takes `skyTint` (0..1) of the sky's light and the rest of the
// plain day's (the "_SkyTint" of scene_shaders.h); camera and fog stay the sky's.
Lighting TintedLighting(const Lighting& sky, const Lighting& plainDay, float skyTint);

// What the mesh program reads for one object; `blend` is the GPU shape's weight, 0..100.
MeshInstance InstanceOf(const ObjectMatrices& m, float blend);

// One visible mesh of a frame.
struct DrawItem {
  float depth = 0.f;  // along the view direction
  float reach = 0.f;  // its bounding radius: how far past `depth` it may cover pixels
  int variant = 0;
  GpuMesh* mesh = nullptr;
  const eng::Mesh* source = nullptr;  // what `mesh` was uploaded from
  const eng::Material* material = nullptr;
  Surface surface;
  GLuint baseMap = 0;
  GLuint shadowMap = 0;
  bool mirrored = false;
  MeshInstance instance;
};

// A run of the draw order that goes out as one call (or one per run of copies).
struct DrawBatch {
  uint32_t first = 0;  // into the order
  uint32_t count = 0;
};

// Orders `items` for drawing into `order` and cuts it into `batches` of items that share
// program, textures, face state, mesh and material. Opaque batches come first, by program
// and then by their nearest item's depth plus its reach, so that a road or floor the camera
// stands on goes after the toys on it (whose pixels then hide it before it is shaded)
// rather than first; blended items follow farthest first, and only neighbours in that order
// share a batch, so blending stays correct. Returns the opaque batch count.
// Reuses the vectors' memory.
size_t PlanDraws(std::span<const DrawItem> items, std::vector<uint32_t>& order,
                 std::vector<DrawBatch>& batches);

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Starts compiling its shaders (gpu.h, ShaderProgram) and makes its shared buffers.
  bool Init(std::string& error);
  // Finishes every shader, waiting for the driver where it is still at work. False when one
  // did not build (Error says which).
  bool Ready();
  // Finishes the shaders the driver is done with, without waiting; the others finish where
  // a draw first needs them.
  void Poll();
  // The error of a shader that did not build, or null.
  const std::string* Error() const;
  // Draws `world` into the current framebuffer of `width` x `height` pixels, and sets the
  // main camera's screen size to the screen's (`screenWidth` x `screenHeight`, where touches
  // land; the same shape, larger when the view is drawn scaled down). `hidden`: something
  // opaque covers the whole view this frame; its meshes are gathered and uploaded as ever,
  // but nothing is drawn, so no shader is waited for.
  void Draw(eng::World& world, int width, int height, int screenWidth, int screenHeight,
            TextureCache& textures, RenderStats& stats, bool hidden = false);
  // Forgets every GPU object without deleting it (the context is gone); mesh copies upload
  // again on the next draw after Init.
  void ContextLost();
  // Deletes every GPU object.
  void Release();

  // Meshes with a GPU copy right now.
  size_t cachedMeshes() const { return cache_.size(); }

 private:
  void Gather(eng::World& world, TextureCache& textures, const Frustum& frustum, eng::Vec3 eye,
              eng::Vec3 forward);
  void Add(GpuMesh& mesh, const eng::Mesh& source, const eng::Material* material,
           const ObjectMatrices& m, float radius, float blend, eng::World& world,
           TextureCache& textures, eng::Vec3 eye, eng::Vec3 forward);
  // `mesh` or its distant version at the size its bounds show on screen.
  const eng::Mesh* Detailed(const eng::Mesh& mesh, eng::Vec3 center, float radius, eng::Vec3 eye,
                            eng::Vec3 forward) const;
  void UploadInstances();
  // Gives every batch's small mesh its run of copies, once.
  void MakeCopies();
  void DrawBatches(size_t begin, size_t end, const eng::Mat4& viewProjection,
                   const Lighting& lighting, RenderStats& stats);

  MeshProgram programs_[kProgramVariants];
  SkyRenderer sky_;
  ParticleRenderer particles_;
  MeshCache cache_;
  std::vector<DrawItem> items_;
  std::vector<uint32_t> order_;
  std::vector<DrawBatch> batches_;
  std::vector<MeshInstance> instances_;  // in draw order, padded to whole texture rows
  GLuint instanceTexture_ = 0;
  int instanceRows_ = 0;  // the texture's
  std::vector<ParticleInstance> sprites_;
  float pixelsPerUnit_ = 1.f;
  uint64_t frame_ = 0;
  bool ready_ = false;
  bool programFrameSet_[kProgramVariants] = {};
  // The sky tint each program's light was last uploaded for, and the plain day's light.
  float programTint_[kProgramVariants] = {};
  Lighting plainDay_;
};

}  // namespace render
