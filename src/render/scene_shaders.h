// The mesh shaders and how a material drives them.
//
// Material shaders:
//   "lit" (also the fallback for an unknown name): one directional light and a sky-tinted
//       ambient, with a soft two-tone ramp, a broad glossy highlight and a rim light, so
//       pastel silicone toys read as soft and glossy. "_BaseMap" tints the lit side and
//       "_ShadowBaseMap", when given, replaces it on the shaded side.
//   "unlit": colour × "_BaseMap", no light (only the distance tint).
//   "skybox": the sky (sky_renderer.h); on a mesh it draws as "unlit".
//
// Material floats (all optional):
//   "_Specular"   0..1, highlight strength; default 0.35.
//   "_Smoothness" 0..1, highlight tightness; default 0.55.
//   "_Rim"        0..1, rim light strength; default 0.35.
//   "_Emission"   0..1, how much of the colour shows without light; default 0.
//   "_Cull"       0 draws both sides (leaves, flags, thin cards); default 1, back faces
//                 culled.
//   "_SkyTint"    0..1, how much the sky's light (colour, strength, direction) reaches the
//                 surface; the rest is the plain day's light. Default 1. The player's own
//                 hands take little of it, so they keep a skin tone under a night or
//                 aurora sky.
// A colour alpha below 1 draws the mesh blended, after the opaque ones, farthest first.
//
// Each material draws with the cheapest program variant that shows it: one without texture
// reads when it names no texture, one without the highlight and rim when both are 0. On
// a software rasteriser, where most of a frame is fragment shading, that matters.
//
// Vertex attributes: 0 position, 1 normal, 2 uv, 3-4 the GPU blend shape, 5-10 the instance
// (mesh_cache.h).
#pragma once

#include <string>
#include <string_view>

#include "engine/math.h"
#include "render/gl.h"
#include "render/gpu.h"

namespace eng {
class Material;
}

namespace render {

enum class ShaderKind : uint8_t { Lit = 0, Unlit = 1 };

// A material read for drawing, every default filled in.
struct Surface {
  ShaderKind kind = ShaderKind::Lit;
  eng::Color color{0.62f, 0.62f, 0.64f, 1.f};  // no material: a neutral grey
  float specular = 0.35f;
  float smoothness = 0.55f;
  float rim = 0.35f;
  float emission = 0.f;
  float skyTint = 1.f;
  bool cull = true;
  bool transparent = false;
  std::string_view baseMap;    // empty: white
  std::string_view shadowMap;  // empty: the base map on both sides
};

// Null reads as the grey lit default. Views into the material stay valid while it lives.
Surface ReadSurface(const eng::Material* material);

// Program variants, as bits of an index into kProgramVariants programs.
inline constexpr int kVariantGlossy = 1;     // lit: highlight and rim
inline constexpr int kVariantTextured = 2;   // reads "_BaseMap"
inline constexpr int kVariantShadowMap = 4;  // lit: reads "_ShadowBaseMap" too
inline constexpr int kVariantUnlit = 8;
inline constexpr int kProgramVariants = 16;
// The variant that draws `s`. Always one that Build accepts.
int VariantFor(const Surface& s);
// Whether a variant index names a program (unlit ones have no highlight or shadow map).
bool IsVariant(int variant);

// The per-frame light every lit draw shares.
struct Lighting {
  eng::Vec3 cameraPosition{0.f};
  eng::Vec3 lightDirection{0.f, 1.f, 0.f};  // towards the light
  eng::Vec3 lightColor{1.f};
  eng::Vec3 ambientSky{0.4f};
  eng::Vec3 ambientGround{0.3f};
  eng::Vec3 fogColor{0.8f};
  float fogStart = 35.f;
  float fogEnd = 140.f;
  float fogStrength = 0.f;
};

// Texture units of the mesh programs: the base map, the shadow map, and the frame's object
// records (MeshInstance, six RGBA32F texels each, 128 to a row).
inline constexpr int kInstanceTextureUnit = 2;
inline constexpr int kInstancesPerRow = 128;

// One mesh program with the locations its draws set.
struct MeshProgram {
  ShaderProgram program;
  GLuint id = 0;  // once Ready
  GLint viewProj = -1, color = -1, surface = -1, cameraPosition = -1, lightDirection = -1,
        lightColor = -1, ambientSky = -1, ambientGround = -1, fogColor = -1, fog = -1, baseMap = -1,
        shadowMap = -1, instanceBase = -1;

  // Starts compiling the program of a variant (IsVariant) without waiting for it. False with
  // `error` set for an index that names no variant.
  bool Start(int variant, std::string& error);
  // Finishes it (waiting if the driver is still at work) and looks up its uniforms, once.
  // False when it did not build: program.error() says why.
  bool Ready();
  // Uploads the frame's camera and light (the program must be in use).
  void SetFrame(const eng::Mat4& viewProjection, const Lighting& lighting) const;
  // Uploads only the light: its direction, colour and ambient.
  void SetLight(const Lighting& lighting) const;
  // The context is gone: forget the program without deleting it.
  void Forget();
  void Release();
};

}  // namespace render
